/*
 * Finds the pitch of a signal frame by frame from its short-time spectrum. The unwindowed frame
 * first gives a candidate bin by autocorrelation; the spectrum of the same frame then gives
 * magnitudes and, from the phase change since the previous hop, a precise frequency per bin. The
 * decision step picks a bin by the chosen method, checks its level and range, waits until the
 * candidate has held long enough and then updates the pitch. BinEstimate and AutoCorrelationValid
 * carry the first step's result to the last, and the phases carry over between frames, so frames
 * have to arrive in order and one hop apart.
 */
#include "audio/analysis/MPitchDetectorFFT.h"

#include "kernel/MTemp.h"
#include "kernels/MArray_Float.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// Index of the largest value of v[from .. to), or -1 when the range is empty.
template <class T>
int ArgMax(const std::vector<T>& v, int from, int to)
{
    // Callers may pass bounds outside the list, as they are cut to it here. Of equal values the
    // lowest index wins.
    from = std::max(from, 0);
    to = std::min(to, static_cast<int>(v.size()));
    if (from >= to)
        return -1;
    return static_cast<int>(std::max_element(v.begin() + from, v.begin() + to) - v.begin());
}

// A count of bins in double brought into an int range before conversion (rates and
// frequencies are the owner's and may be anything).
int ClampToInt(double value, int low, int high)
{
    // The negated comparison also sends NaN to low; a plain value < low would let it reach the
    // cast, which is undefined for it.
    if (!(value >= low))
        return low;
    return value > high ? high : static_cast<int>(value);
}

} // namespace

namespace MSpectralUtils {

// Uses the fact that the inverse transform of |X|^2 is the autocorrelation, so r[lag] becomes the
// sum of x[i] * x[i + lag]. The samples stay unchanged, as the work is done on a padded copy; fft
// is left at the padded size.
template <class T>
int GetFundamentalUsingAutoCorrelation(int n, T* samples, int& bin, MFFT<T>& fft)
{
    bin = -1;
    if (n < 4)
        return -1;
    int size = 1;
    // At least n zeros of padding keep the circular correlation from wrapping its tail onto the
    // lags below n: n = 1000 gives size 2048.
    while (size < 2 * n)
        size <<= 1;
    MTemp temp = MTemp::GetBuffer(static_cast<int>(sizeof(T)) * size);
    T* r = temp.GetDataAs<T>();
    std::memcpy(r, samples, sizeof(T) * n);
    std::fill(r + n, r + size, T(0));
    fft.SetSize(size);
    fft.Forward(r);
    // The DC and Nyquist values are squared on their own; every other pair becomes |X|^2.
    r[0] = r[0] * r[0];
    r[1] = r[1] * r[1];
    MArray_MultiplyArraysComplexConjugate_FloatPtr(r + 2, r + 2, r + 2, size / 2 - 1);
    fft.Inverse(r);
    if (r[0] <= T(1e-5))
        return -1;
    // Lag 0 is always the largest, so the search skips its lobe: on to the first negative value,
    // then to the next positive one. If there is none, i ends at n, the search below is empty and
    // the result is period n - 1 with bin 1.
    int i = 1;
    while (i < n && !(r[i] < 0))
        ++i;
    while (i < n && !(r[i] > 0))
        ++i;
    const int start = i >= 4 ? i : 3;
    int period = start - 1;
    T best = -1;
    for (int lag = start; lag < n; ++lag)
        if (std::fabs(r[lag]) > best) {
            best = std::fabs(r[lag]);
            period = lag;
        }
    // start is at least 3, so period is at least 2 and the division is defined. A period of 100 in
    // 2048 samples gives bin 20.
    bin = n / period;
    return period;
}

template int GetFundamentalUsingAutoCorrelation<float>(int, float*, int&, MFFT<float>&);

} // namespace MSpectralUtils

MPitchFFTBase::MPitchFFTBase() = default;
MPitchFFTBase::~MPitchFFTBase() = default;

