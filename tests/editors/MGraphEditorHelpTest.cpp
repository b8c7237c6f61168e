// The graph editor's help: its bullets by the zoom it allows, and the help of its shown graphs
// merged into its own.

#include "editors/MGraphEditor.h"
#include "gui/core/MWindows.h"
#include "gui/help/MDocumentationContext.h"
#include "kernel/MException.h"
#include "tests/editors/GraphEditorFixture.h"
#include "xml/MXmlItem.h"

namespace {

using GraphHelpTest = GraphEditorFixture;

/// A graph with a help section of its own.
class HelpGraph : public MGraph
{
public:
    // Only the pointer to the name is kept, so the caller's string has to outlive the graph; the
    // tests pass literals.
    HelpGraph(const char* name, std::vector<const char*> items) : mName(name), mItems(std::move(items)) {}
    void GetHelpInfo(MXmlItem& item) override
    {
        // An empty name leaves both attributes unset while the items below are still added. The
        // nameless graph in the merge test relies on this: it has a bullet but no section title.
        if (*mName != 0) {
            MVariant text;
            text.SetString(MStringT<60>(mName));
            item.SetAttribute(MStringAndHashT<24>(MStringT<60>(MControl::HelpInfoControlName)), text);
            text.SetString(MStringT<60>("Shows a curve."));
            item.SetAttribute(MStringAndHashT<24>(MStringT<60>(MControl::HelpInfoControlAttribute)), text);
        }
        for (const char* line : mItems) {
            MVariant text;
            text.SetString(MStringT<60>(line));
            item.AddSubItem(MStringT<60>(MControl::HelpInfoControlItemElement)).GetValue() = text;
        }
    }

private:
    const char* mName;
    std::vector<const char*> mItems;
};

// Reads the children in document order, so an index into the result is the position of the bullet
// in the help.
std::vector<std::string> Bullets(MXmlItem& help)
{
    std::vector<std::string> bullets;
    for (const MXmlItem* child = help.GetChildren().GetFirst(); child != nullptr; child = child->GetNext())
        bullets.push_back(child->GetValue().GetString().GetSTDString());
    return bullets;
}

// The default "-" tells an attribute that was never set from one that is set but empty.
std::string Info(MXmlItem& help)
{
    return help.GetAttribute(MStringAndHashT<24>(MStringT<60>(MControl::HelpInfoInstanceAttribute)), "-")
        .GetSTDString();
}

} // namespace

TEST_F(GraphHelpTest, BulletsFollowTheZoomAllowed)
{
    MGraphEditor& editor = ShowEditor({300, 200});
    struct Case
    {
        uint32_t zoom;
        size_t bullets;
    };
    for (const Case& c : {Case{MGraphEditor::ZoomX | MGraphEditor::ZoomY, 4}, Case{MGraphEditor::ZoomX, 1},
                          Case{MGraphEditor::ZoomY, 1}, Case{0, 0}}) {
        // Turning an option on does not turn the others off, so both zoom bits are cleared first.
        // Without this the second case, ZoomX alone, would still carry the ZoomY bit of the first
        // and show four bullets instead of one.
        editor.SetOption(MGraphEditor::ZoomX | MGraphEditor::ZoomY, false);
        editor.SetOption(c.zoom, true);
        // A new item for each case keeps the bullets of one round out of the count of the next.
        MXmlItem help;
        editor.GetHelpInfo(help);
        EXPECT_EQ(help.GetAttribute("controlname", "").GetSTDString(), "Graph editor");
        EXPECT_EQ(help.GetAttribute("control", "").GetSTDString(),
                  "Graph editor will show and edit one or more graphs.");
        const std::vector<std::string> bullets = Bullets(help);
        // An assertion, not an expectation, because the fixed indexes below need all four bullets
        // to exist.
        ASSERT_EQ(bullets.size(), c.bullets) << c.zoom;
        if (c.bullets == 4) {
            // Searching backwards from position 0 can only match at the very start, so this is a
            // test for a prefix.
            EXPECT_EQ(bullets[0].rfind("<control>Zoomers</control> below", 0), 0u);
            // The digit keys have no action, and the help does not promise one.
            EXPECT_EQ(bullets[1].find("numbers 0 to 9"), std::string::npos);
            EXPECT_NE(bullets[1].find("<control>Alt + left button double click</control>"),
                      std::string::npos);
            EXPECT_EQ(
                bullets[3].rfind("<control>Drag using the left mouse button while holding Alt and Ctrl", 0),
                0u);
        }
        EXPECT_EQ(Info(help), "-") << "nothing from graphs";
    }
}

