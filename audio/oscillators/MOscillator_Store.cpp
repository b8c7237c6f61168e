/*
 * Saves and loads the oscillator's settings as XML, with the same code walking the fields in both
 * directions; IsStoring decides which. Store resets the object on a load, handles the common
 * flags, then passes on to the harmonics or the normal-mode settings, depending on Mode. The
 * Double, Bool and Int helpers of AttributeStore leave out values equal to their defaults, so the
 * defaults named here are part of the file format. Loaded values go to the edited parameter sets
 * first, which are then copied to NormalParameters or HarmonicsParameters.
 */
#include "audio/oscillators/MOscillator.h"
#include "io/MMemoryStream.h"
#include "io/MVariant.h"
#include "kernel/MException.h"
#include "kernel/MKeywordResolver.h"
#include "kernel/MStringFormatter.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlStore.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

using AttributeName = MStringAndHashT<24>;

// Item0, Types12, Harmonic5: the base name and the decimal index.
MStringT<60> IndexedName(const MStringT<60>& base, int index)
{
    return MStringT<60>::Format("{0}{1}").arg(base).arg(index).GetText();
}

// One attribute of the element in the store's direction. A double equal to its default (within
// 1e-10) or not a number is not written; a read value that is not finite keeps the default,
// so "nan" or "1e999" in a file never reaches the render.
struct AttributeStore
{
    MXmlStore& store;
    MXmlItem& item;

    bool Storing() const { return store.IsStoring(); }

    void Double(const AttributeName& name, double& value, double defaultValue)
    {
        if (Storing()) {
            if (std::isnan(value) || std::fabs(value - defaultValue) < 1e-10) {
                // Removing the attribute, and not merely skipping it, matters when the element
                // already holds a value from an earlier save.
                item.DeleteAttribute(name);
            } else {
                MVariant v;
                v.SetDouble(value);
                item.SetAttribute(name, v);
            }
            return;
        }
        value = defaultValue;
        if (item.HasAttribute(name)) {
            // GetAttribute takes no name: it returns what the HasAttribute just before it found,
            // so no other look-up may come between the two.
            const double read = item.GetAttribute().GetDouble();
            if (std::isfinite(read))
                value = read;
        }
    }
    // Always written; an absent or non-finite value keeps the field.
    void DoubleKept(const AttributeName& name, double& value)
    {
        // A load relies on SetDefault having run before, since a missing value leaves whatever the
        // field holds.
        if (Storing()) {
            MVariant v;
            v.SetDouble(value);
            item.SetAttribute(name, v);
            return;
        }
        if (item.HasAttribute(name)) {
            const double read = item.GetAttribute().GetDouble();
            if (std::isfinite(read))
                value = read;
        }
    }
    void Bool(const AttributeName& name, bool& value, bool defaultValue)
    {
        if (Storing()) {
            if (value == defaultValue) {
                item.DeleteAttribute(name);
            } else {
                MVariant v;
                v.SetInt8(value ? 1 : 0);
                item.SetAttribute(name, v);
            }
            return;
        }
        value = item.HasAttribute(name) ? item.GetAttribute().GetInt8() != 0 : defaultValue;
    }
    void Int(const AttributeName& name, int32_t& value, int32_t defaultValue)
    {
        if (Storing()) {
            if (value == defaultValue) {
                item.DeleteAttribute(name);
            } else {
                MVariant v;
                v.SetInt32(value);
                item.SetAttribute(name, v);
            }
            return;
        }
        value = item.HasAttribute(name) ? item.GetAttribute().GetInt32() : defaultValue;
    }
    // An indexed value: the attribute, or a child of that name whose "value" wins.
    template <class T, class Read>
    void Indexed(const MStringT<60>& base, int index, T& value, T defaultValue, Read read)
    {
        const MStringT<60> key = IndexedName(base, index);
        const AttributeName name(key);
        if (Storing()) {
            // Only double and int32_t have a way to be written here; a float instantiation
            // compiles but stores nothing, and StoreHarmonics uses it for reading alone.
            if constexpr (std::is_same_v<T, double>)
                Double(name, value, defaultValue);
            else if constexpr (std::is_same_v<T, int32_t>)
                Int(name, value, defaultValue);
            return;
        }
        // The default goes in first because ReadFinite and ReadFloat leave the value alone when
        // the number is not finite.
        value = defaultValue;
        if (item.HasAttribute(name))
            read(item.GetAttribute(), value);
        if (MXmlItem* child = item.GetExistingSubItem(key))
            if (child->HasAttribute(AttributeName("value")))
                read(child->GetAttribute(), value);
    }
};

