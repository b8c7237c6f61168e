#pragma once

#include "gui/content/MContent.h"
#include "kernel/MCharFilter.h"
#include "kernel/MString.h"

#include <cstdint>

class MXmlItem;
class MXmlStore;
class MEditTextDialog;

/// A named setting stored as one attribute of an XML element: saving writes its text only when
/// it differs from its default; loading parses the attribute, or returns to the default when
/// the element has none.
class MStorable
{
public:
    MStorable() = default;
    MStorable(const MStorable&) = default;
    MStorable& operator=(const MStorable&) = default;
    virtual ~MStorable() = default;

    /// The text to store.
    virtual MStringT<60> GetString() const { return MStringT<60>(); }
    /// Takes a stored text.
    virtual void ParseString(const MStringT<60>& /*text*/) {}
    /// Returns to the default; true when that changed the setting.
    virtual bool SetDefault() = 0;
    virtual bool IsDefault() const { return false; }
    /// Saves (store storing) or loads the setting under its id.
    virtual void Store(MXmlStore& store);

    const MStringT<4>& GetId() const { return mId; }
    void SetId(const MStringT<60>& id) { mId = id; }

private:
    MStringT<4> mId = "value";
};

/// The typed, range-limited value that value controls edit without knowing its type: text,
/// ratio 0..1, steps, available values, range, definition loading and storing. Values raise no
/// events and never throw: mutators answer whether the state changed.
class MValue : public MStorable
{
public:
    MValue() = default;

    MStringT<60> GetString() const override { return GetText(); }
    void ParseString(const MStringT<60>& text) override
    {
        SetText_(text);
        EnsureRange();
    }
    /// MStorable's store, then the range check, in both directions.
    void Store(MXmlStore& store) override;

    /// Reads the "id" attribute; every family calls this first.
    virtual void LoadDefinition(MXmlItem& element);
    /// The characters the text-entry dialog accepts for this value.
    virtual const MCharFilter::Interface& GetCharFilter() const { return MCharFilter::All; }
    /// The text shown for the current state.
    virtual MStringT<60> GetText() const { return GetText_(); }
    virtual MStringT<60> GetText_() const = 0;
    /// What a control shows for the value.
    virtual MContent GetContent() const { return ValueContent(GetText()); }
    /// Parses typed text into the state; true when the state changed.
    virtual bool SetText_(const MStringT<60>& text) = 0;
    /// Lets the value add its own controls to the text-entry dialog before it is shown.
    virtual void CustomizeTextEditor(MEditTextDialog& /*dialog*/) {}
    /// Puts the state back into the range.
    virtual void EnsureRange() = 0;
    virtual bool UpDown(int direction, int shift) = 0;
    virtual bool Increase(int steps) = 0;
    /// Sets the state from a time span (tap tempo); false for values that take none.
    virtual bool SetTime(double /*seconds*/) { return false; }
    /// Linear position to the scale's position, and back.
    virtual double ConvertRatio(double ratio) const { return ratio; }
    virtual double ConvertRatioBack(double ratio) const { return ratio; }
    virtual void ConvertRatioBackArray(float* /*values*/, int /*count*/) const {}
    virtual void ConvertRatioBackArray(double* /*values*/, int /*count*/) const {}
    /// The ratio of a state x.
    virtual double ValueToRatio(double /*x*/) const { return 0; }
    virtual double GetRatio() const = 0;
    /// The ratio a control draws.
    virtual double GetRatioVisual() const { return GetRatio(); }
    virtual bool SetRatio(double ratio) = 0;
    /// The text of the state a ratio selects; the value does not change.
    virtual MStringT<60> GetRatioText(double ratio) const = 0;
    virtual MContent GetRatioContent(double ratio) const { return ValueContent(GetRatioText(ratio)); }
    /// The ratio of the state a text names; the value does not change.
    virtual double ParseRatioText(const MStringT<60>& text) const = 0;
    /// The ratio from which a control draws the value (0.5 for bipolar values).
    virtual double GetOrigin() const { return 0; }
    /// Distinct states a control may list; 0 for continuous values.
    virtual int GetAvailableValueCount() const = 0;
    virtual MContent GetAvailableValueContent(int index) const;
    virtual bool SetAvailableValue(int index);
    /// Columns of a menu of the available values; 0 leaves it to the menu.
    virtual int GetOptimalColumnCount() const { return 0; }

    /// 1 for values with countable states (integers, list indices, enum members).
    bool IsDiscrete() const { return mDiscrete != 0; }

    /// The value-text content: one line, left-aligned, vertically centred.
    static MContent ValueContent(const MStringT<60>& text)
    {
        return MContent(text, MContent::kValueTextFlags);
    }

protected:
    /// The ratio of available value index among count: 0 below two, else index / (count - 1)
    /// with the index kept to 0..count-1, so a stale menu index selects an end, never beyond.
    static double AvailableRatio(int index, int count)
    {
        if (count < 2)
            return 0.0;
        index = index < 0 ? 0 : (index > count - 1 ? count - 1 : index);
        return static_cast<double>(index) / static_cast<double>(count - 1);
    }

    uint8_t mDiscrete = 1;
};
