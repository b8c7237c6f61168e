/*
 * Turns a value, or a pair forming an interval, into the text and colours that the base class
 * paints, and carries edits back into it. Most edits follow one path: change the MValue, rebuild
 * the content through Actualise and run OnChange. An OnChange handler may delete the control, so
 * code that goes on using it afterwards holds an MControlWatch. Content is also rebuilt on
 * measuring and painting, so a value changed elsewhere shows up at the next paint. Values are
 * deleted here only when their ownership flag is set.
 */
#include "gui/controls/MControlValue.h"

#include "graphics/MDrawer.h"
#include "gui/controls/MValueDrag.h"
#include "gui/controls/detail/FilledPart.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindows.h"
#include "gui/dialogs/MEditTextDialog.h"
#include "kernel/MException.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlStore.h"

#include <algorithm>
#include <cmath>

std::optional<int64_t> MControlValue::TempoTapLast;
MValue* (*MControlValue::ValueMaker)(MXmlItem&) = nullptr;

MValue* MControlValue::CreateValueFromDefinition(MXmlItem& element)
{
    return ValueMaker != nullptr ? ValueMaker(element) : nullptr;
}

namespace {
namespace F = MControlFlags;

// True for Command held without Option or Shift; other bits in Buttons do not matter.
bool CommandAlone(const MSystemEventParams& event)
{
    return (event.Buttons & MButtonBits::Command) != 0 &&
           (event.Buttons & (MButtonBits::Option | MButtonBits::Shift)) == 0;
}
} // namespace

MControlValue::MControlValue(MControl& parent, const MStringT<60>& id, MValue* value, char ownsValue,
                             MValue* maxValue, char ownsMaxValue)
    : MControlContent(parent, id, MContent(MStringT<60>(), MSet<char>(MContent::kValueTextFlags))),
      Value(value), MaxValue(maxValue)
{
    SetValueFlag(OwnsValue, ownsValue != 0);
    SetValueFlag(OwnsMaxValue, ownsMaxValue != 0);
    // Virtual calls made from here do not reach a derived class yet, so its InitContent misses
    // this first content and sees those set later.
    if (value != nullptr) {
        Invalidate(VisibleRect);
        ActualiseContent();
    }
}

MControlValue::~MControlValue()
{
    if (MControl* dialog = GetEditDialog()) {
        // The watch goes first, so that GetEditDialog answers null while the dialog is being torn
        // down.
        mEditDialog.reset();
        dialog->BeforeDestruction();
        delete dialog;
    }
    ReleaseValues();
}

void MControlValue::ReleaseValues()
{
    if (HasValueFlag(OwnsValue))
        delete Value;
    if (HasValueFlag(OwnsMaxValue))
        delete MaxValue;
    // Nulled whether owned or not. The ownership flags stay set, which is harmless as deleting
    // null does nothing.
    Value = nullptr;
    MaxValue = nullptr;
}

MEditTextDialog* MControlValue::GetEditDialog() const
{
    return mEditDialog != nullptr ? static_cast<MEditTextDialog*>(mEditDialog->Get()) : nullptr;
}

void MControlValue::SetValue(MValue* value, char owns)
{
    // Passing the current pointer again keeps the object and changes only who owns it.
    if (HasValueFlag(OwnsValue) && value != Value)
        delete Value;
    Value = value;
    SetValueFlag(OwnsValue, owns != 0);
    Actualise();
}

MContent MControlValue::GetLabelContent()
{
    return MContent(MStringT<60>(), MSet<char>(MContent::kValueTextFlags));
}

MStringT<60> MControlValue::GetValueName(char)
{
    // A missing companion, one that is not a content control and one with an empty text all fall
    // through to the label content.
    if (auto* label = dynamic_cast<MControlContent*>(Companion)) {
        const MStringT<60> text = label->GetContent(nullptr, MVector2DT<int>(0, 0)).GetText();
        if (!text.IsEmpty())
            return text;
    }
    return GetLabelContent().GetText();
}

