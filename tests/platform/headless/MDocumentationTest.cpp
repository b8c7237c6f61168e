/*
 * Tests how live windows are turned into manual pages: which help texts are gathered, how pictures
 * are cut out and named, how sections nest, and what a run must put back. Some tests call
 * GenerateDoc(0), which writes a page below the manual root and returns its path. Others fill an
 * MDocumentationContext with an output stream, an images folder or a window picture and drive one
 * part of the work. Exceptions thrown deep inside a run must reach the caller with windows closed
 * and nesting restored.
 */
#include "tests/platform/headless/DocumentationFixture.h"

#include "graphics/MBitmap.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCaptionButton.h"
#include "gui/controls/MCollapsableContainer.h"
#include "gui/controls/MContainerWithTabSet.h"
#include "gui/controls/MPanel.h"
#include "gui/controls/MTabSet.h"
#include "gui/help/MDocumentationContext.h"
#include "gui/layouts/MContainers.h"
#include "gui/style/MTexturedStyle.h"
#include "gui/style/MTexturedStyle_CaptionBar.h"
#include "io/MFileStream.h"
#include "kernel/MException.h"
#include "tests/gui/BuiltInLibrarySupport.h"
#include "tests/gui/controls/ContentTestSupport.h"
#include "tests/platform/headless/ShownBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {
namespace F = MControlFlags;
namespace fs = std::filesystem;

/// A control that documents more through a test's function (a window on demand, itself again).
class ForwardingControl : public FixedControl
{
public:
    using FixedControl::FixedControl;
    // Does nothing while no function is set. An exception from the function is passed on, which
    // the failure tests use to break a run in the middle.
    void ForwardGenerateDoc(MDocumentationContext& context) override
    {
        if (Forward)
            Forward(context);
    }
    // Gets the context of the running page, so what it documents goes into the same output.
    std::function<void(MDocumentationContext&)> Forward;
};

/// Runs a test's functions for the documentation events it is bound to.
struct DocumentationEvents : MEventTarget
{
    void OnPrepare(MOnNotifyParams& params)
    {
        if (Prepare)
            Prepare(params);
    }
    // The event carries the context as a pointer and the function takes a reference, so item must
    // not be null once Forward is set.
    void OnForward(MOnItemParams<MDocumentationContext*>& params)
    {
        if (Forward)
            Forward(*params.item);
    }
    std::function<void(MOnNotifyParams&)> Prepare;
    std::function<void(MDocumentationContext&)> Forward;
};

// Plain gives a window that is not made, for tests that place controls and supply pictures by
// hand. Shown gives a visible one with a column of controls, for tests that write whole pages. The
// references stay valid as more windows are added, since the list holds pointers.
class Documentation : public HeadlessFixture
{
protected:
    // Contents are measured and painted with DejaVu Sans.
    Documentation() { module.SetDefaultStyle(&contentStyle); }
    ~Documentation() override
    {
        // The base class owns the list and is destroyed after contentStyle, so the windows are
        // destroyed here, while their style still exists. The module is then given back a style
        // that outlives this object.
        windows.clear();
        module.SetDefaultStyle(&style);
    }
    /// A window (not made) under the desktop; the id is UTF-8.
    MControl& Plain(const std::string& id)
    {
        windows.push_back(std::make_unique<MControl>(module.GetDesktop(), Utf8(id)));
        MControl& w = *windows.back();
        // Cleared so that the window stays at the position set next instead of being moved to the
        // middle of the screen.
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        w.Position = {40, 40};
        return w;
    }
    /// A shown window holding a column of fixed controls with help texts.
    MControl& Shown(const std::string& id, std::vector<const char*> helps)
    {
        MControl& w = Plain(id);
        auto* column = new MLayoutTop(w);
        int index = 0;
        for (const char* help : helps) {
            // Identifiers count up from c0 in the order of the help texts. The page name test
            // depends on this: it expects the folder c0 when a caption gives no usable name.
            auto* c = new FixedControl(w, ("c" + std::to_string(index++)).c_str(), 40, 20);
            c->SetHelpMessage(Utf8(help));
            column->Add(*c);
        }
        w.MakeWindow();
        w.Show();
        return w;
    }
    static MStringT<60> Text(const std::string& utf8) { return Utf8(utf8); }

    ContentStyle contentStyle;
};

