#pragma once

#include "audio/MAudioBuffer.h"
#include "audio/analysis/MFFT.h"
#include "audio/envelopes/MEnvelope.h"
#include "audio/envelopes/MSmoothingGauss.h"
#include "gui/controls/MZoomState.h"
#include "gui/core/MPresetBase.h"
#include "kernel/MEvent.h"
#include "kernel/MEventParams.h"
#include "kernel/MKeywordResolver.h"
#include "kernel/MLock.h"
#include "kernel/MRWLock.h"
#include "kernel/MString.h"
#include "kernels/MOscillatorInterpolator.h"
#include "presets/MPresetManager.h"

#include <cmath>
#include <cstdint>
#include <vector>

class MParameter;
class MXmlStore;

namespace MOscillatorMode {
enum Enum : int32_t
{
    Normal,
    Harmonics
};
extern const char* const Names[2];
} // namespace MOscillatorMode

/// A scoped FFT of the oscillator's size taken from a process-wide pool: each render holds its
/// own, so oscillators on different threads transform at once. Records are made on first need
/// and kept for the life of the process.
class MOscillatorFFTTemp
{
public:
    MOscillatorFFTTemp();
    ~MOscillatorFFTTemp();
    MOscillatorFFTTemp(const MOscillatorFFTTemp&) = delete;
    MOscillatorFFTTemp& operator=(const MOscillatorFFTTemp&) = delete;

    MFFT<float>& Get() { return *mFFT; }

private:
    MFFT<float>* mFFT;
};

/// One single-cycle waveform of 8192 samples: its settings (an edited copy that editors change
/// and a render copy that Initialize renders), the shape tables it draws from, and the rendered
/// cycle with its guard samples, read by the oscillator kernels through Interpolator under the
/// oscillator's lock. Its presets ("MSignalGenerator") are its whole stored settings.
class MOscillator : public MPresetBase
{
public:
    static constexpr int kCycle = 8192;
    static constexpr int kShapeCount = 16;
    static constexpr int kStepShapeCount = 37;
    static constexpr int kStepShapeLength = 1024;
    static constexpr int kStepCount = 32;
    static constexpr int kHarmonicCount = 256;
    static constexpr int kAddedHarmonics = 7;

    using NotifyEvent = MEvent<MOnNotifyParams, MHandlerNoAdditionals>;
    using ItemEvent = MEvent<MOnItemParams<int>, MHandlerNoAdditionals>;

    struct MHarmonicDetectionMode
    {
        enum Enum : int32_t
        {
            Quick,
            AccurateByDetection,
            AccurateByPitch
        };
        static const char* const Names[3];
    };

    struct SettingsNormal
    {
        SettingsNormal();
        /// Back to the defaults: the default custom shape, no custom sample, eight plain steps,
        /// identity transforms.
        void Clear();
        /// The custom shape (0, 0), (0.25, 1), (0.75, -1), (1, 0) over the range -1 .. 1.
        void CreateDefaultCustomShape();

        MEnvelope Envelope;
        bool CustomSampleLoaded = false;
        float CustomSample[kCycle];
        int32_t StepItemCount = 8;
        int32_t Types[kStepCount];
        bool StepBaseLowest = true;
        int32_t StepQuantization = 1;
        double Fundamental = 1.0;
        bool TransformEnable = false;
        bool AmplitudeTransformEnable = false;
        MEnvelope Transform;
        MEnvelope AmplitudeTransform;
    };

    struct ParameterSetNormal
    {
        ParameterSetNormal();
        double Value;
        double EnvelopeDepth;
        double StepDepth;
        double Smoothness;
        double Depth;
        double Phase;
        double Skew;
        double FullSkew;
        double Halve;
        double Harmonic[kAddedHarmonics];
        double HarmonicPhase[kAddedHarmonics];
        double Item[kStepCount];
        bool PostEnable;
        bool PostWrap;
        double PostScale;
        double PostAdd;
    };

    struct ParameterSetHarmonics
    {
        ParameterSetHarmonics();
        float Magnitudes[kHarmonicCount];
        float Phases[kHarmonicCount];
        double Harmonicity;
        double Slope;
        double Fullness;
        double FundamentalMinimum;
        double SampleRatio;
        double Sharpen;
        double Noise;
        double Clean;
        double Compress;
        double Harmonize;
    };