bool IsEmptyItem(MXmlItem& item)
{
    return item.GetAttributes().GetCount() == 0 && item.GetChildren().GetCount() == 0;
}

void ReadFinite(const MVariant& v, double& value)
{
    const double read = v.GetDouble();
    if (std::isfinite(read))
        value = read;
}
void ReadFloat(const MVariant& v, float& value)
{
    const double read = v.GetDouble();
    if (std::isfinite(read))
        value = static_cast<float>(read);
}
void ReadInt(const MVariant& v, int32_t& value)
{
    value = v.GetInt32();
}

int32_t ClampInt(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// Floats of a compressed byte value: at most count of them (never more is inflated), the rest
// of them zero; a value that is not bytes is ignored.
void ReadFloats(MXmlItem& child, float* values, int count)
{
    if (count <= 0)
        return;
    try {
        child.GetValue(values, count * 4, 1, 2);
    } catch (const MException&) {
    }
}

// The total sample count a FLAC stream announces in its stream information; -1 when the bytes
// do not start that way.
long long FLACTotalSamples(const unsigned char* bytes, long long size)
{
    // The test needs 42 bytes: the marker, a 4-byte block header and 34 bytes of stream
    // information. The lower seven bits of byte 4 are the block type, 0 for stream information;
    // the top bit only marks the last block.
    if (size < 8 + 34 || std::memcmp(bytes, "fLaC", 4) != 0 || (bytes[4] & 0x7F) != 0)
        return -1;
    const unsigned char* info = bytes + 8;
    // The count has 36 bits: the low half of byte 13 and bytes 14 to 17. The casts come before the
    // shifts, since an int is too narrow for them. For 8192 samples info[16] is 0x20 and the rest
    // of the count is 0.
    return (static_cast<long long>(info[13] & 0x0F) << 32) | (static_cast<long long>(info[14]) << 24) |
           (static_cast<long long>(info[15]) << 16) | (static_cast<long long>(info[16]) << 8) | info[17];
}

} // namespace