// The file name of an img attribute text, its address escapes decoded.
std::string PictureName(const MStringT<60>& attribute)
{
    const std::string text = attribute.GetSTDString();
    // Seven is the length of images/, so the name begins after the folder and ends before the
    // closing quote. The attribute must hold a picture address; an empty one has no name to find.
    const size_t start = text.find("images/") + 7;
    const std::string address = text.substr(start, text.find('"', start) - start);
    std::string name;
    for (size_t i = 0; i < address.size(); ++i) {
        // An escape needs two digits after the percent sign, hence the bound. Decoding byte by
        // byte puts longer letters together again: %C5%9F gives the two bytes of one UTF-8 letter,
        // and i skips the digits.
        if (address[i] == '%' && i + 2 < address.size()) {
            name += static_cast<char>(std::stoi(address.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            name += address[i];
        }
    }
    return name;
}

// The gathered help is compared as one string, so the order counts as well: caption buttons first,
// then children in the order they were created.
TEST_F(Documentation, SubControlHelpGathersShownButtonsAndListedChildrenOnce)
{
    MControl& w = Plain("help");
    const auto button = [&](const char* id, const char* text, bool shown) {
        auto* b = new MCaptionButton(id, MContent(), 0, MTypeStorage<char, char>());
        b->HelpText = text;
        if (!shown)
            b->CaptionFlags &= ~MCaptionButton::Visible;
        w.AddUserCaptionButton(b);
    };
    button("copy", "Copies.", true);
    button("again", "Copies.", true); // the same text twice is listed twice
    button("hidden", "Hidden.", false);
    const auto child = [](MControl& parent, const char* id, const char* help) {
        auto* c = new MControl(parent, id);
        c->SetHelpMessage(help);
        return c;
    };
    child(w, "a", "Volume knob");
    child(w, "b", "VOLUME"); // found in an earlier message, ignoring case
    child(w, "c", "");
    // The root itself has no text. What is tested is that hiding it also keeps the text of its
    // child, Secret, out of the result.
    MControl* hiddenRoot = child(w, "d", "");
    hiddenRoot->SetFlag(F::HelpRoot, true);
    hiddenRoot->SetVisible(0);
    child(*hiddenRoot, "secret", "Secret");
    child(w, "e", "Unlisted")->SetFlag(F::ListInParentHelp, false);
    MControl* root = child(w, "f", "Root's own");
    // A help root's own text is left out of its parent's help, but its children are gathered,
    // through a nested root as well: f adds Inner and h adds Deepest.
    root->SetFlag(F::HelpRoot, true);
    child(*root, "g", "Inner");
    MControl* nested = child(*root, "h", "");
    nested->SetFlag(F::HelpRoot, true);
    child(*nested, "i", "Deepest");

    EXPECT_EQ(module.GetSubControlHelp(MHelpReason::Key, w).GetSTDString(),
              "<p><s/><left>Copies.<p><s/><left>Copies.<p><s/><left>Volume knob<p><s/><left>Inner"
              "<p><s/><left>Deepest");
    w.SetFlag(F::ShowSubControlHelp, false);
    EXPECT_EQ(module.GetSubControlHelp(MHelpReason::Button, w).GetSTDString(), "");
    w.SetFlag(F::ShowSubControlHelp, true);
    // Switching the flag off at f removes everything below it, Deepest under the nested root
    // included. The window's buttons and its child a stay.
    root->SetFlag(F::ShowSubControlHelp, false);
    EXPECT_EQ(module.GetSubControlHelp(MHelpReason::Key, w).GetSTDString(),
              "<p><s/><left>Copies.<p><s/><left>Copies.<p><s/><left>Volume knob");
}

TEST_F(Documentation, ControlPicturesAreTheirAreaOfTheWindowPicture)
{
    MControl& w = Plain("pics");
    MBitmap shot;
    shot.Create({1200, 40});
    // Each pixel encodes its own position, so a picture cut one pixel off fails. The column needs
    // two components because the width exceeds 256: x = 1066 is stored as 42 and 4, since 4 * 256
    // + 42 = 1066.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 1200; ++x)
            shot.GetRow(y)[x] =
                MColor(static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(y), 255);
    const std::string images = FreshFolder() + "/images";
    fs::create_directories(images);
    MDocumentationContext context;
    // The window is not made, so no picture of it is taken; controls are cut from this bitmap, at
    // the areas that place sets by hand.
    context.Screenshot = &shot;
    context.ImagesPath = Text(images);
    // Right and bottom edges are part of the rectangle: {130, 2, 139, 9} is 10 wide and 8 high,
    // and {0, 0, -1, -1} has no size at all.
    const auto place = [&](MControl& c, MRectT<int> r) {
        c.AbsolutePosition = {r.left, r.top};
        c.Size = {r.GetWidth(), r.GetHeight()};
    };
    const auto make = [&](const char* id, MRectT<int> r) -> MControl& {
        auto* c = new MControl(w, id);
        place(*c, r);
        return *c;
    };
    // Each picture against the window picture: an area of it, white where the area leaves it.
    const auto expectPicture = [&](const MStringT<60>& attribute, MRectT<int> area) {
        MBitmap picture;
        // The file is found through the attribute's address, so a wrong or badly escaped name
        // fails here too.
        picture.LoadPNG(Text(images + "/" + PictureName(attribute)));
        // The loops run over the picture's own size, so a picture that is too small would pass
        // without this check. A failed ASSERT leaves the lambda, not the test, and the following
        // cases still run.
        ASSERT_EQ(picture.GetSize(), (MVector2DT<int>{area.GetWidth(), area.GetHeight()}));
        for (int y = 0; y < picture.GetHeight(); ++y)
            for (int x = 0; x < picture.GetWidth(); ++x) {
                const int sx = area.left + x, sy = area.top + y;
                const bool inside = sx >= 0 && sy >= 0 && sx < 1200 && sy < 40;
                const MColor expected = inside ? shot.GetItem(sx, sy) : MColor(255, 255, 255, 255);
                ASSERT_EQ(picture.GetItem(x, y), expected) << x << "," << y;
            }
    };

    struct WidthCase
    {
        int left, width;
        const char* attribute;
    };
    // The width attribute is three quarters of the picture's width, rounded: 1065 gives 798.75 and
    // so 799, 2 gives 1.5 and so 2, 1 gives 0.75 and so 1. The file keeps the full width.
    constexpr WidthCase kWidths[] = {
        {0, 1066, " src=\"images/pics_w1066.png\" width=\"800\" "}, // 799.5 goes to the even 800
        {0, 1065, " src=\"images/pics_w1065.png\" width=\"799\" "},
        {5, 2, " src=\"images/pics_w2.png\" width=\"2\" "},
        {7, 1, " src=\"images/pics_w1.png\" width=\"1\" "},
    };
    for (const WidthCase& c : kWidths) {
        SCOPED_TRACE(c.width);
        const std::string id = "w" + std::to_string(c.width);
        MControl& control = make(id.c_str(), {c.left, 3, c.left + c.width - 1, 12});
        const MStringT<60> attribute = control.GenerateDocScreenshot(context, MStringT<60>());
        EXPECT_EQ(attribute.GetSTDString(), c.attribute);
        expectPicture(attribute, {c.left, 3, c.left + c.width - 1, 12});
    }

    // Partly outside the picture: the outside part is white, never undefined memory.
    MControl& edge = make("edge", {1190, 35, 1209, 44});
    // Columns 1190 to 1199 and rows 35 to 39 lie inside the window picture, a quarter of the 20 by
    // 10 area. The other three quarters must be white.
    expectPicture(edge.GenerateDocScreenshot(context, MStringT<60>()), {1190, 35, 1209, 44});

    // A label widens the area; a control without size is pictured as its label.
    MControl& labelled = make("labelled", {130, 2, 139, 9});
    labelled.Companion = &make("label", {100, 4, 119, 11});
    // The area is the smallest rectangle around both: left 100 and bottom 11 come from the label,
    // top 2 and right 139 from the control. The gap between them, columns 120 to 129, is pictured
    // too.
    expectPicture(labelled.GenerateDocScreenshot(context, MStringT<60>()), {100, 2, 139, 11});
    labelled.Size = {0, 0};
    expectPicture(labelled.GenerateDocScreenshot(context, MStringT<60>()), {100, 4, 119, 11});

    // An "empty" container shows only where its children are, unless it has a label.
    MControl& group = make("group", {200, 0, 299, 39});
    group.ControlType = MControlType::Empty;
    place(*new MControl(group, "x"), {210, 5, 219, 9});
    place(*new MControl(group, "y"), {230, 20, 239, 30});
    place(*new MControl(group, "none"), {100, 0, 99, 10}); // no width: not taken in
    // The area runs from the first child's corner at 210, 5 to the second's at 239, 30. Had the
    // child without width counted, it would start at 100, 0.
    expectPicture(group.GenerateDocScreenshot(context, MStringT<60>()), {210, 5, 239, 30});
    group.Companion = &make("grouplabel", {200, 0, 209, 3});
    // With a label the group's own area is used again. The label lies inside it, so the result is
    // the full 200 to 299.
    expectPicture(group.GenerateDocScreenshot(context, MStringT<60>()), {200, 0, 299, 39});

    // Nothing to show: no file and no attribute.
    const auto before = std::distance(fs::directory_iterator(images), fs::directory_iterator());
    // The number of files is compared as well as the attribute, so a file written without being
    // mentioned would be noticed.
    EXPECT_EQ(make("nothing", {0, 0, -1, -1}).GenerateDocScreenshot(context, MStringT<60>()).GetSTDString(),
              "");
    EXPECT_EQ(std::distance(fs::directory_iterator(images), fs::directory_iterator()), before);
    MBitmap empty;
    // The control has a size here, but the window picture has none, and that alone must give an
    // empty attribute.
    context.Screenshot = &empty;
    EXPECT_EQ(edge.GenerateDocScreenshot(context, MStringT<60>()).GetSTDString(), "");
}

TEST_F(Documentation, PictureNamesTakeTheFirstFreeNumberAndFitAFileName)
{
    MControl& w = Plain("names");
    MBitmap shot;
    shot.Create({20, 20});
    const std::string images = FreshFolder() + "/images";
    fs::create_directories(images);
    MDocumentationContext context;
    context.Screenshot = &shot;
    context.ImagesPath = Text(images);
    auto* control = new MControl(w, "same");
    control->Size = {4, 4};
    const auto name = [&](const char* prefix) {
        return PictureName(control->GenerateDocScreenshot(context, MStringT<60>(prefix)));
    };
    // The first picture takes the plain name, and numbers start at 0 with the second. A prefix
    // makes a different name, which again begins without a number.
    EXPECT_EQ(name(""), "names_same.png");
    EXPECT_EQ(name(""), "names_same0.png");
    EXPECT_EQ(name("CONTROLS_"), "CONTROLS_names_same.png");
    // The calls above took the plain name and number 0, so filling 1 to 998 leaves 999 as the one
    // free number. The files are not real pictures: it is enough that they exist.
    for (int i = 1; i < 999; ++i)
        WriteBytes(images + "/names_same" + std::to_string(i) + ".png", "x");
    EXPECT_EQ(name(""), "names_same999.png");
    // Known contents make an overwrite visible: if the last number were left alone, the file would
    // still say stale.
    WriteBytes(images + "/names_same999.png", "stale");
    // Every number taken: the last one is written again.
    EXPECT_EQ(name(""), "names_same999.png");
    EXPECT_NE(ReadBytes(images + "/names_same999.png"), "stale");

    // A long identifier of two-byte letters is cut to a name the file system takes, at a letter.
    std::string longId;
    // 200 letters of two bytes are 400 bytes, more than the 255 checked below.
    for (int i = 0; i < 200; ++i)
        longId += "\xc5\x9f"; // ş
    auto* wide = new MControl(w, Text(longId + "/x"));
    wide->Size = {4, 4};
    const std::string file = PictureName(wide->GenerateDocScreenshot(context, MStringT<60>()));
    EXPECT_LE(file.size(), 255u);
    EXPECT_EQ(file.substr(0, 8), "names_\xc5\x9f");
    // The last six bytes must be one whole letter and .png. A cut inside a letter would leave half
    // of it before the dot.
    EXPECT_EQ(file.substr(file.size() - 6), "\xc5\x9f.png");
    EXPECT_TRUE(fs::exists(images + "/" + file));
}

// The window is not made, so the button has no control on the screen and no area in the window
// picture. It has to be painted from its content, and the attribute then carries no width.
TEST_F(Documentation, ACaptionButtonWithoutAControlIsPaintedAloneWithoutWidth)
{
    MControl& w = Plain("buttons");
    MBitmap icon;
    icon.Create({6, 4});
    // One flat colour, so that the middle of the result can be recognised without knowing how wide
    // the borders around the icon are.
    icon.Fill(MColor(10, 200, 30, 255));
    auto* copy =
        new MCaptionButton("Copy", MContent(icon, MSet<unsigned char>()), 0, MTypeStorage<char, char>());
    w.AddUserCaptionButton(copy);
    MBitmap shot;
    shot.Create({20, 20});
    const std::string images = FreshFolder() + "/images";
    fs::create_directories(images);
    MDocumentationContext context;
    context.Screenshot = &shot;
    context.ImagesPath = Text(images);
    const MStringT<60> attribute = w.GenerateDocScreenshot(*copy, context, MStringT<60>());
    EXPECT_EQ(attribute.GetSTDString(), " src=\"images/buttons_Copy.png\" ");
    MBitmap picture;
    picture.LoadPNG(Text(images + "/buttons_Copy.png"));
    // The content's own size: the picture and the borders around it.
    ASSERT_GE(picture.GetWidth(), 6);
    ASSERT_GE(picture.GetHeight(), 4);
    EXPECT_EQ(picture.GetItem(picture.GetWidth() / 2, picture.GetHeight() / 2), MColor(10, 200, 30, 255));
}

TEST_F(Documentation, WindowScreenshotsAreNumberedPerProgramAndTheLastIsOverwritten)
{
    const MStringT<60> savedName = module.ModuleName;
    module.ModuleName = "Quorvane Drums QUORVANE Kit";
    MControl& w = Shown("shot", {"Help"});
    // The maker's name is taken out of the program name wherever it stands and in any case of
    // letters: from the four words only Drums Kit is left, for the folder and the files alike.
    const std::string folder =
        MModule::GetDataPath_File_User_RootLevel(MStringT<60>("SCREENSHOTS"), 0).GetSTDString() +
        "/Drums Kit";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    w.GenerateScreenshot();
    MBitmap first;
    first.LoadPNG(Text(folder + "/Drums Kit00.png"));
    EXPECT_EQ(first.GetSize(), w.Size);
    // The first picture took 00. These files take 01 to 98, padded to two digits, so the next
    // picture must be 99.
    for (int i = 1; i < 99; ++i)
        WriteBytes(folder + "/Drums Kit" + (i < 10 ? "0" : "") + std::to_string(i) + ".png", "x");
    w.GenerateScreenshot();
    EXPECT_TRUE(fs::exists(folder + "/Drums Kit99.png"));
    WriteBytes(folder + "/Drums Kit99.png", "stale");
    // No number is free now, so this call has to write 99 again. Its old contents show whether it
    // did.
    w.GenerateScreenshot();
    EXPECT_NE(ReadBytes(folder + "/Drums Kit99.png"), "stale");

    // A control without a window on the screen cannot be pictured: an error box, no file.
    MControl& lone = Plain("lone");
    std::vector<ShownBox> boxes;
    // Arranged before the call, because the error box appears while GenerateScreenshot is still
    // running.
    AnswerShownBox(*system, boxes, MModalValue::Ok);
    // Frees one number, so a file written in spite of the error would show up under it.
    fs::remove(folder + "/Drums Kit99.png");
    lone.GenerateScreenshot();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Could not take a picture of window \"lone\".");
    EXPECT_FALSE(fs::exists(folder + "/Drums Kit99.png"));
    module.ModuleName = savedName;
}

TEST_F(Documentation, PageNamesAreOneSafeFolderInsideTheRoot)
{
    DocumentationSettings settings(0);
    // As a page name this identifier loses the blanks and the maker's name and becomes Mixer. The
    // first child, c0, is the control whose captions are varied below.
    MControl& w = Shown("  Quorvane Mixer ", {"One", "Two"});
    w.SetCaption("Window caption", MCaptionType::None);
    auto* panel = static_cast<MControl*>(w.Children[0]);
    const std::string root = ManualRoot();
    struct Case
    {
        const char* caption;
        const char* folder;
    };
    // Separators and control characters each become one underscore, so the slash, tab and
    // backslash of the last case give a__b_c. Replacing the slash makes ../x a single folder name,
    // while .. alone would name the parent folder, so the identifier is used instead.
    const Case kCases[] = {
        {"", "c0"},                            // a child without caption: its identifier
        {" quorvane Bass Quorvane  ", "Bass"}, // the maker's name anywhere, blanks at the ends
        {"../x", ".._x"},
        {"..", "c0"},
        {"a/\tb\\c", "a__b_c"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.caption);
        panel->SetCaption(c.caption, MCaptionType::None);
        const std::string page = panel->GenerateDoc(0).GetSTDString();
        EXPECT_EQ(page, root + "/" + c.folder + "/index.htm");
        EXPECT_TRUE(fs::is_regular_file(page));
    }
    // Taken as a path, ../x would have put a page into a folder next to the root.
    EXPECT_FALSE(fs::exists(fs::path(root).parent_path() / "x"));
    // A window names its page by its identifier, whatever its caption.
    EXPECT_EQ(w.GenerateDoc(0).GetSTDString(), root + "/Mixer/index.htm");
}

TEST_F(Documentation, APlantedImagesLinkIsRemovedNotFollowed)
{
    DocumentationSettings settings(0);
    MControl& w = Shown("linked", {"Help"});
    const std::string outside = FreshFolder("outside");
    WriteBytes(outside + "/keep.txt", "keep");
    const std::string page = ManualRoot() + "/linked";
    // The page's folder is prepared before the run, with images as a link to a folder elsewhere.
    // The run must put a real folder in the link's place and leave the link's target alone.
    fs::create_directories(page);
    std::error_code ignored;
    // An images folder left by an earlier run would make creating the link throw.
    fs::remove_all(page + "/images", ignored);
    fs::create_directory_symlink(outside, page + "/images");
    w.GenerateDoc(0);
    EXPECT_EQ(ReadBytes(outside + "/keep.txt"), "keep");
    EXPECT_FALSE(fs::is_symlink(page + "/images"));
    EXPECT_TRUE(fs::is_directory(page + "/images"));
    // Still one file: keep.txt was not deleted, and no picture was written through the link.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
}

TEST_F(Documentation, ThePageIsUtf8AndPlainTextsAreEscaped)
{
    DocumentationSettings settings(0);
    // The identifier is plain text, so its & and angle brackets must appear as entities in the
    // title and the heading. The help text is markup: its name tag becomes a span and its b tag
    // stays.
    MControl& w = Shown("S\xc3\xa4tze & <Co>", {"<name>S\xc3\xa4ge</name> cuts <b>wood</b>."});
    const std::string page = w.GenerateDoc(0).GetSTDString();
    const std::vector<std::string> lines = ReadLines(page);
    // Stops the test before the lines are indexed, in case the page is shorter than expected.
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[1],
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\">");
    EXPECT_EQ(lines[3], "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />");
    EXPECT_EQ(lines[4], "<title>S\xc3\xa4tze &amp; &lt;Co&gt; documentation</title>");
    const std::string bytes = ReadBytes(page);
    EXPECT_NE(bytes.find("<h1>S\xc3\xa4tze &amp; &lt;Co&gt;</h1>"), std::string::npos);
    EXPECT_NE(bytes.find("<span class=\"name\">S\xc3\xa4ge</span> cuts <b>wood</b>."), std::string::npos);
    // iconv, which we did not write, takes the whole page as UTF-8.
    EXPECT_EQ(std::system(("iconv -f UTF-8 -t UTF-8 " + ShellQuote(page) + " >/dev/null 2>&1").c_str()), 0);
}

