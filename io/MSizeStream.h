#pragma once

#include "kernel/MStream.h"

#include <memory>

/// A window of fixed length over another stream, starting where the inner stream stood when the
/// window was opened: one package entry or embedded image read as a stream of its own. Owns the
/// inner stream when opened so, else borrows it (it must outlive the window). A window opened
/// as seekable moves the inner stream on Seek; one opened without seeking refuses to move.
/// Not thread-safe.
class MSizeStream : public MStream
{
public:
    /// Closed: no inner stream, size 0.
    MSizeStream() = default;
    /// Deletes an owned inner stream.
    ~MSizeStream() override = default;

    /// Makes the stream a window of size bytes over inner from its current position, which is
    /// not moved; with seekable set the start is inner->GetPosition(). Takes ownership of inner
    /// when ownsInner is set. A previous owned inner stream is deleted first. Raises
    /// "Trying to open a size-stream of negative size." (code 0) for a negative size.
    void Open(MStream* inner, long long size, char seekable, char ownsInner);
    /// Deletes an owned inner stream; in both cases the stream forgets it.
    void Close();

    /// The inner stream (borrowed); null when closed.
    MStream* GetStream() override { return mInner; }
    /// Writes what fits in the window; raises "The stream cannot be written, because its size
    /// is out of range." (code 256) after writing the part that fitted when count exceeds it.
    void Write(const void* data, long long count) override;
    /// Reads at most the rest of the window; returns what the inner stream delivered.
    long long Read(void* data, long long count) override;
    /// Seekable: moves to offset from the origin clamped to the window ("Invalid seek origin.",
    /// code 2). Otherwise only a seek to the current position passes; any other raises
    /// "Seeking operation is forbidden for the size-stream." (code 256).
    void Seek(long long offset, SeekOrigin origin) override;
    /// Position inside the window.
    long long GetPosition() override { return mPosition; }
    /// Flushes the inner stream.
    void Flush() override;
    /// True when the position is at the window's end.
    bool Eof() override { return mPosition == mSize; }
    /// The window's length.
    long long GetSize() override { return mSize; }
    /// True while there is an inner stream.
    bool IsOpen() override { return mInner != nullptr; }

private:
    /// The inner stream; raises code 258 when the window is closed.
    MStream& GetInner();

    MStream* mInner = nullptr;
    std::unique_ptr<MStream> mOwnedInner;
    bool mSeekable = false;
    long long mStart = 0;
    long long mPosition = 0;
    long long mSize = 0;
};