void MOscillator::Store(MXmlStore& store)
{
    const bool storing = store.IsStoring();
    // A file leaves out default values and the settings of the unused mode, so a load must start
    // from the defaults, or parts of the previous state would remain.
    if (!storing)
        SetDefault(false);
    MXmlItem& item = store.GetElement();
    AttributeStore a{store, item};

    static const MKeywordResolver<2, 2, int> modes(MOscillatorMode::Names);
    const AttributeName modeName("Mode");
    if (storing) {
        if (Mode != MOscillatorMode::Normal) {
            MVariant v;
            v.SetString(MStringT<60>(MOscillatorMode::Names[Mode == MOscillatorMode::Harmonics ? 1 : 0]));
            item.SetAttribute(modeName, v);
        } else {
            item.DeleteAttribute(modeName);
        }
    } else {
        Mode = MOscillatorMode::Normal;
        if (item.HasAttribute(modeName)) {
            const MStringT<60> text = item.GetAttribute().GetString();
            const int found = text.IsEmpty() ? -1 : modes.Get(text);
            // Missing, empty and unknown text all end in the normal mode, which is why Normal
            // itself is never written.
            Mode = found == 1 ? MOscillatorMode::Harmonics : MOscillatorMode::Normal;
        }
    }

    a.Bool("Normalize", Normalize, true);
    a.Bool("Invert", Invert, false);
    // The default depends on HighFrequency: a file without this attribute loads as false when
    // HighFrequency is set and as true otherwise.
    a.Bool("InterpolateShapeChanges", InterpolateShapeChanges, !HighFrequency);
    // This field is static, so loading one oscillator changes it for all of them.
    a.Bool("ShowHighlightPosition", ShowHighlightPosition, true);
    a.Bool("Interpolate10", Interpolate10, true);
    a.Bool("Assignable", Assignable, true);

    // The outer child stays, also empty; the zoom state removes its own child when default.
    MXmlStore zoomStore(store, item.GetSubItem("Zoom"));
    Zoom.Store(zoomStore, MStringT<60>("Zoom"));

    if (Mode == MOscillatorMode::Harmonics) {
        MXmlStore harmonics(store, item.GetSubItem("Harmonics"));
        // Count is read here, and StoreHarmonicGenerator needs it for the length of its sample
        // arrays, so the order must stay. This branch does not write the settings of the normal
        // mode.
        StoreHarmonics(harmonics);
        StoreHarmonicGenerator(harmonics);
    } else {
        ParameterSetNormal& set = EditedNormalParameters;
        // Sine is 5 only after the shape tables have been built and -1 before that, so the tables
        // must exist before a save or a load.
        a.Double("value", set.Value, Sine);
        a.Double("Smoothness", set.Smoothness, 0);
        if (!storing)
            set.Smoothness = std::fmin(1.0, std::fmax(0.0, set.Smoothness));
        a.Double("EnvelopeDepth", set.EnvelopeDepth, 0);

        MEnvelope& shape = Normal.Envelope;
        if (storing) {
            // These points must match what CreateDefaultCustomShape makes, since an envelope equal
            // to them is not written and a load without the child calls that method.
            static const double defaultPoints[4][2] = {{0, 0}, {0.25, 1}, {0.75, -1}, {1, 0}};
            bool isDefault = shape.GetCount() == 4;
            for (int i = 0; isDefault && i < 4; ++i)
                isDefault = std::fabs(shape.GetPoint(i).x - defaultPoints[i][0]) < 1e-10 &&
                            std::fabs(shape.GetPoint(i).y - defaultPoints[i][1]) < 1e-10;
            if (!isDefault) {
                MXmlStore sub(store, item.GetSubItem("Envelope"));
                shape.Store(sub, 1);
            }
        } else if (MXmlItem* child = item.GetExistingSubItem("Envelope")) {
            MXmlStore sub(store, *child);
            shape.Store(sub, 1);
        } else {
            Normal.CreateDefaultCustomShape();
        }

        MXmlItem& stepItem = item.GetSubItem("Step");
        MXmlStore stepStore(store, stepItem);
        AttributeStore s{stepStore, stepItem};
        s.Int("StepItemCount", Normal.StepItemCount, 8);
        s.Double("StepDepth", set.StepDepth, 0);
        s.Bool("StepBaseLowest", Normal.StepBaseLowest, true);
        s.Int("StepQuantization", Normal.StepQuantization, 1);
        // A file may hold any count: only 32 steps exist.
        if (!storing)
            Normal.StepItemCount = ClampInt(Normal.StepItemCount, 0, kStepCount);
        const int n = ClampInt(Normal.StepItemCount, 0, kStepCount);

        const AttributeName stepPreset("STEPPRESET");
        const ParameterSetNormal pattern;
        if (storing) {
            // All items are compared and not just the first n, because a load that finds the
            // marker replaces the whole array. The marker's value is never read; its presence
            // alone counts.
            bool isPattern = true;
            for (int i = 0; isPattern && i < kStepCount; ++i)
                isPattern = std::fabs(set.Item[i] - pattern.Item[i]) < 1e-10;
            if (isPattern) {
                MVariant zero;
                zero.SetInt32(0);
                item.SetAttribute(stepPreset, zero);
            } else {
                item.DeleteAttribute(stepPreset);
            }
            for (int i = 0; i < n; ++i) {
                if (isPattern)
                    stepItem.DeleteAttribute(AttributeName(IndexedName(MStringT<60>("Item"), i)));
                else
                    s.Indexed(MStringT<60>("Item"), i, set.Item[i], 1.0, ReadFinite);
            }
        } else if (item.HasAttribute(stepPreset)) {
            std::memcpy(set.Item, pattern.Item, sizeof set.Item);
        } else {
            for (int i = 0; i < n; ++i)
                s.Indexed(MStringT<60>("Item"), i, set.Item[i], 1.0, ReadFinite);
        }
        for (int i = 0; i < n; ++i) {
            s.Indexed(MStringT<60>("Types"), i, Normal.Types[i], 0, ReadInt);
            if (!storing)
                Normal.Types[i] = ClampInt(Normal.Types[i], 0, kStepShapeCount - 1);
        }
        // This runs on a load too, as GetSubItem above may have added the element. After the
        // deletion stepItem, stepStore and s refer to nothing and must not be used.
        if (IsEmptyItem(stepItem))
            item.DeleteSubItems("Step");

        // Has to come after every read into the edited set, because it ends by copying that set to
        // NormalParameters.
        StoreAdvancedSettings(store);
    }

    Presets.CurrentState->Store(store);

    if (!storing) {
        // The store carries the sample's path and harmonics but not its audio, so audio held from
        // before the load no longer belongs to this state.
        Generator.Sample.Clear();
        Generator.SamplePeriod.Clear();
        RegenerateHarmonics = false;
        Modified = false;
        InitializeByEdited();
        Initialize();
    }
}