void MPitchFFTBase::InitializePitchDetector(double overlap, double sampleRate, int size)
{
    N = size;
    SampleRate = sampleRate;
    Overlap = overlap;
    BinEstimate = -1;
    // Capping K at size - 1 leaves a hop of at least one sample, which the divisions by size - K
    // and by PhaseStep rely on.
    const double kept = std::trunc(size * overlap);
    K = kept >= 1 ? static_cast<int32_t>(std::min<double>(size - 1, kept)) : 0;
    KeptFraction = size > 0 ? double(K) / size : 0;
    HopFraction = 1 - overlap;
    // The phase that bin 1 advances in one hop; bin k advances k times as much. Size 4096 with
    // overlap 0.875 keeps 3584 samples, so the step is 2 pi / 8 = 0.785.
    PhaseStep = 2 * kPi - KeptFraction * 2 * kPi;
    BinWidth = size > 0 ? sampleRate / size : 0;
    InverseBinWidth = sampleRate != 0 ? size / sampleRate : 0;
    const size_t half = size > 1 ? static_cast<size_t>(size / 2) : 0;
    Magnitudes.assign(half, 0.0f);
    Phases.assign(half, 0.0f);
    WorkMagnitudes.assign(half, 0.0f);
    Frequencies.assign(half, 0.0);
    PreviousPhases.assign(half, 0.0);
    LastBin = -1;
    Pitch = -1;
    LastCandidateFrequency = 0;
    HoldCounter = 0;
    if (!(sampleRate >= 1))
        return;
    // The hold time in hops: 0.05 s at 48000 with a hop of 512 is 4.69, so 5 frames.
    if (size != 0)
        HoldCount = ClampToInt(std::nearbyint(HoldTime * sampleRate / (size - K)), -2147483647, 2147483647);
    if (Glide < 1 - 1e-10) {
        const double g2 = Glide * Glide;
        // The largest pitch change per hop in decades: Glide 0.5, hop 512 and rate 48000 give 512
        // * 1.26 / 48000 = 0.0134. With a hold, the pitch moves once in HoldCount frames, hence
        // the factor below.
        MaxLogChange = (size - K) * (20 * g2 * g2 + 0.01) / sampleRate;
        if (HoldCount > 0)
            MaxLogChange *= HoldCount;
        GlideLimitActive = true;
    } else {
        GlideLimitActive = false;
    }
    const int last = std::max(0, Half() - 1);
    // Rounded outwards: 20 to 1000 Hz at 48000 and size 4096 is 1.71 to 85.33, so bins 1 to 86.
    LowestBin = ClampToInt(std::floor(LowestFrequency * size / sampleRate), 0, last);
    HighestBin = ClampToInt(std::ceil(size * HighestFrequency / sampleRate), 0, last);
    HighestBin = std::max(HighestBin, LowestBin);
}

