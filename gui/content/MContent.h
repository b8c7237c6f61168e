#pragma once

#include "kernel/MRefCountedObject.h"
#include "kernel/MSet.h"
#include "kernel/MString.h"

#include <cstdint>

/// The data one or more contents share. Only the text side exists so far; images, fonts,
/// colours and styled text join with the content painting.
class MContentData
{
public:
    /// What a content shows.
    enum : uint16_t
    {
        HasText = 1,
        HasImage = 2,
        HasSTML = 8,
        OwnBorderX = 32,
        OwnBorderY = 64
    };

    MContentData() = default;
    virtual ~MContentData() = default;

    MSet<uint16_t> ContentFlags;
    MStringT<60> Text;
    /// Text layout flags: 1 centred, 2 right, 4 bottom, 8 vertically centred, 16 single line.
    MSet<char> TextFlags = MSet<char>(8);
};

/// What a control, item or caption shows: a handle to shared content data; copies share it.
class MContent : public MRefCountedObject<MContentData>
{
public:
    /// Single line, left, vertically centred: the layout of value texts and labels.
    static constexpr char kValueTextFlags = 24;

    /// Holds no data.
    MContent() = default;
    /// A text content with the given text layout flags.
    MContent(const MStringT<60>& text, MSet<char> textFlags)
    {
        MContentData& data = Create();
        data.Text = text;
        data.ContentFlags = MSet<uint16_t>(MContentData::HasText);
        data.TextFlags = textFlags;
    }

    /// True when the content shows a text.
    bool HasText() const
    {
        const MContentData* data = GetData();
        return data != nullptr && data->ContentFlags.Has(MContentData::HasText);
    }
    /// The text; empty without data.
    MStringT<60> GetText() const
    {
        const MContentData* data = GetData();
        return data != nullptr ? data->Text : MStringT<60>();
    }
    /// The text layout flags; 8 without data.
    MSet<char> GetTextFlags() const
    {
        const MContentData* data = GetData();
        return data != nullptr ? data->TextFlags : MSet<char>(8);
    }
};
