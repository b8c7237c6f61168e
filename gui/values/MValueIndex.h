#pragma once

#include "gui/values/MValue.h"
#include "kernel/MTypeStorage.h"

#include <cstdint>

/// The common part of the values whose state is an index into n named states (list texts,
/// enum members): the index lives in an own variable or a caller's, steps without wrapping,
/// maps to the ratio index / (n - 1) and back. Every read of a caller's index is kept to
/// 0..n-1, so a stale or corrupt index never reaches past the names.
class MValueIndexBase : public MValue
{
public:
    /// A copy edits the same caller's variable, or an own index of its own.
    MValueIndexBase(const MValueIndexBase& other)
        : MValue(other), mCount(other.mCount), mDefault(other.mDefault), mOwnIndex(other.mOwnIndex),
          mIndex(other.mIndex == &other.mOwnIndex ? &mOwnIndex : other.mIndex), mChanged(other.mChanged)
    {}
    MValueIndexBase& operator=(const MValueIndexBase&) = delete;

    MStringT<60> GetString() const override { return GetText_(); }
    void ParseString(const MStringT<60>& text) override
    {
        SetText_(text);
        EnsureRange();
    }
    bool SetDefault() override
    {
        mChanged = 1;
        const bool differed = Index() != mDefault;
        Index() = mDefault;
        EnsureRange();
        return differed;
    }
    bool IsDefault() const override { return Index() == mDefault; }
    MStringT<60> GetText_() const override
    {
        return mCount > 0 ? IndexText(ClampIndex(Index())) : MStringT<60>();
    }
    void EnsureRange() override;
    bool UpDown(int direction, int shift) override;
    bool Increase(int steps) override;
    double GetRatio() const override
    {
        return mCount < 2 ? 0.0 : static_cast<double>(ClampIndex(Index())) / static_cast<double>(mCount - 1);
    }
    bool SetRatio(double ratio) override;
    MStringT<60> GetRatioText(double ratio) const override
    {
        return mCount > 1 ? IndexText(RatioToIndex(ratio)) : MStringT<60>();
    }
    int GetAvailableValueCount() const override { return mCount; }
    /// The value text of entry index, kept to 0..n-1 (empty without entries).
    MContent GetAvailableValueContent(int index) const override
    {
        return ValueContent(mCount > 0 ? IndexText(ClampIndex(index)) : MStringT<60>());
    }
    /// Selects entry index, kept to 0..n-1; true when the index changed.
    bool SetAvailableValue(int index) override;

    int GetIndex() const { return Index(); }
    int GetDefaultIndex() const { return mDefault; }
    int GetCount() const { return mCount; }
    bool IsChanged() const { return mChanged != 0; }
    void SetChanged(bool changed) { mChanged = changed ? 1 : 0; }

    /// The index ratio selects among count entries: round(r × count - 0.5) (halves to even),
    /// kept to 0..count-1; 0 for fewer than two entries or a ratio that is not a number.
    static int RatioToIndex(double ratio, int count);

protected:
    /// Over an index storage (a caller's variable or an own value) and count entries.
    MValueIndexBase(const MTypeStorage<int, int>& storage, int count);

    /// The text of entry index (0 <= index < n).
    virtual MStringT<60> IndexText(int index) const = 0;

    int& Index() { return *mIndex; }
    int Index() const { return *mIndex; }
    int ClampIndex(long long index) const
    {
        return static_cast<int>(index < 0 ? 0 : (index >= mCount ? (mCount > 0 ? mCount - 1 : 0) : index));
    }
    int RatioToIndex(double ratio) const { return RatioToIndex(ratio, mCount); }
    /// Marks and moves the index by step, clamped; true when it moved.
    bool Step(long long step);

    int32_t mCount;
    int32_t mDefault = 0;
    int32_t mOwnIndex = 0;
    int32_t* mIndex = &mOwnIndex;
    uint8_t mChanged = 1;
};