void MPitchFFTBase::ProcessFFTBinAnalysis(float* spectrum, int fromBin, int toBin)
{
    const int half = static_cast<int>(Magnitudes.size());
    // In the packed layout pair 0 is DC and Nyquist, not one complex value, so entry 0 of the
    // phases and magnitudes is no real bin; ProcessPitchDetector rejects bin 0.
    for (int k = 0; k < half; ++k)
        Phases[k] = std::atan2(spectrum[2 * k + 1], spectrum[2 * k]);
    const int end = std::min(half, toBin);
    for (int k = std::max(fromBin, 0); k < end; ++k) {
        // What remains after the expected advance, once wrapped to -pi .. pi, is the offset from
        // the bin centre. For example d = 4 has m = 1 and turns = 1 and becomes -2.28. With
        // PhaseStep 0.785, a remainder of 0.393 at bin 20 means bin 20.5, or 240.2 Hz at 48000 and
        // size 4096.
        double d = Phases[k] - (PhaseStep * k + PreviousPhases[k]);
        PreviousPhases[k] = Phases[k];
        const double m = std::trunc(std::fabs(d) / kPi);
        const double turns = std::floor((m + 1) / 2);
        d = d > 0 ? d - 2 * kPi * turns : d + 2 * kPi * turns;
        Frequencies[k] = (d / PhaseStep + k) * SampleRate / N;
    }
    float peak = 0;
    for (int k = 0; k < half; ++k) {
        const float re = spectrum[2 * k];
        const float im = spectrum[2 * k + 1];
        Magnitudes[k] = std::sqrt(re * re + im * im);
        peak = std::max(peak, Magnitudes[k]);
    }
    // Stored before the product stages change the magnitudes, so the level gate compares the peak
    // of the plain spectrum.
    PeakMagnitude = peak;
    if (ProductStages <= 0)
        return;
    int stage = 1;
    for (; stage <= ProductStages && stage < 31; ++stage) {
        const int e = half >> stage;
        float largest = 0;
        for (int i = 0; i < e; ++i) {
            WorkMagnitudes[i] = (Magnitudes[2 * i] + Magnitudes[2 * i + 1]) * Magnitudes[i];
            largest = std::max(largest, WorkMagnitudes[i]);
        }
        // Brings the largest product back to the original peak, so repeated stages do not grow or
        // fade; the 1e-10 floor covers a silent spectrum.
        const float scale = peak / std::max(largest, 1e-10f);
        for (int i = 0; i < e; ++i)
            Magnitudes[i] = WorkMagnitudes[i] * scale;
    }
    // Two stages on 2048 bins leave 512 valid products; the entries above still hold older values
    // and would win later searches.
    std::fill(Magnitudes.begin() + (half >> (stage - 1)), Magnitudes.end(), 0.0f);
}

int MPitchFFTBase::GetFundamentalFromMagnitudes()
{
    const int half = static_cast<int>(Magnitudes.size());
    std::vector<float>& work = WorkMagnitudes;
    std::copy(Magnitudes.begin(), Magnitudes.end(), work.begin());
    int result = -1;
    if (N >= 2 && half > 0 && *std::max_element(work.begin(), work.end()) >= 1.0f) {
        const int low = LowestBin;
        const int p = ArgMax(work, low, HighestBin);
        int r = low;
        if (p > low) {
            // Looks for a lower fundamental below the strongest bin p, leaving out its direct
            // neighbour p - 1. Anything under 1 % of the peak does not count.
            const int below = ArgMax(work, low, p - 1);
            if (below >= 0 && work[below] >= 0.01f * work[p]) {
                std::copy(Magnitudes.begin(), Magnitudes.end(), work.begin());
                const float floor = 0.01f * work[p];
                r = p;
                for (int k = p - 1; k >= low; --k) {
                    if (work[k] < floor)
                        work[k] = 0;
                    else
                        r = k;
                }
                // The factors come from Magnitudes, which stays untouched, so products already
                // written to work do not feed into later ones.
                for (int k = r; 2 * k < half - 2; ++k)
                    work[k] *= Magnitudes[2 * k] + Magnitudes[2 * k + 1];
                int k = r;
                for (; 3 * k < half - 3; ++k)
                    work[k] *= Magnitudes[3 * k] + Magnitudes[3 * k + 1] + Magnitudes[3 * k + 2];
                // Bins whose third harmonic lies past the list got no full product and must not
                // compete: with 2048 bins, those from 682 up.
                std::fill(work.begin() + std::min(k, half), work.end(), 0.0f);
            }
        }
        int t = ArgMax(work, r, HighestBin);
        if (t < 0)
            t = r - 1;
        if (t > low) {
            result = t;
            if (t >= 4) {
                const float v = 0.1f * work[t];
                // Tests whether t is itself a harmonic. A later divisor overwrites an earlier hit,
                // so the lowest one wins: for t = 40, hits at 20 and 10 give 10. The limits on t
                // keep b at 2 or more.
                for (int d = 2; d <= 4; ++d) {
                    if ((d == 3 && t < 6) || (d == 4 && t < 8))
                        break;
                    const int b = t / d;
                    for (const int c : {b, b + 1, b - 1})
                        if (c >= 0 && c < half && work[c] >= v) {
                            result = c;
                            break;
                        }
                }
            }
        }
    }
    BinEstimate = result;
    return result;
}