// The switches and amounts go to the Operations child; the custom sample goes to its parent, so an
// empty Operations can be dropped without losing the sample.
void MOscillator::StoreAdvancedSettings(MXmlStore& store)
{
    const bool storing = store.IsStoring();
    MXmlItem& element = store.GetElement();
    MXmlItem& operations = element.GetSubItem("Operations");
    MXmlStore sub(store, operations);
    AttributeStore a{sub, operations};
    ParameterSetNormal& set = EditedNormalParameters;
    a.Double("Phase", set.Phase, 0);
    a.Double("Skew", set.Skew, 0);
    a.Double("FullSkew", set.FullSkew, 0);
    a.Double("Halve", set.Halve, 0);
    if (!storing) {
        // Out of range these warp past the cycle; the editors keep them within -1 .. 1.
        for (double* v : {&set.Phase, &set.Skew, &set.FullSkew, &set.Halve})
            *v = std::fmin(1.0, std::fmax(-1.0, *v));
    }
    a.Bool("PostEnable", set.PostEnable, false);
    a.Bool("PostWrap", set.PostWrap, false);
    a.Double("PostScale", set.PostScale, 1.0);
    a.Double("PostAdd", set.PostAdd, 0);
    a.Bool("TransformEnable", Normal.TransformEnable, false);
    a.Bool("AmplitudeTransformEnable", Normal.AmplitudeTransformEnable, false);
    for (int k = 2; k <= 8; ++k) {
        // The names carry the harmonic's number while the array starts at 0: Harmonic2 is
        // Harmonic[0], which matches the j + 2 in RenderNormal.
        a.Double(AttributeName(IndexedName(MStringT<60>("Harmonic"), k)), set.Harmonic[k - 2], 0);
        a.Double(AttributeName(IndexedName(MStringT<60>("HarmonicPhase"), k)), set.HarmonicPhase[k - 2], 0);
    }
    a.Double("Fundamental", Normal.Fundamental, 1.0);

    // The switches must be read first, since they decide whether a curve is read. A curve that is
    // off is not written, so its points do not survive a save and a load.
    if (Normal.TransformEnable) {
        MXmlStore t(sub, operations.GetSubItem("Transform"));
        Normal.Transform.Store(t, 1);
    }
    if (Normal.AmplitudeTransformEnable) {
        MXmlStore t(sub, operations.GetSubItem("AmplitudeTransform"));
        Normal.AmplitudeTransform.Store(t, 1);
    }

    if (storing) {
        if (Normal.CustomSampleLoaded) {
            MXmlItem& child = element.GetSubItem("CustomSample");
            MVariant depth;
            depth.SetDouble(set.Depth);
            child.SetAttribute(AttributeName("Depth"), depth);
            MAudioBuffer buffer;
            float* channel = Normal.CustomSample;
            // The buffer works directly on the member array without owning it; Detach has to run
            // before the buffer is destroyed, so that the array stays with the oscillator.
            buffer.Attach(&channel, 1, kCycle, 0);
            MMemoryStream stream;
            buffer.SaveFLAC(stream);
            buffer.Detach();
            child.SetValue(stream.GetData(), stream.GetSize(), 0);
            // A load looks only for the presence of this attribute. Without it the bytes are taken
            // as raw floats.
            MVariant flac;
            flac.SetInt8(1);
            child.SetAttribute(AttributeName("flac"), flac);
        }
    } else if (MXmlItem* child = element.GetExistingSubItem("CustomSample")) {
        // Set before the data is looked at: an element whose stream cannot be decoded still counts
        // as a loaded sample, one of silence.
        Normal.CustomSampleLoaded = true;
        if (child->HasAttribute(AttributeName("Depth")))
            ReadFinite(child->GetAttribute(), set.Depth);
        if (child->HasAttribute(AttributeName("flac"))) {
            MMemoryStream stream;
            child->GetValue(stream, 0);
            // Only one cycle is kept: a stream announcing another length is silence without
            // decoding, and one of unknown length is silence as soon as it holds more.
            const long long total = FLACTotalSamples(stream.GetData(), stream.GetSize());
            MAudioBuffer decoded;
            // A total of -1, for bytes that do not start as FLAC, also skips the decoder and ends
            // as silence; 0 is FLAC's own mark for an unknown length.
            if (total == 0 || total == kCycle)
                static_cast<void>(decoded.TryLoadFLAC(stream, kCycle + 1)); // longer: stays empty
            if (decoded.GetLength() == kCycle)
                std::memcpy(Normal.CustomSample, decoded.GetChannel(0), sizeof Normal.CustomSample);
            else
                std::memset(Normal.CustomSample, 0, sizeof Normal.CustomSample);
        } else if (!child->GetValue().IsEmpty()) {
            child->GetValue(Normal.CustomSample, kCycle * 4, 1, 0);
        }
    } else {
        Normal.CustomSampleLoaded = false;
        set.Depth = 0;
    }

    // Runs on a save too, and after the sample branch, because Depth is part of the set.
    NormalParameters = EditedNormalParameters;
    if (IsEmptyItem(operations))
        element.DeleteSubItems("Operations");
}

