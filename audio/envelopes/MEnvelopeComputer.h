#pragma once

#include "audio/envelopes/MEnvelope.h"
#include "audio/envelopes/MEnvelopePieces.h"

#include <cstddef>
#include <new>

/// Evaluates an envelope from its own copy: every segment becomes a curve piece, corners get
/// smoothing pieces, and runs of positions are split at piece ends once and filled by the
/// kernels. Rebuilds only when the envelope's version or identity changes. One thread at a time;
/// each user keeps its own computer.
class MEnvelopeComputer : public MEnvelopeT<MStaticList<MEnvelopeItem, 8>>
{
public:
    using Item = MEnvelopePieces::Item;
    using ItemConstant = MEnvelopePieces::ItemConstant;
    using ItemLinear = MEnvelopePieces::ItemLinear;
    using ItemQuadratic = MEnvelopePieces::ItemQuadratic;
    using ItemFourthOrder = MEnvelopePieces::ItemFourthOrder;
    using ItemExponencial = MEnvelopePieces::ItemExponencial;
    using ItemBezier = MEnvelopePieces::ItemBezier;
    using ItemDoubleFourthOrder = MEnvelopePieces::ItemDoubleFourthOrder;
    using ItemDoubleExponential = MEnvelopePieces::ItemDoubleExponential;
    using ItemCubic = MEnvelopePieces::ItemCubic;
    using ItemStairs = MEnvelopePieces::ItemStairs;
    using ItemPulses = MEnvelopePieces::ItemPulses;
    using ItemSaw = MEnvelopePieces::ItemSaw;
    using ItemTriangles = MEnvelopePieces::ItemTriangles;
    using ItemSines = MEnvelopePieces::ItemSines;
    using ItemBell = MEnvelopePieces::ItemBell;

    /// A Smooth 1 or Smooth 2 segment waiting for its slopes during a rebuild: the point before
    /// the segment, its two ends, and the point after it.
    struct MEnvelopeComputerItemToInitialize
    {
        int32_t PieceIndex;
        int32_t Type;
        MEnvelopePieces::Point Points[4];
    };

    explicit MEnvelopeComputer(MEnvelope& envelope);
    MEnvelopeComputer(const MEnvelopeComputer&) = delete;
    MEnvelopeComputer& operator=(const MEnvelopeComputer&) = delete;

    /// Rebuilds when force is set, the envelope's version is 0, or the version or the envelope
    /// differs from the last rebuild's; true when it rebuilt. storedPoints reads the list even
    /// when the envelope uses its ParameterPoints. Throws "Invalid control point type." for a
    /// type outside the table.
    bool Initialize(MEnvelope& envelope, char storedPoints, char force);

    /// The envelope at one position; keeps the piece found for the next call.
    double Get(double x);
    /// out[k] = the envelope at x + k × step (step > 0).
    template <class T>
    void GetIncreasing(T* out, double x, double step, int count);
    /// out[k] = the envelope at positions[k], in any order.
    template <class T>
    void GetByIndices(T* out, const T* positions, int count);

    /// The mode the pieces were built for.
    MEnvelopeMode::Enum GetMode() const { return mMode; }
    int GetPieceCount() const { return mPieces.GetCount(); }
    const Item& GetPiece(int index) const { return *Piece(index); }

private:
    struct Slot
    {
        alignas(std::max_align_t) unsigned char bytes[MEnvelopePieces::kLargestItem];
    };

    Item* Piece(int index) { return std::launder(reinterpret_cast<Item*>(mPieces[index].bytes)); }
    const Item* Piece(int index) const
    {
        return std::launder(reinterpret_cast<const Item*>(mPieces[index].bytes));
    }
    template <class P, class... A>
    void AddPiece(A&&... args)
    {
        new (mPieces.AddEmpty()->bytes) P(static_cast<A&&>(args)...);
    }
    template <class P, class... A>
    void InsertPiece(int index, A&&... args)
    {
        mPieces.Insert(index, Slot{});
        new (mPieces[index].bytes) P(static_cast<A&&>(args)...);
    }
    template <class P, class... A>
    void ReplacePiece(int index, A&&... args)
    {
        new (mPieces[index].bytes) P(static_cast<A&&>(args)...);
    }

    void CopyPoints(MEnvelope& envelope, char storedPoints);
    void BuildSegments();
    void ResolvePending();
    void Smooth();
    void BuildBells(const MEnvelope& envelope);
    double GetBells(double x) const;

    MStaticList<MEnvelopeComputerItemToInitialize, 8> mPending;
    MStaticList<Slot, 8> mPieces;
    MEnvelopeMode::Enum mMode = MEnvelopeMode::Normal;
    int32_t mSeenVersion = -1;
    MEnvelope* mSeenEnvelope = nullptr;
    /// Outside Bells mode the position of the last evaluation; in Bells mode the baseline's
    /// intercept.
    double mCachedPosition;
    double mBellsSlope = 0;
    int32_t mCachedIndex = 0;
};
