/*
 * Takes oscillators through their stored form and back, and checks what a load makes of bad or
 * missing data. Store works in both directions, chosen by the flag of the MXmlStore it gets. A
 * round trip is judged by cycles, stored text or single settings; since settings go into the
 * edited sets, InitializeByEdited and Initialize run before a cycle is compared. Loading acts on
 * an existing oscillator, so old values must give way to defaults. The preset tests add the
 * manager, whose presets hold the same form as a plain save.
 */
#include "audio/oscillators/MOscillator.h"
#include "io/MMemoryStream.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MRand.h"
#include "tests/xml/TestXml.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

void SaveOscillator(MOscillator& osc, MXmlItem& item)
{
    MXmlStore store(item, MXmlStore::kStoring);
    osc.Store(store);
}

// The item is not const because reading can add children to it, as the Zoom check further down
// shows.
void LoadOscillator(MOscillator& osc, MXmlItem& item)
{
    MXmlStore store(item, 0);
    osc.Store(store);
}

void LoadOscillatorXml(MOscillator& osc, const std::string& xml)
{
    BytesStream stream(xml);
    MXmlItem root;
    root.LoadXML(stream);
    LoadOscillator(osc, root);
}

// Copies the cycle, so that a later render cannot change what was kept for comparison.
std::vector<float> CycleOf(const MOscillator& osc)
{
    return std::vector<float>(osc.GetCycle(), osc.GetCycle() + 8192);
}

} // namespace

TEST(MOscillatorStore, FreshOscillatorStoresTheShortForm)
{
    // The switch is static and shared by all oscillators, so it is set here to keep the stored
    // text independent of what ran before.
    MOscillator::ShowHighlightPosition = true;
    MOscillator osc;
    MXmlItem item("Osc");
    SaveOscillator(osc, item);
    // Defaults are left out, so little remains: the step preset and an empty Zoom.
    EXPECT_EQ(Dump(item, false), "Osc[STEPPRESET=0;](){Zoom[](){}}");

    // Loading an empty element gives the defaults.
    MOscillator other;
    // Values away from the defaults go in first, so the checks show a reset and not just untouched
    // fields.
    other.EditedNormalParameters.Value = 9;
    other.Normalize = false;
    MXmlItem empty("Osc");
    LoadOscillator(other, empty);
    EXPECT_EQ(other.EditedNormalParameters.Value, 5.0);
    EXPECT_TRUE(other.Normalize);
    EXPECT_EQ(CycleOf(other), CycleOf(osc));
}

