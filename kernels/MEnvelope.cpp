// Compiled once per build. Plain loops left to the vectoriser, but for the pulses (a conversion
// of its own per element) and the sines, whose wider builds run blocks through the vector sine.
#include "kernels/MEnvelope.h"

#include "kernels/MVecMath.h"
#include "kernels/detail/ArrayLoops.h"
#include "kernels/detail/PositionLoops.h"

#include <immintrin.h>

#include <cmath>

using namespace VANTREEL_KERNEL_NAMESPACE;

namespace {

// ---- Linear ----

template <class T>
void GetLinearIncreasing(const MEnvelopeComputerItemData& data, T* out, double start, double step, int count)
{
    FillIncreasing(out, count, MulAdd(start, data.Param2, data.Param1), step * data.Param2);
}

// ---- Stairs, pulses, saw, triangles: u = (x − x0)·rate in T, every field rounded to T ----

template <class T>
struct Stairs
{
    T x0, base, rate, height;

    explicit Stairs(const MEnvelopeComputerItemData& data)
        : x0(static_cast<T>(data.Param1)), base(static_cast<T>(data.Param2)),
          rate(static_cast<T>(data.Param4)), height(static_cast<T>(data.Param5))
    {}
    [[gnu::always_inline]] T operator()(T x) const
    {
        return MulAdd(std::trunc((x - x0) * rate), height, base);
    }
};

/// Truncation towards zero to 32 bits; out of range and NaN give INT_MIN, as the processor does.
[[gnu::always_inline]] inline int TruncateTo32(float x)
{
    return _mm_cvttss_si32(_mm_set_ss(x));
}

[[gnu::always_inline]] inline int TruncateTo32(double x)
{
    return _mm_cvttsd_si32(_mm_set_sd(x));
}

template <class T>
struct Pulses
{
    T x0, even, odd, rate;

    explicit Pulses(const MEnvelopeComputerItemData& data)
        : x0(static_cast<T>(data.Param1)), even(static_cast<T>(data.Param2)),
          odd(static_cast<T>(data.Param3)), rate(static_cast<T>(data.Param5))
    {}
    // Parity is bit 0 in two's complement: -1 is odd, INT_MIN even.
    [[gnu::always_inline]] T operator()(T x) const
    {
        return (TruncateTo32((x - x0) * rate) & 1) ? odd : even;
    }
};

/// u − floor(u): in [0, 1) for every finite u, but 1 where u + 1 rounds up to it (u a hair below
/// a whole number).
template <class T>
[[gnu::always_inline]] inline T GetFraction(T u)
{
    return u - std::floor(u);
}

template <class T>
struct Saw
{
    T x0, base, amplitude, rate;

    explicit Saw(const MEnvelopeComputerItemData& data)
        : x0(static_cast<T>(data.Param1)), base(static_cast<T>(data.Param2)),
          amplitude(static_cast<T>(data.Param3)), rate(static_cast<T>(data.Param4))
    {}
    [[gnu::always_inline]] T operator()(T x) const
    {
        return MulAdd(GetFraction((x - x0) * rate), amplitude, base);
    }
};

template <class T>
struct Triangles
{
    T x0, base, amplitude, rate;

    explicit Triangles(const MEnvelopeComputerItemData& data)
        : x0(static_cast<T>(data.Param1)), base(static_cast<T>(data.Param2)),
          amplitude(static_cast<T>(data.Param3)), rate(static_cast<T>(data.Param5))
    {}
    [[gnu::always_inline]] T operator()(T x) const
    {
        const T f = GetFraction((x - x0) * rate);
        return MulAdd(T(1) - std::fabs(MulAdd(T(2), f, T(-1))), amplitude, base);
    }
};

// ---- Sines ----

/// −π/2 in the element type: the float nearest it in float.
template <class T>
inline constexpr T kMinusHalfPi = static_cast<T>(-1.5707963267948966);

/// sin((x − x0)·w − π/2)·a + m. The wider builds run their blocks through the vector sine, the
/// baseline calls the library per lane; every build's single elements call the library.
template <class T>
struct MEnvelope_ItemSines_Processor
{
    T x0, w, m, a;

    explicit MEnvelope_ItemSines_Processor(const MEnvelopeComputerItemData& data)
        : x0(static_cast<T>(data.Param1)), w(static_cast<T>(data.Param5)), m(static_cast<T>(data.Param2)),
          a(static_cast<T>(data.Param3))
    {}

