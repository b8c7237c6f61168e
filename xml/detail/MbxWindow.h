#pragma once

#include "io/MInflatedBuffer.h"
#include "io/MInflatedPieces.h"
#include "kernel/MBuffer.h"
#include "kernel/MStream.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

/// The bytes of an MBX load: all of them where they lie, or a window read on from a stream in
/// pieces, so a long or compressed file never stands in memory whole.
class MMbxWindow
{
public:
    static constexpr long long kPieceSize = 256 * 1024;

    explicit MMbxWindow(MBuffer& whole) : mBytes(whole), mEnded(true) {}
    /// The whole bytes of inflated, from offset on; the pages read are handed back as the
    /// records go on, so the inflated copy and the tree never stand in memory whole together.
    MMbxWindow(MInflatedBuffer& inflated, long long offset)
        : mBytes(mView), mInflated(&inflated), mEnded(true)
    {
        mView.Attach(const_cast<unsigned char*>(inflated.GetData()) + offset, inflated.GetSize() - offset);
        mNextDiscard = kDiscardStep;
    }

    /// The pieces of pieces as they come, from offset on in the first.
    MMbxWindow(MInflatedPieces& pieces, long long offset) : mBytes(mView), mPieces(&pieces)
    {
        const MInflatedPieces::Piece first = pieces.Next();
        mEnded = first.data == nullptr;
        if (!mEnded && first.size > offset)
            mView.Attach(const_cast<unsigned char*>(first.data) + offset, first.size - offset);
    }

    /// The position past which DiscardBefore next has pages to hand back.
    long long GetNextDiscard() const { return mNextDiscard; }
    /// Hands back the inflated pages wholly before position (nothing reads before the
    /// current record again); returns the next position worth calling at.
    long long DiscardBefore(long long position)
    {
        if (mInflated == nullptr)
            return LLONG_MAX;
        const long long offset = mView.data - mInflated->GetData();
        mInflated->Discard(offset + position);
        mNextDiscard = position + kDiscardStep;
        return mNextDiscard;
    }
    explicit MMbxWindow(MStream& stream) : mBytes(mView), mStream(&stream)
    {
        mStorage.reset(new unsigned char[static_cast<size_t>(kPieceSize)]);
        mCapacity = kPieceSize;
        ReadOn(0);
    }

    MBuffer& GetBytes() { return mBytes; }
    bool IsEnded() const { return mEnded; }

    /// Keeps the bytes from position on, moved to the front, and reads on until needed bytes
    /// follow them or the stream ends. The position of the kept bytes is then 0.
    void Refill(long long position, long long needed)
    {
        if (mPieces != nullptr) {
            RefillFromPieces(position, needed);
            return;
        }
        const long long kept = mView.size - position;
        if (kept > 0 && position > 0)
            std::memmove(mStorage.get(), mStorage.get() + position, static_cast<size_t>(kept));
        ReadOn(kept);
        while (!mEnded && mView.size < needed)
            ReadOn(mView.size);
    }

    /// Reads the stream to its end, as a load of the whole stream leaves it.
    void Drain()
    {
        while (!mEnded)
            ReadOn(0);
    }

private:
    /// The view always ends where the pieces taken so far end, so bytes kept from it are the
    /// last ones inflated, which the next piece holds before its start: a record cut by a
    /// piece's end is read on in place. Longer ones are gathered in the storage.
    void RefillFromPieces(long long position, long long needed)
    {
        long long kept = mView.size - position;
        const unsigned char* from = mView.data + position;
        if (kept <= MInflatedPieces::kHistory) {
            const MInflatedPieces::Piece piece = mPieces->Next();
            if (piece.data == nullptr) {
                // The inflation has ended: nothing writes the pieces any more.
                mEnded = true;
                mView.Attach(const_cast<unsigned char*>(from), kept);
                return;
            }
            mView.Attach(const_cast<unsigned char*>(piece.data) - kept, piece.size + kept);
            if (mView.size >= needed)
                return;
            from = mView.data;
            kept = mView.size;
        }
        // Copied before the next piece is asked for: that hands the one read here back.
        Gather(from, kept, 0);
        while (mView.size < needed) {
            const MInflatedPieces::Piece piece = mPieces->Next();
            if (piece.data == nullptr) {
                mEnded = true;
                return;
            }
            Gather(piece.data, piece.size, mView.size);
        }
    }

    /// The storage's first size bytes followed by count bytes from bytes (which may lie in the
    /// storage after them: the bytes kept of a record gathered before).
    void Gather(const unsigned char* bytes, long long count, long long size)
    {
        if (mCapacity < size + count) {
            const long long capacity = std::max(mCapacity * 2, size + count);
            std::unique_ptr<unsigned char[]> grown(new unsigned char[static_cast<size_t>(capacity)]);
            if (size > 0)
                std::memcpy(grown.get(), mStorage.get(), static_cast<size_t>(size));
            std::memcpy(grown.get() + size, bytes, static_cast<size_t>(count));
            mStorage = std::move(grown);
            mCapacity = capacity;
        } else {
            std::memmove(mStorage.get() + size, bytes, static_cast<size_t>(count));
        }
        mView.Attach(mStorage.get(), size + count);
    }

    /// Reads one piece after the first size bytes, the room grown when less than a piece is left.
    void ReadOn(long long size)
    {
        if (mCapacity - size < kPieceSize) {
            const long long capacity = std::max(mCapacity * 2, size + kPieceSize);
            std::unique_ptr<unsigned char[]> grown(new unsigned char[static_cast<size_t>(capacity)]);
            if (size > 0)
                std::memcpy(grown.get(), mStorage.get(), static_cast<size_t>(size));
            mStorage = std::move(grown);
            mCapacity = capacity;
        }
        const long long wanted = mCapacity - size;
        const long long read = mStream->Read(mStorage.get() + size, wanted);
        mEnded = read <= 0; // decompressors and sockets may deliver less before the end
        mView.Attach(mStorage.get(), size + std::max(read, 0LL));
    }

    static constexpr long long kDiscardStep = 4 << 20;

    MBuffer mView;
    MBuffer& mBytes;
    MStream* mStream = nullptr;
    MInflatedBuffer* mInflated = nullptr;
    MInflatedPieces* mPieces = nullptr;
    long long mNextDiscard = LLONG_MAX;
    std::unique_ptr<unsigned char[]> mStorage;
    long long mCapacity = 0;
    bool mEnded = false;
};
