/*
 * Renders one cycle of a waveform into the table Cycle, either from shape settings or from
 * harmonics, and handles presets, custom samples and shape names. Each mode has an edited and a
 * working parameter set: InitializeByEdited copies edited to working, then Initialize renders the
 * working set under the lock and notifies OnInitialize. RenderEdited draws the edited set into a
 * caller's buffer instead. Loading or clearing a sample and randomizing end in FireOnChange, which
 * announces the change and does not render. RegenerateHarmonics carries a request for new
 * harmonics to whichever render comes next.
 */
#include "audio/oscillators/MOscillator.h"

#include "kernel/MEventProcessor.h"
#include "kernel/MEventSynchronizer.h"
#include "kernel/MException.h"
#include "kernel/MLockerT.h"
#include "kernel/MRand.h"
#include "kernel/MStringFormatter.h"
#include "xml/MXmlStore.h"

#include <cmath>
#include <cstring>
#include <memory>

const char* const MOscillatorMode::Names[2] = {"Normal", "Harmonics"};
const char* const MOscillator::MHarmonicDetectionMode::Names[3] = {"Quick", "Accurate by detection",
                                                                   "Accurate by pitch"};

namespace {

// The FFT pool: records made on demand, owned for the life of the process, the most recently
// returned lent first.
struct FFTPool
{
    MLock Lock;
    std::vector<std::unique_ptr<MFFT<float>>> Temps;
    // Borrowed pointers into Temps. They stay valid because records are added to Temps but not
    // removed.
    std::vector<MFFT<float>*> TempsAvailable;
};

FFTPool& GetFFTPool()
{
    // Never destroyed: a render on another thread may still hold a record at exit.
    static FFTPool* pool = new FFTPool;
    return *pool;
}

} // namespace

// Creation also happens under the lock, so Temps and TempsAvailable change together.
MOscillatorFFTTemp::MOscillatorFFTTemp()
{
    FFTPool& pool = GetFFTPool();
    const MLockerT<1> locker(pool.Lock);
    if (!pool.TempsAvailable.empty()) {
        mFFT = pool.TempsAvailable.back();
        pool.TempsAvailable.pop_back();
        return;
    }
    auto fft = std::make_unique<MFFT<float>>();
    fft->SetSize(MOscillator::kCycle);
    // The raw pointer is taken before the move, which leaves fft empty.
    mFFT = fft.get();
    pool.Temps.push_back(std::move(fft));
    // Room for every record, so giving one back never allocates.
    pool.TempsAvailable.reserve(pool.Temps.size());
}

MOscillatorFFTTemp::~MOscillatorFFTTemp()
{
    FFTPool& pool = GetFFTPool();
    const MLockerT<1> locker(pool.Lock);
    pool.TempsAvailable.push_back(mFFT);
}

MOscillator::SettingsNormal::SettingsNormal()
{
    Clear();
}

void MOscillator::SettingsNormal::CreateDefaultCustomShape()
{
    MEnvelope& e = Envelope;
    e.Points.Clear();
    e.BumpVersion();
    e.AddEnvelopePoints(0, 0);
    // The fixed flags go on while the two end points are still indices 0 and 1; the inserts below
    // push the second one to index 3. The result starts at 0, rises to 1 at 0.25 and falls to -1
    // at 0.75.
    e.GetPoint(0).Flags |= MEnvelopeItem::FixedY;
    e.GetPoint(1).Flags |= MEnvelopeItem::FixedY;
    e.MinY = -1;
    e.Points.Insert(1, new MEnvelopeItem(0.25, 1, 0));
    e.Points.Insert(2, new MEnvelopeItem(0.75, -1, 0));
    e.CopyToParameterPoints();
    e.BumpVersion();
}

void MOscillator::SettingsNormal::Clear()
{
    CreateDefaultCustomShape();
    CustomSampleLoaded = false;
    std::memset(CustomSample, 0, sizeof CustomSample);
    StepItemCount = 8;
    StepBaseLowest = true;
    StepQuantization = 1;
    std::memset(Types, 0, sizeof Types);
    Fundamental = 1.0;
    TransformEnable = false;
    AmplitudeTransformEnable = false;
    Transform.Points.Clear();
    Transform.BumpVersion();
    Transform.AddEnvelopePoints(0.0, 1.0);
    AmplitudeTransform.Points.Clear();
    AmplitudeTransform.BumpVersion();
    AmplitudeTransform.MinX = -1.0;
    AmplitudeTransform.MinY = -1.0;
    AmplitudeTransform.AddEnvelopePoints(-1.0, 1.0);
}

