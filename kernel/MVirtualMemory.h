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

/// Bytes of one large page (2 MiB on x86-64): MVirtualReserveLarge hands out multiples of it.
inline constexpr long long kVirtualLargePageSize = 2LL << 20;

/// Reserves size bytes (a positive multiple of kVirtualLargePageSize) aligned to a large page
/// and asks the system to back them with large pages, so touching them costs one fault per
/// large page instead of one per page. Throws as MVirtualReserve; release with MVirtualFree.
[[nodiscard]] void* MVirtualReserveLarge(long long size);

/// Releases a reservation of size bytes made by MVirtualReserve; null is ignored.
void MVirtualFree(void* reservation, long long size);
