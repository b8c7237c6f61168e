#pragma once

#include "gui/core/MControlTypes.h"
#include "gui/core/MStdEnums.h"
#include "gui/values/MValueIndex.h"
#include "kernel/MLocale.h"
#include "kernel/MThread.h"
#include "xml/MXmlItem.h"

/// What an enum value needs of an enum: its member count, its name table (null entries have
/// no name), its parser (-1 for none) and the member an empty or unknown name gives.
template <int N, const char* const* Table, int (*Parser)(const MStringT<60>&), int Default>
struct MEnumInfoT
{
    static constexpr int Count = N;
    static constexpr int ParseDefault = Default;
    static const char* const* Names() { return Table; }
    /// The member named by text; the parse default for an empty or unknown name.
    static int Parse(const MStringT<60>& text)
    {
        const int index = text.IsEmpty() ? -1 : Parser(text);
        return index < 0 || index >= N ? Default : index;
    }
};

template <class E>
struct MEnumInfo;
// clang-format off
template <> struct MEnumInfo<MStdIcon::Enum> : MEnumInfoT<138, MStdIcon::Names, MStdIcon::ParseString, 0> {};
template <> struct MEnumInfo<MStdBitmap::Enum> : MEnumInfoT<5, MStdBitmap::Names, MStdBitmap::ParseString, 0> {};
template <> struct MEnumInfo<MStdCursor::Enum> : MEnumInfoT<16, MStdCursor::Names, MStdCursor::ParseString, 0> {};
template <> struct MEnumInfo<MStdFont::Enum> : MEnumInfoT<8, MStdFont::Names, MStdFont::ParseString, 0> {};
template <> struct MEnumInfo<MStdColor::Enum> : MEnumInfoT<5, MStdColor::Names, MStdColor::ParseString, 1> {};
template <> struct MEnumInfo<MHorizontalObjectLayout::Enum>
    : MEnumInfoT<3, MHorizontalObjectLayout::Names, MHorizontalObjectLayout::ParseString, 1> {};
template <> struct MEnumInfo<MVerticalObjectLayout::Enum>
    : MEnumInfoT<3, MVerticalObjectLayout::Names, MVerticalObjectLayout::ParseString, 1> {};
template <> struct MEnumInfo<MLocale::Language::Enum>
    : MEnumInfoT<142, MLocale::Language::Names, MLocale::Language::ParseString, 31> {};
template <> struct MEnumInfo<MLocale::Country::Enum>
    : MEnumInfoT<241, MLocale::Country::Names, MLocale::Country::ParseString, 0> {};
template <> struct MEnumInfo<MThread::Priority::Enum>
    : MEnumInfoT<7, MThread::Priority::Names, MThread::Priority::ParseString, 3> {};
template <> struct MEnumInfo<MControlType::Enum> : MEnumInfoT<25, MControlType::Names, MControlType::ParseString, 2> {};
template <> struct MEnumInfo<MCaptionType::Enum> : MEnumInfoT<4, MCaptionType::Names, MCaptionType::ParseString, 0> {};
template <> struct MEnumInfo<MModalValue::Enum> : MEnumInfoT<5, MModalValue::Names, MModalValue::ParseString, 0> {};
template <> struct MEnumInfo<MCheckBoxState::Enum>
    : MEnumInfoT<3, MCheckBoxState::Names, MCheckBoxState::ParseString, 0> {};
// clang-format on

/// A value whose states are the members of an enum, stored and shown by the members' names.
/// A name that matches nothing, and an empty one, select the enum's parse default. A member
/// without a name (the two drop cursors) shows the empty text.
template <class E>
class MValueEnumT : public MValueIndexBase
{
    using Info = MEnumInfo<E>;
    static_assert(Info::Count >= 2, "an enum value chooses among members");

public:
    MValueEnumT() : MValueIndexBase(MTypeStorage<int, int>::Value(0), Info::Count)
    {
        mDefault = Info::ParseDefault;
    }

    void LoadDefinition(MXmlItem& element) override
    {
        MValue::LoadDefinition(element);
        const bool hasDefault = element.HasAttribute("default");
        if (hasDefault) {
            mDefault = Info::Parse(element.GetAttribute().GetString());
            Index() = mDefault;
            mChanged = 1;
        }
        if (element.HasAttribute("value")) {
            Index() = Info::Parse(element.GetAttribute().GetString());
            mChanged = 1;
            if (!hasDefault)
                mDefault = Index();
        }
        EnsureRange();
    }
    bool SetText_(const MStringT<60>& text) override
    {
        const int index = Info::Parse(text);
        mChanged = 1;
        const bool differed = Index() != index;
        Index() = index;
        return differed;
    }
    /// Index times the reciprocal of N - 1, so each member's ratio sets that member again.
    double GetRatio() const override { return ClampIndex(Index()) * (1.0 / (Info::Count - 1)); }
    double ParseRatioText(const MStringT<60>& text) const override
    {
        return Info::Parse(text) * (1.0 / (Info::Count - 1));
    }

    E Get() const { return static_cast<E>(ClampIndex(Index())); }

protected:
    MStringT<60> IndexText(int index) const override
    {
        const char* name = Info::Names()[index];
        return name != nullptr ? MStringT<60>(name) : MStringT<60>();
    }
};