MOscillator::ParameterSetNormal::ParameterSetNormal()
{
    Value = 5.0;
    EnvelopeDepth = StepDepth = Smoothness = Depth = Phase = Skew = FullSkew = Halve = 0;
    for (int j = 0; j < kAddedHarmonics; ++j)
        Harmonic[j] = HarmonicPhase[j] = 0;
    // Steps alternate between 1 and -1, starting with 1 at index 0.
    for (int i = 0; i < kStepCount; ++i)
        Item[i] = (i & 1) == 0 ? 1.0 : -1.0;
    PostEnable = PostWrap = false;
    PostScale = 1.0;
    PostAdd = 0;
}

MOscillator::ParameterSetHarmonics::ParameterSetHarmonics()
{
    for (int k = 0; k < kHarmonicCount; ++k) {
        // Only index 0 sounds by default, at full magnitude.
        Magnitudes[k] = k == 0 ? 1.0f : 0.0f;
        Phases[k] = 0;
    }
    Harmonicity = 0.5;
    Slope = -0.5;
    Fullness = 0.5;
    FundamentalMinimum = 0.75;
    SampleRatio = 1.0;
    Sharpen = Noise = Clean = Compress = Harmonize = 0;
}

MOscillator::MOscillator() : Smoothing(1)
{
    InitializeEssentialShapes();
    // Starting one sample in leaves Cycle[0] as a guard before the first sample, so a read at
    // index -1 stays inside the array.
    Interpolator.samples = Cycle + 1;
    SetDefault(true);
    Presets.Initialize(*this, MStringT<60>("MSignalGenerator"), nullptr, MStringT<60>());
    Presets.OnRandomized.Add(this, &MOscillator::OnRandomizeHandler);
    Synchronizer = &RWLock;
}

MOscillator::~MOscillator() = default;

// Resets the edited and working sets alike. With initialize false, Cycle keeps its old wave until
// Initialize runs.
void MOscillator::SetDefault(char initialize)
{
    Mode = MOscillatorMode::Normal;
    Normal.Clear();
    EditedNormalParameters = ParameterSetNormal();
    EditedNormalParameters.Value = Sine;
    NormalParameters = EditedNormalParameters;

    Generator.Count = 32;
    unsigned int seed = MRandT<MRandBase, unsigned int>::Global().Next();
    // The largest 32-bit value is folded to 0, so Seed is never set to 4294967295 here.
    if (seed == 4294967295u)
        seed = 0;
    Generator.Seed = seed;
    Generator.SamplePosition = 0.2;
    Generator.SampleAveraging = 1.0;
    Generator.DetectionMode = MHarmonicDetectionMode::AccurateByPitch;
    Generator.SampleAvailable = false;
    Generator.Sample.Clear();
    Generator.SamplePeriod.Clear();
    std::memset(Generator.SampleMagnitudes, 0, sizeof Generator.SampleMagnitudes);
    std::memset(Generator.SamplePhases, 0, sizeof Generator.SamplePhases);

    EditedHarmonicsParameters = ParameterSetHarmonics();
    HarmonicsParameters = EditedHarmonicsParameters;
    if (initialize) {
        InitializeByEdited();
        Initialize();
    }
}

// Copies both sets whatever the mode, so a later mode switch finds current values. Call Initialize
// afterwards to make the copy audible.
void MOscillator::InitializeByEdited()
{
    NormalParameters = EditedNormalParameters;
    HarmonicsParameters = EditedHarmonicsParameters;
}

void MOscillator::Initialize()
{
    const MLockerT<1> locker(Synchronizer, true, 1);
    float* cycle = Cycle + 1;
    if (Mode == MOscillatorMode::Harmonics) {
        if (RegenerateHarmonics) {
            // Cleared so that one request generates once; later renders reuse the stored
            // harmonics.
            RegenerateHarmonics = false;
            HarmonicGenerator(HarmonicsParameters);
        }
        RenderHarmonics(cycle, HarmonicsParameters, true);
    } else {
        // A request still pending in normal mode is dropped, not kept for a later switch to
        // harmonics.
        RegenerateHarmonics = false;
        RenderNormal(cycle, NormalParameters, true);
    }
    // Fills one guard sample before the cycle and two after it. Wrapping takes them from the
    // opposite end, so interpolation runs smoothly across the loop point; otherwise the edge
    // samples are repeated and the two ends do not blend.
    if (Interpolate10) {
        Cycle[0] = cycle[kCycle - 1];
        cycle[kCycle] = cycle[0];
        cycle[kCycle + 1] = cycle[1];
    } else {
        Cycle[0] = cycle[0];
        cycle[kCycle] = cycle[kCycle - 1];
        cycle[kCycle + 1] = cycle[kCycle - 1];
    }
    // The two values are reciprocal up to the factor 8192: ScaleX 2 and ScaleY 1 give a ratio of
    // 0.5 and a length of 16384.
    ScaleRatio = ScaleY / ScaleX;
    ScaledLength = 8192.0 * ScaleX / ScaleY;
    InitializePending = false;
    if (SpectrumEnabled) {
        Spectrum[1] = 0;
        for (MBandLimited& table : BandLimited)
            table.Valid = false;
    }
    MOnNotifyParams params;
    params.control = this;
    OnInitialize.Execute(MEventProcessor::Global(), params);
}