TEST_F(GraphHelpTest, ShownGraphsWithANameAddTheirSections)
{
    HelpGraph curve("Curve", {"Drag a point.", "Double click adds one."});
    HelpGraph hidden("Hidden", {"never"});
    // Only the shown flag is cleared, so the name and the bullet are there to be merged if the
    // flag were ignored.
    hidden.SetFlags(MGraph::ShownFlag, false);
    HelpGraph nameless("", {"no name, no section"});
    HelpGraph disabled("Marks", {});
    disabled.SetFlags(MGraph::EnabledFlag, false); // help does not ask for enabled
    MGraphEditor& editor = ShowEditor({300, 200}, [&](MGraphEditor& e) {
        for (MGraph* g : std::initializer_list<MGraph*>{&curve, &hidden, &nameless, &disabled})
            e.AddGraph(*g, 0);
        e.SetHelpMessage("Owner's text. ");
    });
    MXmlItem help;
    editor.GetHelpInfo(help);
    // The owner's message comes first, then the graphs in the order they were added. "Curve" gives
    // a header, its text and one list element per item; "Marks" has no items and ends after its
    // text. The hidden and the nameless graph leave no trace, not even their bullets.
    EXPECT_EQ(Info(help), "Owner's text. <header1>Curve</header1>Shows a curve.<li>Drag a point.</li>"
                          "<li>Double click adds one.</li><header1>Marks</header1>Shows a curve.");
}

namespace {

/// A graph that documents a window of its own: notes the depth it sees and may fail.
class DocGraph : public MGraph
{
public:
    void ForwardGenerateDoc(MGraphEditor&, MDocumentationContext& context) override
    {
        // The depth is noted before the throw, so a failing call is recorded too.
        Depths.push_back(context.Depth);
        if (Fail)
            throw MException(MStringT<60>(), MStringT<60>("No window."), 0);
    }
    std::vector<int> Depths;
    bool Fail = false;
};

struct ForwardCounter : MEventTarget
{
    int Count = 0;
    void OnForward(MOnItemParams<MDocumentationContext*>&) { ++Count; }
};

TEST_F(GraphHelpTest, GraphsDocumentOneLevelDeeperAndTheDepthIsRestored)
{
    MGraphEditor& editor = ShowEditor({300, 200});
    DocGraph first, second;
    editor.AddGraph(first, 0);
    editor.AddGraph(second, 0);
    ForwardCounter counter;
    editor.OnForwardGenerateDoc.Add(&counter, &ForwardCounter::OnForward);
    // The setting is static and shared with other tests, so it is put back at the end. The checks
    // in between are expectations, which carry on after a failure and still reach that line.
    const int saved = MWindows::EnableDocumentation;
    MWindows::EnableDocumentation = 1;

    MDocumentationContext context;
    context.Depth = 3;
    editor.ForwardGenerateDoc(context);
    EXPECT_EQ(context.Depth, 3);
    EXPECT_EQ(first.Depths, std::vector<int>{4});
    EXPECT_EQ(second.Depths, std::vector<int>{4});
    EXPECT_EQ(counter.Count, 1);

    // A graph that throws leaves the depth as it found it.
    first.Fail = true;
    // The first graph throws before the second is asked, which is why the second still has a
    // single depth noted further down.
    EXPECT_THROW(editor.ForwardGenerateDoc(context), MException);
    EXPECT_EQ(context.Depth, 3);
    // Past the deepest nesting nothing is forwarded.
    first.Fail = false;
    // Failing was switched off just above, so the exception expected here comes from the editor's
    // own limit and not from a graph.
    context.Depth = MDocumentationContext::kMaxNesting;
    EXPECT_THROW(editor.ForwardGenerateDoc(context), MException);
    EXPECT_EQ(context.Depth, MDocumentationContext::kMaxNesting);
    EXPECT_EQ(second.Depths.size(), 1u);

    // Switched to 2, the graphs are left out but the owner still hears of it.
    MWindows::EnableDocumentation = 2;
    // The depth still stands at the limit from the step before and would make the call throw
    // again.
    context.Depth = 0;
    editor.ForwardGenerateDoc(context);
    EXPECT_EQ(second.Depths.size(), 1u);
    // Two calls out of four reached the owner: the first one and this one. Neither of the calls
    // that threw raised the event.
    EXPECT_EQ(counter.Count, 2);
    MWindows::EnableDocumentation = saved;
}

} // namespace
