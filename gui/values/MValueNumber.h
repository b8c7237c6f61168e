#pragma once

#include "gui/values/MValue.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "kernel/MStringScanner.h"
#include "kernel/MTypeStorage.h"
#include "kernels/MArray_Double.h"
#include "kernels/MArray_Float.h"
#include "xml/MXmlItem.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

/// A number with a range: integers of 16, 32 and 64 bits and floats of both precisions. It
/// keeps its state in its own variable or edits a caller's, clamps it to its range, shows and
/// parses it through an optional one-placeholder format, maps it linearly to the ratio 0..1,
/// and steps it by an increment that follows the range. RatioSteps 1 makes Increase step in
/// ratio units. Integer steps and ratios are worked out in 128 bits, so no step and no range
/// wraps around.
template <class T, class TCalc, int IsInt, int RatioSteps>
class MValueNumber : public MValue
{
    static_assert((IsInt != 0) == std::is_integral_v<T>, "IsInt follows T");

public:
    using Storage = MTypeStorage<T, T>;

    /// Over a storage (a caller's variable, or a value of its own), with a range. The storage's
    /// value becomes the default before it is clamped.
    MValueNumber(const Storage& storage, T minimum, T maximum)
        : mStorage(storage), mMinimum(minimum), mMaximum(maximum), mDefault(storage.Get())
    {
        ClampInto();
        DeriveIncrements();
        if constexpr (!IsInt)
            mDiscrete = 0;
    }

    // --- Access ------------------------------------------------------------------------------

    T Get() const { return *mStorage.Used(); }
    /// Sets the state and clamps it; true when it changed.
    bool Set(T value)
    {
        const T old = Get();
        State() = value;
        mChanged = 1;
        EnsureRange();
        return Get() != old;
    }
    T GetMinimum() const { return mMinimum; }
    T GetMaximum() const { return mMaximum; }
    T GetDefault() const { return mDefault; }
    void SetDefaultValue(T value) { mDefault = value; }
    T GetIncrement() const { return mIncrement; }
    T GetMaximalIncrement() const { return mMaximalIncrement; }
    void SetIncrements(T increment, T maximalIncrement)
    {
        mIncrement = increment;
        mMaximalIncrement = maximalIncrement;
    }
    /// A new range; the state is clamped and the increments follow.
    void SetRange(T minimum, T maximum)
    {
        mMinimum = minimum;
        mMaximum = maximum;
        OnRangeChanged();
    }
    const MStringT<4>& GetFormat() const { return mFormat; }
    void SetFormat(const MStringT<60>& format) { mFormat = format; }
    /// The linear ratio from which a control draws the value.
    void SetOriginRatio(double origin) { mOrigin = origin; }
    bool IsChanged() const { return mChanged != 0; }
    void SetChanged(bool changed) { mChanged = changed ? 1 : 0; }

    // --- The value interface -----------------------------------------------------------------