TEST_F(Documentation, ClosingTextsFollowTheDocumentationSwitch)
{
    struct Case
    {
        int mode;
        bool mainWindow;
        const char* marks;
    };
    // DBEGIN stands near the top in modes 1 and 2 and is missing in mode 0. The main window texts
    // need the flag: mode 0 puts them together after POST, mode 1 spreads them around the
    // contents. Mode 2 leaves out the used controls and the closing texts, whatever the flag says.
    constexpr Case kCases[] = {
        {0, true, "DTAGS PRE FILES used POST DBEGINMAIN DENDMAIN DEND"},
        {0, false, "DTAGS PRE FILES used POST"},
        {1, true, "DTAGS DBEGIN DBEGINMAIN PRE FILES used POST DENDMAIN DEND"},
        {1, false, "DTAGS DBEGIN PRE FILES used POST"},
        {2, true, "DTAGS DBEGIN PRE FILES POST"},
        {2, false, "DTAGS DBEGIN PRE FILES POST"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.mainWindow ? " main" : ""));
        DocumentationSettings settings(c.mode);
        settings.AddMarkedTexts(
            {"DTAGS", "DBEGIN", "DBEGINMAIN", "DENDMAIN", "DEND", "PRE", "FILES", "POST"});
        // These lists are static and filled again for each case. The expected marks name PRE,
        // FILES and POST once, so nothing of the previous case may be left in them.
        MControl::DocumentationFilesPre.Add(MStringT<60>("PRE"));
        MControl::DocumentationFiles.Add(MStringT<60>("FILES"));
        MControl::DocumentationFilesPost.Add(MStringT<60>("POST"));
        MControl& w = Shown("closing", {"Help"});
        w.SetFlag(F::DocumentationMainWindow, c.mainWindow);
        // The keys' texts in page order; the sections end without a line end, so a text may
        // follow one on its line.
        const std::string page = w.GenerateDoc(0).GetSTDString();
        const std::string bytes = ReadBytes(page);
        std::string marks;
        // Walks through the page from one [ or < to the next. A bracket adds the text up to its ],
        // and a tag counts only when it opens the used controls section, whose opening text is 46
        // characters long.
        for (size_t at = bytes.find_first_of("[<"); at != std::string::npos;
             at = bytes.find_first_of("[<", at + 1)) {
            if (bytes[at] == '[')
                marks += (marks.empty() ? "" : " ") + bytes.substr(at + 1, bytes.find(']', at) - at - 1);
            else if (bytes.compare(at, 46, "<div class=\"container1\"><h2>Used controls</h2>") == 0)
                marks += " used";
        }
        EXPECT_EQ(marks, c.marks);
        EXPECT_EQ(ReadLines(page).back(), "</body>");
        // The next case makes a window with the same identifier, so this one goes first. The
        // reference w must not be used after this.
        windows.clear();
    }
}