    template <class Vec>
    [[gnu::always_inline]] Vec Block(Vec x)
    {
        const Vec phase = VMulAdd(x - x0, Splat<Vec>(w), Splat<Vec>(kMinusHalfPi<T>));
        Vec sine;
        if constexpr (kHas256BitBlocks)
            sine = MVec_Sin(phase);
        else
            sine = ForEachLane(phase, [](T v) { return Sine(v); });
        return VMulAdd(sine, Splat<Vec>(a), Splat<Vec>(m));
    }
    [[gnu::always_inline]] T Element(T x) { return MulAdd(Sine(MulAdd(x - x0, w, kMinusHalfPi<T>)), a, m); }

    static T Sine(T v)
    {
        if constexpr (std::is_same_v<T, float>)
            return sinf(v);
        else
            return sin(v);
    }
};

template <class T>
void GetSines(const MEnvelopeComputerItemData& data, T* out, const T* positions, int count)
{
    MEnvelope_ItemSines_Processor<T> processor(data);
    MVectorize1to1<T, 16, MEnvelope_ItemSines_Processor<T>, T, T>(processor, out, positions, count);
}

// ---- Bell: out += h·exp(−((x + Param1)·s)²), in double ----

template <class T>
[[gnu::always_inline]] inline void AddBell(const MEnvelopeComputerItemData& data, T& out, double x)
{
    const double t = (x + data.Param1) * data.Param2;
    const double e = exp(-(t * t));
    if constexpr (std::is_same_v<T, double>)
        out = MulAdd(e, data.Param3, out);
    else
        out += static_cast<float>(e * data.Param3);
}

} // namespace

// ---- The kernels ----

template <MKernelBuild kBuild>
void MEnvelope_ItemLinear_GetIncreasing_Float(const MEnvelopeComputerItemData& data, float* out, double start,
                                              double step, int count)
{
    GetLinearIncreasing(data, out, start, step, count);
}

template <MKernelBuild kBuild>
void MEnvelope_ItemLinear_GetIncreasing_Double(const MEnvelopeComputerItemData& data, double* out,
                                               double start, double step, int count)
{
    GetLinearIncreasing(data, out, start, step, count);
}

template <MKernelBuild kBuild>
void MEnvelope_ItemLinear_GetByIndices_Float(const MEnvelopeComputerItemData& data, float* out,
                                             const float* positions, int count)
{
    MArray_MultiplyThenAdd_FloatPtr(out, positions, count, static_cast<float>(data.Param2),
                                    static_cast<float>(data.Param1));
}

template <MKernelBuild kBuild>
void MEnvelope_ItemLinear_GetByIndices_Double(const MEnvelopeComputerItemData& data, double* out,
                                              const double* positions, int count)
{
    MArray_MultiplyThenAdd_DoublePtr(out, positions, count, data.Param2, data.Param1);
}

// Stairs and sines write the positions into out and transform them in place.

template <MKernelBuild kBuild>
void MEnvelope_ItemStairs_GetIncreasing_Float(const MEnvelopeComputerItemData& data, float* out, double start,
                                              double step, int count)
{
    FillPositions(out, count, start, step);
    ForEachPosition(out, out, count, Stairs<float>(data));
}

template <MKernelBuild kBuild>
void MEnvelope_ItemStairs_GetIncreasing_Double(const MEnvelopeComputerItemData& data, double* out,
                                               double start, double step, int count)
{
    FillPositions(out, count, start, step);
    ForEachPosition(out, out, count, Stairs<double>(data));
}

template <MKernelBuild kBuild>
void MEnvelope_ItemStairs_GetByIndices_Float(const MEnvelopeComputerItemData& data, float* out,
                                             const float* positions, int count)
{
    ForEachPosition(out, positions, count, Stairs<float>(data));
}

template <MKernelBuild kBuild>
void MEnvelope_ItemStairs_GetByIndices_Double(const MEnvelopeComputerItemData& data, double* out,
                                              const double* positions, int count)
{
    ForEachPosition(out, positions, count, Stairs<double>(data));
}

template <MKernelBuild kBuild>
void MEnvelope_ItemPulses_GetIncreasing_Float(const MEnvelopeComputerItemData& data, float* out, double start,
                                              double step, int count)
{
    ForEachRunPosition(out, start, step, count, Pulses<float>(data));
}

template <MKernelBuild kBuild>
void MEnvelope_ItemPulses_GetIncreasing_Double(const MEnvelopeComputerItemData& data, double* out,
                                               double start, double step, int count)
{
    ForEachRunPosition(out, start, step, count, Pulses<double>(data));
}

