/*
 * Checks how a parameter and the knobs that edit its value keep each other up to date. A knob
 * writes straight into the parameter's double; RegisterEditor adds the link that reports edits and
 * touches, as the flags ask, and refreshes the knob. NotifyChanged publishes or defers the value,
 * may announce it, and may queue a refresh, which reaches the knob when Drain runs the queue.
 * RecordedParameter writes what happens into Log in order, so the tests can compare whole
 * sequences.
 */
#include "gui/values/MParameter.h"
#include "gui/controls/MControlValueVerticalDragging.h"
#include "gui/core/MSystemEventParams.h"
#include "gui/values/MValueNumber.h"
#include "kernel/MTagSet.h"
#include "tests/platform/headless/HeadlessFixture.h"

#include <string>
#include <vector>

namespace {

// A parameter over a double the knobs edit through a binding; it records what it publishes and
// which of its events fired.
class RecordedParameter : public MParameter
{
public:
    // The parameter listens to its own events, so its log shows both that an event fired and where
    // it came among the publishes.
    RecordedParameter()
    {
        OnValue.Add(this, &RecordedParameter::OnValueFired);
        OnDeferred.Add(this, &RecordedParameter::OnDeferredFired);
        OnTouch.Add(this, &RecordedParameter::OnTouchFired);
    }
    double GetValue() override { return Value; }
    // Does no more than log. std::to_string writes six decimals, hence the "0.500000" and
    // "0.125000" in the expected logs.
    void PublishValue(double value) override { Log.push_back("publish " + std::to_string(value)); }
    // An event that names another sender is logged with a question mark, so a wrong sender fails
    // the comparison instead of passing unseen.
    void OnValueFired(MOnNotifyParams& p) { Log.push_back(p.control == this ? "value" : "value?"); }
    void OnDeferredFired(MOnNotifyParams& p) { Log.push_back(p.control == this ? "deferred" : "deferred?"); }
    void OnTouchFired(MOnSystemEventParams& p)
    {
        // The buttons only: moving the mouse there sends enter and move events too.
        if (p.control == this && p.value <= MSystemEventType::MMouseButtonUp && p.event != nullptr &&
            p.event->Type == p.value)
            Log.push_back("touch " + std::to_string(p.value));
    }

    double Value = 0.5;
    std::vector<std::string> Log;
};

class ParameterBinding : public HeadlessFixture
{
protected:
    ParameterBinding()
    {
        system->AdvanceClock(10000);
        windows.push_back(std::make_unique<MControl>(module.GetDesktop(), "w"));
        window = windows.back().get();
        window->SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        window->Position = {100, 50};
        row = new MLayoutTop(*window);
    }
    ~ParameterBinding() override
    {
        // The knobs save their values, which live in the parameters, as their window goes.
        windows.clear();
        // Runs whatever is still queued while parameter and second exist; as members they are
        // destroyed after this body.
        Drain();
    }
    // A shown knob editing the parameter's value, bound to it with flags.
    MKnob& ShowBoundKnob(RecordedParameter& parameter, int32_t flags)
    {
        // The flags are set before RegisterEditor, so the binding is made with them in place.
        parameter.Flags = flags;
        MKnob& knob = AddKnob(parameter);
        Show();
        parameter.RegisterEditor(knob);
        return knob;
    }
    MKnob& AddKnob(RecordedParameter& parameter)
    {
        // The knob's value is bound to the address of parameter.Value, so turning the knob changes
        // that double with no call to the parameter, and the parameter must outlive the knob. The
        // range is 0 to 1.
        auto* knob = new MKnob(*window, "knob", "",
                               new MValueDouble(MValueDouble::Storage::Binding(&parameter.Value), 0, 1), 1);
        knob->MinClientSize = {60, 40};
        knob->LayoutRatio = {0, 0};
        row->Add(*knob);
        return *knob;
    }
    // Drains at the end so that work queued by showing the window does not mix with what a test
    // counts later.
    void Show()
    {
        window->MakeWindow();
        window->Show();
        system->AdvanceClock(200);
        Drain();
    }
    // Reads the text the knob shows now, which can lag behind its value. Comparing it with
    // Value->GetText() tells whether a refresh has run.
    std::string KnobText(MKnob& knob) { return knob.GetContentRef().GetText().GetSTDString(); }

    RecordedParameter parameter;
    RecordedParameter second;
    MControl* window = nullptr;
    MLayoutTop* row = nullptr;
};

} // namespace

TEST_F(ParameterBinding, EditingABoundKnobNotifiesAndParameterChangesRefreshIt)
{
    MKnob& knob = ShowBoundKnob(parameter, MParameter::NotifyOnEdit);
    EXPECT_EQ(MParameter::GetBoundParameter(knob), &parameter);

    // Dragging up by 3 raises the value from 0.5. The drag may make several edits, so the log is
    // checked in pairs and not against a fixed length.
    Drag(knob, 0, -3);
    ASSERT_GT(parameter.Value, 0.5);
    ASSERT_FALSE(parameter.Log.empty());
    // Each edit publishes the edited value, then announces it.
    ASSERT_EQ(parameter.Log.size() % 2, 0u);
    for (size_t i = 0; i < parameter.Log.size(); i += 2) {
        EXPECT_EQ(parameter.Log[i].substr(0, 8), "publish ");
        EXPECT_EQ(parameter.Log[i + 1], "value");
    }
    // The last pair must carry the final value; an earlier one there would mean that the last edit
    // was never published.
    EXPECT_EQ(parameter.Log[parameter.Log.size() - 2], "publish " + std::to_string(parameter.Value));
    EXPECT_LE(parameter.OnEditors.GetPendingCount(), 1) << "one refresh queued however many edits";
    Drain();

    // A change from outside reaches the knob only when the queued refresh runs.
    parameter.Log.clear();
    parameter.Value = 0.125;
    const std::string before = KnobText(knob);
    // The arguments are announce, force and refresh. Here the value is published without being
    // announced, and a refresh is asked for.
    parameter.NotifyChanged(0, 1, 1);
    parameter.NotifyChanged(0, 1, 1);
    // Two calls publish twice but share one queued refresh, which reads the value when it runs.
    EXPECT_EQ(parameter.OnEditors.GetPendingCount(), 1);
    EXPECT_EQ(KnobText(knob), before);
    Drain();
    EXPECT_EQ(KnobText(knob), knob.Value->GetText().GetSTDString());
    EXPECT_NE(KnobText(knob), before);
    EXPECT_EQ(parameter.Log, (std::vector<std::string>{"publish 0.125000", "publish 0.125000"}));
}

