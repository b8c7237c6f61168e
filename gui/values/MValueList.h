#pragma once

#include "gui/values/MValueIndex.h"
#include "kernel/MStringList.h"

/// An index into a fixed list of texts, stored as the chosen text. The count is taken once,
/// at construction; the list must outlive the value.
class MValueList : public MValueIndexBase
{
public:
    /// Selects the first text equal to text (ASCII case and diacritics ignored); a text that
    /// matches none changes nothing, not even the changed flag.
    bool SetText_(const MStringT<60>& text) override;
    double ParseRatioText(const MStringT<60>& text) const override;

protected:
    using MValueIndexBase::MValueIndexBase;

    /// The first entry equal to text, -1 when none.
    int FindText(const MStringT<60>& text) const;
};

/// A list value over the texts of an MStringList.
class MValueStringList : public MValueList
{
public:
    MValueStringList(const MTypeStorage<int, int>& storage, const MStringList& list);

protected:
    MStringT<60> IndexText(int index) const override;

private:
    const MStringList* mList;
};

/// A list value over a static table of 8-bit texts, which it borrows.
class MValueStaticStringList : public MValueList
{
public:
    MValueStaticStringList(const MTypeStorage<int, int>& storage, const char* const* table, int count);

protected:
    MStringT<60> IndexText(int index) const override;

private:
    const char* const* mTable;
};
