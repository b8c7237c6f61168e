#pragma once

#include "gui/content/MSTMLItem.h"
#include "gui/content/MSTMLObjects.h"
#include "gui/content/MSTMLParagraph.h"
#include "gui/content/MSTMLTable.h"
#include "xml/MMLParser.h"

#include <array>

class MAlphaMask;
class MBitmap;

/// A styled-text document: mark-up such as "<b>", "<cred>", "<p>", "<tr>", "<td>", "<img>" and
/// "<li>" parsed in one pass into a tree of paragraphs, rows, cells and objects, which it lays
/// out and paints. Named tag sets ("<tagset name=...>") record tags and replay them. Owns its
/// items and tag sets; registered images are borrowed and must outlive the document. GUI thread
/// only.
class MSTML final : public MSTMLContainer, public MMLParser<MAttribute, MAttributeList>
{
public:
    /// A registered image: a bitmap or a mask under a key; key -1 is a free slot.
    struct Image
    {
        int32_t Key = -1;
        MBitmap* Bitmap = nullptr;
        MAlphaMask* Mask = nullptr;
    };
    /// A named sequence of recorded tags.
    struct TagSet
    {
        struct Tag
        {
            MStringT<60> Name;
            MAttributeList Attributes;
            char Closing = 0;
        };
        MStringT<60> Name;
        std::vector<Tag> Tags;
    };
    static constexpr int kImageSlots = 64;
    /// Tag sets replayed inside tag sets deeper than this are ignored (a set may name itself).
    static constexpr int kMaxReplayDepth = 16;
    /// Tags replayed from tag sets in one document at the most: sets that use each other grow
    /// exponentially within the depth limit.
    static constexpr int kMaxReplayedTags = 100000;

    MSTML() = default;
    /// Duplicates the items and copies the images and the single-line default; the parse state
    /// and the tag sets start empty.
    MSTML(const MSTML& other);
    ~MSTML() override;

    /// A new empty document.
    [[nodiscard]] static std::unique_ptr<MSTML> Create() { return std::make_unique<MSTML>(); }

    /// Parses the mark-up, appending to the items already there. Malformed mark-up throws
    /// MException (256) and keeps the items made before the fault.
    void Load(const MStringT<60>& markup);
    /// Tags the last Load replayed from tag sets; never more than kMaxReplayedTags.
    int GetReplayedTagCount() const { return mReplayedTags; }
    /// Lays the document out in rect and paints it; font -1 is normal, a colour of alpha 0 is
    /// the drawer's text colour.
    void Paint(MDrawer& drawer, MRectT<int> rect, char invert, MStdFont::Enum font, MColor colour);
    using MSTMLContainer::Paint;
    /// The narrowest width at which the document is at most height high; 0 when empty.
    /// Remembered for the last height (the same font and scale).
    int GetWidth(MDrawer& drawer, int height, MStdFont::Enum font);

    /// The container's layout; Paint lays out again only for another size, font or scale.
    int Prepare(MSTMLState& state, MVector2DT<int> size) override;
    /// The container's, remembered for the last width (the same font and scale).
    int ComputeMinimalHeight(MSTMLState& state, int width, int& usedWidth) override;
    /// The container's, remembered for the same font and scale.
    int ComputeTotallyMinimalWidth(MSTMLState& state) override;

    /// Registers an image under key (a number, or up to four characters packed low byte first);
    /// replaces one under the same key. False when all slots are taken.
    bool InsertImage(int32_t key, MBitmap* bitmap, MAlphaMask* mask);
    /// The image under key; null when none.
    const Image* FindImage(int32_t key) const;

    /// The parser's callbacks; never stop the parsing.
    bool ProcessTag(const MStringT<60>& name, MAttributeList& attributes, char closing) override;
    bool ProcessText(const MStringT<60>& text) override;

    /// Every new paragraph is single-line unless its "singleline" says otherwise.
    bool SingleLine = false;

private:
    void InitializeState();
    void CreateParagraph();
    void CreateParagraphWord();
    void CreateParagraphWord(std::unique_ptr<MSTMLObject> object);
    /// The current container, opening an implicit cell when a row has none open.
    MSTMLContainer* GetContainer();
    void Restyle();
    void ProcessParagraph(MAttributeList& attributes, char closing);
    void ProcessTextStyle(MStdFont::Enum font, char closing);
    void ProcessTextColor(MStdColor::Enum colour, char closing, MColor custom);
    void ProcessTextAlpha(MAttributeList& attributes, char closing);
    void ProcessTextHorizontalLayout(char alignment, MAttributeList& attributes, char closing);
    void ProcessTableRow(MAttributeList& attributes, char closing);
    void ProcessTableCell(MAttributeList& attributes, char closing);
    void ProcessBullet(MAttributeList& attributes, char closing);
    void ProcessBlock(std::unique_ptr<MSTMLObject> object, bool endsParagraph);
    void ReplayTagSets(const MStringT<60>& name, char closing);
    MSTMLState MakeState(MDrawer& drawer, MStdFont::Enum font, MColor colour);

    /// What a layout of the document depends on besides its items: the extent, the default
    /// font (its face and line height) and the drawer's scale.
    struct LayoutKey
    {
        int32_t Width = -1;
        int32_t Height = -1;
        const void* Font = nullptr;
        int32_t LineHeight = 0;
        int32_t Scale = 0;
        bool operator==(const LayoutKey&) const = default;
    };
    static LayoutKey MakeKey(MSTMLState& state, int width, int height);
    /// Forgets the remembered layouts (the items or the images changed).
    void ForgetLayouts();

    std::array<Image, kImageSlots> mImages{};
    std::vector<MStdFont::Enum> mFonts;
    std::vector<MStdColor::Enum> mColors;
    std::vector<MColor> mCustomColors;
    std::vector<uint8_t> mOpacities;
    int32_t mInversionDepth = 0;
    MSTMLContainer* mContainer = nullptr;
    MSTMLParagraph* mParagraph = nullptr;
    std::vector<MSTMLTableRow*> mRows;
    char mAlignment = 0;
    std::vector<TagSet> mTagSets;
    int mDefining = -1;
    int mReplayDepth = 0;
    int mReplayedTags = 0;
    LayoutKey mPrepared;
    LayoutKey mMeasured;
    int32_t mMeasuredHeight = 0;
    int32_t mMeasuredWidth = 0;
    LayoutKey mNarrowest;
    int32_t mNarrowestWidth = 0;
    LayoutKey mFitted;
    int32_t mFittedWidth = 0;
};