TEST(MOscillatorStore, SavedAndReloadedRendersTheSameCycle)
{
    // The position in this list matters: the loop below compares index 4, the custom sample, with
    // a tolerance. A case inserted before it would shift that index.
    const std::vector<std::function<void(MOscillator&)>> settings = {
        [](MOscillator& o) { o.EditedNormalParameters.Value = 7.3; },
        [](MOscillator& o) {
            o.EditedNormalParameters.StepDepth = 0.6;
            o.Normal.StepItemCount = 5;
            o.Normal.Types[2] = 13;
            o.EditedNormalParameters.Item[1] = 0.25;
            o.Normal.StepBaseLowest = false;
        },
        [](MOscillator& o) {
            MOscillator::ParameterSetNormal& s = o.EditedNormalParameters;
            s.Phase = 0.1;
            s.Skew = -0.4;
            s.FullSkew = 0.3;
            s.Halve = 0.2;
            s.Harmonic[2] = 0.5;
            s.HarmonicPhase[2] = 0.7;
            s.PostEnable = true;
            s.PostWrap = true;
            s.PostScale = 1.7;
            s.Smoothness = 0.2;
            o.Normal.Fundamental = 0.5;
            o.Normal.TransformEnable = true;
            o.Normal.Transform.GetPoint(1).y = 0.6;
            o.Invert = true;
        },
        [](MOscillator& o) {
            o.EditedNormalParameters.EnvelopeDepth = 0.5;
            o.Normal.Envelope.Points.Add(new MEnvelopeItem(0.9, 0.5, 0));
            o.Normal.Envelope.RepairFull();
        },
        [](MOscillator& o) {
            MAudioBuffer sample;
            sample.Allocate(1, 8192);
            for (int i = 0; i < 8192; ++i)
                sample.GetChannel(0)[i] = static_cast<float>(std::sin(6 * M_PI * i / 8192) * 0.8);
            o.LoadCustomSample(sample);
            // Set once the sample is loaded, as a render without a custom sample drops the depth
            // to 0.
            o.EditedNormalParameters.Depth = 0.5;
        },
        [](MOscillator& o) {
            o.Mode = MOscillatorMode::Harmonics;
            o.Generator.Count = 64;
            o.Generator.Seed = 42;
            o.HarmonicGenerator(o.EditedHarmonicsParameters);
        },
        [](MOscillator& o) {
            o.Mode = MOscillatorMode::Harmonics;
            o.Normalize = false;
            o.Generator.Count = 256;
            for (int k = 0; k < 256; ++k) {
                o.EditedHarmonicsParameters.Magnitudes[k] = static_cast<float>(1.0 / (k + 1));
                o.EditedHarmonicsParameters.Phases[k] = static_cast<float>(k % 7 / 7.0);
            }
        },
    };
    for (size_t c = 0; c < settings.size(); ++c) {
        MOscillator osc;
        settings[c](osc);
        // The settings above fill the edited sets; these two calls bring them into the cycle that
        // CycleOf copies.
        osc.InitializeByEdited();
        osc.Initialize();
        MXmlItem item("Osc");
        SaveOscillator(osc, item);
        // Through the MBX form, as presets travel.
        MMemoryStream mbx;
        item.SaveMBX(mbx, 0);
        // The stream is at the end of what was just written, so it goes back to the start before
        // the read.
        mbx.Seek(0, MStream::SeekOrigin::Start);
        MXmlItem read;
        read.LoadMBX(mbx);
        MOscillator loaded;
        LoadOscillator(loaded, read);
        const std::vector<float> before = CycleOf(osc), after = CycleOf(loaded);
        if (c == 4) {
            // 24-bit samples: within their step, not bit for bit.
            for (int i = 0; i < 8192; ++i)
                ASSERT_NEAR(before[i], after[i], 1e-5) << "case " << c << " sample " << i;
        } else {
            EXPECT_EQ(before, after) << "case " << c;
        }
    }
}