void MControlValue::ActualiseContent()
{
    if (Value == nullptr) {
        SetContentUnsafe(MContent(MStringT<60>(), MSet<char>(MContent::kValueTextFlags)));
        return;
    }
    MContent content;
    if (MaxValue != nullptr) {
        const double low = Value->GetRatio();
        const double high = MaxValue->GetRatio();
        // An interval dragged past itself is turned round: 0.7 .. 0.3 becomes 0.3 .. 0.7 and
        // OnChange runs. Since measuring and painting come through here as well, OnChange can run
        // from them too. KeepIntervalOrder leaves the pair as it is.
        if (low > high && !HasValueFlag(KeepIntervalOrder)) {
            Value->SetRatio(high);
            MaxValue->SetRatio(low);
            ExecuteOnChangeImmediately();
        }
        MStringT<60> text = Value->GetText();
        text << MStringT<60>(" .. ") << MaxValue->GetText();
        content = MContent(text, MSet<char>(MContent::kValueTextFlags));
    } else {
        content = Value->GetContent();
    }
    MContentData& data = content.MakeWritable();
    if (HasValueFlag(StyleContentColors)) {
        MStyle& style = GetWindowStyle();
        // ContentOpacity here is this class's own field, which hides the base's. The base's field
        // is applied separately when PaintContentInto paints.
        const int opacity = ContentOpacityMetric >= 0
                                ? style.GetMetrics(static_cast<MStyleMetrics::Enum>(ContentOpacityMetric))
                                : ContentOpacity;
        data.TextOpacity = data.ImageOpacity = static_cast<uint8_t>(std::clamp(opacity, 0, 255));
        if (ContentColorizeMetric >= 0) {
            const MColor shape = style.GetColor(MStdColor::Shape, this, GetControlState());
            MColor bar = style.GetValueButtonColor(*this);
            const int metric = style.GetMetrics(static_cast<MStyleMetrics::Enum>(ContentColorizeMetric));
            // The bar's alpha scales the metric into a blend weight: alpha 255 and metric 128 give
            // (256 * 128) >> 8 = 128. A shape channel of 200 and a bar channel of 100 then mix to
            // (200 * 127 + 100 * 128) >> 8 = 149. The shape's own alpha is kept.
            const int a = std::clamp(((bar.Alpha + 1) * metric) >> 8, 0, 255);
            const auto mix = [a](int c1, int c2) {
                return static_cast<uint8_t>((c1 * (255 - a) + c2 * a) >> 8);
            };
            data.TextColor = -1;
            data.CustomColor = MColor(mix(shape.Red, bar.Red), mix(shape.Green, bar.Green),
                                      mix(shape.Blue, bar.Blue), shape.Alpha);
        }
    }
    // Replaces whatever flags the value's own content brought along.
    data.TextFlags = MSet<char>(25);
    SetContentUnsafe(content);
}

void MControlValue::Actualise()
{
    Invalidate();
    ActualiseContent();
}

void MControlValue::Increase(int steps, char onMax)
{
    MValue* target = onMax ? MaxValue : Value;
    if (steps == 0 || target == nullptr)
        return;
    // The content is rebuilt only if the value moved, but OnChange below runs even at the end of
    // the range. It comes last because its handler may delete the control.
    if (target->Increase(steps))
        Actualise();
    ExecuteOnChangeImmediately();
}

void MControlValue::SetRatio(double ratio, char onMax)
{
    MValue* target = onMax ? MaxValue : Value;
    if (target == nullptr)
        return;
    // Clamping alone would let NaN through. Infinities go to 0 as well, so positive infinity does
    // not become 1, whereas 1.7 does.
    ratio = std::isfinite(ratio) ? std::clamp(ratio, 0.0, 1.0) : 0.0;
    if (target->SetRatio(ratio))
        Actualise();
    ExecuteOnChangeImmediately();
}

bool MControlValue::Default(const MSystemEventParams* event)
{
    // The setting decides which gesture opens the menu. When it is on, Command alone does and a
    // plain click resets; when it is off, the two swap. A null event, or a control without Value,
    // goes straight to the reset.
    if (event != nullptr && Value != nullptr && MWindows::RightClickDefault == CommandAlone(*event)) {
        if (HasValueFlag(DefaultMenuEnabled))
            DefaultMenu();
        // True even if DefaultMenuEnabled is off and nothing was shown.
        return true;
    }
    return ResetValues();
}

bool MControlValue::ResetValues()
{
    bool changed = Value != nullptr && Value->SetDefault();
    // SetDefault stands left of the || so that the maximum is reset even when the value has
    // already changed.
    changed = (MaxValue != nullptr && MaxValue->SetDefault()) || changed;
    NotifyChange(changed);
    // A local, so it can still be returned if the OnChange handler deleted the control.
    return changed;
}

void MControlValue::NotifyChange(bool actualise)
{
    MControlWatch alive(this);
    ExecuteOnChangeImmediately();
    if (actualise && alive.IsAlive())
        Actualise();
}

void MControlValue::ProcessTempoTap(char start, char onMax)
{
    MValue* target = onMax ? MaxValue : Value;
    if (target == nullptr)
        return;
    const int64_t now = MWindows::GetTimeMs();
    if (start) {
        TempoTapLast = now;
        return;
    }
    // An end without a start is ignored, and the reset below makes a second end do nothing. With a
    // start at 1000 and an end at 1500, SetTime gets 0.5 seconds. The start is shared, so a tap
    // begun on one control can be ended on another.
    if (!TempoTapLast.has_value())
        return;
    const double span = static_cast<double>(now - *TempoTapLast) * 0.001;
    TempoTapLast.reset();
    if (target->SetTime(span))
        Actualise();
    ExecuteOnChangeImmediately();
}

