/*
 * Passes objects through MXmlStore, whose direction is fixed when it is constructed: with kStoring
 * it writes members into an MXmlItem, with 0 it reads them back, so one Store function serves
 * both. A value equal to its given default is left out when saving and restored when loading finds
 * nothing. Without a default, a missing scalar keeps what the object held, while a missing array
 * entry becomes 0. The dumps prefix each value with its kind, such as i: or d:.
 */
#include "xml/MXmlStore.h"

#include "tests/xml/TestXml.h"

#include <gtest/gtest.h>

namespace {

struct Settings
{
    int32_t fps = 40;
    char scrolling = 0;
    double zoom = 1.0;
    float gain = 0.5f;
    MStringT<60> name = "none";

    // The calls for fps, scrolling and gain pass a default; those for zoom and name do not, which
    // decides what a load does when their attribute is missing.
    void Store(MXmlStore& store)
    {
        store.StoreValue("FPS", fps, 40);
        store.StoreValue("EnableScrollingWithoutCtrl", scrolling, char(0));
        store.StoreValue("zoom", zoom);
        store.StoreValue("gain", gain, 0.5f);
        store.StoreValue("name", name);
    }
};

struct Point
{
    double x = 0;
    void Store(MXmlStore& store) { store.StoreValue("x", x); }
};

/// A named value of the framework with a default of 3.
struct Storable
{
    int value = 3;
    MStringT<60> GetString() const { return MStringT<60>(std::to_string(value).c_str()); }
    bool IsDefault() const { return value == 3; }
    void ParseString(const MStringT<60>& text) { value = static_cast<int>(text.GetInt64(10, nullptr)); }
    void SetDefault() { value = 3; }
};

} // namespace

TEST(MXmlStore, OneFunctionSavesAndLoads)
{
    MXmlItem element("gui");
    Settings saved;
    saved.fps = 60;
    saved.zoom = 1.25;
    saved.name = "main";
    MXmlStore storing(element, MXmlStore::kStoring);
    saved.Store(storing);
    EXPECT_EQ(Dump(element), "gui[FPS=i:60;zoom=d:1.25;name=s:main;](){}");

    Settings loaded;
    // Both values must be replaced by the load: fps by the stored 60, gain by its default, because
    // 0.5 was not written.
    loaded.fps = 1;
    loaded.gain = 9;
    MXmlStore loading(element, 0);
    loaded.Store(loading);
    EXPECT_EQ(loaded.fps, 60);
    EXPECT_EQ(loaded.zoom, 1.25);
    EXPECT_EQ(loaded.gain, 0.5f); // missing: the default
    EXPECT_EQ(ToUTF8(loaded.name), "main");

    saved.fps = 40; // back at its default: the attribute written earlier goes
    saved.Store(storing);
    EXPECT_FALSE(element.HasAttribute("FPS"));
}

TEST(MXmlStore, ValuesWithoutDefaultStayWhenMissing)
{
    MXmlItem element("e");
    MXmlStore loading(element, 0);
    Settings settings;
    settings.zoom = 7;
    settings.Store(loading);
    EXPECT_EQ(settings.zoom, 7);
    EXPECT_EQ(ToUTF8(settings.name), "none");
}

TEST(MXmlStore, StorablesWriteOnlyWhenNotAtTheirDefault)
{
    MXmlItem element("e");
    MXmlStore storing(element, MXmlStore::kStoring);
    Storable value;
    storing.StoreStorable("v", value);
    EXPECT_FALSE(element.HasAttribute("v"));
    value.value = 8;
    storing.StoreStorable("v", value);
    EXPECT_EQ(Dump(element), "e[v=s:8;](){}");

    MXmlStore loading(element, 0);
    Storable loaded;
    loading.StoreStorable("v", loaded);
    EXPECT_EQ(loaded.value, 8);
    // With the attribute gone, the load resets the value from 8 to 3 instead of leaving it alone.
    element.DeleteAttribute("v");
    loading.StoreStorable("v", loaded);
    EXPECT_EQ(loaded.value, 3);
}