TEST(MOscillatorStore, HostileValuesLoadClamped)
{
    MOscillator osc;
    // Two rules meet here. Values that are not finite fall back to the default: nan gives the
    // shape 5 and inf gives Smoothness 0, and 1e999 overflows a double and is treated alike.
    // Finite values outside the range go to the nearest limit: 40 steps become 32, types 99 and -3
    // become 36 and 0, and phase -7 becomes -1.
    LoadOscillatorXml(
        osc, "<Osc value=\"nan\" Smoothness=\"inf\" EnvelopeDepth=\"1e999\">"
             "<Step StepItemCount=\"40\" StepDepth=\"0.5\" Types0=\"99\" Types1=\"-3\" Item2=\"nan\"/>"
             "<Operations Halve=\"2\" Phase=\"-7\" Skew=\"nan\" FullSkew=\"5\"/></Osc>");
    const MOscillator::ParameterSetNormal& set = osc.EditedNormalParameters;
    EXPECT_EQ(set.Value, 5.0);
    EXPECT_EQ(set.Smoothness, 0.0);
    EXPECT_EQ(set.EnvelopeDepth, 0.0);
    EXPECT_EQ(osc.Normal.StepItemCount, 32);
    EXPECT_EQ(osc.Normal.Types[0], 36);
    EXPECT_EQ(osc.Normal.Types[1], 0);
    EXPECT_EQ(set.Item[2], 1.0);
    EXPECT_EQ(set.Halve, 1.0);
    EXPECT_EQ(set.Phase, -1.0);
    EXPECT_EQ(set.Skew, 0.0);
    EXPECT_EQ(set.FullSkew, 1.0);
    for (const float v : CycleOf(osc))
        ASSERT_TRUE(std::isfinite(v));

    // Count 300 is held at the 256 harmonics; the data hold no more.
    MOscillator harmonics;
    // Lower-case harmonics is accepted as the mode. X0 and Y0 are the magnitude and phase at index
    // 0; index 255 has no attribute and loads as 0.
    LoadOscillatorXml(harmonics,
                      "<Osc Mode=\"harmonics\"><Harmonics Count=\"300\" X0=\"0.5\" Y0=\"0.25\"/></Osc>");
    EXPECT_EQ(harmonics.Mode, MOscillatorMode::Harmonics);
    EXPECT_EQ(harmonics.Generator.Count, 256);
    EXPECT_EQ(harmonics.EditedHarmonicsParameters.Magnitudes[0], 0.5f);
    EXPECT_EQ(harmonics.EditedHarmonicsParameters.Phases[0], 0.25f);
    EXPECT_EQ(harmonics.EditedHarmonicsParameters.Magnitudes[255], 0.0f);
}

TEST(MOscillatorStore, CompressedValuesReadNoMoreThanTheCount)
{
    // A value that inflates to far more than the harmonics hold: only what is kept is read.
    std::vector<float> large(1 << 20, 0.5f);
    MXmlItem item("Osc");
    {
        MVariant mode;
        mode.SetString(MStringT<60>("Harmonics"));
        item.SetAttribute(MStringAndHashT<24>("Mode"), mode);
        MXmlItem& h = item.GetSubItem("Harmonics");
        MVariant count;
        count.SetInt32(4);
        h.SetAttribute(MStringAndHashT<24>("Count"), count);
        // The last argument 1 asks for the compressed form. The value holds 1048576 floats, 4 MiB,
        // while a Count of 4 needs 16 bytes, so index 3 is the last one kept.
        h.GetSubItem("Magnitudes").SetValue(large.data(), large.size() * 4LL, 1);
        // The opposite case: two phases for a count of 4 leave the remaining ones at 0.
        const float two[2] = {0.25f, 0.75f};
        h.GetSubItem("Phases").SetValue(two, 8, 1);
    }
    MOscillator osc;
    LoadOscillator(osc, item);
    const MOscillator::ParameterSetHarmonics& set = osc.EditedHarmonicsParameters;
    EXPECT_EQ(osc.Generator.Count, 4);
    EXPECT_EQ(set.Magnitudes[3], 0.5f);
    EXPECT_EQ(set.Magnitudes[4], 0.0f);
    EXPECT_EQ(set.Phases[1], 0.75f);
    EXPECT_EQ(set.Phases[2], 0.0f);
}