void MOscillator::StoreHarmonics(MXmlStore& store)
{
    const bool storing = store.IsStoring();
    MXmlItem& item = store.GetElement();
    const AttributeName countName("Count");
    if (storing) {
        MVariant v;
        v.SetInt32(Generator.Count);
        item.SetAttribute(countName, v);
    } else if (item.HasAttribute(countName)) {
        // Only 256 harmonics exist.
        Generator.Count = ClampInt(item.GetAttribute().GetInt32(), 0, kHarmonicCount);
    }
    // A save needs the limit as well, because n is the number of floats taken from each array: at
    // most 256, or 1024 bytes.
    const int n = ClampInt(Generator.Count, 0, kHarmonicCount);
    ParameterSetHarmonics& set = EditedHarmonicsParameters;
    if (storing) {
        item.GetSubItem("Magnitudes").SetValue(set.Magnitudes, n * 4LL, 1);
        item.GetSubItem("Phases").SetValue(set.Phases, n * 4LL, 1);
    } else if (MXmlItem* magnitudes = item.GetExistingSubItem("Magnitudes")) {
        ReadFloats(*magnitudes, set.Magnitudes, n);
        ReadFloats(item.GetSubItem("Phases"), set.Phases, n);
    } else {
        // Without a Magnitudes child the values come one by one from X0, Y0, X1, Y1 and so on; a
        // missing or non-finite one becomes 0.
        AttributeStore a{store, item};
        for (int i = 0; i < n; ++i) {
            a.Indexed(MStringT<60>("X"), i, set.Magnitudes[i], 0.0f, ReadFloat);
            a.Indexed(MStringT<60>("Y"), i, set.Phases[i], 0.0f, ReadFloat);
        }
    }
    HarmonicsParameters = EditedHarmonicsParameters;
}