template <MKernelBuild kBuild>
void MEnvelope_ItemPulses_GetByIndices_Float(const MEnvelopeComputerItemData& data, float* out,
                                             const float* positions, int count)
{
    ForEachPosition(out, positions, count, Pulses<float>(data));
}

template <MKernelBuild kBuild>
void MEnvelope_ItemPulses_GetByIndices_Double(const MEnvelopeComputerItemData& data, double* out,
                                              const double* positions, int count)
{
    ForEachPosition(out, positions, count, Pulses<double>(data));
}

template <MKernelBuild kBuild>
void MEnvelope_ItemSaw_GetIncreasing_Float(const MEnvelopeComputerItemData& data, float* out, double start,
                                           double step, int count)
{
    ForEachRunPosition(out, start, step, count, Saw<float>(data));
}

template <MKernelBuild kBuild>
void MEnvelope_ItemSaw_GetIncreasing_Double(const MEnvelopeComputerItemData& data, double* out, double start,
                                            double step, int count)
{
    ForEachRunPosition(out, start, step, count, Saw<double>(data));
}

template <MKernelBuild kBuild>
void MEnvelope_ItemSaw_GetByIndices_Float(const MEnvelopeComputerItemData& data, float* out,
                                          const float* positions, int count)
{
    ForEachPosition(out, positions, count, Saw<float>(data));
}

template <MKernelBuild kBuild>
void MEnvelope_ItemSaw_GetByIndices_Double(const MEnvelopeComputerItemData& data, double* out,
                                           const double* positions, int count)
{
    ForEachPosition(out, positions, count, Saw<double>(data));
}

template <MKernelBuild kBuild>
void MEnvelope_ItemTriangles_GetIncreasing_Float(const MEnvelopeComputerItemData& data, float* out,
                                                 double start, double step, int count)
{
    ForEachRunPosition(out, start, step, count, Triangles<float>(data));
}

template <MKernelBuild kBuild>
void MEnvelope_ItemTriangles_GetIncreasing_Double(const MEnvelopeComputerItemData& data, double* out,
                                                  double start, double step, int count)
{
    ForEachRunPosition(out, start, step, count, Triangles<double>(data));
}

template <MKernelBuild kBuild>
void MEnvelope_ItemTriangles_GetByIndices_Float(const MEnvelopeComputerItemData& data, float* out,
                                                const float* positions, int count)
{
    ForEachPosition(out, positions, count, Triangles<float>(data));
}

template <MKernelBuild kBuild>
void MEnvelope_ItemTriangles_GetByIndices_Double(const MEnvelopeComputerItemData& data, double* out,
                                                 const double* positions, int count)
{
    ForEachPosition(out, positions, count, Triangles<double>(data));
}

template <MKernelBuild kBuild>
void MEnvelope_ItemSines_GetIncreasing_Float(const MEnvelopeComputerItemData& data, float* out, double start,
                                             double step, int count)
{
    FillPositions(out, count, start, step);
    GetSines(data, out, out, count);
}

template <MKernelBuild kBuild>
void MEnvelope_ItemSines_GetIncreasing_Double(const MEnvelopeComputerItemData& data, double* out,
                                              double start, double step, int count)
{
    FillPositions(out, count, start, step);
    GetSines(data, out, out, count);
}

template <MKernelBuild kBuild>
void MEnvelope_ItemSines_GetByIndices_Float(const MEnvelopeComputerItemData& data, float* out,
                                            const float* positions, int count)
{
    GetSines(data, out, positions, count);
}

template <MKernelBuild kBuild>
void MEnvelope_ItemSines_GetByIndices_Double(const MEnvelopeComputerItemData& data, double* out,
                                             const double* positions, int count)
{
    GetSines(data, out, positions, count);
}

// The bell's positions stay in double for both outputs: a float position would move its centre.

template <MKernelBuild kBuild>
void MEnvelope_ItemBell_GetIncreasing_Float(const MEnvelopeComputerItemData& data, float* out, double start,
                                            double step, int count)
{
    for (int i = 0; i < count; ++i)
        AddBell(data, out[i], GetRunPosition(start, step, i));
}

template <MKernelBuild kBuild>
void MEnvelope_ItemBell_GetIncreasing_Double(const MEnvelopeComputerItemData& data, double* out, double start,
                                             double step, int count)
{
    for (int i = 0; i < count; ++i)
        AddBell(data, out[i], GetRunPosition(start, step, i));
}