TEST(MOscillatorStore, ModesStepsAndDetectionTexts)
{
    MOscillator osc;
    // The mode text Sine gives Normal. With STEPPRESET present the Item1 attribute is passed over,
    // so the item is -1 and not 0.3.
    LoadOscillatorXml(osc,
                      "<Osc Mode=\"Sine\" STEPPRESET=\"7\"><Step StepItemCount=\"4\" Item1=\"0.3\"/></Osc>");
    EXPECT_EQ(osc.Mode, MOscillatorMode::Normal);
    EXPECT_EQ(osc.EditedNormalParameters.Item[1], -1.0);

    // Without STEPPRESET the items are read, and the value of a child Item1 takes precedence over
    // the attribute of that name: 0.5, not 0.3.
    LoadOscillatorXml(osc,
                      "<Osc><Step StepItemCount=\"4\" Item1=\"0.3\"><Item1 value=\"0.5\"/></Step></Osc>");
    EXPECT_EQ(osc.EditedNormalParameters.Item[1], 0.5);
    EXPECT_EQ(osc.EditedNormalParameters.Item[0], 1.0);
    EXPECT_EQ(osc.EditedNormalParameters.Item[5], -1.0);

    for (int i = 0; i < 32; ++i)
        osc.EditedNormalParameters.Item[i] = 1.0;
    osc.Normal.StepItemCount = 8;
    MXmlItem item("Osc");
    SaveOscillator(osc, item);
    // Eight steps all at 1 leave no trace in the element, not even the STEPPRESET that a fresh
    // oscillator writes.
    EXPECT_EQ(Dump(item, false), "Osc[](){Zoom[](){}}");

    // The two texts load as 0 and 2; the oscillator is reused, so the second load has to replace
    // the first.
    LoadOscillatorXml(osc, "<Osc Mode=\"Harmonics\"><Harmonics DetectionMode=\"quick\"/></Osc>");
    EXPECT_EQ(osc.Generator.DetectionMode, 0);
    LoadOscillatorXml(osc, "<Osc Mode=\"Harmonics\"><Harmonics DetectionMode=\"Slow\"/></Osc>");
    EXPECT_EQ(osc.Generator.DetectionMode, 2);
}

TEST(MOscillatorStore, CustomSampleTravelsAsFLACOrRawFloats)
{
    MOscillator osc;
    // The array is filled directly and not through LoadCustomSample, so the flag is set by hand.
    osc.Normal.CustomSampleLoaded = true;
    for (int i = 0; i < 8192; ++i)
        osc.Normal.CustomSample[i] = static_cast<float>(std::sin(2 * M_PI * 5 * i / 8192) * 0.9);
    MXmlItem item("Osc");
    SaveOscillator(osc, item);
    MXmlItem* child = item.GetExistingSubItem("CustomSample");
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->HasAttribute(MStringAndHashT<24>("flac")));
    MOscillator loaded;
    LoadOscillator(loaded, item);
    EXPECT_TRUE(loaded.Normal.CustomSampleLoaded);
    for (int i = 0; i < 8192; ++i)
        ASSERT_NEAR(loaded.Normal.CustomSample[i], osc.Normal.CustomSample[i], 1e-6) << i;

    // Raw floats: exactly 32768 bytes, or the read throws.
    MXmlItem raw("Osc");
    // There is no flac attribute, so the bytes count as raw floats: 8192 * 4 = 32768.
    raw.GetSubItem("CustomSample").SetValue(osc.Normal.CustomSample, 32768, 0);
    MOscillator fromRaw;
    LoadOscillator(fromRaw, raw);
    EXPECT_EQ(0, std::memcmp(fromRaw.Normal.CustomSample, osc.Normal.CustomSample, 32768));
    // Replaces the value in the same child. 100 bytes are 25 floats, and the load throws rather
    // than fill a part of the cycle.
    raw.GetSubItem("CustomSample").SetValue(osc.Normal.CustomSample, 100, 0);
    EXPECT_THROW(LoadOscillator(fromRaw, raw), MException);

    // A FLAC stream of another length is a silent sample.
    MAudioBuffer half;
    half.Allocate(1, 4096);
    // The constant 0.5 is there to be noticed: if half a cycle were copied in, the check for zeros
    // below would fail.
    for (int i = 0; i < 4096; ++i)
        half.GetChannel(0)[i] = 0.5f;
    MMemoryStream flac;
    half.SaveFLAC(flac);
    MXmlItem wrong("Osc");
    MXmlItem& sample = wrong.GetSubItem("CustomSample");
    sample.SetValue(flac.GetData(), flac.GetSize(), 0);
    MVariant one;
    one.SetInt8(1);
    sample.SetAttribute(MStringAndHashT<24>("flac"), one);
    MOscillator silent;
    LoadOscillator(silent, wrong);
    EXPECT_TRUE(silent.Normal.CustomSampleLoaded);
    for (const float v : silent.Normal.CustomSample)
        ASSERT_EQ(v, 0.0f);
}

