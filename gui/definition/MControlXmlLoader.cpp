/*
 * Turns XML element names into layouts, controls and values by looking up a creator object in
 * small hash buckets sorted by name. CreateChildren walks an element's children and calls the
 * creator found for each; a layout's creator calls CreateChildren again on the same parent, so
 * building is recursive and a per-thread depth count bounds it. A creator makes its object with
 * fixed starting arguments, then lets it read the element through LoadDefinition. The constructor
 * fills the tables and runs the registered extensions last. A single loader is kept in a subsystem
 * of the globals, and nested creators reach it through MCreateControlXmlLoader.
 */
#include "gui/definition/MControlXmlLoader.h"

#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MComboEdit.h"
#include "gui/controls/MControlValueVerticalDragging.h"
#include "gui/controls/MEditKinds.h"
#include "gui/controls/MListBox.h"
#include "gui/controls/MMenuBar.h"
#include "gui/controls/MPanel.h"
#include "gui/controls/MProgressBar.h"
#include "gui/controls/MRepeaterButton.h"
#include "gui/controls/MScrollBar.h"
#include "gui/controls/MSelector.h"
#include "gui/controls/MSplitter.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MSwitcher.h"
#include "gui/controls/MTabSet.h"
#include "gui/controls/MTracker.h"
#include "gui/controls/MTreeControl.h"
#include "gui/controls/MVector2DEditor.h"
#include "gui/controls/MZoomer.h"
#include "gui/core/MControl.h"
#include "gui/dialogs/MDirectoryTreeControl.h"
#include "gui/dialogs/MFileListBox.h"
#include "gui/dialogs/MFileSelector.h"
#include "gui/layouts/MContainers.h"
#include "gui/layouts/MLayoutCorner.h"
#include "gui/layouts/MLayoutGrid.h"
#include "gui/layouts/MLayoutSide.h"
#include "gui/values/MValueEnum.h"
#include "gui/values/MValueUnits.h"
#include "kernel/MException.h"
#include "kernel/MGlobals.h"
#include "xml/MXmlItem.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

// --- Buckets ----------------------------------------------------------------------------------

int MControlXmlLoader::GetBucket(const MStringT<60>& name, int count)
{
    // The final mixing steps of the hash leave its low bits as the bucket steps define them.
    return static_cast<int>(MHashStringIgnoringCase(name) & static_cast<uint32_t>(count - 1));
}

