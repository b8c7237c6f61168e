// Compiled once per kernel build: the baseline runs the butterflies four at a time, the wider
// builds eight at a time where a stage is wide enough. The operations per value are the same.
#include "audio/analysis/detail/FFTStages.h"

#include "kernels/detail/KernelBuild.h"

#include <immintrin.h>

using namespace VANTREEL_KERNEL_NAMESPACE;

// Runs a radix-2 decimation-in-time FFT in place over split real and imaginary arrays. Each pass
// joins pairs of h-point spectra into 2h-point ones, so the input has to be in bit-reversed order
// and the result comes out in natural order. m must be a power of two; m = 1 leaves the data as it
// is. The tables hold the stages end to end, h twiddles for half-width h, so stage h starts at
// entry h - 1 and the tables need m - 1 entries.
template <MKernelBuild B>
void MFFT_Stages_Float(float* re, float* im, int m, const float* stageCos, const float* stageSin)
{
    int h = 1;
    if (m >= 4) {
        // The first two stages at once: their twiddles are 1 and -i, so no multiplications.
        for (int b = 0; b < m; b += 4) {
            float* r = re + b;
            float* i = im + b;
            const float r0 = r[0] + r[1], i0 = i[0] + i[1];
            const float r1 = r[0] - r[1], i1 = i[0] - i[1];
            const float r2 = r[2] + r[3], i2 = i[2] + i[3];
            const float r3 = r[2] - r[3], i3 = i[2] - i[3];
            r[0] = r0 + r2;
            i[0] = i0 + i2;
            r[2] = r0 - r2;
            i[2] = i0 - i2;
            r[1] = r1 + i3; // a1 - i a3
            i[1] = i1 - r3;
            r[3] = r1 - i3;
            i[3] = i1 + r3;
        }
        // The block above did h = 1 and h = 2, whose 1 + 2 twiddles are stepped over here; without
        // the skip, stage h = 4 would multiply by the wrong entries.
        h = 4;
        stageCos += 3;
        stageSin += 3;
    }
    for (; h < m; h <<= 1) {
        for (int block = 0; block < m; block += 2 * h) {
            float* ar = re + block;
            float* ai = im + block;
            float* br = ar + h;
            float* bi = ai + h;
            if constexpr (B != MKernelBuild::Default) {
                // h doubles from 4, so from 8 on it is a multiple of 8 and no remainder loop is
                // needed; h = 4 falls through to the four-wide loop.
                if (h >= 8) {
                    for (int j = 0; j < h; j += 8) {
                        // The loads have to be unaligned ones: stage h = 8 begins at table entry
                        // 7.
                        const __m256 c = _mm256_loadu_ps(stageCos + j);
                        const __m256 sn = _mm256_loadu_ps(stageSin + j);
                        const __m256 xr = _mm256_loadu_ps(br + j);
                        const __m256 xi = _mm256_loadu_ps(bi + j);
                        const __m256 tr = _mm256_sub_ps(_mm256_mul_ps(c, xr), _mm256_mul_ps(sn, xi));
                        const __m256 ti = _mm256_add_ps(_mm256_mul_ps(c, xi), _mm256_mul_ps(sn, xr));
                        const __m256 yr = _mm256_loadu_ps(ar + j);
                        const __m256 yi = _mm256_loadu_ps(ai + j);
                        _mm256_storeu_ps(br + j, _mm256_sub_ps(yr, tr));
                        _mm256_storeu_ps(bi + j, _mm256_sub_ps(yi, ti));
                        _mm256_storeu_ps(ar + j, _mm256_add_ps(yr, tr));
                        _mm256_storeu_ps(ai + j, _mm256_add_ps(yi, ti));
                    }
                    continue;
                }
            }
            if (h >= 4) {
                // Four butterflies at a time; the same products and sums as below.
                for (int j = 0; j < h; j += 4) {
                    const __m128 c = _mm_loadu_ps(stageCos + j);
                    const __m128 sn = _mm_loadu_ps(stageSin + j);
                    const __m128 xr = _mm_loadu_ps(br + j);
                    const __m128 xi = _mm_loadu_ps(bi + j);
                    const __m128 tr = _mm_sub_ps(_mm_mul_ps(c, xr), _mm_mul_ps(sn, xi));
                    const __m128 ti = _mm_add_ps(_mm_mul_ps(c, xi), _mm_mul_ps(sn, xr));
                    const __m128 yr = _mm_loadu_ps(ar + j);
                    const __m128 yi = _mm_loadu_ps(ai + j);
                    _mm_storeu_ps(br + j, _mm_sub_ps(yr, tr));
                    _mm_storeu_ps(bi + j, _mm_sub_ps(yi, ti));
                    _mm_storeu_ps(ar + j, _mm_add_ps(yr, tr));
                    _mm_storeu_ps(ai + j, _mm_add_ps(yi, ti));
                }
                continue;
            }
            // Reached with h = 1 for m = 2; a larger m enters the stage loop at h = 4.
            for (int j = 0; j < h; ++j) {
                const float tr = stageCos[j] * br[j] - stageSin[j] * bi[j];
                const float ti = stageCos[j] * bi[j] + stageSin[j] * br[j];
                // b is written first because it needs the old a, which the next two lines
                // overwrite.
                br[j] = ar[j] - tr;
                bi[j] = ai[j] - ti;
                ar[j] += tr;
                ai[j] += ti;
            }
        }
        // Moves on after the last block, because the blocks of a stage share the same h twiddles.
        stageCos += h;
        stageSin += h;
    }
}

template MFFT_Stages_FloatKernel MFFT_Stages_Float<kThisBuild>;