// The hill climb on the magnitudes from i while fromBin < i < last, limited to fromBin .. last.
int MPitchFFTBase::Climb(int i, int fromBin, int last) const
{
    // Each step goes to a strictly larger magnitude, so the climb ends even on a plateau. fromBin
    // and last must lie inside the list, since both neighbours of i are read.
    while (fromBin < i && i < last) {
        if (Magnitudes[i - 1] >= Magnitudes[i + 1]) {
            if (Magnitudes[i] >= Magnitudes[i - 1])
                break;
            --i;
        } else {
            if (Magnitudes[i] >= Magnitudes[i + 1])
                break;
            ++i;
        }
    }
    return std::clamp(i, fromBin, std::max(fromBin, last));
}

int MPitchFFTBase::PostProcessFundamentalUsingAutoCorrelation(int fromBin, int toBin)
{
    const int half = static_cast<int>(Magnitudes.size());
    const int last = std::min(toBin, half - 1);
    fromBin = std::max(fromBin, 0);
    if (half == 0 || fromBin > last) {
        BinEstimate = -1;
        return -1;
    }
    int i = Climb(BinEstimate, fromBin, last);
    // From 500 Hz up, a bin about 30 dB below its octave is taken as a subharmonic: magnitude 1
    // against 40 at 2 * i (1 < 1.26) climbs again from there.
    if (i < N / 4 && 2 * i < half && Frequencies[i] >= 500 && Magnitudes[i] < 0.0316f * Magnitudes[2 * i])
        i = Climb(2 * i, fromBin, last);
    if (Frequencies[i] >= 2000) {
        // Checks for a single hill: walks down both sides of the strongest bin and accepts it when
        // both feet and everything outside them are about 30 dB lower. That bin may lie outside
        // the range; BinEstimate keeps it, while the returned bin is clamped.
        const int l = ArgMax(Magnitudes, 0, half);
        int left = l;
        while (left > 0 && !(Magnitudes[left - 1] > Magnitudes[left]))
            --left;
        int right = l;
        while (right < half - 1 && !(Magnitudes[right + 1] > Magnitudes[right]))
            ++right;
        const float m = 0.0316f * Magnitudes[l];
        const auto below = [&](int from, int to) {
            return std::all_of(Magnitudes.begin() + from, Magnitudes.begin() + to,
                               [m](float v) { return v < m; });
        };
        if (Magnitudes[left] < m && Magnitudes[right] < m && (left == 0 || below(0, left)) &&
            (right == half - 1 || below(right, half)))
            i = l;
    }
    BinEstimate = i;
    return std::clamp(i, fromBin, last);
}

void MPitchFFTBase::UpdatePitch(int bin)
{
    const int half = static_cast<int>(Magnitudes.size());
    if (bin < 0 || bin >= half)
        return;
    double p = Frequencies[bin];
    if (p >= 1 && Harmonics > 0) {
        std::vector<double> found{p};
        const float a = 0.1f * Magnitudes[bin];
        // The 64-bit product keeps a large Harmonics from overflowing before the bound is tested.
        for (int h = 2; h <= Harmonics + 1 && int64_t{h} * bin + 4 < half; ++h) {
            if (Magnitudes[h * bin] < a)
                continue;
            const double q = Frequencies[h * bin] / h;
            if (std::fabs(q / p - 1) < 0.1)
                found.push_back(q);
        }
        // With p = 100 and harmonics at 201 and 297, the estimates 100, 100.5 and 99 give the
        // median 100. Fewer than three leave p alone.
        if (found.size() > 2) {
            std::stable_sort(found.begin(), found.end());
            p = found[found.size() / 2];
        }
    }
    LastBin = bin;
    // The first pitch is taken as it is, as there is nothing to glide from. Later ones are limited
    // by ratio: from 200 with a limit of 0.0672, a jump to 400 stops at 233.5.
    if (GlideLimitActive && Pitch >= 1) {
        if (p < 1)
            return;
        const double current = std::log10(Pitch);
        p = std::pow(10.0, std::clamp(std::log10(p), current - MaxLogChange, current + MaxLogChange));
    }
    Pitch = p;
}