    struct GeneratorState
    {
        int32_t Count = 32;
        int64_t Seed = 0;
        double SamplePosition = 0.2;
        double SampleAveraging = 1.0;
        int32_t DetectionMode = MHarmonicDetectionMode::AccurateByPitch;
        MStringT<60> SampleFilePath;
        bool SampleAvailable = false;
        MAudioBuffer Sample;
        MAudioBuffer SamplePeriod;
        float SampleMagnitudes[kHarmonicCount] = {};
        float SamplePhases[kHarmonicCount] = {};
        MStringT<60> Log;
    };

    /// The owner's parameters the editor binds its four knobs to; any of them may be null.
    struct ShapeParameters
    {
        MParameter* Shape = nullptr;
        MParameter* EnvelopeDepth = nullptr;
        MParameter* StepDepth = nullptr;
        MParameter* Smoothness = nullptr;
    };

    /// A band-limited table the owner builds from Spectrum; Initialize marks each one stale.
    struct MBandLimited
    {
        bool Valid = false;
    };

    /// Builds the shape tables on first use, then renders the default sine.
    MOscillator();
    MOscillator(const MOscillator&) = delete;
    MOscillator& operator=(const MOscillator&) = delete;
    ~MOscillator() override;

    /// Resets every setting; with initialize the default cycle is rendered too.
    void SetDefault(char initialize);
    /// Fills the process-wide tables once; any thread may call it, concurrent first calls wait.
    static void InitializeEssentialShapes();

    /// Copies the edited settings into the render copy. Takes no lock.
    void InitializeByEdited();
    /// Renders the render copy into Cycle under the lock and publishes it.
    void Initialize();
    /// Renders the edited copy into out (8192 samples) without lock and without Cycle.
    void RenderEdited(float* out);

    /// One Normal-mode cycle from set into out; clamps the set's Value and Depth in place.
    void RenderNormal(float* out, ParameterSetNormal& set, char analyse);
    /// The step-sequencer layer of set, its step values scaled by depth, into out.
    void RenderStepSequencer(const ParameterSetNormal& set, float* out, double depth);
    /// One Harmonics-mode cycle from the first Generator.Count harmonics of set.
    void RenderHarmonics(float* out, ParameterSetHarmonics& set, char analyse);
    /// Analyses 8192 samples into 256 magnitudes and phases that render them back, then switches
    /// to Harmonics mode with 256 harmonics and renders.
    void ConvertBufferToHarmonics(const float* cycle, float* magnitudes, float* phases);
    /// Regenerates the set's magnitudes and phases from its ten generator values and the seed.
    void HarmonicGenerator(ParameterSetHarmonics& set);
    /// Randomises the edited set's generator values; a full amount draws a new seed too.
    void RandomizeHarmonicGenerator(double amount);
    /// Cuts periods of the detected pitch out of Generator.Sample, averages them into one cycle
    /// and converts it into the sample harmonics; the outcome is in Generator.Log.
    void HarmonicGeneratorAnalyzeSample();
    /// Normal mode only: the rendered cycle becomes the harmonics of the edited set.
    void ConvertShapeToHarmonics();

    /// Writes the oscillator into the store's element, or reads it (after a reset) and renders.
    void Store(MXmlStore& store);
    /// The shape operations, post-processing, transforms and custom sample (Normal mode).
    void StoreAdvancedSettings(MXmlStore& store);
    /// The harmonics count, magnitudes and phases.
    void StoreHarmonics(MXmlStore& store);
    /// The generator's values, the analysis-sample settings and the analysis result.
    void StoreHarmonicGenerator(MXmlStore& store);

    /// The first channel of buffer, resampled in place to one cycle, becomes the custom sample.
    void LoadCustomSample(MAudioBuffer& buffer);
    /// Turns the custom sample off; its samples stay.
    void ClearCustomSample();

    /// The preset base's name and information (unless silent), then the whole oscillator; false
    /// when the user cancelled.
    bool SavePreset(MXmlItem& preset, int index, MControl* control, char silent,
                    const MStringT<60>& name) override;
    /// Reads the whole oscillator from preset and renders it; always true.
    bool LoadPreset(MXmlItem& preset, MControl* control) override;
    /// Harmonics mode only: new generator values and seed, and their harmonics in both sets.
    /// Renders nothing; the caller initialises.
    void RandomizeUsingPresets() override;
    /// The preset manager randomised the oscillator: the owner is told through OnChange.
    void OnRandomizeHandler(MOnNotifyParams& params);
    /// Queues OnChange on the global processor unless it has no handler or one is pending.
    void FireOnChange();