template <MKernelBuild kBuild>
void MEnvelope_ItemBell_GetByIndices_Float(const MEnvelopeComputerItemData& data, float* out,
                                           const float* positions, int count)
{
    for (int i = 0; i < count; ++i)
        AddBell(data, out[i], static_cast<double>(positions[i]));
}

template <MKernelBuild kBuild>
void MEnvelope_ItemBell_GetByIndices_Double(const MEnvelopeComputerItemData& data, double* out,
                                            const double* positions, int count)
{
    for (int i = 0; i < count; ++i)
        AddBell(data, out[i], positions[i]);
}

template MEnvelope_GetIncreasing_FloatKernel MEnvelope_ItemLinear_GetIncreasing_Float<kThisBuild>;
template MEnvelope_GetIncreasing_DoubleKernel MEnvelope_ItemLinear_GetIncreasing_Double<kThisBuild>;
template MEnvelope_GetByIndices_FloatKernel MEnvelope_ItemLinear_GetByIndices_Float<kThisBuild>;
template MEnvelope_GetByIndices_DoubleKernel MEnvelope_ItemLinear_GetByIndices_Double<kThisBuild>;
template MEnvelope_GetIncreasing_FloatKernel MEnvelope_ItemStairs_GetIncreasing_Float<kThisBuild>;
template MEnvelope_GetIncreasing_DoubleKernel MEnvelope_ItemStairs_GetIncreasing_Double<kThisBuild>;
template MEnvelope_GetByIndices_FloatKernel MEnvelope_ItemStairs_GetByIndices_Float<kThisBuild>;
template MEnvelope_GetByIndices_DoubleKernel MEnvelope_ItemStairs_GetByIndices_Double<kThisBuild>;
template MEnvelope_GetIncreasing_FloatKernel MEnvelope_ItemPulses_GetIncreasing_Float<kThisBuild>;
template MEnvelope_GetIncreasing_DoubleKernel MEnvelope_ItemPulses_GetIncreasing_Double<kThisBuild>;
template MEnvelope_GetByIndices_FloatKernel MEnvelope_ItemPulses_GetByIndices_Float<kThisBuild>;
template MEnvelope_GetByIndices_DoubleKernel MEnvelope_ItemPulses_GetByIndices_Double<kThisBuild>;
template MEnvelope_GetIncreasing_FloatKernel MEnvelope_ItemSaw_GetIncreasing_Float<kThisBuild>;
template MEnvelope_GetIncreasing_DoubleKernel MEnvelope_ItemSaw_GetIncreasing_Double<kThisBuild>;
template MEnvelope_GetByIndices_FloatKernel MEnvelope_ItemSaw_GetByIndices_Float<kThisBuild>;
template MEnvelope_GetByIndices_DoubleKernel MEnvelope_ItemSaw_GetByIndices_Double<kThisBuild>;
template MEnvelope_GetIncreasing_FloatKernel MEnvelope_ItemTriangles_GetIncreasing_Float<kThisBuild>;
template MEnvelope_GetIncreasing_DoubleKernel MEnvelope_ItemTriangles_GetIncreasing_Double<kThisBuild>;
template MEnvelope_GetByIndices_FloatKernel MEnvelope_ItemTriangles_GetByIndices_Float<kThisBuild>;
template MEnvelope_GetByIndices_DoubleKernel MEnvelope_ItemTriangles_GetByIndices_Double<kThisBuild>;
template MEnvelope_GetIncreasing_FloatKernel MEnvelope_ItemSines_GetIncreasing_Float<kThisBuild>;
template MEnvelope_GetIncreasing_DoubleKernel MEnvelope_ItemSines_GetIncreasing_Double<kThisBuild>;
template MEnvelope_GetByIndices_FloatKernel MEnvelope_ItemSines_GetByIndices_Float<kThisBuild>;
template MEnvelope_GetByIndices_DoubleKernel MEnvelope_ItemSines_GetByIndices_Double<kThisBuild>;
template MEnvelope_GetIncreasing_FloatKernel MEnvelope_ItemBell_GetIncreasing_Float<kThisBuild>;
template MEnvelope_GetIncreasing_DoubleKernel MEnvelope_ItemBell_GetIncreasing_Double<kThisBuild>;
template MEnvelope_GetByIndices_FloatKernel MEnvelope_ItemBell_GetByIndices_Float<kThisBuild>;
template MEnvelope_GetByIndices_DoubleKernel MEnvelope_ItemBell_GetByIndices_Double<kThisBuild>;