    MStringT<60> GetString() const override { return StoredText(Get()); }
    void ParseString(const MStringT<60>& text) override
    {
        State() = ParsePlain(text);
        EnsureRange();
    }
    bool SetDefault() override
    {
        mChanged = 1;
        const bool differed = Get() != mDefault;
        State() = mDefault;
        EnsureRange();
        return differed;
    }
    bool IsDefault() const override
    {
        if constexpr (IsInt)
            return Get() == mDefault;
        else
            return std::fabs(static_cast<double>(Get()) - static_cast<double>(mDefault)) < 1e-10;
    }
    void LoadDefinition(MXmlItem& element) override
    {
        MValue::LoadDefinition(element);
        T number{};
        if (ReadAttribute(element, "min", number))
            mMinimum = number;
        if (ReadAttribute(element, "max", number))
            mMaximum = number;
        const bool hasDefault = ReadAttribute(element, "default", number);
        if (hasDefault) {
            mDefault = number;
            State() = number;
            mChanged = 1;
        }
        if (ReadAttribute(element, "value", number)) {
            State() = number;
            if (!hasDefault)
                mDefault = number;
        }
        if (element.HasAttribute("format"))
            mFormat = element.GetAttribute().GetString();
        OnRangeChanged();
        if (ReadAttribute(element, "inc", number))
            mIncrement = number;
        if (ReadAttribute(element, "maxinc", number))
            mMaximalIncrement = number;
        else if (mIncrement > mMaximalIncrement)
            mMaximalIncrement = mIncrement;
    }
    const MCharFilter::Interface& GetCharFilter() const override
    {
        if constexpr (IsInt)
            return MCharFilter::Integer;
        else
            return MCharFilter::Float;
    }
    MStringT<60> GetText_() const override { return NumberText(Get()); }
    bool SetText_(const MStringT<60>& text) override
    {
        T number{};
        if (!ReadTyped(text, number))
            return false;
        const T old = Get();
        State() = number;
        mChanged = 1;
        EnsureRange();
        return Get() != old;
    }
    void EnsureRange() override { ClampInto(); }
    bool UpDown(int direction, int shift) override
    {
        const T old = Get();
        mChanged = 1;
        if constexpr (IsInt) {
            const int s = shift < 0 ? 0 : (shift > 62 ? 62 : shift);
            __int128 step = static_cast<__int128>(mIncrement) << s;
            if (step > static_cast<__int128>(mMaximalIncrement))
                step = mMaximalIncrement;
            step *= direction;
            if (step != 0)
                State() = ClampWide(static_cast<__int128>(old) + step);
        } else {
            double step = std::ldexp(static_cast<double>(mIncrement), shift);
            if (step > static_cast<double>(mMaximalIncrement))
                step = static_cast<double>(mMaximalIncrement);
            State() = ToState(static_cast<double>(old) + step * direction);
        }
        EnsureRange();
        return Get() != old;
    }
    bool Increase(int steps) override
    {
        if constexpr (RatioSteps != 0) {
            double ratio = GetRatio() + steps * 0.00025;
            ratio = ratio < 0 ? 0 : (ratio > 1 ? 1 : ratio);
            return SetRatio(ratio);
        } else if constexpr (IsInt) {
            const T old = Get();
            const long long magnitude = steps < 0 ? -static_cast<long long>(steps) : steps;
            const long long count = magnitude >= 4 ? magnitude / 4 : 1;
            const __int128 step =
                steps == 0 ? 0 : static_cast<__int128>(mIncrement) * count * (steps < 0 ? -1 : 1);
            mChanged = 1;
            if (step != 0)
                State() = ClampWide(static_cast<__int128>(old) + step);
            EnsureRange();
            return Get() != old;
        } else {
            const T old = Get();
            mChanged = 1;
            State() = static_cast<T>(old + static_cast<T>(steps) * mIncrement);
            EnsureRange();
            return Get() != old;
        }
    }
    /// The clamped linear ratio of x through the scale; 0 for an empty range or a non-number.
    double ValueToRatio(double x) const override
    {
        const double range = static_cast<double>(mMaximum) - static_cast<double>(mMinimum);
        if (!(range != 0))
            return ConvertRatio(0);
        double ratio = (x - static_cast<double>(mMinimum)) / range;
        if (!(ratio > 0))
            ratio = 0; // NaN too
        else if (ratio > 1)
            ratio = 1;
        return ConvertRatio(ratio);
    }
    double GetRatio() const override
    {
        if (mMaximum == mMinimum)
            return 0;
        return ValueToRatio(static_cast<double>(Get()));
    }
    double GetRatioVisual() const override { return GetRatio(); }
    bool SetRatio(double ratio) override
    {
        const TCalc x = RatioToValue(ratio);
        mChanged = 1;
        const bool differed = static_cast<TCalc>(Get()) != x;
        State() = ToState(x);
        EnsureRange();
        return differed;
    }
    MStringT<60> GetRatioText(double ratio) const override
    {
        return NumberText(ToState(RatioToValue(ratio)));
    }
    double ParseRatioText(const MStringT<60>& text) const override
    {
        T number{};
        if (!ReadTyped(text, number))
            number = T{};
        return ValueToRatio(static_cast<double>(number));
    }
    double GetOrigin() const override { return ConvertRatio(mOrigin); }
    /// Integers: maximum - minimum + 1, saturated to the int range (0 for a reversed range).
    int GetAvailableValueCount() const override
    {
        if constexpr (IsInt) {
            const __int128 count = static_cast<__int128>(mMaximum) - mMinimum + 1;
            return count <= 0 ? 0 : (count > INT_MAX ? INT_MAX : static_cast<int>(count));
        } else {
            return 0;
        }
    }

    // --- Own operations ----------------------------------------------------------------------