TEST(MXmlStore, ArraysSkipDefaultsAndReadEveryForm)
{
    MXmlItem element("osc");
    MArray<double, 32, 0> steps;
    // Gives 0, 0.5, 1, 1, 2. With a default of 1.0 both Item2 and Item3 are skipped when storing,
    // so the two forms of Item2 set below do not compete with a stored one.
    for (int i = 0; i < 5; ++i)
        steps[i] = i == 3 ? 1.0 : 0.5 * i;
    MXmlStore storing(element, MXmlStore::kStoring);
    storing.StoreArrayOfTypesWithCount(steps, 5, "Item", 0, 1.0);
    EXPECT_FALSE(element.HasAttribute("Item3"));
    EXPECT_TRUE(element.HasAttribute("Item4"));

    element.SetAttribute("Item1", Text("0,5"));
    element.AddSubItem("Item2").SetAttribute("value", Text("7"));
    element.SetAttribute("Item2", Text("9"));
    MArray<double, 32, 0> loaded;
    MXmlStore loading(element, 0);
    loading.StoreArrayOfTypesWithCount(loaded, 5, "Item", 0, 1.0);
    EXPECT_EQ(loaded[0], 0.0);
    EXPECT_EQ(loaded[1], 0.5); // a comma is a decimal point
    EXPECT_EQ(loaded[2], 7.0); // the child form wins
    EXPECT_EQ(loaded[3], 1.0);
    EXPECT_EQ(loaded[4], 2.0);

    MArray<int, 32, 0> integers;
    integers[1] = 5;
    MXmlItem other("o");
    // Names count from the fourth argument, here 1: integers[0] would be n1 but equals the default
    // 0, and integers[1] becomes n2.
    MXmlStore(other, MXmlStore::kStoring).StoreArrayOfTypesWithCount(integers, 2, "n", 1, 0);
    EXPECT_EQ(Dump(other), "o[n2=i:5;](){}");

    MArray<float, 256, 0> floats;
    floats[0] = 2.5f;
    MXmlStore(other, MXmlStore::kStoring).StoreArrayOfTypesWithCount(floats, 2, "f", 0);
    EXPECT_EQ(Dump(other), "o[n2=i:5;f0=f:2.500000;f1=f:0.000000;](){}");
    other.DeleteAttribute("f1");
    floats[1] = 9;
    MXmlStore(other, 0).StoreArrayOfTypesWithCount(floats, 2, "f", 0);
    EXPECT_EQ(floats[1], 0.0f); // missing without a default: 0

    MXmlItem broken("b");
    // An entry that exists as a child must carry a value attribute; the load throws rather than
    // falling back to 0.
    broken.AddSubItem("Item0");
    EXPECT_TRUE(ThrowsMException([&] { MXmlStore(broken, 0).StoreArrayOfTypes(steps, "Item", 0); },
                                 u"Could not find required attribute (value).", 0));
}

TEST(MXmlStore, ListsAppendEntriesPerChild)
{
    MXmlItem element("env");
    MList<Point> points;
    for (double x : {1.0, 2.0, 3.0}) {
        auto* point = new Point;
        point->x = x;
        points.Add(point);
    }
    MXmlStore(element, MXmlStore::kStoring).StoreList(points, "Point", 0);
    EXPECT_EQ(Dump(element), "env[](){Point[x=d:1;](){}Point[x=d:2;](){}Point[x=d:3;](){}}");

    MList<Point> loaded;
    loaded.Add(new Point);
    loaded.Add(new Point);
    // The last argument decides what happens to entries already present: 0 appends, so 2 + 3 = 5
    // and index 4 is the third loaded point; 1 replaces them, leaving 3. The lower-case name used
    // there still matches the Point children.
    MXmlStore(element, 0).StoreList(loaded, "Point", 0);
    ASSERT_EQ(loaded.GetCount(), 5);
    EXPECT_EQ(loaded[4]->x, 3.0);
    MXmlStore(element, 0).StoreList(loaded, "point", 1);
    EXPECT_EQ(loaded.GetCount(), 3);
}