// flac writing to a pipe cannot go back to its stream information: the length stays unknown (0).
std::string UnknownLengthFLAC(int samples)
{
    // The sample count is part of the name, so calls with different lengths do not overwrite each
    // other's files.
    const std::string base = testing::TempDir() + "osc-unknown-" + std::to_string(samples);
    {
        // The inner block closes the stream, which flushes the samples before flac opens the file.
        std::ofstream raw(base + ".raw", std::ios::binary);
        for (int i = 0; i < samples; ++i) {
            // A ramp in steps of 37 that wraps within -10000 to 9999 and so fits 16 bits: i = 541
            // gives 20017 % 20000 - 10000 = -9983. The caller can compute the same values again
            // for comparison.
            const auto v = static_cast<int16_t>((i * 37) % 20000 - 10000);
            // The two bytes go out in the machine's own order, which has to be the little-endian
            // order declared in the command.
            raw.write(reinterpret_cast<const char*>(&v), 2);
        }
    }
    // Needs a flac program on the path and a POSIX shell for the redirections.
    const std::string command = "flac -s --force-raw-format --endian=little --sign=signed --channels=1 "
                                "--bps=16 --sample-rate=48000 -c - < '" +
                                base + ".raw' > '" + base + ".flac' 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream file(base + ".flac", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Marker, block header and stream information take 4 + 4 + 34 = 42 bytes. The total sample
    // count is 36 bits wide: the low half of byte 21 and bytes 22 to 25.
    EXPECT_GT(bytes.size(), 42u);
    EXPECT_TRUE((bytes[21] & 0x0F) == 0 && bytes.substr(22, 4) == std::string(4, '\0'))
        << "the total sample count is known";
    return bytes;
}

// A stream that leaves its length unknown is decoded only as far as one cycle: a cycle loads, a
// longer one is a silent sample like any other wrong length, and the rest of the oscillator loads.
TEST(MOscillatorStore, CustomSampleOfUnknownLength)
{
    // Builds an element with shape 3 and a sample at Depth 0. The sample is loaded but adds
    // nothing to the cycle, which must then equal that of shape 3 alone.
    const auto withSample = [](const std::string& flac) {
        MXmlItem item("Osc");
        MVariant value;
        value.SetDouble(3);
        item.SetAttribute(MStringAndHashT<24>("value"), value);
        MXmlItem& sample = item.GetSubItem("CustomSample");
        sample.SetValue(flac.data(), static_cast<long long>(flac.size()), 0);
        MVariant one;
        one.SetInt8(1);
        sample.SetAttribute(MStringAndHashT<24>("flac"), one);
        MVariant depth;
        depth.SetDouble(0);
        sample.SetAttribute(MStringAndHashT<24>("Depth"), depth);
        return item;
    };
    MOscillator shapeThree;
    MXmlItem plain("Osc");
    MVariant value;
    value.SetDouble(3);
    plain.SetAttribute(MStringAndHashT<24>("value"), value);
    LoadOscillator(shapeThree, plain);

    MXmlItem cycle = withSample(UnknownLengthFLAC(8192));
    MOscillator exact;
    LoadOscillator(exact, cycle);
    EXPECT_TRUE(exact.Normal.CustomSampleLoaded);
    // 16-bit input decodes to value / 32768, so the first sample is -10000 / 32768, about -0.305.
    for (int i = 0; i < 8192; ++i)
        ASSERT_NEAR(exact.Normal.CustomSample[i], ((i * 37) % 20000 - 10000) / 32768.0, 1e-4) << i;

    MXmlItem longer = withSample(UnknownLengthFLAC(100000));
    MOscillator silent;
    // A leftover value, which shows that the refused stream clears the old sample.
    silent.Normal.CustomSample[5] = 0.5f;
    ASSERT_NO_THROW(LoadOscillator(silent, longer));
    EXPECT_TRUE(silent.Normal.CustomSampleLoaded);
    for (const float v : silent.Normal.CustomSample)
        ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(silent.NormalParameters.Value, 3.0);
    EXPECT_EQ(CycleOf(silent), CycleOf(shapeThree));
}

