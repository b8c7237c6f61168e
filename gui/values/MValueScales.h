#pragma once

#include "gui/values/MValueNumber.h"

#include <cmath>

namespace MPrivate {
/// Ratio steps of the bending scales: the scaled ratio moves by steps / 4000 of the travel.
template <class V>
bool IncreaseByRatio(V& value, int steps)
{
    double ratio = value.GetMaximum() == value.GetMinimum() ? 0.0 : value.ValueToRatio(value.Get());
    ratio += steps * 0.00025;
    ratio = ratio < 0 ? 0 : (ratio > 1 ? 1 : ratio);
    return value.SetRatio(ratio);
}
} // namespace MPrivate

/// Spreads a positive range logarithmically over the ratio, so the geometric mean of the ends
/// sits at 0.5. A range that is not positive (minimum 0 or below, or maximum not above it) has
/// no logarithm: it falls back to the refined class's linear map.
template <class Base>
class MValueScaleLogT : public Base
{
public:
    /// With the refined class's default range.
    explicit MValueScaleLogT(const typename Base::Storage& storage) : Base(storage) { Setup(); }
    MValueScaleLogT(const typename Base::Storage& storage, double minimum, double maximum)
        : Base(storage, minimum, maximum)
    {
        Setup();
    }

    bool Increase(int steps) override { return MPrivate::IncreaseByRatio(*this, steps); }
    double ValueToRatio(double x) const override
    {
        if (!mLogarithmic)
            return Base::ValueToRatio(x);
        const double floor = static_cast<double>(this->mMinimum);
        const double ratio = (std::log(x > floor ? x : floor) - mLogMinimum) / (mLogMaximum - mLogMinimum);
        return std::isnan(ratio) ? 0 : ratio;
    }
    void OnRangeChanged() override
    {
        this->EnsureRange();
        SetSteps();
        ComputeLogarithms();
    }
    double RatioToValue(double ratio) const override
    {
        if (!mLogarithmic)
            return Base::RatioToValue(ratio);
        return std::exp(mLogMinimum + ratio * (mLogMaximum - mLogMinimum));
    }
    void RatioToValueArray(float* values, int count) const override { LogArray(values, count); }
    void RatioToValueArray(double* values, int count) const override { LogArray(values, count); }

    /// True while the range is positive and the map logarithmic.
    bool IsLogarithmic() const { return mLogarithmic; }

private:
    template <class F>
    void LogArray(F* values, int count) const
    {
        if (!mLogarithmic) {
            Base::RatioToValueArray(values, count);
            return;
        }
        this->ConvertRatioBackArray(values, count);
        for (int i = 0; i < count; ++i)
            values[i] = static_cast<F>(std::exp(mLogMinimum + values[i] * (mLogMaximum - mLogMinimum)));
    }
    void Setup()
    {
        Base::EnsureRange();
        SetSteps();
        ComputeLogarithms();
    }
    void SetSteps()
    {
        const double increment = (this->mMaximum - this->mMinimum) * 0.00025;
        this->mIncrement = increment > 0 ? increment : 1;
        this->mMaximalIncrement = 10 * this->mIncrement;
    }
    void ComputeLogarithms()
    {
        const double minimum = this->mMinimum;
        const double maximum = this->mMaximum;
        mLogarithmic = minimum > 0 && maximum > minimum && std::isfinite(maximum);
        mLogMinimum = mLogarithmic ? std::log(minimum) : 0;
        mLogMaximum = mLogarithmic ? std::log(maximum) : 0;
    }

    double mLogMinimum = 0;
    double mLogMaximum = 0;
    bool mLogarithmic = false;
};

/// Gives the low end of the range more travel: ratio = linear^(1/N), state from ratio^N.
template <class Base, int N>
class MValueScalePowerT : public Base
{
    static_assert(N == 4, "the fourth power is the one in use");

public:
    using Base::Base;

    bool Increase(int steps) override { return MPrivate::IncreaseByRatio(*this, steps); }
    double ConvertRatio(double ratio) const override { return std::sqrt(std::sqrt(ratio)); }
    double ConvertRatioBack(double ratio) const override { return (ratio * ratio) * (ratio * ratio); }
    void ConvertRatioBackArray(float* values, int count) const override
    {
        MArray_Sqr4_FloatPtr(values, values, count);
    }
    void ConvertRatioBackArray(double* values, int count) const override
    {
        MArray_Sqr4_DoublePtr(values, values, count);
    }
};

/// Gives the low end of the range more travel: ratio = sqrt(linear), state from ratio².
template <class Base>
class MValueScaleSqrT : public Base
{
public:
    using Base::Base;

    bool Increase(int steps) override { return MPrivate::IncreaseByRatio(*this, steps); }
    double ConvertRatio(double ratio) const override { return std::sqrt(ratio > 0 ? ratio : 0); }
    double ConvertRatioBack(double ratio) const override { return ratio * ratio; }
    void ConvertRatioBackArray(float* values, int count) const override
    {
        for (int i = 0; i < count; ++i)
            values[i] *= values[i];
    }
    void ConvertRatioBackArray(double* values, int count) const override
    {
        for (int i = 0; i < count; ++i)
            values[i] *= values[i];
    }
};

/// A double number kept on multiples of a step (0.01 unless a definition says otherwise). A
/// step that is not above 0 keeps the state as it is.
class MValueStepDouble : public MValueDouble
{
public:
    MValueStepDouble(const Storage& storage, double minimum, double maximum)
        : MValueDouble(storage, minimum, maximum)
    {}

    void LoadDefinition(MXmlItem& element) override;
    void EnsureRange() override;

    double GetStep() const { return mStep; }
    void SetStep(double step)
    {
        mStep = step;
        mReciprocal = 1 / step;
    }

private:
    double mStep = 0.01;
    double mReciprocal = 100;
};