namespace {

/// Binary search of a sorted bucket for a name; null when absent.
template <class T, int N>
T* FindInBucket(const MList<T>& bucket, const MStringT<N>& name)
{
    // The search needs the same order that Compare gave the bucket on insertion; both use
    // MCompareItems on the names. An empty bucket starts with last at -1, so the loop is skipped
    // and null is returned.
    int first = 0;
    int last = bucket.GetCount() - 1;
    while (first <= last) {
        const int middle = first + (last - first) / 2;
        const int order = MCompareItems(bucket[middle]->Name, name);
        if (order == 0)
            return bucket[middle];
        // A negative order means the middle entry sorts before the wanted name, so the search goes
        // on in the upper half. With three entries the middle is 1; if that sorts before the name,
        // only index 2 is left to test.
        if (order < 0)
            first = middle + 1;
        else
            last = middle - 1;
    }
    return nullptr;
}

/// The extensions every new loader runs. Never destroyed: a loader may be made at exit.
std::vector<void (*)(MControlXmlLoader&)>& Extensions()
{
    // Made on the first call, so a static initializer of another library can add its extension
    // without depending on the order in which statics are set up.
    static auto* extensions = new std::vector<void (*)(MControlXmlLoader&)>;
    return *extensions;
}

/// Counts the nesting of definition elements being built on this thread.
thread_local int DefinitionDepth = 0;

// Holds one level of DefinitionDepth for the lifetime of a scope, so the count also drops back
// when an exception unwinds the recursion.
struct DepthGuard
{
    DepthGuard()
    {
        // The test comes before the increment because a constructor that throws gets no destructor
        // call; counting first would leave the depth one too high for good. With a limit of 100, a
        // hundred guards can be alive at once and the next one throws.
        if (DefinitionDepth >= MControlXmlLoader::kMaxDepth)
            throw MException("", "Control definition is nested too deeply.", 0);
        ++DefinitionDepth;
    }
    ~DepthGuard() { --DefinitionDepth; }
    // A copy would lower the count a second time when it is destroyed.
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

} // namespace

// --- Construction of each class before it reads its element ---------------------------------

namespace MDefinitionConstruction {

// Covers layouts that can be built from the parent alone. A layout whose constructor takes more
// has its own specialization below; Layout::Create then calls LoadDefinition, so those arguments
// are just the state before the element is read.
template <class L>
L* MakeLayout(MControl& parent)
{
    return new L(parent);
}
template <>
MLayoutGrid* MakeLayout<MLayoutGrid>(MControl& parent)
{
    return new MLayoutGrid(parent, 1);
}
template <>
MLayoutOccupyBorder* MakeLayout<MLayoutOccupyBorder>(MControl& parent)
{
    return new MLayoutOccupyBorder(parent, 0, 0, 0, 0);
}

// The control starts with an empty identifier, as the element has not been read yet;
// LoadDefinition follows in PlaceControl. A class with another constructor signature needs a
// specialization, and it must be declared before the loader's constructor registers the class,
// since that registration instantiates this template.
template <class C>
C* MakeControl(MControl& parent)
{
    return new C(parent, MStringT<60>());
}
template <>
MDirectoryTreeControl* MakeControl<MDirectoryTreeControl>(MControl& parent)
{
    return new MDirectoryTreeControl(parent, MStringT<60>(), MStringT<60>("/"), 0, 1);
}
template <>
MFileListBox* MakeControl<MFileListBox>(MControl& parent)
{
    return new MFileListBox(parent, MStringT<60>(), 0, 1);
}
template <>
MFileSelector* MakeControl<MFileSelector>(MControl& parent)
{
    return new MFileSelector(parent, MStringT<60>(), MStringT<60>("/"), nullptr,
                             MFileSelectorOption::Standard);
}
template <>
MPanel* MakeControl<MPanel>(MControl& parent)
{
    return new MPanel(parent, MStringT<60>(), 1);
}
template <>
MStatic* MakeControl<MStatic>(MControl& parent)
{
    return new MStatic(parent, MStringT<60>(), MContent(MStringT<60>(), MSet<char>(24)), 0);
}
template <>
MLabel* MakeControl<MLabel>(MControl& parent)
{
    return new MLabel(parent, MStringT<60>(), MContent(MStringT<60>(), MSet<char>(24)));
}
template <>
MStaticMultiLine* MakeControl<MStaticMultiLine>(MControl& parent)
{
    return new MStaticMultiLine(parent, MStringT<60>(), MContent(MStringT<60>(), MSet<char>(8)));
}
template <>
MButton* MakeControl<MButton>(MControl& parent)
{
    return new MButton(parent, MStringT<60>(), MContent());
}
template <>
MRepeaterButton* MakeControl<MRepeaterButton>(MControl& parent)
{
    return new MRepeaterButton(parent, MStringT<60>(), MContent(MStringT<60>(), MSet<char>(24)));
}
template <>
MCheckBox* MakeControl<MCheckBox>(MControl& parent)
{
    return new MCheckBox(parent, MStringT<60>(), MContent(MStringT<60>(), MSet<char>(24)),
                         MTypeStorage<char, char>());
}
template <>
MSelector* MakeControl<MSelector>(MControl& parent)
{
    return new MSelector(parent, MStringT<60>(), nullptr, 0, 1);
}
template <>
MProgressBar* MakeControl<MProgressBar>(MControl& parent)
{
    return new MProgressBar(parent, MStringT<60>(), 0, 100);
}
template <>
MScrollBar* MakeControl<MScrollBar>(MControl& parent)
{
    // Vertical until the element's "vertical" says otherwise.
    return new MScrollBar(parent, MStringT<60>(), MOrientation::Vertical, 0, 100, 0, 10);
}
template <>
MTracker* MakeControl<MTracker>(MControl& parent)
{
    return new MTracker(parent, MStringT<60>(), nullptr, 0, nullptr, 0);
}
template <>
MVTracker* MakeControl<MVTracker>(MControl& parent)
{
    return new MVTracker(parent, MStringT<60>(), nullptr, 0);
}
template <>
MTabSet* MakeControl<MTabSet>(MControl& parent)
{
    return new MTabSet(parent, MStringT<60>(), 1);
}
template <>
MSplitter* MakeControl<MSplitter>(MControl& parent)
{
    return new MSplitter(parent, MStringT<60>(), 0);
}
template <>
MRotator* MakeControl<MRotator>(MControl& parent)
{
    return new MRotator(parent, MStringT<60>(), MStringT<60>(), nullptr, 0);
}
template <>
MSwitcher* MakeControl<MSwitcher>(MControl& parent)
{
    // With its arrow buttons; the "value" element gives the value.
    return new MSwitcher(parent, MStringT<60>(), nullptr, 0, 1);
}
template <>
MVector2DEditor* MakeControl<MVector2DEditor>(MControl& parent)
{
    return new MVector2DEditor(parent, MStringT<60>(), MVector2DEditor::Storage());
}
template <>
MKnob* MakeControl<MKnob>(MControl& parent)
{
    return new MKnob(parent, MStringT<60>(), MStringT<60>(), nullptr, 0);
}
template <>
MValueButton* MakeControl<MValueButton>(MControl& parent)
{
    return new MValueButton(parent, MStringT<60>(), nullptr, 0);
}

/// Enum values as they make themselves; numbers over a value of their own, 0 in 0..1 unless
/// their class is given other defaults below.
template <class V>
V* MakeValue()
{
    // The branch not taken is discarded at compile time, so a default-constructible class needs
    // neither a Storage type nor a constructor taking value, minimum and maximum.
    if constexpr (std::is_default_constructible_v<V>)
        return new V();
    else
        return new V(V::Storage::Value(0), 0, 1);
}
template <>
MValueSignalGeneratorShape* MakeValue<MValueSignalGeneratorShape>()
{
    return new MValueSignalGeneratorShape(MValueSignalGeneratorShape::Storage::Value(5), 0, 15);
}
// Passes just a starting value; the range is left to the class's constructor.
template <>
MValueFrequency* MakeValue<MValueFrequency>()
{
    return new MValueFrequency(MValueFrequency::Storage::Value(0));
}
template <>
MValueFrequencyLog* MakeValue<MValueFrequencyLog>()
{
    // Value and bounds are all base-10 logarithms of hertz: 440 Hz is stored as about 2.643,
    // within about 1.301 (20 Hz) to 4.301 (20000 Hz). Passing plain hertz here would put the value
    // far outside that range.
    return new MValueFrequencyLog(MValueFrequencyLog::Storage::Value(std::log10(440.0)), std::log10(20.0),
                                  std::log10(20000.0));
}
template <>
MValueFrequencyLinear* MakeValue<MValueFrequencyLinear>()
{
    return new MValueFrequencyLinear(MValueFrequencyLinear::Storage::Value(1000));
}
// Starts at the top of its range, 1 in 0..1, where the general template would start at 0.
template <>
MValueVolume* MakeValue<MValueVolume>()
{
    return new MValueVolume(MValueVolume::Storage::Value(1), 0, 1);
}
template <>
MValuePanorama* MakeValue<MValuePanorama>()
{
    return new MValuePanorama(MValuePanorama::Storage::Value(0), -1, 1);
}
// Starts in the middle of a range that runs both ways, -12 to 12; the general 0..1 would rule out
// negative values.
template <>
MValuePitch* MakeValue<MValuePitch>()
{
    return new MValuePitch(MValuePitch::Storage::Value(0), -12, 12);
}
template <>
MValueTimeMS* MakeValue<MValueTimeMS>()
{
    return new MValueTimeMS(MValueTimeMS::Storage::Value(1), 0, 1);
}

} // namespace MDefinitionConstruction

// --- Registration and lookup ------------------------------------------------------------------

template <class L>
void MControlXmlLoader::RegisterLayout(const MStringT<60>& name)
{
    // Layouts and controls share the Creators table, so an element name can stand for one or the
    // other but not both. Unlike Register, this does not look for an entry of the same name first.
    // The bucket takes over the new creator.
    auto& bucket = Creators[GetBucket(name, kCreatorBuckets)];
    bucket.InsertSorted(new Layout<L>(name), typename MList<Creator>::ComparatorMethodWithIndex(bucket));
}

template <class C>
void MControlXmlLoader::RegisterControl(const MStringT<60>& name)
{
    auto& bucket = Creators[GetBucket(name, kCreatorBuckets)];
    bucket.InsertSorted(new Control<C>(name), typename MList<Creator>::ComparatorMethodWithIndex(bucket));
}

template <class V>
void MControlXmlLoader::RegisterValue(const MStringT<60>& name)
{
    // Value types have a table of their own, so a type name may equal an element name without a
    // clash. The bucket count must be the one GetValueCreator uses, or the entry would be looked
    // for in another bucket.
    auto& bucket = ValueCreators[GetBucket(name, kValueCreatorBuckets)];
    bucket.InsertSorted(new Value<V>(name), typename MList<ValueCreator>::ComparatorMethodWithIndex(bucket));
}

// Lets an extension replace a built-in element. The creator must not be null, as its name is read
// at once to find the bucket.
void MControlXmlLoader::Register(std::unique_ptr<Creator> creator)
{
    auto& bucket = Creators[GetBucket(creator->Name, kCreatorBuckets)];
    // Equal names hash alike, so an earlier entry can only be in this bucket. It is taken out
    // before the insertion, which leaves the binary search a single match for the name.
    for (int i = 0; i < bucket.GetCount(); ++i)
        if (MCompareItems(bucket[i]->Name, creator->Name) == 0) {
            bucket.Delete(i);
            break;
        }
    // Ownership passes to the bucket here; creator is null from now on, which is why its name is
    // used for the bucket and the comparison above.
    bucket.InsertSorted(creator.release(), MList<Creator>::ComparatorMethodWithIndex(bucket));
}

MControlXmlLoader::Creator* MControlXmlLoader::GetCreator(const MStringT<60>& name) const
{
    // The bucket is the hash masked by the table size: a hash ending in hex 2D gives bucket 13 of
    // the 32 here, and would give bucket 5 of the 8 value buckets.
    return FindInBucket(Creators[GetBucket(name, kCreatorBuckets)], name);
}

MControlXmlLoader::Creator* MControlXmlLoader::GetCreator(MXmlItem& element) const
{
    return GetCreator(element.GetName());
}

MControlXmlLoader::ValueCreator* MControlXmlLoader::GetValueCreator(const MStringT<60>& name) const
{
    return FindInBucket(ValueCreators[GetBucket(name, kValueCreatorBuckets)], name);
}

// The two failures differ: a missing "type" raises an exception, while an unknown one gives null,
// which the caller has to test for. A value that is returned belongs to the caller.
MValue* MControlXmlLoader::CreateValue(MXmlItem& element) const
{
    const MStringT<60> type = element.GetExistingAttribute("type").GetString();
    ValueCreator* creator = GetValueCreator(type);
    return creator != nullptr ? creator->Create(element) : nullptr;
}

void MControlXmlLoader::CreateChildren(MControl& parent, MXmlItem& element, char addToLayout) const
{
    // Held for the whole loop, so it counts levels and not elements: a thousand siblings use one
    // level, while a layout inside a layout adds one, because its creator calls back into this
    // method.
    const DepthGuard depth;
    // The next sibling is read after the child has been built, so a creator must leave its element
    // linked in the tree. An unknown name does not stop the loop; the siblings after it are still
    // built.
    for (MXmlItem* child = element.GetChildren().GetFirst(); child != nullptr; child = child->GetNext())
        if (Creator* creator = GetCreator(*child))
            creator->Create(parent, *child, addToLayout);
}

// --- The creators -----------------------------------------------------------------------------

template <class L>
void MControlXmlLoader::Layout<L>::Create(MControl& parent, MXmlItem& element, char)
{
    // The layout is made before the children because PlaceControl puts each child control into the
    // parent's last layout. The children get the same parent, not the layout, as theirs.
    L* layout = MDefinitionConstruction::MakeLayout<L>(parent);
    layout->LoadDefinition(element);
    // Passes 1 whatever this element was called with: controls written inside a layout element are
    // meant to join a layout. The unnamed parameter is ignored, since a layout is not itself put
    // into another one.
    MCreateControlXmlLoader().CreateChildren(parent, element, 1);
}

// Shared by Control and MadeControl, so built-in elements and those of extensions are placed by
// the same rules.
void MControlXmlLoader::PlaceControl(MControl& parent, MControl& control, MXmlItem& element, char addToLayout)
{
    // The element is read before the placement is decided, so a control that has become the
    // parent's client-layout control by then is left out of the layouts. A parent without layouts
    // also ends here, with the control read but not placed.
    control.LoadDefinition(element);
    if (addToLayout == 0 || parent.ClientLayoutControl == &control || parent.Layouts.GetCount() == 0)
        return;
    MLayout& layout = *parent.Layouts[parent.Layouts.GetCount() - 1];
    layout.Add(control);
    // The layout reads its own settings for this control from the same element, and does so after
    // Add, when the control is already one of its members.
    layout.LoadControlDefinition(control, element);
}

template <class C>
void MControlXmlLoader::Control<C>::Create(MControl& parent, MXmlItem& element, char addToLayout)
{
    PlaceControl(parent, *MDefinitionConstruction::MakeControl<C>(parent), element, addToLayout);
}

void MControlXmlLoader::MadeControl::Create(MControl& parent, MXmlItem& element, char addToLayout)
{
    // The maker's result is dereferenced without a test, so it must return a control and not null.
    PlaceControl(parent, *mMaker(parent), element, addToLayout);
}

template <class V>
MValue* MControlXmlLoader::Value<V>::Create(MXmlItem& element)
{
    // Held by a unique_ptr while the element is read, so the value is freed if LoadDefinition
    // throws; release hands it to the caller on success.
    std::unique_ptr<V> value(MDefinitionConstruction::MakeValue<V>());
    value->LoadDefinition(element);
    return value.release();
}

// --- The tables -------------------------------------------------------------------------------

MControlXmlLoader::MControlXmlLoader()
{
    // The Register templates are defined in this source file, so they are instantiated here.
    // Libraries with elements of their own go through Register, with a MadeControl or another
    // Creator.
    RegisterLayout<MLayoutGrid>("grid");
    RegisterLayout<MLayoutTop>("top");
    RegisterLayout<MLayoutLeft>("left");
    RegisterLayout<MLayoutRight>("right");
    RegisterLayout<MLayoutBottom>("bottom");
    RegisterLayout<MLayoutCorner>("corner");
    RegisterLayout<MLayoutVertical>("vertical");
    RegisterLayout<MLayoutHorizontal>("horizontal");
    RegisterLayout<MLayoutSwitch>("overlay");
    RegisterLayout<MLayoutOccupyBorder>("occupyborder");

    RegisterControl<MControlContainer>("control");
    RegisterControl<MPanel>("panel");
    RegisterControl<MDisplayContainer>("display");
    RegisterControl<MEditorContainer>("editor");
    RegisterControl<MContainer>("container");
    RegisterControl<MStatic>("static");
    RegisterControl<MLabel>("label");
    RegisterControl<MStaticMultiLine>("multilinestatic");
    RegisterControl<MButton>("button");
    RegisterControl<MRepeaterButton>("repeaterbutton");
    RegisterControl<MCheckBox>("checkbox");
    RegisterControl<MTabSet>("tabset");
    RegisterControl<MMenuBar>("menubar");
    RegisterControl<MProgressBar>("progressbar");
    RegisterControl<MScrollBar>("scrollbar");
    RegisterControl<MSelector>("selector");
    RegisterControl<MTracker>("tracker");
    RegisterControl<MVTracker>("vtracker");
    RegisterControl<MRotator>("rotator");
    RegisterControl<MKnob>("knob");
    RegisterControl<MValueButton>("valuebutton");
    RegisterControl<MZoomer>("zoomer");
    RegisterControl<MSplitter>("splitter");
    RegisterControl<MEdit>("edit");
    RegisterControl<MEditMultiLine>("multilineedit");
    RegisterControl<MComboEdit>("comboedit");
    RegisterControl<MTreeControl>("treecontrol");
    RegisterControl<MDirectoryTreeControl>("directorytree");
    RegisterControl<MFileListBox>("filelistbox");
    RegisterControl<MFileSelector>("fileselector");
    RegisterControl<MListBoxContent>("listbox");
    RegisterControl<MSwitcher>("switcher");
    RegisterControl<MVector2DEditor>("vector2deditor");

    // Two names for one class: "int" and "int32" both build an MValueInt.
    RegisterValue<MValueInt>("int");
    RegisterValue<MValueInt>("int32");
    RegisterValue<MValueInt64>("int64");
    RegisterValue<MValueInt16>("int16");
    RegisterValue<MValueFloat>("float");
    RegisterValue<MValueDouble>("double");
    RegisterValue<MValueStepDouble>("stepdouble");
    RegisterValue<MValuePercents>("percents");
    RegisterValue<MValueSignalGeneratorShape>("signalgeneratorshape");
    RegisterValue<MValueFrequency>("frequency");
    RegisterValue<MValueFrequencyLog>("frequencylog");
    RegisterValue<MValueFrequencyLinear>("frequencylinear");
    RegisterValue<MValueVolume>("volume");
    RegisterValue<MValuePanorama>("panorama");
    RegisterValue<MValuePitch>("pitch");
    RegisterValue<MValueTimeMS>("timems");
    // Each enum gets its own MValueEnumT instance, and therefore its own type name.
    RegisterValue<MValueEnumT<MStdIcon::Enum>>("stdicon");
    RegisterValue<MValueEnumT<MStdBitmap::Enum>>("stdbitmap");
    RegisterValue<MValueEnumT<MStdCursor::Enum>>("stdcursor");
    RegisterValue<MValueEnumT<MStdFont::Enum>>("stdfont");
    RegisterValue<MValueEnumT<MStdColor::Enum>>("stdcolor");
    RegisterValue<MValueEnumT<MHorizontalObjectLayout::Enum>>("horizontalobjectlayout");
    RegisterValue<MValueEnumT<MVerticalObjectLayout::Enum>>("verticalobjectlayout");
    RegisterValue<MValueEnumT<MLocale::Language::Enum>>("language");
    RegisterValue<MValueEnumT<MLocale::Country::Enum>>("country");
    RegisterValue<MValueEnumT<MThread::Priority::Enum>>("threadpriority");
    RegisterValue<MValueEnumT<MControlType::Enum>>("controltype");
    RegisterValue<MValueEnumT<MCaptionType::Enum>>("captiontype");
    RegisterValue<MValueEnumT<MModalValue::Enum>>("modalvalue");
    RegisterValue<MValueEnumT<MCheckBoxState::Enum>>("checkboxstate");

    // Value controls make the values of their "value" and "maxvalue" elements here.
    MControlValue::ValueMaker = [](MXmlItem& element) {
        // Asks for the process's loader at each call and captures nothing, so the function stays
        // usable when the loader that installed it has been destroyed.
        return MCreateControlXmlLoader().CreateValue(element);
    };
    // Extensions run after the built-in names are in place, so their Register calls can replace
    // them. An extension must work on the loader it is given: the process's pointer is still null
    // during construction, and MCreateControlXmlLoader would start building another loader,
    // without end. It must not add a further extension either, as growing the vector would
    // invalidate this loop.
    for (const auto extension : Extensions())
        extension(*this);
}

MControlXmlLoader::~MControlXmlLoader()
{
    for (auto& bucket : ValueCreators)
        bucket.Clear();
    for (auto& bucket : Creators)
        bucket.Clear();
}

// --- The process's instance -------------------------------------------------------------------

namespace {

/// Keeps the loader with the globals: made on first use, deleted when the globals end.
class LoaderSubsystem final : public MGlobals::Subsystem
{
public:
    // Nothing to do up front: the loader is built when it is first asked for.
    void Initialize() override {}
    // Deletes the loader but not the subsystem, so the reference kept by ProcessLoader stays
    // valid. A later request finds null and builds a new loader.
    void Destroy() override { loader.reset(); }
    std::unique_ptr<MControlXmlLoader> loader;
};

LoaderSubsystem& ProcessLoader()
{
    // Made once and never destroyed: the globals may end it at exit after other statics are gone.
    static LoaderSubsystem& subsystem = []() -> LoaderSubsystem& {
        // The static is a reference to a heap object, so no destructor is registered for exit; a
        // plain static object could be gone before the globals call Destroy on it.
        auto* made = new LoaderSubsystem;
        MGlobalsInstance().AddSubsystem(*made);
        return *made;
    }();
    return subsystem;
}

} // namespace

MControlXmlLoader& MCreateControlXmlLoader()
{
    LoaderSubsystem& subsystem = ProcessLoader();
    // The pointer is set after the constructor has finished, extensions included, so a constructor
    // that throws leaves it null and the next call tries again.
    if (subsystem.loader == nullptr)
        subsystem.loader = std::make_unique<MControlXmlLoader>();
    return *subsystem.loader;
}

void MAddControlXmlLoaderExtension(void (*extension)(MControlXmlLoader& loader))
{
    std::vector<void (*)(MControlXmlLoader&)>& extensions = Extensions();
    // Functions are told apart by address; adding one again neither lists it nor runs it a second
    // time.
    if (std::find(extensions.begin(), extensions.end(), extension) != extensions.end())
        return;
    extensions.push_back(extension);
    // ProcessLoader makes the subsystem but not the loader, so adding an extension early does not
    // build the tables. Added before first use, the function waits for the loader's constructor;
    // added later, it runs here, and again for a loader built after Destroy.
    if (const auto& loader = ProcessLoader().loader)
        extension(*loader);
}