TEST(MOscillatorStore, ZoomAndCurrentPresetTravelInBothModes)
{
    MOscillator::ShowHighlightPosition = true;
    for (const int mode : {MOscillatorMode::Normal, MOscillatorMode::Harmonics}) {
        SCOPED_TRACE(mode);
        MOscillator osc;
        osc.Mode = mode;
        // Three zoom fields move away from their defaults, and the stored Zoom names just these
        // three.
        osc.Zoom.MinX = 0.25;
        osc.Zoom.MaxX = 0.5;
        osc.Zoom.LY = 1;
        osc.Presets.State.ID = MStringT<60>("Basses~Round");
        // Renders in the mode just set, so that the cycle of osc is current when it is compared
        // with the loaded one.
        osc.Initialize();
        MXmlItem item("Osc");
        SaveOscillator(osc, item);
        const std::string dump = Dump(item, false);
        EXPECT_NE(dump.find("CurrentPresetID=Basses~Round;"), std::string::npos) << dump;
        EXPECT_NE(dump.find("Zoom[](){Zoom[MinX=0.25;MaxX=0.5;LY=1;](){}}"), std::string::npos) << dump;

        MOscillator loaded;
        LoadOscillator(loaded, item);
        EXPECT_EQ(loaded.Mode, mode);
        EXPECT_EQ(loaded.Zoom.MinX, 0.25);
        EXPECT_EQ(loaded.Zoom.MaxX, 0.5);
        EXPECT_EQ(loaded.Zoom.MinY, 0.0);
        EXPECT_EQ(loaded.Zoom.MaxY, 1.0);
        EXPECT_EQ(loaded.Zoom.LX, 0);
        EXPECT_EQ(loaded.Zoom.LY, 1);
        EXPECT_EQ(loaded.Presets.State.ID.GetSTDString(), "Basses~Round");
        // No name was set above: after loading it is the part of the ID that follows the tilde.
        EXPECT_EQ(loaded.Presets.State.Name.GetSTDString(), "Round");
        EXPECT_EQ(CycleOf(loaded), CycleOf(osc));

        // An element without them gives the defaults back.
        MXmlItem empty("Osc");
        // The oscillator still carries the values of the first load, so the defaults checked next
        // are the work of this one.
        LoadOscillator(loaded, empty);
        EXPECT_EQ(loaded.Zoom.MinX, 0.0);
        EXPECT_EQ(loaded.Zoom.LY, 0);
        EXPECT_TRUE(loaded.Presets.State.ID.IsEmpty());
        EXPECT_NE(empty.GetExistingSubItem("Zoom"), nullptr) << "reading makes the outer child";
    }
}