void MPitchFFTBase::ProcessPitchDetector(float*)
{
    const int half = static_cast<int>(Magnitudes.size());
    // The gate scales with N / 2: 0.01 at size 4096 asks for a peak of 20.48. The default of -1
    // turns it off.
    if (LevelGate > 1e-20 && LevelGate * (N / 2) > PeakMagnitude)
        return;
    int bin;
    switch (Method) {
    case 0:
        bin = AutoCorrelationValid ? PostProcessFundamentalUsingAutoCorrelation(LowestBin, HighestBin)
                                   : GetFundamentalFromMagnitudes();
        break;
    case 1:
        bin = GetFundamentalFromMagnitudes();
        break;
    case 2: {
        const int strongest = ArgMax(Magnitudes, LowestBin, HighestBin);
        bin = strongest >= 0 ? strongest : LowestBin - 1;
        break;
    }
    default:
        return;
    }
    if (bin < 1 || bin >= half)
        return;
    const double f = Frequencies[bin];
    if (f < LowestFrequency || f > HighestFrequency)
        return;
    if (HoldCount <= 0) {
        UpdatePitch(bin);
        return;
    }
    // The bounds are reciprocal, so a rise and a fall are treated alike. The comparison is with
    // the last candidate, so a slow drift does not restart the hold. Frames that returned earlier
    // leave the counter as it was.
    if (f < 0.8 * LastCandidateFrequency || f > 1.25 * LastCandidateFrequency) {
        LastCandidateFrequency = f;
        HoldCounter = HoldCount;
        return;
    }
    // With HoldCount 5, the fifth agreeing frame after a restart finds the counter at 1 and
    // updates the pitch.
    const int counter = HoldCounter--;
    if (counter > 1) {
        LastCandidateFrequency = f;
        return;
    }
    UpdatePitch(bin);
    LastCandidateFrequency = f;
    HoldCounter = HoldCount;
}

void MPitchDetectorFFT::Actualise()
{
    MAudioFFTReader::Actualise();
    if (SampleRate >= 1) {
        // Both bases have an N and an Overlap; the reader's are copied into the detector's here,
        // so this has to follow the reader's own Actualise.
        InitializePitchDetector(MAudioFFTReader::Overlap, SampleRate, MAudioFFTReader::N);
        Reset();
    }
}

void MPitchDetectorFFT::ProcessBeforeWindowing(int size, float* frame)
{
    if (size != MPitchFFTBase::N)
        return;
    AutoCorrelationValid = HighestFrequency < 5001;
    if (!AutoCorrelationValid)
        return;
    const int period =
        MSpectralUtils::GetFundamentalUsingAutoCorrelation(size, frame, BinEstimate, MPitchFFTBase::FFT);
    // Frequencies still holds the previous frame's values here. At 500 Hz or more the estimate is
    // dropped, and method 0 uses the harmonic product for this frame.
    if (BinEstimate >= 1 && BinEstimate < static_cast<int>(Frequencies.size()) &&
        Frequencies[BinEstimate] >= 500) {
        AutoCorrelationValid = false;
        BinEstimate = -1;
        return;
    }
    AutoCorrelationValid = period > 0;
}

void MPitchDetectorFFT::ProcessFFT(int size, float* spectrum)
{
    if (size != MPitchFFTBase::N || static_cast<int>(Magnitudes.size()) != size / 2)
        return;
    // UpdatePitch reads frequencies at multiples of the bin, which can lie above HighestBin, so
    // with two or more harmonics the whole spectrum is analysed.
    ProcessFFTBinAnalysis(spectrum, LowestBin, Harmonics >= 2 ? size / 2 : HighestBin);
    ProcessPitchDetector(spectrum);
}