void MControlValue::CycleValue(int step)
{
    // Intervals and continuous values are not cycled.
    if (Value == nullptr || MaxValue != nullptr || !Value->IsDiscrete())
        return;
    const int n = Value->GetAvailableValueCount();
    if (n < 1)
        return;
    // The value is asked only for its ratio, so the current index is worked out from that and the
    // count before stepping.
    const int current = MValueDrag::IndexOfRatio(n, Value->GetRatio());
    Value->SetAvailableValue(MValueDrag::CycleIndex(step, current, n));
    MControlWatch alive(this);
    ExecuteOnChangeImmediately();
    if (alive.IsAlive())
        ReInitializeForNewContent();
}

void MControlValue::ReInitializeForNewContent()
{
    // The closing step of ReInitialize: the new content may need another size.
    ActualiseContent();
    Initialize();
}

void MControlValue::ShowEditText(char onMax)
{
    MValue* target = onMax ? MaxValue : Value;
    if (target == nullptr)
        return;
    const MStringT<60> name = GetValueName(onMax);
    MStringT<60> title(onMax ? "Enter new maximum value" : "Enter new value");
    if (!name.IsEmpty())
        title << MStringT<60>(" : ") << name;
    MEditTextDialog* dialog =
        MEditTextDialog::Make(*this, MStringT<60>(onMax ? "MaxValueByText" : "ValueByText"), title,
                              target->GetText(), target->GetCharFilter());
    // Checked before the previous dialog is closed, so a failed creation leaves that one open.
    if (dialog == nullptr)
        return;
    if (MControl* previous = GetEditDialog()) {
        mEditDialog.reset();
        previous->BeforeDestruction();
        previous->Destroy();
    }
    // Stored before the dialog is shown, so that the destructor and a later ShowEditText can find
    // and remove it.
    mEditDialog = std::make_unique<MControlWatch>(dialog);
    if (onMax) {
        dialog->OnTextEntered.Add(this, &MControlValue::OnEditTextMax);
    } else {
        // Only the value customises its editor; the dialog for the maximum keeps the general form.
        Value->CustomizeTextEditor(*dialog);
        dialog->OnTextEntered.Add(this, &MControlValue::OnEditText);
    }
    if (dialog->IsTopLevel())
        dialog->PlaceWindowOverControl(*this, 1);
    dialog->ShowModal();
}

void MControlValue::OnEditText(MOnStringParams& params)
{
    ApplyText(Value, params.text);
}

void MControlValue::OnEditTextMax(MOnStringParams& params)
{
    ApplyText(MaxValue, params.text);
}

void MControlValue::ApplyText(MValue* target, const MStringT<60>& text)
{
    if (target == nullptr)
        return;
    target->SetText_(text);
    // Typed text may lie outside the range, so it is corrected before any OnChange handler reads
    // the value. NotifyChange then rebuilds the content even if the value ended up the same, which
    // drops a rejected text.
    target->EnsureRange();
    NotifyChange(true);
}

void MControlValue::LoadDefinition(MXmlItem& element)
{
    // Calls MControl directly and loads the content through GetContentRef, so a derived class that
    // overrides the hook can direct the attributes to another content.
    MControl::LoadDefinition(element);
    GetContentRef().LoadDefinition(element);
    // A definition replaces both values: without a "value" or "maxvalue" element the pointer stays
    // null. The loaded ones belong to the control.
    ReleaseValues();
    if (MXmlItem* item = element.GetExistingSubItem(MStringT<60>("value"))) {
        Value = CreateValueFromDefinition(*item);
        SetValueFlag(OwnsValue, true);
    }
    if (MXmlItem* item = element.GetExistingSubItem(MStringT<60>("maxvalue"))) {
        MaxValue = CreateValueFromDefinition(*item);
        SetValueFlag(OwnsMaxValue, true);
    }
    Actualise();
}

void MControlValue::InitializeControl()
{
    MControl::InitializeControl();
    Actualise();
}

void MControlValue::GetMinimalClientAreaSize(int& width, int& height)
{
    // The layout must measure the present text, not the one from the last paint.
    ActualiseContent();
    MControlContent::GetMinimalClientAreaSize(width, height);
}