TEST(MOscillatorPresets, SavedPresetLoadsThroughTheManager)
{
    MOscillator osc;
    osc.EditedNormalParameters.Value = 9.5;
    osc.EditedNormalParameters.StepDepth = 0.4;
    osc.Zoom.MaxY = 0.75;
    osc.InitializeByEdited();
    osc.Initialize();
    EXPECT_EQ(osc.Presets.KindName.GetSTDString(), "MSignalGenerator");

    MXmlItem preset("Preset");
    ASSERT_TRUE(osc.SavePreset(preset, 0, nullptr, 1, MStringT<60>()));
    MXmlItem direct("Preset");
    SaveOscillator(osc, direct);
    EXPECT_EQ(Dump(preset, false), Dump(direct, false)) << "a silent save is the stored form alone";

    MOscillator loaded;
    // Neither text is part of what the preset restores, so both are set beforehand to show that a
    // load leaves them alone.
    loaded.Generator.SampleFilePath = MStringT<60>("/tmp/kept.wav");
    loaded.Generator.Log = MStringT<60>("440 Hz");
    struct Counter : MEventTarget
    {
        int Loaded = 0;
        void OnLoaded(MOnNotifyParams&) { ++Loaded; }
    } counter;
    // Registered before the load. The count is checked straight after it, so the notice must
    // arrive without the event queue being run here.
    loaded.Presets.OnPresetLoaded.Add(&counter, &Counter::OnLoaded);
    ASSERT_TRUE(loaded.Presets.LoadPreset(preset, nullptr));
    EXPECT_EQ(counter.Loaded, 1);
    EXPECT_EQ(loaded.EditedNormalParameters.Value, 9.5);
    EXPECT_EQ(loaded.Zoom.MaxY, 0.75);
    EXPECT_EQ(CycleOf(loaded), CycleOf(osc));
    EXPECT_EQ(loaded.Generator.SampleFilePath.GetSTDString(), "/tmp/kept.wav");
    EXPECT_EQ(loaded.Generator.Log.GetSTDString(), "440 Hz");
}

TEST(MOscillatorPresets, RandomizingChangesHarmonicsOnly)
{
    // Normal mode: nothing changes.
    MOscillator osc;
    osc.EditedNormalParameters.Value = 3;
    MXmlItem before("Osc");
    SaveOscillator(osc, before);
    // The seed is compared on its own, so a change shows even if the stored form leaves it out.
    const int64_t seed = osc.Generator.Seed;
    osc.RandomizeUsingPresets();
    MXmlItem after("Osc");
    SaveOscillator(osc, after);
    EXPECT_EQ(Dump(after, false), Dump(before, false));
    EXPECT_EQ(osc.Generator.Seed, seed);

    // Harmonics mode: a new seed and generator values, their harmonics in both sets, no render.
    osc.Mode = MOscillatorMode::Harmonics;
    osc.InitializeByEdited();
    osc.Initialize();
    // Kept to show that randomising renders nothing: the harmonics change in both sets while the
    // published cycle stays as it was.
    const std::vector<float> cycle = CycleOf(osc);
    const MOscillator::ParameterSetHarmonics old = osc.EditedHarmonicsParameters;
    // From a known state: an occasional draw gives back the harmonics it replaces.
    MRandT<MRandBase, unsigned int>::Global().SetState(12345);
    osc.RandomizeUsingPresets();
    const MOscillator::ParameterSetHarmonics& set = osc.EditedHarmonicsParameters;
    EXPECT_NE(osc.Generator.Seed, seed);
    EXPECT_NE(0, std::memcmp(set.Magnitudes, old.Magnitudes, sizeof set.Magnitudes));
    EXPECT_EQ(0, std::memcmp(osc.HarmonicsParameters.Magnitudes, set.Magnitudes, sizeof set.Magnitudes));
    EXPECT_EQ(CycleOf(osc), cycle);

    // The manager's randomisation asks for regeneration and tells the owner once.
    struct Listener : MEventTarget
    {
        int Changes = 0;
        void OnChanged(MOnNotifyParams&) { ++Changes; }
    } listener;
    osc.OnChange.Add(&listener, &Listener::OnChanged);
    // Two requests come before the queue runs. The flags are already set when they are checked,
    // while the change notices are joined, so the listener has counted one by the time
    // ExecuteEvents is done.
    osc.Presets.OnRandomized.ExecuteImmediately(MOnNotifyParams());
    osc.Presets.OnRandomized.ExecuteImmediately(MOnNotifyParams());
    EXPECT_TRUE(osc.Modified);
    EXPECT_TRUE(osc.RegenerateHarmonics);
    MEventProcessor::Global().ExecuteEvents();
    EXPECT_EQ(listener.Changes, 1);
}
