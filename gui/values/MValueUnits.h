#pragma once

#include "gui/values/MValueScales.h"

/// A unit value: a double number that shows and parses itself in the unit of an audio
/// quantity while it stores the raw number. UnitText gives the text of a state; UnitParse the
/// state of a typed text (false: the text names none and nothing changes).
template <class Base>
class MValueUnitT : public Base
{
public:
    using Base::Base;

    MStringT<60> GetText_() const override { return UnitText(this->Get()); }
    MStringT<60> GetRatioText(double ratio) const override
    {
        return UnitText(this->ToState(this->RatioToValue(ratio)));
    }
    bool SetText_(const MStringT<60>& text) override
    {
        double number = 0;
        if (!UnitParse(text, number))
            return false;
        const double old = this->Get();
        this->State() = number;
        this->mChanged = 1;
        this->EnsureRange();
        return this->Get() != old;
    }
    double ParseRatioText(const MStringT<60>& text) const override
    {
        double number = 0;
        return UnitParse(text, number) ? this->ValueToRatio(number) : 0;
    }

protected:
    virtual MStringT<60> UnitText(double x) const = 0;
    virtual bool UnitParse(const MStringT<60>& text, double& number) const = 0;
};

/// A fraction shown in percent (1 = 100 %).
class MValuePercents : public MValueUnitT<MValueDouble>
{
public:
    MValuePercents(const Storage& storage, double minimum, double maximum)
        : MValueUnitT(storage, minimum, maximum)
    {}

protected:
    MStringT<60> UnitText(double x) const override;
    bool UnitParse(const MStringT<60>& text, double& number) const override;
};

/// A bipolar fraction in percent, drawn from the middle.
class MValuePercentsCO : public MValuePercents
{
public:
    MValuePercentsCO(const Storage& storage, double minimum, double maximum)
        : MValuePercents(storage, minimum, maximum)
    {
        mOrigin = 0.5;
    }
};

/// A fraction of a cycle shown in degrees; bipolar.
class MValueDegrees01 : public MValueUnitT<MValueDouble>
{
public:
    MValueDegrees01(const Storage& storage, double minimum, double maximum)
        : MValueUnitT(storage, minimum, maximum)
    {
        mOrigin = 0.5;
    }

protected:
    MStringT<60> UnitText(double x) const override;
    bool UnitParse(const MStringT<60>& text, double& number) const override;
};

/// Seconds shown in milliseconds; takes tap-tempo spans and offers note lengths when typed.
class MValueTimeMS : public MValueUnitT<MValueDouble>
{
public:
    MValueTimeMS(const Storage& storage, double minimum, double maximum)
        : MValueUnitT(storage, minimum, maximum)
    {}

    void CustomizeTextEditor(MEditTextDialog& dialog) override;
    bool SetTime(double seconds) override;

protected:
    MStringT<60> UnitText(double x) const override;
    bool UnitParse(const MStringT<60>& text, double& number) const override;
};

/// A frequency in Hz, stepped in ratio units; 20 to 20000 Hz unless told otherwise.
class MValueFrequencyLinear : public MValueUnitT<MValueNumber<double, double, 0, 1>>
{
public:
    explicit MValueFrequencyLinear(const Storage& storage) : MValueFrequencyLinear(storage, 20, 20000) {}
    MValueFrequencyLinear(const Storage& storage, double minimum, double maximum);

    void CustomizeTextEditor(MEditTextDialog& dialog) override;
    bool SetTime(double seconds) override;

protected:
    MStringT<60> UnitText(double x) const override;
    bool UnitParse(const MStringT<60>& text, double& number) const override;
};

/// A frequency held as its base-10 logarithm of Hz.
class MValueFrequencyLog : public MValueUnitT<MValueDouble>
{
public:
    MValueFrequencyLog(const Storage& storage, double minimum, double maximum)
        : MValueUnitT(storage, minimum, maximum)
    {}

    void CustomizeTextEditor(MEditTextDialog& dialog) override;
    bool SetTime(double seconds) override;

protected:
    MStringT<60> UnitText(double x) const override;
    bool UnitParse(const MStringT<60>& text, double& number) const override;
};

/// A gain factor shown in decibels (1 = 0 dB).
class MValueVolume : public MValueUnitT<MValueDouble>
{
public:
    MValueVolume(const Storage& storage, double minimum, double maximum)
        : MValueUnitT(storage, minimum, maximum)
    {}

protected:
    MStringT<60> UnitText(double x) const override;
    bool UnitParse(const MStringT<60>& text, double& number) const override;
};

/// A pan position from -1 (left) to 1 (right), drawn from the middle.
class MValuePanorama : public MValueUnitT<MValueDouble>
{
public:
    MValuePanorama(const Storage& storage, double minimum, double maximum)
        : MValueUnitT(storage, minimum, maximum)
    {
        mOrigin = 0.5;
    }

protected:
    MStringT<60> UnitText(double x) const override;
    bool UnitParse(const MStringT<60>& text, double& number) const override;
};

/// Semitones with sign and two decimals, "0" at zero; drawn from the middle.
class MValuePitch : public MValueDouble
{
public:
    MValuePitch(const Storage& storage, double minimum, double maximum);

    MStringT<60> GetText_() const override { return PitchText(Get()); }
    MStringT<60> GetRatioText(double ratio) const override { return PitchText(RatioToValue(ratio)); }

private:
    MStringT<60> PitchText(double x) const;
};

/// The names of the sixteen essential oscillator shapes, by shape position.
extern const char* const MOscillatorShapeNames[16];
/// The text of a shape position limited to 0..15: one shape's name, or between two shapes
/// "{0}% {1}, {2}% {3}" blending the neighbours by the fraction (4.25: "75% Sine square, 25% Sine").
MStringT<60> MOscillatorShapeNameText(double position);
/// The text of an oscillator shape position; MOscillatorShapeNameText unless the oscillator
/// model installs its own.
using MOscillatorShapeTextFunction = MStringT<60> (*)(double position);
extern MOscillatorShapeTextFunction MOscillatorShapeText;

/// An oscillator shape position 0..15 on steps of 0.01, shown by the oscillator model's names.
class MValueSignalGeneratorShape : public MValueStepDouble
{
public:
    MValueSignalGeneratorShape(const Storage& storage, double minimum, double maximum)
        : MValueStepDouble(storage, minimum, maximum)
    {}

    MStringT<60> GetText_() const override;
    /// The shape at 15 × ratio, whatever the range.
    MStringT<60> GetRatioText(double ratio) const override;
};

using MValueFrequency = MValueScaleLogT<MValueFrequencyLinear>;
using MValueTimeMSPower = MValueScalePowerT<MValueTimeMS, 4>;
