/*
 * Checks that control definitions written as XML become the right tree of controls, layouts and
 * values. The loader looks element names and value types up in two separate hashed tables, and the
 * creator it finds builds the object under a parent. Most tests load a small definition into a
 * lazily made root window and inspect its Children and Layouts. Others query the tables directly,
 * or check what remains after a definition fails with an exception. One test fills a loader of its
 * own, so that replacing a creator does not touch the shared one.
 */
#include "gui/definition/MControlXmlLoader.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MControlValueVerticalDragging.h"
#include "gui/controls/MPanel.h"
#include "gui/controls/MProgressBar.h"
#include "gui/controls/MSelector.h"
#include "gui/controls/MSplitter.h"
#include "gui/controls/MTabSet.h"
#include "gui/controls/MTracker.h"
#include "gui/layouts/MContainers.h"
#include "gui/layouts/MLayoutCorner.h"
#include "gui/layouts/MLayoutGrid.h"
#include "gui/layouts/MLayoutSide.h"
#include "gui/values/MValueEnum.h"
#include "gui/values/MValueUnits.h"
#include "kernel/MException.h"
#include "tests/gui/DefinitionTestSupport.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

namespace {

// Together with kControlNames this must list every registered element: the lookup test compares
// the number of registered creators with the combined size of both arrays. A new element therefore
// needs an entry in one of them.
const char* const kLayoutNames[] = {"grid",   "top",      "left",       "right",   "bottom",
                                    "corner", "vertical", "horizontal", "overlay", "occupyborder"};
// The control elements whose classes exist.
const char* const kControlNames[] = {
    "control",     "panel",           "display",       "editor",         "container",   "static",
    "label",       "multilinestatic", "button",        "repeaterbutton", "checkbox",    "progressbar",
    "tracker",     "vtracker",        "rotator",       "knob",           "valuebutton", "tabset",
    "splitter",    "selector",        "scrollbar",     "zoomer",         "edit",        "multilineedit",
    "comboedit",   "treecontrol",     "directorytree", "listbox",        "switcher",    "vector2deditor",
    "filelistbox", "fileselector",    "menubar"};
// Holds the 30 value types. The lookup test compares the registered total with a literal 30, so a
// new type needs both an entry here and a new number there.
const char* const kValueNames[] = {"int",
                                   "int32",
                                   "int64",
                                   "int16",
                                   "float",
                                   "double",
                                   "stepdouble",
                                   "percents",
                                   "signalgeneratorshape",
                                   "frequency",
                                   "frequencylog",
                                   "frequencylinear",
                                   "volume",
                                   "panorama",
                                   "pitch",
                                   "timems",
                                   "stdicon",
                                   "stdbitmap",
                                   "stdcursor",
                                   "stdfont",
                                   "stdcolor",
                                   "horizontalobjectlayout",
                                   "verticalobjectlayout",
                                   "language",
                                   "country",
                                   "threadpriority",
                                   "controltype",
                                   "captiontype",
                                   "modalvalue",
                                   "checkboxstate"};

std::string Upper(std::string text)
{
    // The lambda takes unsigned char because std::toupper is undefined for negative values other
    // than EOF, which a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

std::string Mixed(std::string text)
{
    // Raises every second character starting with the first, so "button" becomes "BuTtOn". This
    // gives a spelling that is neither all lower nor all upper case.
    for (size_t i = 0; i < text.size(); i += 2)
        text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    return text;
}

/// A window under the test module whose children the definitions build.
class ControlXmlLoader : public ::testing::Test
{
protected:
    MControl& Root()
    {
        // Built on first use, so a test can call root.reset() and have the next Load start from an
        // empty window.
        if (!root)
            root = std::make_unique<MControl>(gui.Desktop(), "root");
        return *root;
    }
    /// Loads the definition into the root.
    MControl& Load(const std::string& xml)
    {
        auto item = Definition(xml);
        Root().LoadDefinition(*item);
        return Root();
    }
    /// A single child control built from a definition of its own element.
    MControl& Child(const std::string& xml)
    {
        // Loads add to the same root, so controls from earlier calls stay and the new one is the
        // last child. The element must build a control: otherwise this returns an older child, or
        // indexes with -1 when there is none.
        Load("<root>" + xml + "</root>");
        return *Root().Children[Root().Children.GetCount() - 1];
    }
    MControlXmlLoader& loader = MCreateControlXmlLoader();
    GuiTestModule gui;
    // Comes after gui so that the window is destroyed before the module that supplies its desktop.
    std::unique_ptr<MControl> root;
};

} // namespace

TEST_F(ControlXmlLoader, BucketsAreTheLowBitsOfTheCaseInsensitiveHash)
{
    const struct
    {
        const char* name;
        int count;
        // The expected index, from 0 to count - 1. Taking the low bits of a hash works as a bucket
        // index only when the count is a power of two, as 32 and 8 are. Different names may share
        // a bucket, such as "top" and "vertical" in 26, but spellings of one name must agree:
        // "button" and "BUTTON" both give 29.
        int bucket;
    } cases[] = {{"top", 32, 26},          {"vertical", 32, 26},     {"button", 32, 29}, {"label", 32, 29},
                 {"grid", 32, 17},         {"occupyborder", 32, 17}, {"panel", 32, 5},   {"int", 8, 2},
                 {"int32", 8, 5},          {"stdcolor", 8, 7},       {"double", 8, 0},   {"BUTTON", 32, 29},
                 {"OccupyBorder", 32, 17}, {"StdColor", 8, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(MControlXmlLoader::GetBucket(MStringT<60>(c.name), c.count), c.bucket) << c.name;
}

TEST_F(ControlXmlLoader, EveryNameIsFoundInAnyCaseAndRegisteredOnce)
{
    std::vector<std::string> elements(std::begin(kLayoutNames), std::end(kLayoutNames));
    elements.insert(elements.end(), std::begin(kControlNames), std::end(kControlNames));
    int registered = 0;
    for (const auto& bucket : loader.Creators) {
        registered += bucket.GetCount();
        // A strictly negative comparison proves two things at once: the bucket is sorted, and no
        // name occurs twice in it. Equal names hash to the same bucket, so checking neighbours
        // within each bucket rules out duplicates in the whole table.
        for (int i = 1; i < bucket.GetCount(); ++i)
            EXPECT_LT(bucket[i - 1]->Compare(*bucket[i]), 0) << "bucket not sorted or name twice";
    }
    // 10 layouts and 33 controls make 43. An element registered but not listed above fails here,
    // and one listed but not registered fails in the loop below.
    EXPECT_EQ(registered, static_cast<int>(elements.size()));
    for (const auto& name : elements)
        for (const std::string& spelled : {name, Upper(name), Mixed(name)}) {
            MControlXmlLoader::Creator* creator = loader.GetCreator(MStringT<60>(spelled.c_str()));
            ASSERT_NE(creator, nullptr) << spelled;
            // Whatever the spelling asked for, the creator keeps the lower-case name it was
            // registered under.
            EXPECT_EQ(creator->Name.GetSTDString(), name);
            EXPECT_EQ(loader.GetValueCreator(MStringT<60>(spelled.c_str())), nullptr) << "separate tables";
        }

    int values = 0;
    for (const auto& bucket : loader.ValueCreators) {
        values += bucket.GetCount();
        EXPECT_LE(bucket.GetCount(), 7);
    }
    EXPECT_EQ(values, 30);
    for (const char* name : kValueNames)
        for (const std::string& spelled : {std::string(name), Upper(name), Mixed(name)}) {
            ASSERT_NE(loader.GetValueCreator(MStringT<60>(spelled.c_str())), nullptr) << spelled;
            EXPECT_EQ(loader.GetCreator(MStringT<60>(spelled.c_str())), nullptr) << "separate tables";
        }
    // Near misses must not match: a longer name, a shorter one, an empty one, a trailing space,
    // and two names that exist only as value types.
    for (const char* near : {"buttons", "butto", "", "grid ", "gridx", "int", "volume"})
        EXPECT_EQ(loader.GetCreator(MStringT<60>(near)), nullptr) << near;
}

TEST_F(ControlXmlLoader, ValueTypesBuildTheirClassesAndUnknownOnesNone)
{
    const auto make = [&](const std::string& type) {
        // CreateValue hands over a raw pointer that the caller owns, so it is wrapped at once. An
        // unknown type comes back as an empty pointer.
        return std::unique_ptr<MValue>(loader.CreateValue(*Definition("<value type=\"" + type + "\"/>")));
    };
    auto int32 = make("INT32");
    auto plain = make("int");
    auto frequency = make("frequency");
    auto checkState = make("checkboxstate");
    // Stops the test if a value is missing, since the references below dereference all four
    // pointers.
    ASSERT_TRUE(int32 && plain && frequency && checkState);
    // typeid of references, not of calls: the operand is then free of side effects.
    const MValue &int32Value = *int32, &plainValue = *plain, &frequencyValue = *frequency,
                 &checkStateValue = *checkState;
    EXPECT_EQ(typeid(int32Value), typeid(plainValue));
    EXPECT_EQ(typeid(int32Value), typeid(MValueInt));
    // The definition sets no id, and the value reports the name of its element.
    EXPECT_EQ(int32->GetId().GetSTDString(), "value");
    // "button" is known only as an element and "percent" lacks the final s of "percents", so
    // neither yields a value.
    EXPECT_EQ(make("button"), nullptr);
    EXPECT_EQ(make("percent"), nullptr);
    EXPECT_EQ(typeid(frequencyValue), typeid(MValueFrequency));
    EXPECT_EQ(typeid(checkStateValue), typeid(MValueEnumT<MCheckBoxState::Enum>));

    try {
        // A missing type attribute is an error, unlike an unknown type, which quietly gives null.
        loader.CreateValue(*Definition("<value min=\"1\"/>"));
        FAIL() << "no error";
    } catch (const MException& e) {
        EXPECT_EQ(e.message.GetSTDString(), "Could not find required attribute (type).");
    }
}

TEST_F(ControlXmlLoader, EachChildOfALayoutJoinsTheLastLayoutAtItsCreation)
{
    MControl& root =
        Load("<root><vertical><container id=\"a\"/><horizontal><container id=\"b\"/></horizontal>"
             "<container id=\"c\"/></vertical></root>");
    ASSERT_EQ(root.Layouts.GetCount(), 2);
    auto* vertical = dynamic_cast<MLayoutVertical*>(root.Layouts[0]);
    auto* horizontal = dynamic_cast<MLayoutHorizontal*>(root.Layouts[1]);
    ASSERT_TRUE(vertical && horizontal);
    ASSERT_EQ(root.Children.GetCount(), 3);
    ASSERT_EQ(vertical->Controls.GetCount(), 1);
    EXPECT_EQ(vertical->Controls[0]->ID.GetSTDString(), "a");
    // Closing the horizontal element does not bring the vertical layout back. "a" is created while
    // the vertical layout is the last one; "b" and "c" come after the horizontal layout was added,
    // so both join that one, although "c" is written inside the vertical element.
    ASSERT_EQ(horizontal->Controls.GetCount(), 2);
    EXPECT_EQ(horizontal->Controls[0]->ID.GetSTDString(), "b");
    EXPECT_EQ(horizontal->Controls[1]->ID.GetSTDString(), "c");
    for (MControl* c : root.Children)
        EXPECT_TRUE(c->HasFlag(F::ClientControl));
}

TEST_F(ControlXmlLoader, ClientLayoutControlsAndControlsOutsideLayoutsJoinNoLayout)
{
    MControl& root = Load("<root><panel id=\"free\"/><top><container id=\"a\"/>"
                          "<container id=\"client\" clientlayout=\"1\"/></top></root>");
    ASSERT_EQ(root.Children.GetCount(), 3);
    MControl& free = *root.Children[0];
    EXPECT_EQ(typeid(free), typeid(MPanel));
    // The panel is created before the root has a layout, so there is none for it to join.
    EXPECT_EQ(free.ParentLayout, nullptr);
    EXPECT_FALSE(free.HasFlag(F::ClientControl));
    EXPECT_EQ(root.ClientLayoutControl, root.Children[2]);
    EXPECT_EQ(root.Children[2]->ParentLayout, nullptr);
    // Only "a" is counted. The control marked clientlayout becomes the root's ClientLayoutControl
    // instead of a member of the top layout, even though it is written inside it.
    EXPECT_EQ(root.Layouts[0]->Controls.GetCount(), 1);
}

TEST_F(ControlXmlLoader, ElementsBuildTheirClassesWithTheirConstruction)
{
    const struct
    {
        const char* element;
        // A reference member is fine here because type_info objects returned by typeid live until
        // the program ends.
        const std::type_info& type;
        int controlType;
    } cases[] = {{"control", typeid(MControlContainer), MControlType::Control},
                 {"panel", typeid(MPanel), MControlType::Panel},
                 {"display", typeid(MDisplayContainer), MControlType::Display},
                 {"editor", typeid(MEditorContainer), MControlType::Editor},
                 {"container", typeid(MContainer), MControlType::Empty}};
    for (const auto& c : cases) {
        MControl& made = Child(std::string("<") + c.element + "/>");
        // made is a reference to a polymorphic type, so typeid yields the class actually built and
        // not MControl. A creator that builds a base or derived class instead would fail.
        EXPECT_EQ(typeid(made), c.type) << c.element;
        EXPECT_EQ(made.ControlType, c.controlType) << c.element;
        EXPECT_EQ(made.ID.GetSTDString(), "") << c.element;
        EXPECT_EQ(made.Children.GetCount(), 0);
        EXPECT_EQ(made.Layouts.GetCount(), 0);
    }
    const int before = Root().Children.GetCount();
    Load("<root><grid/><occupyborder/></root>");
    // Layout elements add to Layouts and leave the number of children as it was. The controls
    // loaded above brought no layouts into the root, so the grid is at index 0 and the border at
    // index 1.
    EXPECT_EQ(Root().Children.GetCount(), before);
    auto* grid = dynamic_cast<MLayoutGrid*>(Root().Layouts[0]);
    auto* border = dynamic_cast<MLayoutOccupyBorder*>(Root().Layouts[1]);
    ASSERT_TRUE(grid && border);
    EXPECT_EQ(grid->Columns, 1);
    EXPECT_EQ(grid->Rows.size(), 1u);
    EXPECT_EQ(border->BorderLeft + border->BorderTop + border->BorderRight + border->BorderBottom, 0);
}

TEST_F(ControlXmlLoader, TabSetsFitAndSplittersStartWithoutBackground)
{
    // A cast to a reference throws std::bad_cast if the element built another class, so no null
    // check is needed.
    auto& tabs = dynamic_cast<MTabSet&>(Child("<tabset/>"));
    EXPECT_TRUE(tabs.Options & MTabSet::FitAllButtons);
    EXPECT_EQ(tabs.ControlType, MControlType::TabSet);
    EXPECT_EQ(tabs.GetCount(), 0);
    // This loads into the same root, where the tab set stays as an earlier child; Child returns
    // the splitter because it comes last.
    auto& splitter = dynamic_cast<MSplitter&>(Child("<splitter/>"));
    EXPECT_EQ(splitter.ControlType, MControlType::NoBackground);
    EXPECT_EQ(splitter.GetColumnCount(), 1);
    EXPECT_EQ(splitter.GetRowCount(), 1);
}

TEST_F(ControlXmlLoader, ASelectorTakesItsItemsFromItsItemElements)
{
    auto* selector = dynamic_cast<MSelector*>(&Child("<selector id=\"s\"><item>One</item><ITEM>Two</ITEM>"
                                                     "<other>No</other></selector>"));
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->ControlType, MControlType::Selector);
    // No value element was given, so the selector has items but nothing bound to it.
    EXPECT_EQ(selector->Value, nullptr);
    // "item" matches in any case, so "One" and "Two" count, while the "other" element is passed
    // over without an error.
    ASSERT_EQ(selector->GetItemCount(), 2);
    EXPECT_EQ(selector->GetItem(1).Content.GetText().GetSTDString(), "Two");
    EXPECT_EQ(selector->GetItem(1).Content.GetData()->Alignment, MAlignment::Center);
}

TEST_F(ControlXmlLoader, UnknownElementsAreSkippedWithTheirSubtrees)
{
    MControl& root = Load("<root><int><container/></int><volume/><buttons/><container id=\"kept\">"
                          "<value type=\"int\"/><maxvalue/></container></root>");
    // "int" and "volume" are value types and "buttons" is no name at all, so none of them is a
    // control element. The container inside "int" goes with its parent, which leaves "kept" as the
    // only child.
    ASSERT_EQ(root.Children.GetCount(), 1);
    EXPECT_EQ(root.Children[0]->ID.GetSTDString(), "kept");
    // A plain container does not read value or maxvalue, so they are skipped here as unknown
    // elements.
    EXPECT_EQ(root.Children[0]->Children.GetCount(), 0);
}

TEST_F(ControlXmlLoader, ErrorsLeaveWhatWasBuiltAndStopTheSiblings)
{
    try {
        Load("<root><corner><container id=\"placed\" target=\"nowhere\"/></corner><container "
             "id=\"later\"/></root>");
        FAIL() << "no error";
    } catch (const MException& e) {
        EXPECT_EQ(e.message.GetSTDString(), "Invalid target for corner layout.");
    }
    // "placed" was already a child of the root when its corner target was rejected, and it is not
    // removed again. The exception ends the load before "later" is reached. Root() is needed here
    // because Load threw and returned nothing.
    ASSERT_EQ(Root().Children.GetCount(), 1);
    EXPECT_EQ(Root().Children[0]->ID.GetSTDString(), "placed");
}

TEST_F(ControlXmlLoader, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    std::string xml;
    // Alternates containers at even steps with vertical layouts at odd ones, so that nesting
    // through both kinds of element is covered.
    for (int i = 0; i < 5000; ++i)
        xml += i % 2 ? "<vertical>" : "<container>";
    // The decrement happens in the test, so the body sees 4999 down to 0. The tags close in
    // reverse order, starting with the vertical one, which keeps the XML well formed.
    for (int i = 5000; i-- > 0;)
        xml += i % 2 ? "</vertical>" : "</container>";
    try {
        Load("<root>" + xml + "</root>");
        FAIL() << "no error";
    } catch (const MException& e) {
        EXPECT_EQ(e.message.GetSTDString(), "Control definition is nested too deeply.");
    }
    // Parents are built before their children, so the outer controls already exist when the limit
    // stops the load.
    EXPECT_GT(Root().GetSubControlTotalCount(), 10);
    // Discards the partly built tree; otherwise its controls would be included in the count below.
    root.reset();

    // Just inside the limit everything is built.
    std::string fits;
    for (int i = 0; i < MControlXmlLoader::kMaxDepth - 1; ++i)
        fits += "<container>";
    for (int i = 0; i < MControlXmlLoader::kMaxDepth - 1; ++i)
        fits += "</container>";
    // Each container holds the next, so the total over all levels equals the number of nested
    // containers.
    EXPECT_EQ(Load("<root>" + fits + "</root>").GetSubControlTotalCount(), MControlXmlLoader::kMaxDepth - 1);
}

TEST_F(ControlXmlLoader, ValueControlsTakeTheValuesTheirElementsDescribe)
{
    MControl& root = Load("<root><vertical><knob id=\"k\"><value type=\"frequency\" value=\"440\"/></knob>"
                          "<tracker id=\"t\"><value type=\"int\" max=\"10\" value=\"4\"/>"
                          "<maxvalue type=\"int\" max=\"10\" value=\"8\"/></tracker>"
                          "<valuebutton id=\"none\"><value type=\"nosuch\"/></valuebutton>"
                          "<checkbox id=\"c\" text=\"Check\"/><progressbar id=\"p\"/></vertical></root>");
    ASSERT_EQ(root.Children.GetCount(), 5);
    auto* knob = dynamic_cast<MKnob*>(root.Children[0]);
    ASSERT_NE(knob, nullptr);
    auto* frequency = dynamic_cast<MValueFrequency*>(knob->Value);
    // The cast gives null both for a missing value and for one of another class, so this check
    // covers both before Get is called.
    ASSERT_NE(frequency, nullptr);
    EXPECT_DOUBLE_EQ(frequency->Get(), 440);
    auto* tracker = dynamic_cast<MTracker*>(root.Children[1]);
    // The value and maxvalue elements fill two separate members: 4 goes to Value and 8 to
    // MaxValue, each within its own maximum of 10.
    ASSERT_TRUE(tracker && tracker->Value && tracker->MaxValue);
    EXPECT_EQ(dynamic_cast<MValueInt&>(*tracker->Value).Get(), 4);
    EXPECT_EQ(dynamic_cast<MValueInt&>(*tracker->MaxValue).Get(), 8);
    // An unknown value type does not stop the definition: the button is still built and its Value
    // stays null.
    EXPECT_EQ(dynamic_cast<MControlValue&>(*root.Children[2]).Value, nullptr);
    EXPECT_NE(dynamic_cast<MCheckBox*>(root.Children[3]), nullptr);
    EXPECT_NE(dynamic_cast<MProgressBar*>(root.Children[4]), nullptr);
    // All five controls join the vertical layout, including the one whose value type was unknown
    // and the two without a value element.
    EXPECT_EQ(root.Layouts[0]->Controls.GetCount(), 5);
}

TEST_F(ControlXmlLoader, AMalformedValueElementFailsTheDefinition)
{
    for (const char* element : {"value", "maxvalue"}) {
        SCOPED_TRACE(element);
        // Each pass starts with a fresh window, since a failed load leaves behind what it had
        // built.
        root.reset();
        const std::string tag = element;
        try {
            // The error from the value element must pass through the tracker and layout creators
            // to the caller; neither may swallow it and leave a tracker without a value.
            Load("<root><vertical><tracker id=\"t\"><" + tag + " min=\"1\"/></tracker></vertical></root>");
            FAIL() << "no error";
        } catch (const MException& e) {
            EXPECT_EQ(e.message.GetSTDString(), "Could not find required attribute (type).");
        }
    }
}

TEST_F(ControlXmlLoader, ARegisteredCreatorReplacesItsNameAndPlacesWhatItMakes)
{
    // A separate loader with its own tables, so the replacement below stays out of the loader
    // shared by the other tests.
    MControlXmlLoader own;
    int before = 0;
    for (const auto& bucket : own.Creators)
        before += bucket.GetCount();
    // Registering under a name already present replaces that creator, which is why the total below
    // stays the same. The loader receives the new creator through the unique_ptr.
    own.Register(std::make_unique<MControlXmlLoader::MadeControl>(
        "panel", [](MControl& parent) -> MControl* { return new MContainer(parent, "made"); }));
    int after = 0;
    for (const auto& bucket : own.Creators)
        after += bucket.GetCount();
    EXPECT_EQ(after, before);
    MControlXmlLoader::Creator* creator = own.GetCreator(MStringT<60>("PANEL"));
    ASSERT_NE(dynamic_cast<MControlXmlLoader::MadeControl*>(creator), nullptr);

    // Created before the control so that it is the root's last layout, the one a new control
    // joins.
    auto* row = new MLayoutTop(Root());
    creator->Create(Root(), *Definition("<panel id=\"defined\" minclientsizex=\"30\"/>"), 1);
    ASSERT_EQ(Root().Children.GetCount(), 1);
    auto* made = dynamic_cast<MContainer*>(Root().Children[0]);
    ASSERT_NE(made, nullptr);
    // The function names the control "made", but the definition is applied afterwards and its id
    // wins.
    EXPECT_EQ(made->ID.GetSTDString(), "defined");
    EXPECT_EQ(made->MinClientSize.x, 30);
    ASSERT_EQ(row->Controls.GetCount(), 1);
    EXPECT_EQ(row->Controls[0], made);
    // The process's loader keeps its own panel.
    EXPECT_EQ(dynamic_cast<MControlXmlLoader::MadeControl*>(loader.GetCreator(MStringT<60>("panel"))),
              nullptr);
}