void MOscillator::RenderEdited(float* out)
{
    if (Mode == MOscillatorMode::Harmonics) {
        // The flag is shared with Initialize. Once it is consumed here, the new harmonics are in
        // the edited set and reach the working set through InitializeByEdited.
        if (RegenerateHarmonics) {
            RegenerateHarmonics = false;
            HarmonicGenerator(EditedHarmonicsParameters);
        }
        RenderHarmonics(out, EditedHarmonicsParameters, false);
    } else
        RenderNormal(out, EditedNormalParameters, false);
}

bool MOscillator::SavePreset(MXmlItem& preset, int index, MControl* control, char silent,
                             const MStringT<60>& name)
{
    // The base class goes first; if it declines, nothing of the oscillator is stored.
    if (!MPresetBase::SavePreset(preset, index, control, silent, name))
        return false;
    MXmlStore store(preset, MXmlStore::kStoring);
    Store(store);
    return true;
}

bool MOscillator::LoadPreset(MXmlItem& preset, MControl*)
{
    // Loading runs the same Store as saving, with 0 in place of kStoring, so a value added there
    // is covered in both directions.
    MXmlStore store(preset, 0);
    Store(store);
    return true;
}

void MOscillator::RandomizeUsingPresets()
{
    if (Mode != MOscillatorMode::Harmonics)
        return;
    RandomizeHarmonicGenerator(1.0);
    // Must follow the randomizing, since it turns the new generator settings into harmonics, and
    // precede the copy to the working set.
    HarmonicGenerator(EditedHarmonicsParameters);
    InitializeByEdited();
}

void MOscillator::OnRandomizeHandler(MOnNotifyParams&)
{
    Modified = true;
    RegenerateHarmonics = true;
    FireOnChange();
}

void MOscillator::FireOnChange()
{
    const MEventSynchronizer lock;
    // Changes made while a notification is pending are merged into it, so handlers should read the
    // current state rather than count calls.
    if (OnChange.GetHandlerCount() > 0 && OnChange.GetPendingCount() == 0) {
        MOnNotifyParams params;
        params.control = this;
        OnChange.Execute(MEventProcessor::Global(), params);
    }
}

void MOscillator::LoadCustomSample(MAudioBuffer& buffer)
{
    if (buffer.GetLength() <= 0)
        throw MException("", "The specified sample is empty.", 0);
    // Resamples the caller's buffer in place; only channel 0 is used below.
    buffer.ResampleToLength(kCycle, true, false);
    const float* samples = buffer.GetChannel(0);
    float peak = 0;
    for (int i = 0; i < kCycle; ++i) {
        Normal.CustomSample[i] = samples[i];
        peak = std::fmax(peak, std::fabs(samples[i]));
    }
    // Scales down only: a peak of 2 halves every sample, while a peak of 0.4 is left as quiet as
    // it is.
    if (peak > 1.0f) {
        const float scale = 1.0f / peak;
        for (float& v : Normal.CustomSample)
            v *= scale;
    }
    Normal.CustomSampleLoaded = true;
    Modified = true;
    RegenerateHarmonics = false;
    FireOnChange();
}

void MOscillator::ClearCustomSample()
{
    // The samples stay in the array; only the flag drops.
    Normal.CustomSampleLoaded = false;
    Modified = true;
    RegenerateHarmonics = false;
    FireOnChange();
}

MStringT<60> MOscillator::GetText(double position)
{
    // The names exist once the tables do: no oscillator may have been made yet.
    InitializeEssentialShapes();
    // A NaN position becomes 15 here, because fmin returns its other argument, and so gives the
    // last name. Negative positions become 0 below.
    double p = std::fmin(position, 15.0);
    if (!(p >= 0))
        p = 0;
    if (p >= 15)
        return MStringT<60>(TypeNames[15]);
    const int e = static_cast<int>(p);
    // The fraction becomes a whole percentage: 5.25 gives 75% of type 5 and 25% of type 6.
    // Rounding can reach 100, as with 5.996, which then shows type 6 alone; 5.004 rounds to 0 and
    // shows type 5 alone. Since p is below 15, e + 1 is at most 15.
    const int a = static_cast<int>(std::nearbyint((p - e) * 100));
    if (a == 100)
        return MStringT<60>(TypeNames[e + 1]);
    if (a == 0)
        return MStringT<60>(TypeNames[e]);
    return MStringT<60>::Format("{0}% {1}, {2}% {3}")
        .arg(100 - a)
        .arg(MStringT<60>(TypeNames[e]))
        .arg(a)
        .arg(MStringT<60>(TypeNames[e + 1]))
        .GetText();
}