    /// The text editors show for a shape position; makes the shape tables first.
    static MStringT<60> GetText(double position);
    /// The position (0 .. 15) of the essential shape named name, ignoring ASCII case; -1 for a
    /// name of no shape. Makes the shape tables first.
    static int FindShape(const MStringT<60>& name);

    /// The largest magnitude of n samples (0 for none; samples that are not numbers are passed
    /// over). A compare the compiler keeps in vector registers, not a library call per sample.
    static float GetPeak(const float* samples, int n)
    {
        float peak = 0;
        for (int i = 0; i < n; ++i) {
            const float a = std::fabs(samples[i]);
            peak = a > peak ? a : peak;
        }
        return peak;
    }

    /// The rendered cycle; samples -1 to 8193 are readable.
    const float* GetCycle() const { return Cycle + 1; }

    MOscillatorInterpolator Interpolator;
    double ScaleRatio = 1.0;
    double ScaledLength = 8192.0;
    double BlendPosition = 0;
    float Cycle[1 + kCycle + 2] = {};
    double ScaleX = 1.0;
    double ScaleY = 1.0;
    bool Normalize = true;
    bool Invert = false;
    bool InitializePending = false;
    MSynchronizer* Synchronizer = nullptr;
    MRWLock RWLock;
    MSmoothingGauss<float> Smoothing;
    MLock SmoothingLock;
    SettingsNormal Normal;
    ParameterSetNormal NormalParameters;
    ParameterSetNormal EditedNormalParameters;
    GeneratorState Generator;
    ParameterSetHarmonics HarmonicsParameters;
    ParameterSetHarmonics EditedHarmonicsParameters;
    /// The zoom of the editor's viewer, stored with the oscillator.
    MZoomState Zoom;
    MPresetManager Presets;

    NotifyEvent OnShapeChange, OnEnvelopeDepthChange, OnStepDepthChange, OnSmoothnessChange, OnPhaseChange,
        OnSkewChange, OnFullSkewChange, OnHalveChange, OnInvertChange, OnDepthChange, OnPostScaleChange,
        OnPostAddChange;
    ItemEvent OnStepValueChange, OnStepTypeChange, OnHarmonicChange, OnHarmonicPhaseChange;
    NotifyEvent OnHarmonicityChange, OnSlopeChange, OnFullnessChange, OnFundamentalMinimumChange,
        OnSampleRatioChange, OnSharpenChange, OnNoiseChange, OnCleanChange, OnCompressChange,
        OnHarmonizeChange;
    ItemEvent OnMagnitudeChange, OnHarmonicsPhaseChange;
    NotifyEvent OnActualiseEditor, OnActualiseAdvanced, OnActualiseStepSequencer, OnActualiseGenerator,
        OnActualiseEditorB, OnInvalidateViewer, OnChange, OnInitialize;

    int32_t Mode = MOscillatorMode::Normal;
    bool HighFrequency = false;
    bool InterpolateShapeChanges = true;
    /// Set by the owner; borrowed, it outlives the oscillator's editors.
    ShapeParameters* ShapeParameter = nullptr;
    double HighlightPosition = -1.0;
    bool Interpolate10 = true;
    bool Assignable = true;
    bool Modified = false;
    bool RegenerateHarmonics = false;
    std::vector<MBandLimited> BandLimited;
    int32_t HighestHarmonic = 2147483647;
    float Spectrum[kCycle] = {};
    bool SpectrumEnabled = false;

    static float Essentials[kShapeCount][kCycle];
    static float EssentialsRectangleHFO[kCycle];
    static float StepSequencerShapes[kStepShapeCount][kStepShapeLength];
    static const char* TypeNames[kShapeCount];
    /// Shape names to positions, over TypeNames; built on its first look-up, which FindShape
    /// makes only once the names exist.
    static const MKeywordResolver<kShapeCount, 2, int> KeywordResolver;
    static const char* StepSequencerTypeNames[kStepShapeCount];
    static int PrecomputationDone;
    static double Sine, Default, Triangle, Rectangle, Saw;
    static bool ShowHighlightPosition;
};