TEST_F(Documentation, TheWalkSkipsTheCaptionBarButNotAnOverlayWithoutSubControlHelp)
{
    DocumentationSettings settings(1);
    // The textured style gives the caption its bar: a panel of buttons among the children.
    MTexturedStyle textured;
    UseBuiltInTexturedStyle(textured, module);
    // The windows go before the style they use, however the test ends.
    struct Closing
    {
        // As a destructor this also runs when an ASSERT returns early or GenerateDoc throws. The
        // object is declared after textured and is therefore destroyed before it.
        ~Closing()
        {
            windows.clear();
            module.SetDefaultStyle(&style);
        }
        std::vector<std::unique_ptr<MControl>>& windows;
        MWindowsModule& module;
        MStyle& style;
    } closing{windows, module, contentStyle};
    MControl& w = Plain("overlaid");
    w.SetHelpMessage("The window.");
    w.SetCaption("Overlaid", MCaptionType::Small);
    // A caption button with help: its control in the bar's panel carries the text too.
    auto* pin = new MCaptionButton("Pin", MContent(MStdIcon::ClipboardCopy, MSet<unsigned char>()), 0,
                                   MTypeStorage<char, char>());
    pin->HelpText = "<name>Pin</name> keeps the window in front.";
    w.AddUserCaptionButton(pin);
    (new MLayoutTop(w))->Add(*new FixedControl(w, "body", 60, 40));
    // An overlay whose owner keeps its sub-controls out of the help.
    auto* badge = new FixedControl(w, "badge", 20, 12);
    badge->SetHelpMessage("<name>Badge</name> counts the messages.");
    badge->SetFlag(F::OverlayControl, true);
    badge->SetFlag(F::ShowSubControlHelp, false);
    // The badge is in no layout, so its place and size are set by hand.
    badge->Position = {4, 4};
    badge->Size = {20, 12};
    w.MakeWindow();
    w.Show();
    const MTexturedStyle::ControlCaptionInstance* bar = MTexturedStyle::GetCaptionInstance(w);
    // The checks below look for text that must be missing. They mean something only if the bar
    // exists and is visible, so the test stops here otherwise.
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->Panel, nullptr);
    ASSERT_TRUE(bar->Panel->IsVisible());
    const std::string page = ReadBytes(w.GenerateDoc(0).GetSTDString());
    EXPECT_NE(page.find("Badge</span> counts the messages."), std::string::npos) << page;
    // The caption bar's panel gets no section and its buttons no second entry: they belong to
    // the window's own entries, where the caption button's text stands once (its picture's name
    // says where the button lies).
    EXPECT_EQ(page.find("CaptionPanel</h"), std::string::npos) << page;
    const size_t pinned = page.find("Pin</span> keeps the window in front.");
    ASSERT_NE(pinned, std::string::npos) << page;
    // The search goes on one character after the first hit, so it finds a second entry if there is
    // one.
    EXPECT_EQ(page.find("Pin</span> keeps", pinned + 1), std::string::npos) << page;
}