    /// Called after the range changed: clamps, then derives the increments from the range.
    virtual void OnRangeChanged()
    {
        EnsureRange();
        DeriveIncrements();
    }
    /// The state a ratio selects (integers rounded, halves up), before the range check.
    virtual TCalc RatioToValue(double ratio) const
    {
        double back = ConvertRatioBack(ratio);
        if (std::isnan(back))
            back = 0;
        if constexpr (IsInt) {
            const long double range = static_cast<long double>(static_cast<__int128>(mMaximum) - mMinimum);
            long double offset = std::trunc(range * back + 0.5L);
            const long double lowest = static_cast<long double>(std::numeric_limits<T>::min()) - mMinimum;
            const long double highest = static_cast<long double>(std::numeric_limits<T>::max()) - mMinimum;
            offset = offset < lowest ? lowest : (offset > highest ? highest : offset);
            return static_cast<TCalc>(static_cast<__int128>(mMinimum) + static_cast<__int128>(offset));
        } else {
            return static_cast<TCalc>(mMinimum) +
                   (static_cast<TCalc>(mMaximum) - static_cast<TCalc>(mMinimum)) * static_cast<TCalc>(back);
        }
    }
    /// RatioToValue over an array of ratios, in place; integers are not rounded here.
    virtual void RatioToValueArray(float* values, int count) const
    {
        ConvertRatioBackArray(values, count);
        MArray_MultiplyThenAdd_FloatPtr(
            values, values, count,
            static_cast<float>(static_cast<double>(mMaximum) - static_cast<double>(mMinimum)),
            static_cast<float>(mMinimum));
    }
    virtual void RatioToValueArray(double* values, int count) const
    {
        ConvertRatioBackArray(values, count);
        MArray_MultiplyThenAdd_DoublePtr(values, values, count,
                                         static_cast<double>(mMaximum) - static_cast<double>(mMinimum),
                                         static_cast<double>(mMinimum));
    }

protected:
    T& State() { return *mStorage.Used(); }

    /// A number of T for x, saturated to T's range (and NaN kept for floats).
    static T ToState(TCalc x)
    {
        if constexpr (IsInt) {
            return static_cast<T>(
                x < std::numeric_limits<T>::min()
                    ? std::numeric_limits<T>::min()
                    : (x > std::numeric_limits<T>::max() ? std::numeric_limits<T>::max() : x));
        } else {
            const double d = static_cast<double>(x);
            if (d > std::numeric_limits<T>::max())
                return std::numeric_limits<T>::infinity();
            if (d < -std::numeric_limits<T>::max())
                return -std::numeric_limits<T>::infinity();
            return static_cast<T>(d);
        }
    }

