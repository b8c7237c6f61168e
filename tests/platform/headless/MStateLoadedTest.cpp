// Edits, value controls and folder edits announce their restored state at once, through the
// window state file the first showing of their window reads.

#include "gui/controls/MEdit.h"
#include "gui/controls/MSelector.h"
#include "gui/controls/MTracker.h"
#include "gui/dialogs/MDirectoryDialog.h"
#include "gui/values/MValueList.h"
#include "gui/values/MValueNumber.h"
#include "io/MMemoryStream.h"
#include "xml/MXmlItem.h"

#include "tests/platform/headless/ButtonFixture.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The order matters: the state file names "Three" by its text but picks "Two" by its index 1.
const char* const kStateLoadedModes[] = {"One", "Two", "Three"};

class StateLoadedTest : public ButtonFixture
{
protected:
    /// Logs "id value" of the control as its handler sees it, and whether the window was still
    /// reading its state file then.
    struct Listener : MEventTarget
    {
        void Loaded(MOnNotifyParams& p)
        {
            MControl& c = *p.GetControl();
            // A line ends in " late" if the window already has its StateLoaded flag when the
            // handler runs; no expected line has that ending.
            Lines.push_back(c.ID.GetSTDString() + " " + Shown(c) +
                            (c.Window->HasFlag2(MControlFlags2::StateLoaded) ? " late" : ""));
        }
        // Must be assigned before the window is shown, since calling an empty std::function
        // throws.
        std::function<std::string(MControl&)> Shown;
        std::vector<std::string> Lines;
    } listener;

    /// Writes the window's state file from XML text.
    static void WriteStateFile(MControl& window, const char* xml)
    {
        MMemoryStream text;
        text.Write(xml, static_cast<long long>(std::strlen(xml)));
        // Writing leaves the position at the end of the stream, so it goes back to the start for
        // LoadXML to read the text.
        text.Seek(0, MStream::SeekOrigin::Start);
        MXmlItem root;
        root.LoadXML(text);
        root.SaveMBX(window.GetStateFileName(), 1);
    }
};

TEST_F(StateLoadedTest, EachControlTellsOnceAtOnceWithItsRestoredValue)
{
    windows.push_back(std::make_unique<MControl>(module.GetDesktop(), MStringT<60>("settings")));
    MControl& w = *windows.back();
    w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
    auto* column = new MLayoutTop(w);
    auto* name = new MEdit(w, "name", "typed", 0);
    auto* gain =
        new MTracker(w, "gain", new MValueDouble(MValueDouble::Storage::Value(0.5), 0, 1), 1, nullptr, 0);
    // Not in the file: it goes back to its default.
    auto* pan =
        new MTracker(w, "pan", new MValueDouble(MValueDouble::Storage::Value(0.5), 0, 1), 1, nullptr, 0);
    // Moved off its default of 0.5, so that going back to it can be seen.
    static_cast<MValueDouble*>(pan->Value)->Set(0.75);
    auto* saved = new MSelector(
        w, "saved", new MValueStaticStringList(MTypeStorage<int, int>::Value(0), kStateLoadedModes, 3), 1, 1);
    auto* older = new MSelector(
        w, "older", new MValueStaticStringList(MTypeStorage<int, int>::Value(0), kStateLoadedModes, 3), 1, 1);
    auto* samples = new MDirectoryEdit(w, "samples", "/");
    samples->SetPath("/home");
    // The handlers are attached before the first showing, and the expected lines follow the order
    // of this list.
    for (MControl* c : std::vector<MControl*>{name, gain, pan, saved, older, samples}) {
        c->MinClientSize = {80, 16};
        column->Add(*c);
        c->OnStateLoaded.Add(&listener, &Listener::Loaded);
    }
    listener.Shown = [&](MControl& c) -> std::string {
        if (&c == name)
            return name->GetText().GetSTDString();
        if (&c == samples)
            return samples->GetPath().GetSTDString();
        // The cast holds for the trackers and selectors alone; the edit and the folder edit have
        // returned above.
        return static_cast<MControlValue&>(c).Value->GetText().GetSTDString();
    };
    w.MakeWindow();
    // The probe produces the expected texts for 0.25 and 0.5 through the value's own formatting,
    // so no number format is hard-coded.
    MValueDouble probe(MValueDouble::Storage::Value(0.25), 0, 1);
    const std::string quarter = probe.GetText().GetSTDString();
    probe.Set(0.5);
    const std::string half = probe.GetText().GetSTDString();
    // Written before Show, because the first showing reads it. Elements are matched to controls by
    // id: "saved" stores its choice as a value's text, "older" as a selected index, and "pan" has
    // no entry but must still announce itself.
    WriteStateFile(w, R"(<ControlState>
        <name text="restored"/>
        <gain><Value value="0.25"/></gain>
        <saved><Value value="Three"/></saved>
        <older selected="1"/>
        <samples><path text="/srv/samples"/></samples>
    </ControlState>)");

    w.Show();
    const std::vector<std::string> expected = {"name restored", "gain " + quarter, "pan " + half,
                                               "saved Three",   "older Two",       "samples /srv/samples"};
    EXPECT_EQ(listener.Lines, expected);
    Drain();
    // Comparing again after the drain would reveal a second, queued announcement.
    EXPECT_EQ(listener.Lines, expected) << "nothing more once the queue ran";
}

} // namespace
