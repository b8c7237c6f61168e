#pragma once

#include "graphics/MRenderingDrawer.h"
#include "gui/content/MSTMLObjects.h"
#include "kernel/MSet.h"

class MFont;

/// One run of a paragraph: text in one style, or one inline object (its text a single space).
/// Owns its object.
struct MSTMLWord
{
    MSTMLWord() = default;
    /// Duplicates the object, shares the text, copies the style.
    MSTMLWord(const MSTMLWord& other);
    MSTMLWord& operator=(const MSTMLWord&) = delete;

    std::unique_ptr<MSTMLObject> Object;
    MStringT<60> Text;
    /// -1: the state's font.
    MStdFont::Enum Font = static_cast<MStdFont::Enum>(-1);
    /// -1: the state's colour.
    MStdColor::Enum Color = static_cast<MStdColor::Enum>(-1);
    /// Alpha 0: none.
    MColor CustomColor{255, 255, 255, 255};
    uint8_t Opacity = 255;
    uint8_t Inverted = 0;
};

/// Styled text laid out by the text layout engine: runs, wrapped and aligned by the layout
/// flags (bits 0-1 alignment, 0x10 single line). Owns its runs. GUI thread only.
class MSTMLParagraph final : public MSTMLItem
{
public:
    /// What the layout engine reads of a paragraph: the runs' characters in their fonts, and
    /// the objects' sizes. Holds the style of the run it is in. Made on the stack per layout.
    class MSTMLParagraphDataSource final : public MRenderingSource
    {
    public:
        MSTMLParagraphDataSource(MSTMLState& state, MSTMLParagraph& paragraph);

        bool IsFinished() override;
        bool IsCharacter() override;
        MFont* GetNextCharacter(MChar* character) override;
        MVector2DT<int> GetNextObjectSize() override;
        void SeekToCharacter(int index) override;

        /// The run the last item came from; null past the end.
        MSTMLWord* GetRun() const;
        MFont* Font = nullptr;
        MColor Colour{255, 255, 255, 255};
        bool Inverted = false;

    private:
        /// Takes the style of the current run.
        void FillState();

        MSTMLState* mState;
        MSTMLParagraph* mParagraph;
        int mPosition = 0;
        int mRun = 0;
    };

    MSTMLParagraph() = default;
    MSTMLParagraph(const MSTMLParagraph& other);

    [[nodiscard]] std::unique_ptr<MSTMLItem> Duplicate() const override
    {
        return std::make_unique<MSTMLParagraph>(*this);
    }
    int Prepare(MSTMLState& state, MVector2DT<int> size) override;
    int ComputeMinimalHeight(MSTMLState& state, int width, int& usedWidth) override;
    int ComputeTotallyMinimalWidth(MSTMLState& state) override;
    int ComputeTotallyMinimalHeight(MSTMLState& state) override;
    void Paint(MSTMLState& state, MRectT<int> rect, char invert) override;
    bool IsPlastic() const override { return !LayoutFlags.Has(MRenderingLineDrawer::kSingleLine); }

    /// "singleline" sets or clears the single-line flag; then the common item attributes.
    void ProcessAttributes(MAttributeList& attributes);

    std::vector<std::unique_ptr<MSTMLWord>> Runs;
    MSet<char> LayoutFlags;

private:
    /// The line height of the first run's font: the height of a paragraph without items.
    int GetEmptyHeight(MSTMLState& state) const;
};