TEST_F(ParameterBinding, WithoutFlagsTheKnobOnlyRefreshes)
{
    MKnob& knob = ShowBoundKnob(parameter, 0);
    // Counted after the first binding, so that binding the same knob again can be shown to add no
    // handlers.
    const int changeHandlers = knob.OnChange.GetHandlerCount();
    const int systemHandlers = knob.OnSystemEvent.GetHandlerCount();
    parameter.RegisterEditor(knob);
    EXPECT_EQ(parameter.OnEditors.GetHandlerCount(), 1) << "binding twice changes nothing";
    EXPECT_EQ(knob.OnChange.GetHandlerCount(), changeHandlers);

    Drag(knob, 0, -3);
    EXPECT_GT(parameter.Value, 0.5);
    // The knob still changed the value, since it writes to the double directly; without
    // NotifyOnEdit the parameter is just not told.
    EXPECT_TRUE(parameter.Log.empty()) << "editing does not notify the parameter";
    EXPECT_EQ(knob.OnSystemEvent.GetHandlerCount(), systemHandlers);

    parameter.Value = 0;
    parameter.NotifyChanged(0, 1, 1);
    Drain();
    EXPECT_EQ(KnobText(knob), knob.Value->GetText().GetSTDString());
}

TEST_F(ParameterBinding, TouchesArePassedOnWithTheirType)
{
    MKnob& knob = ShowBoundKnob(parameter, MParameter::PassTouch);
    Drag(knob, 0, -3);
    // Comparing the whole log shows one press and one release, and also that the edits made by the
    // drag published nothing under PassTouch alone.
    EXPECT_EQ(parameter.Log,
              (std::vector<std::string>{"touch " + std::to_string(MSystemEventType::LMouseButtonDown),
                                        "touch " + std::to_string(MSystemEventType::LMouseButtonUp)}));
}

TEST_F(ParameterBinding, DeferredPathAndTheSlot)
{
    MKnob& knob = AddKnob(parameter);
    Show();

    // Nothing bound: no refresh is queued.
    parameter.NotifyChanged(1, 0, 1);
    EXPECT_EQ(parameter.OnEditors.GetPendingCount(), 0);

    // One call of NotifyChanged with the given flags and arguments, and the exact log it must
    // leave.
    struct Case
    {
        int32_t flags;
        char announce, force;
        std::vector<std::string> log;
    };
    // Deferred by itself replaces the publish with a deferred event, while force or Immediate
    // brings the publish back. An announcement comes last: Deferred with announce 1 logs
    // "deferred" and then "value".
    const Case cases[] = {
        {MParameter::Deferred, 0, 0, {"deferred"}},
        {MParameter::Deferred, 1, 0, {"deferred", "value"}},
        {MParameter::Deferred, 0, 1, {"publish 0.500000"}},
        {MParameter::Deferred | MParameter::Immediate, 0, 0, {"publish 0.500000"}},
        {MParameter::Immediate, 1, 0, {"publish 0.500000", "value"}},
    };
    for (const Case& c : cases) {
        parameter.Log.clear();
        parameter.Flags = c.flags;
        // The refresh argument is 0, so these calls test the publishing path alone. The value
        // stays at 0.5 throughout.
        parameter.NotifyChanged(c.announce, c.force, 0);
        EXPECT_EQ(parameter.Log, c.log) << c.flags << " " << int(c.announce) << int(c.force);
    }

    // A second parameter takes the first one's place in the slot; the first still refreshes.
    parameter.RegisterEditor(knob);
    // A control remembers one parameter, the latest to register, but the earlier one keeps its
    // handler on the knob.
    second.RegisterEditor(knob);
    EXPECT_EQ(MParameter::GetBoundParameter(knob), &second);
    int tagged = 0;
    for (int i = 0; i < 16; ++i)
        tagged += knob.Tags.GetSlot(i).tag == MParameter::kTag;
    // Exactly one of the 16 slots carries the tag, so the second parameter replaced the first and
    // did not take another slot.
    EXPECT_EQ(tagged, 1);
    EXPECT_EQ(parameter.OnEditors.GetHandlerCount(), 1);

    // A control whose slots are all taken keeps no parameter, and the binding still stands.
    auto* other = new MControl(*window, "full");
    // Fills all 16 slots with tags 1000 to 1015, leaving no room for the parameter's own.
    for (int i = 0; i < 16; ++i)
        other->Tags.Add(1000 + i).SetNumber(i);
    second.RegisterEditor(*other);
    EXPECT_EQ(MParameter::GetBoundParameter(*other), nullptr);
    // One handler for the knob and one for the full control: refreshing does not depend on the
    // slot, while GetBoundParameter does.
    EXPECT_EQ(second.OnEditors.GetHandlerCount(), 2);
    Drain();
}