void MOscillator::StoreHarmonicGenerator(MXmlStore& store)
{
    const bool storing = store.IsStoring();
    MXmlItem& item = store.GetElement();
    AttributeStore a{store, item};
    ParameterSetHarmonics& set = EditedHarmonicsParameters;
    a.DoubleKept("Harmonicity", set.Harmonicity);
    a.DoubleKept("Slope", set.Slope);
    a.DoubleKept("Fullness", set.Fullness);
    a.DoubleKept("FundamentalMinimum", set.FundamentalMinimum);
    a.DoubleKept("SampleRatio", set.SampleRatio);
    const AttributeName seedName("Seed");
    if (storing) {
        MVariant v;
        v.SetInt64(Generator.Seed);
        item.SetAttribute(seedName, v);
    } else if (item.HasAttribute(seedName)) {
        Generator.Seed = item.GetAttribute().GetInt64();
    }
    a.DoubleKept("SamplePosition", Generator.SamplePosition);
    a.Double("SampleAveraging", Generator.SampleAveraging, 1.0);

    static const MKeywordResolver<3, 2, int> detection(MHarmonicDetectionMode::Names);
    const AttributeName detectionName("DetectionMode");
    if (storing) {
        if (Generator.DetectionMode != MHarmonicDetectionMode::AccurateByPitch) {
            MVariant v;
            v.SetString(MStringT<60>(MHarmonicDetectionMode::Names[ClampInt(Generator.DetectionMode, 0, 2)]));
            item.SetAttribute(detectionName, v);
        } else {
            item.DeleteAttribute(detectionName);
        }
    } else {
        int found = -1;
        if (item.HasAttribute(detectionName)) {
            const MStringT<60> text = item.GetAttribute().GetString();
            found = text.IsEmpty() ? -1 : detection.Get(text);
        }
        // A missing or unknown name falls back to AccurateByPitch, the mode a save leaves out.
        Generator.DetectionMode = found < 0 ? MHarmonicDetectionMode::AccurateByPitch : found;
    }

    const AttributeName pathName("SampleFilePath");
    if (storing) {
        MVariant v;
        v.SetString(Generator.SampleFilePath);
        item.SetAttribute(pathName, v);
    } else if (item.HasAttribute(pathName)) {
        Generator.SampleFilePath = item.GetAttribute().GetString();
    }
    a.Bool("SampleAvailable", Generator.SampleAvailable, false);

    // The flag was read just above and Count by StoreHarmonics, so both are settled when the
    // arrays are sized.
    if (Generator.SampleAvailable) {
        const int n = ClampInt(Generator.Count, 0, kHarmonicCount);
        if (storing) {
            item.GetSubItem("SampleMagnitudes").SetValue(Generator.SampleMagnitudes, n * 4LL, 1);
            item.GetSubItem("SamplePhases").SetValue(Generator.SamplePhases, n * 4LL, 1);
        } else {
            ReadFloats(item.GetSubItem("SampleMagnitudes"), Generator.SampleMagnitudes, n);
            ReadFloats(item.GetSubItem("SamplePhases"), Generator.SamplePhases, n);
        }
    }

    // The dot is part of the attribute name; these values sit on the same element as the ones
    // above, not in a child.
    a.Double("PostProcess.Sharpen", set.Sharpen, 0);
    a.Double("PostProcess.Noise", set.Noise, 0);
    a.Double("PostProcess.Clean", set.Clean, 0);
    a.Double("PostProcess.Compress", set.Compress, 0);
    a.Double("PostProcess.Harmonize", set.Harmonize, 0);
    // StoreHarmonics has copied the set already, but before these values were read; without this
    // second copy they would stay in the edited set alone.
    HarmonicsParameters = EditedHarmonicsParameters;
}