TEST_F(Documentation, ContainerLevelsStopAtFive)
{
    DocumentationSettings settings(0);
    MControl& w = Plain("levels");
    w.SetHelpMessage("The window.");
    MControl* parent = &w;
    // Each panel is put inside the one before, which makes six levels below the window, more than
    // the five that get a number of their own.
    for (int i = 1; i <= 6; ++i) {
        auto* panel = new MPanel(*parent, ("p" + std::to_string(i)).c_str(), 1);
        panel->SetHelpMessage(("Panel " + std::to_string(i) + ".").c_str());
        (new MLayoutTop(*parent))->Add(*panel);
        parent = panel;
    }
    (new MLayoutTop(*parent))->Add(*new FixedControl(*parent, "leaf", 30, 20));
    w.MakeWindow();
    w.Show();
    const std::string page = ReadBytes(w.GenerateDoc(0).GetSTDString());
    std::string levels;
    // The text searched for is 21 characters long, so the character after it is the level. The
    // window gives 1, the panels 2, 3, 4, 5, 5 and 5, and the used controls 1.
    for (size_t at = page.find("<div class=\"container"); at != std::string::npos;
         at = page.find("<div class=\"container", at + 1))
        levels += page.substr(at + 21, 1);
    // The window, six panels, and the "Used controls" section (always level 1).
    EXPECT_EQ(levels, "12345551");
    std::string headings;
    // The search also hits html and head, so a hit counts only if a digit follows. The digits
    // match the container levels except for the last: the used controls sit at level 1 but have an
    // h2 heading.
    for (size_t at = page.find("<h"); at != std::string::npos; at = page.find("<h", at + 1))
        if (std::isdigit(static_cast<unsigned char>(page[at + 2])))
            headings += page.substr(at + 2, 1);
    EXPECT_EQ(headings, "12345552");
}

