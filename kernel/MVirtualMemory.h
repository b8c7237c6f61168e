#pragma once

/// Page-granular address space: reserved whole, usable and zero-filled at once, trimmed by
/// handing pages back, released whole. Every count is rounded up to whole pages. Thread-safe.

/// The system's page size in bytes, read once per process.
long long MVirtualBlockSize();

/// Reserves at least size bytes of readable and writable address space, reading as zero until
/// written; null for a size of 0 or less. Throws MException (code 0) when the system refuses.
/// Release it with MVirtualFree and the same size.
[[nodiscard]] void* MVirtualReserve(long long size);

/// Trims a reservation from usedSize down to keptSize: when usedSize covers more pages than
/// keptSize, the pages beyond keptSize are handed back and read as zero again; otherwise
/// nothing happens (growing needs no call), as for null. Throws MException (code 0) when the
/// system refuses.
void MVirtualAlloc(void* reservation, long long usedSize, long long keptSize);

/// Releases a reservation of size bytes made by MVirtualReserve; null is ignored.
void MVirtualFree(void* reservation, long long size);
