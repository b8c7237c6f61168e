#pragma once

#include "graphics/MStyleEnums.h"
#include "kernel/MColor.h"
#include "kernel/MRectT.h"
#include "kernel/MString.h"

#include <memory>

class MDrawer;
class MSTML;

/// The measuring state of a styled-text document: the document, the drawer, the font index and
/// the text colour the content fills in.
struct MSTMLState
{
    MSTML* Document = nullptr;
    MDrawer* Drawer = nullptr;
    int Font = 0;
    MColor Colour;
};

/// A document of styled text as contents show it: what a content needs of it (loading,
/// measuring its top-level items, its width for a height, painting). Until the mark-up
/// subsystem is installed, a document made by Create keeps its mark-up and holds no items, so
/// it measures and paints as empty; the mark-up subsystem derives from this class and installs
/// its Creator. One thread at a time.
class MSTML
{
public:
    MSTML() = default;
    virtual ~MSTML() = default;
    MSTML(const MSTML&) = default;
    MSTML& operator=(const MSTML&) = delete;

    /// A new empty document of the installed kind.
    [[nodiscard]] static std::unique_ptr<MSTML> Create()
    {
        return Creator != nullptr ? Creator() : std::make_unique<MSTML>();
    }
    /// Makes new documents; null until the mark-up subsystem installs its own.
    static std::unique_ptr<MSTML> (*Creator)();

    /// A copy: its items duplicated, its state and single-line mark copied.
    [[nodiscard]] virtual std::unique_ptr<MSTML> Duplicate() const { return std::make_unique<MSTML>(*this); }
    /// Clears the document and parses the mark-up into it; parse errors throw MException.
    virtual void Load(const MStringT<60>& markup) { Source = markup; }

    /// Number of top-level items.
    virtual int GetItemCount() const { return 0; }
    /// The height of item index laid out at width; usedWidth receives the width it takes.
    virtual int ComputeMinimalHeight(MSTMLState&, int /*index*/, int /*width*/, int& usedWidth)
    {
        usedWidth = 0;
        return 0;
    }
    /// The smallest width of item index.
    virtual int ComputeTotallyMinimalWidth(MSTMLState&, int /*index*/) { return 0; }
    /// The smallest height of item index.
    virtual int ComputeTotallyMinimalHeight(MSTMLState&, int /*index*/) { return 0; }
    /// The narrowest width at which the items' heights sum to at most height.
    virtual int GetWidth(MDrawer&, int /*height*/, MStdFont::Enum) { return 0; }
    /// Paints the document into rect with the font; a colour of 0 keeps the document's own.
    virtual void Paint(MDrawer&, MRectT<int>, char, MStdFont::Enum, MColor) {}

    /// Paragraphs are single-line.
    bool SingleLine = false;
    /// The mark-up last loaded.
    MStringT<60> Source;
};