TEST_F(Documentation, ARunLeavesTheWindowsControlsAsItFoundThem)
{
    DocumentationSettings settings(1);
    MControl& w = Plain("restore");
    w.SetHelpMessage("The window.");
    w.SetFlag2(MControlFlags2::AutoSaveState, true);
    auto* column = new MLayoutTop(w);
    auto* off = new MButton(w, "off", MContent("Off", 24));
    off->SetHelpMessage("A disabled button.");
    // The button, the panel and the window each start in a state that a run may change for its
    // pictures: disabled, collapsed with its sub-controls off, and saving its state automatically.
    off->SetEnabled(0);
    column->Add(*off);
    auto* panel = new MPanel(w, "panel", 1);
    panel->SetHelpMessage("A collapsed panel.");
    panel->SetCaption("Panel", MCaptionType::Small);
    panel->SetFlag(F::Collapsable, true);
    panel->SetFlag2(MControlFlags2::SubControlsEnabled, false);
    (new MLayoutTop(*panel))->Add(*new FixedControl(*panel, "inside", 60, 30));
    column->Add(*panel);
    auto* failing = new ForwardingControl(w, "failing", 20, 20);
    column->Add(*failing);
    w.MakeWindow();
    w.Show();
    panel->SetCollapsed(MTypeStorage<char, char>::Value(1));
    // Taken after the panel is collapsed, so that the collapsed state is part of what must come
    // back.
    const std::vector<std::string> before = PreparedState(w);
    ASSERT_FALSE(off->IsEnabled());

    bool prepared = false;
    DocumentationEvents events;
    // Looks at the button during the run, when its prepare event is raised. Afterwards it is
    // disabled again, so the change could not be seen from outside.
    events.Prepare = [&](MOnNotifyParams&) { prepared = off->IsEnabled(); };
    off->OnPrepareGenerateDoc.Add(&events, &DocumentationEvents::OnPrepare);
    w.GenerateDoc(0);
    EXPECT_TRUE(prepared); // the picture shows the button enabled
    EXPECT_EQ(PreparedState(w), before);

    // Also when the run fails on the way.
    failing->SetFlag(F::ListInParentHelp, false);
    // The control let the first run pass, as it had no function. Now it throws, and the same
    // comparison must hold without the run reaching its normal end.
    failing->Forward = [](MDocumentationContext&) {
        throw MException(MStringT<60>(), MStringT<60>("Broken."), 0);
    };
    EXPECT_THROW(w.GenerateDoc(0), MException);
    EXPECT_EQ(PreparedState(w), before);
    // This pointer is shared by all windows, so a value left behind by the failed run would affect
    // later work.
    EXPECT_EQ(MWindows::TheOnlyRelevantControl, nullptr);
}

TEST_F(Documentation, ARunLeavesTheLiveWindowAtItsSize)
{
    DocumentationSettings settings(1);
    MControl& w = Plain("sized");
    w.SetHelpMessage("The window.");
    (new MLayoutTop(w))->Add(*new FixedControl(w, "small", 40, 20));
    w.MakeWindow();
    w.Show();
    // Larger than the single 40 by 20 control needs, so a run that fits the window to its contents
    // would be noticed. The check after it makes sure the size was accepted.
    w.SetSize({240, 120});
    const MVector2DT<int> before = w.Size;
    ASSERT_EQ(before, (MVector2DT<int>{240, 120}));
    // The size is compared twice, as the control records it and as the system reports it on the
    // screen, because one could change without the other.
    const MRectT<int> screen = system->GetControlScreenRect(w);
    w.GenerateDoc(0);
    EXPECT_EQ(w.Size, before);
    const MRectT<int> after = system->GetControlScreenRect(w);
    EXPECT_EQ(after.GetWidth(), screen.GetWidth());
    EXPECT_EQ(after.GetHeight(), screen.GetHeight());
}

TEST_F(Documentation, AWindowForwardedIntoItselfEndsAtThirtyTwoLevels)
{
    DocumentationSettings settings(1);
    MControl& w = Plain("self");
    w.SetHelpMessage("The window.");
    auto* again = new ForwardingControl(w, "again", 20, 20);
    again->SetFlag(F::ListInParentHelp, false);
    // Documents the window that contains this control, so the run would go on without end. The
    // limit on nested sections is what stops it.
    again->Forward = [&w](MDocumentationContext& context) { w.GenerateDoc(context, "#", 0, 0); };
    (new MLayoutTop(w))->Add(*again);
    w.MakeWindow();
    w.Show();
    // The message is checked as well as the type, so the exception is caught here by hand. FAIL
    // covers the case where nothing is thrown.
    try {
        w.GenerateDoc(0);
        FAIL() << "no exception";
    } catch (const MException& e) {
        EXPECT_EQ(e.message.GetSTDString(), "Documentation nests deeper than 32 sections.");
    }
}

