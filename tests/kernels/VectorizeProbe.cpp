// Compiled once per build.
#include "VectorizeProbe.h"

#include "kernels/MVectorize.h"

using namespace VANTREEL_KERNEL_NAMESPACE;

namespace {

// Large enough to stand apart from small test inputs, yet 8 * 10000 plus such an input is still a
// whole number that float holds exactly (up to 16777216).
constexpr float kMark = 10000;

template <class T>
struct MarkingProcessor
{
    // Adds the block width times kMark to each lane, so an input of 5 leaves an 8-lane block as
    // 80005 and a 4-lane block as 40005.
    template <class Vec>
    static Vec Mark(Vec v)
    {
        constexpr int kWidth = kBlockWidth<Vec, T>;
        alignas(32) T lanes[kWidth];
        StoreBlock(lanes, v);
        for (T& lane : lanes)
            lane += kWidth * kMark;
        return LoadBlock<Vec>(lanes);
    }

    template <class Vec>
    Vec Block(Vec in)
    {
        return Mark(in);
    }
    // Both inputs are summed lane by lane before the single mark, so the result differs from
    // Element's only by the mark.
    template <class Vec>
    Vec Block(Vec in, Vec in2)
    {
        alignas(32) T a[kBlockWidth<Vec, T>], b[kBlockWidth<Vec, T>];
        StoreBlock(a, in);
        StoreBlock(b, in2);
        for (int j = 0; j < kBlockWidth<Vec, T>; ++j)
            a[j] += b[j];
        return Mark(LoadBlock<Vec>(a));
    }
    // One element counts as width 1, hence a single kMark: 5 becomes 10005.
    T Element(T in) { return in + kMark; }
    T Element(T in, T in2) { return in + in2 + kMark; }
};

// Takes the source pointer and an output index instead of loaded blocks, and does its own reading:
// two ints per output.
struct ManualProcessor
{
    template <class Vec>
    Vec Block(const int* in, int index)
    {
        constexpr int kWidth = kBlockWidth<Vec, float>;
        alignas(32) float lanes[kWidth];
        // Element has already added one kMark, so kWidth - 1 more bring the total to kWidth. With
        // the ints 3 and 2 at width 8: 203 + 10000 + 70000 = 80203.
        for (int j = 0; j < kWidth; ++j)
            lanes[j] = Element(in, index + j) + (kWidth - 1) * kMark;
        return LoadBlock<Vec>(lanes);
    }
    float Element(const int* in, int index)
    {
        // The weight of 100 keeps the two ints of a pair distinguishable: 3 and 2 give 203,
        // swapped they give 302.
        return static_cast<float>(in[2 * index] + 100 * in[2 * index + 1]) + kMark;
    }
};

} // namespace

template <MKernelBuild kBuild>
void ProbeVectorize1to1(float* out, const float* in, int count)
{
    MarkingProcessor<float> processor;
    MVectorize1to1<float, 16, MarkingProcessor<float>, float, float>(processor, out, in, count);
}

template <MKernelBuild kBuild>
void ProbeVectorize1to1Double(double* out, const double* in, int count)
{
    MarkingProcessor<double> processor;
    MVectorize1to1<double, 16, MarkingProcessor<double>, double, double>(processor, out, in, count);
}

template <MKernelBuild kBuild>
void ProbeVectorize2Sto1(float* out, const float* in, const float* in2, int startIndex, int shift, int count)
{
    MarkingProcessor<float> processor;
    MVectorize2Sto1<float, 16, MarkingProcessor<float>, float, float>(processor, out, in, in2, startIndex,
                                                                      shift, count);
}

template <MKernelBuild kBuild>
void ProbeVectorizeManualto1(float* out, const int* in, int count)
{
    ManualProcessor processor;
    MVectorizeManualto1<float, 8, ManualProcessor, int, float>(processor, out, in, count);
}

template void ProbeVectorize1to1<kThisBuild>(float*, const float*, int);
template void ProbeVectorize1to1Double<kThisBuild>(double*, const double*, int);
template void ProbeVectorize2Sto1<kThisBuild>(float*, const float*, const float*, int, int, int);
template void ProbeVectorizeManualto1<kThisBuild>(float*, const int*, int);