    /// The shown text of x: through the format, else decimal or 4 fixed decimals.
    MStringT<60> NumberText(T x) const
    {
        if (!mFormat.IsEmpty()) {
            try {
                MStringFormatter formatter{MStringT<60>(mFormat)};
                if constexpr (IsInt)
                    formatter.arg(static_cast<long long>(x));
                else
                    formatter.arg(static_cast<double>(x));
                return MStringT<60>(formatter);
            } catch (const MException&) {
                // a broken format shows the plain number
            }
        }
        if constexpr (IsInt)
            return StoredText(x);
        MStringT<60> text;
        text.InitializeFloat(static_cast<double>(x), 4);
        return text;
    }
    /// The stored text of x: decimal, 8 fixed decimals (float) or 10 significant digits.
    static MStringT<60> StoredText(T x)
    {
        MStringT<60> text;
        if constexpr (IsInt)
            text.InitializeInt(static_cast<long long>(x), 10, 0, u' ');
        else
            text.InitializeFloat(static_cast<double>(x), std::is_same_v<T, float> ? 8 : 10);
        return text;
    }
    /// A plain number: integers an optional "-" and digits wrapping at T's width (no digits
    /// give 0); floats the leading number.
    static T ParsePlain(const MStringT<60>& text)
    {
        if constexpr (IsInt) {
            using U = std::make_unsigned_t<T>;
            int i = 0;
            const bool negative = text.GetLength() > 0 && text[0] == u'-';
            if (negative)
                i = 1;
            U value = 0;
            for (; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9'; ++i)
                value = static_cast<U>(value * 10u + static_cast<U>(text[i] - u'0'));
            if (negative)
                value = static_cast<U>(U(0) - value);
            return static_cast<T>(value);
        } else {
            return ToState(text.GetDouble());
        }
    }
    /// The number of a typed text: through the format when there is one (false unless it
    /// yields exactly one number), else plain.
    bool ReadTyped(const MStringT<60>& text, T& number) const
    {
        if (mFormat.IsEmpty()) {
            number = ParsePlain(text);
            return true;
        }
        try {
            MStringScanner scanner(MStringT<60>(mFormat), text);
            ScanArg<T> read{};
            scanner.arg(read);
            if (scanner.Count != 1)
                return false;
            number = static_cast<T>(read);
            return true;
        } catch (const MException&) {
            return false;
        }
    }
    /// The attribute as T; false when missing or, for floats, not a finite number.
    static bool ReadAttribute(MXmlItem& element, const MStringAndHashT<24>& name, T& number)
    {
        if (!element.HasAttribute(name))
            return false;
        const MVariant& value = element.GetAttribute();
        if constexpr (std::is_same_v<T, double>) {
            number = value.GetDouble();
            return std::isfinite(number);
        } else if constexpr (std::is_same_v<T, float>) {
            number = value.GetFloat();
            return std::isfinite(number);
        } else if constexpr (sizeof(T) == 8) {
            number = static_cast<T>(value.GetInt64());
        } else if constexpr (sizeof(T) == 4) {
            number = static_cast<T>(value.GetInt32());
        } else {
            number = static_cast<T>(value.GetInt16());
        }
        return true;
    }

    Storage mStorage;
    uint8_t mChanged = 1;
    T mMinimum;
    T mMaximum;
    T mIncrement{};
    T mMaximalIncrement{};
    T mDefault;
    double mOrigin = 0;
    MStringT<4> mFormat;

private:
    // The scanner argument of each state type: shorts and ints as themselves, 64 bits as long long.
    template <class X>
    using ScanArg = std::conditional_t<std::is_same_v<X, long long> || std::is_same_v<X, long>, long long, X>;

    /// Clamps x into the range (above the maximum first, then below the minimum), marking.
    T ClampWide(__int128 x)
    {
        if constexpr (IsInt) {
            if (x > static_cast<__int128>(mMaximum)) {
                x = mMaximum;
                mChanged = 1;
            }
            if (x < static_cast<__int128>(mMinimum)) {
                x = mMinimum;
                mChanged = 1;
            }
            if (x > static_cast<__int128>(std::numeric_limits<T>::max()))
                x = std::numeric_limits<T>::max();
            if (x < static_cast<__int128>(std::numeric_limits<T>::min()))
                x = std::numeric_limits<T>::min();
            return static_cast<T>(x);
        } else {
            return static_cast<T>(x);
        }
    }
    // The range check of construction and of EnsureRange: a non-number becomes the minimum,
    // then above the maximum the maximum, then below the minimum the minimum; each marks.
    void ClampInto()
    {
        if constexpr (!IsInt) {
            if (std::isnan(Get())) {
                State() = mMinimum;
                mChanged = 1;
            }
        }
        if (Get() > mMaximum) {
            State() = mMaximum;
            mChanged = 1;
        }
        if (Get() < mMinimum) {
            State() = mMinimum;
            mChanged = 1;
        }
    }
    void DeriveIncrements()
    {
        if constexpr (IsInt) {
            const double range = static_cast<double>(mMaximum) - static_cast<double>(mMinimum);
            const double part = std::trunc(range * 0.00025);
            const __int128 increment = part < 2 ? 1 : static_cast<__int128>(part);
            mIncrement = static_cast<T>(increment);
            const __int128 maximal = increment * 10;
            mMaximalIncrement = maximal > std::numeric_limits<T>::max() ? std::numeric_limits<T>::max()
                                                                        : static_cast<T>(maximal);
        } else {
            const T increment = static_cast<T>((mMaximum - mMinimum) * static_cast<T>(0.00025));
            mIncrement = increment > 0 ? increment : T(1);
            mMaximalIncrement = static_cast<T>(mIncrement * 10);
        }
    }
};

using MValueInt = MValueNumber<int, int, 1, 0>;
using MValueInt64 = MValueNumber<long long, long long, 1, 0>;
using MValueInt16 = MValueNumber<short, int, 1, 0>;
using MValueFloat = MValueNumber<float, double, 0, 0>;
using MValueDouble = MValueNumber<double, double, 0, 0>;

extern template class MValueNumber<int, int, 1, 0>;
extern template class MValueNumber<long long, long long, 1, 0>;
extern template class MValueNumber<short, int, 1, 0>;
extern template class MValueNumber<float, double, 0, 0>;
extern template class MValueNumber<double, double, 0, 0>;
extern template class MValueNumber<double, double, 0, 1>;