TEST_F(Documentation, AButtonForwardingIntoItsWindowStopsAtTheEventsEdge)
{
    DocumentationSettings settings(1);
    MControl& w = Plain("chain");
    w.SetHelpMessage("The window.");
    auto* button = new MButton(w, "button", MContent("B", 24));
    button->MinClientSize = {20, 20};
    (new MLayoutTop(w))->Add(*button);
    w.MakeWindow();
    w.Show();
    int forwarded = 0;
    DocumentationEvents events;
    events.Forward = [&](MDocumentationContext& context) {
        // Counted before the nested call, so the innermost event, whose call throws, is included.
        ++forwarded;
        w.GenerateDoc(context, "#", 0, 0);
    };
    button->OnForwardGenerateDoc.Add(&events, &DocumentationEvents::OnForward);
    // Each level opens the window's section and the button's: the button's 33rd section is
    // refused, and the failure passes every event on its way out to the caller.
    try {
        w.GenerateDoc(0);
        FAIL() << "no exception";
    } catch (const MException& e) {
        EXPECT_EQ(e.message.GetSTDString(), "Documentation nests deeper than 32 sections.");
    }
    EXPECT_EQ(forwarded, 31);
}

TEST_F(Documentation, AFailureInAForwardedWindowReachesTheCallerWithThePageNestingPutBack)
{
    DocumentationSettings settings(1);
    MControl& extra = Plain("extra");
    extra.SetHelpMessage("An extra window.");
    auto* failing = new ForwardingControl(extra, "failing", 30, 20);
    failing->SetFlag(F::ListInParentHelp, false);
    failing->Forward = [](MDocumentationContext&) {
        throw MException(MStringT<60>(), MStringT<60>("Broken."), 0);
    };
    (new MLayoutTop(extra))->Add(*failing);
    // Made but not shown, so the run has to open it and close it again even though its contents
    // throw.
    extra.MakeWindow();

    MControl& w = Plain("outer");
    w.SetHelpMessage("The window.");
    w.SetCaption("Outer", MCaptionType::Small);
    auto* column = new MLayoutTop(w);
    auto* button = new MButton(w, "more", MContent("More", 24));
    button->SetHelpMessage("<name>More</name> opens the extra window.");
    column->Add(*button);
    w.MakeWindow();
    w.Show();
    DocumentationEvents events;
    // Documents the extra window as a part of the current page, so its failure passes through the
    // sections of two windows on its way to the caller.
    events.Forward = [&](MDocumentationContext& context) { extra.GenerateDocWindow(context, "#", 1); };
    button->OnForwardGenerateDoc.Add(&events, &DocumentationEvents::OnForward);
    // Also through a caption button's documentation event.
    auto* caption = new MCaptionButton("extra", MContent(), 0, MTypeStorage<char, char>());
    w.AddUserCaptionButton(caption);

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "the button" : "the caption button");
        if (run == 1) {
            // The button's event is unbound first, so the second run can reach the extra window
            // only through the caption button.
            button->OnForwardGenerateDoc.Delete(&events);
            caption->OnDocumentation.Add(&events, &DocumentationEvents::OnForward);
        }
        try {
            w.GenerateDoc(0);
            FAIL() << "no exception";
        } catch (const MException& e) {
            EXPECT_EQ(e.message.GetSTDString(), "Broken.");
        }
        EXPECT_FALSE(system->IsVisible(extra));

        // A caller that goes on after the failure finds the page's nesting as it was.
        const std::string page = FreshFolder("page") + "/index.htm";
        fs::create_directories(FreshFolder() + "/images");
        {
            // The inner block ends the stream's life, so the file is closed before it is read back
            // below.
            MFileStream out(Text(page), MSet<unsigned char>(MFileMode::Write | MFileMode::Create));
            MDocumentationContext context;
            context.Output = &out;
            context.ImagesPath = Text(FreshFolder() + "/images");
            EXPECT_THROW(w.GenerateDoc(context, MStringT<60>(), 1, 0), MException);
            // The context outlives the exception. Its values must be those of a page with no
            // section open, or whatever is written next would be nested wrongly.
            EXPECT_EQ(context.Depth, 0);
            EXPECT_EQ(context.Level, 1);
            EXPECT_EQ(context.InSubWindow, 0);
        }
        const std::string html = ReadBytes(page);
        size_t opened = 0;
        size_t closed = 0;
        for (size_t at = html.find("<div"); at != std::string::npos; at = html.find("<div", at + 1))
            ++opened;
        for (size_t at = html.find("</div>"); at != std::string::npos; at = html.find("</div>", at + 1))
            ++closed;
        // Shows that the page had got as far as the extra window when the run failed. Without
        // that, equal numbers of opening and closing tags would prove little.
        EXPECT_NE(html.find("subwindow"), std::string::npos);
        EXPECT_EQ(opened, closed) << html;
    }
}

TEST_F(Documentation, DocumentingAHiddenWindowClosesItAlsoOnFailure)
{
    DocumentationSettings settings(1);
    MControl& extra = Plain("extra");
    extra.SetHelpMessage("An extra window.");
    (new MLayoutTop(extra))->Add(*new FixedControl(extra, "part", 30, 20));
    extra.MakeWindow();
    const std::string images = FreshFolder() + "/images";
    fs::create_directories(images);
    MFileStream out(Text(FreshFolder("page") + "/index.htm"),
                    MSet<unsigned char>(MFileMode::Write | MFileMode::Create));
    MDocumentationContext context;
    context.Output = &out;
    context.ImagesPath = Text(images);
    // The window is made but hidden. The call shows it for its picture and must hide it again.
    extra.GenerateDocWindow(context, MStringT<60>(), 1);
    EXPECT_FALSE(system->IsVisible(extra));

    // The flags cleared for the run are put back.
    extra.SetFlag2(MControlFlags2::CloseOnDeactivation, true);
    extra.SetFlag2(MControlFlags2::AutoSaveState, true);
    extra.GenerateDocWindow(context, "#", 1);
    EXPECT_TRUE(extra.HasFlag2(MControlFlags2::CloseOnDeactivation));
    EXPECT_TRUE(extra.HasFlag2(MControlFlags2::AutoSaveState));

    // A window that cannot be shown with any size fails, and is closed all the same.
    MControl& empty = Plain("empty");
    empty.MakeWindow();
    EXPECT_THROW(empty.GenerateDocWindow(context, MStringT<60>(), 1), MException);
    EXPECT_FALSE(system->IsVisible(empty));
}
} // namespace