MVector2DT<int> MControlValue::GetBarSpan(int low, int high, double origin, double ratio, bool horizontal)
{
    // Subtracted as double, so that far apart ends cannot overflow int.
    const double d = static_cast<double>(high) - low;
    const auto at = [&](double share) {
        if (!std::isfinite(share))
            share = 0;
        // Limiting the share to -1..2 first keeps the product bounded; the last clamp then cuts
        // the position to the rectangle.
        const double offset = std::nearbyint(std::clamp(share, -1.0, 2.0) * d);
        // Vertical bars grow upwards. For 0..200 with origin 0.5 and ratio 0.25, the horizontal
        // span is 50..100 and the vertical one 100..150.
        const double p = horizontal ? low + offset : high - offset;
        return static_cast<int>(std::clamp(p, static_cast<double>(low), static_cast<double>(high)));
    };
    const int p0 = at(origin);
    const int p1 = at(ratio);
    return {std::min(p0, p1), std::max(p0, p1)};
}

void MControlValue::Paint(MDrawer& drawer)
{
    ActualiseContent();
    if (Value != nullptr && ValueButtonAlpha != 0) {
        const MRectT<int> r = ControlRect;
        const bool horizontal = HasValueFlag(Horizontal);
        MRectT<int> bar = r;
        if (horizontal) {
            const MVector2DT<int> span =
                GetBarSpan(r.left, r.right, Value->GetOrigin(), Value->GetRatioVisual(), true);
            bar.left = span.x;
            bar.right = span.y;
        } else {
            const MVector2DT<int> span =
                GetBarSpan(r.top, r.bottom, Value->GetOrigin(), Value->GetRatioVisual(), false);
            bar.top = span.x;
            bar.bottom = span.y;
        }
        drawer.FillRectangle(bar, GetWindowStyle().GetValueButtonColor(*this), MColorOp::AlphaBlend);
    }
    const bool upperCase = HasFlag(F::UpperCase);
    // The flag is off while the value is drawn, so its text is not affected by it. Both the normal
    // exit and the catch put the old state back.
    SetFlag(F::UpperCase, false);
    try {
        // A tracker's value reads over the part it fills as over the rest: its colour follows the
        // inversion of the part it lies on.
        MGuiDetail::PaintOverFilledPart(*this, drawer, [this, &drawer] {
            ActualiseContent();
            MControlContent::Paint(drawer);
        });
    } catch (...) {
        SetFlag(F::UpperCase, upperCase);
        throw;
    }
    SetFlag(F::UpperCase, upperCase);
}

bool MControlValue::SaveState(MXmlItem& state)
{
    const bool saved = MControl::SaveState(state);
    // Without a Value nothing is stored here, not even a maximum, and the base class's answer
    // stands.
    if (Value == nullptr)
        return saved;
    const auto store = [&state](MValue* value, const char* name) {
        if (value == nullptr)
            return;
        MXmlItem& item = state.GetSubItem(MStringT<60>(name));
        MXmlStore store(item, MXmlStore::kStoring);
        value->Store(store);
        // A value that wrote no attributes and no children leaves no empty element in the state.
        if (item.GetAttributes().GetCount() == 0 && item.GetChildren().GetCount() == 0)
            state.DeleteSubItems(MStringT<60>(name));
    };
    store(Value, "Value");
    store(MaxValue, "MaxValue");
    return true;
}

void MControlValue::LoadState(MXmlItem& state)
{
    MControl::LoadState(state);
    if (Value != nullptr) {
        // A "selected" attribute takes precedence over a "Value" element and picks an available
        // value by index; an unreadable number counts as index 0.
        if (state.HasAttribute(MStringAndHashT<24>(MStringT<60>("selected")))) {
            int index = 0;
            try {
                index = state.GetAttribute().GetInt32();
            } catch (const MException&) {
                index = 0;
            }
            Value->SetAvailableValue(index);
        } else {
            MXmlItem* item = state.GetExistingSubItem(MStringT<60>("Value"));
            // Without a "Value" element the value reads from the state element itself.
            MXmlStore store(item != nullptr ? *item : state, 0);
            Value->Store(store);
        }
    }
    if (MaxValue != nullptr) {
        // A maximum at its default was saved as nothing, so a missing element loads the default
        // (a state applied to a live control must not keep the maximum it had).
        MXmlItem none;
        MXmlItem* item = state.GetExistingSubItem(MStringT<60>("MaxValue"));
        MXmlStore store(item != nullptr ? *item : none, 0);
        MaxValue->Store(store);
    }
    Actualise();
    // Comes after both values and the content are in place, so handlers see the complete restored
    // state.
    ExecuteOnStateLoaded();
}

void MControlValue::SetDefaultState()
{
    MControl::SetDefaultState();
    // Unlike ResetValues, this ends with the state-loaded notification instead of NotifyChange.
    if (Value != nullptr)
        Value->SetDefault();
    if (MaxValue != nullptr)
        MaxValue->SetDefault();
    Actualise();
    ExecuteOnStateLoaded();
}