TEST_F(Documentation, CaptionButtonsGetEntriesAndTheirDocumentationEvent)
{
    MControl& w = Plain("captioned");
    w.SetHelpMessage("The window.");
    w.SetCaption("Captioned", MCaptionType::Small);
    const auto add = [&](const char* id, const char* help) {
        auto* button = new MCaptionButton(id, MContent(), 0, MTypeStorage<char, char>());
        button->HelpText = help;
        w.AddUserCaptionButton(button);
        return button;
    };
    // The three buttons differ in their help: none, one with a name, and one without a name. The
    // first gets no entry but still raises its event, the second has both, the third has neither.
    MCaptionButton* silent = add("silent", "");
    MCaptionButton* named = add("named", "<name>Named</name> does <control>this</control>.");
    MCaptionButton* nameless = add("nameless", "Help without a name.");
    (new MLayoutTop(w))->Add(*new FixedControl(w, "body", 40, 20));
    w.MakeWindow();
    w.Show();
    std::vector<std::string> raised;
    // Notes which button raised its event and whether a context came with it. The three recorders
    // share one list, so the order of the events is checked too.
    struct Recorder : MEventTarget
    {
        std::vector<std::string>* Log = nullptr;
        const char* Name = "";
        void On(MOnItemParams<MDocumentationContext*>& params)
        {
            Log->push_back(std::string(Name) + (params.item != nullptr ? " with context" : ""));
        }
    } recorders[3];
    MCaptionButton* buttons[3] = {silent, named, nameless};
    const char* names[3] = {"silent", "named", "nameless"};
    for (int i = 0; i < 3; ++i) {
        recorders[i].Log = &raised;
        recorders[i].Name = names[i];
        buttons[i]->OnDocumentation.Add(&recorders[i], &Recorder::On);
    }
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        DocumentationSettings settings(mode);
        // The list is shared by both modes, so it is emptied before each run.
        raised.clear();
        const std::string page = ReadBytes(w.GenerateDoc(0).GetSTDString());
        // The image tag is bare, as the button has no picture to refer to. The name from the help
        // text becomes the heading and stays in the sentence as well.
        EXPECT_NE(page.find("<h6><img/>\nNamed</h6>\n<p>\n<span class=\"name\">Named</span> does <span "
                            "class=\"control\">this</span>.\n</p>"),
                  std::string::npos);
        EXPECT_EQ(page.find("Help without a name."), std::string::npos);
        // The events belong to mode 1. In mode 0 the page has the same entry but no event is
        // raised.
        const std::vector<std::string> expected =
            mode == 0 ? std::vector<std::string>{}
                      : std::vector<std::string>{"silent with context", "named with context"};
        EXPECT_EQ(raised, expected);
    }
}

TEST_F(Documentation, TabPagesAndFoldedPanelsAreShownForTheManualAndPutBack)
{
    DocumentationSettings settings(1);
    MControl& w = Plain("pages");
    w.SetHelpMessage("The window.");
    w.SetFlag2(MControlFlags2::AutoSaveState, false);
    auto* column = new MLayoutTop(w);
    auto* box = new MContainerWithTabSet(w, "box");
    column->Add(*box);
    // One page of the tab set is selected at a time, so finding all three body texts shows that
    // the run also went through the pages that were not.
    for (const char* name : {"first", "second", "third"}) {
        auto* page = new MContainer(*box->Pages, name);
        (new MLayoutTop(*page))->Add(*new FixedControl(*page, "body", 60, 20));
        page->Children[0]->SetHelpMessage(Utf8(std::string("Body of the ") + name + " page."));
        box->AddPage(MContent(name, 24), *page);
    }
    auto* panel =
        new MCollapsableContainer(w, "panel", "Tools", MSide::Left, MSide::Top, nullptr, nullptr, 0, 0);
    column->Add(*panel);
    // The content goes into the panel's inner container, the part that folding hides.
    auto* body = new FixedControl(*panel->ClientContainer, "tool", 80, 40);
    body->SetHelpMessage("A tool in a folded panel.");
    (new MLayoutTop(*panel->ClientContainer))->Add(*body);
    w.MakeWindow();
    w.Show();
    // The second page is chosen, not the first, so a run that ends on the first page would be
    // noticed. The panel is folded for the same reason.
    box->TabSet->SetSelected(MTypeStorage<int, int>::Value(1), 0);
    panel->PanelCollapsed.Apply(MTypeStorage<char, char>::Value(1));
    panel->ActualiseCollapse();

    const std::string page = ReadBytes(w.GenerateDoc(0).GetSTDString());
    for (const char* text : {"Body of the first page.", "Body of the second page.", "Body of the third page.",
                             "A tool in a folded panel."})
        EXPECT_NE(page.find(text), std::string::npos) << text;
    EXPECT_EQ(box->TabSet->GetSelected(), 1);
    EXPECT_EQ(panel->PanelCollapsed.Get(), 1);
}

TEST_F(Documentation, AnOwnedWindowsPageHasNoUsedControls)
{
    DocumentationSettings settings(0);
    MControl& main = Shown("owner", {"Help"});
    MControl& owned = Plain("owned");
    owned.SetHelpMessage("An owned window.");
    (new MLayoutTop(owned))->Add(*new FixedControl(owned, "part", 30, 20));
    owned.MakeWindow(&main, "Owned", 1, {300, 200}, {1, 1}, 0, 0);
    owned.Show();
    // The rest of the test depends on this link: it is what makes the window an owned one.
    ASSERT_EQ(owned.OwnerWindow, &main);
    EXPECT_EQ(ReadBytes(owned.GenerateDoc(0).GetSTDString()).find("Used controls"), std::string::npos);
    // The counter-check: with the same settings the owner's page has the section, so its absence
    // above comes from the ownership.
    EXPECT_NE(ReadBytes(main.GenerateDoc(0).GetSTDString()).find("Used controls"), std::string::npos);
}
