// The audio picture graph in a shown graph editor: waveform colours per channel, the spectrogram,
// the duration text, and buffers with nothing to show.

#include "editors/MAudioImageGraph.h"
#include "tests/editors/GraphEditorFixture.h"

#include <cmath>
#include <cstdlib>
#include <set>

namespace {

class AudioImageGraphTest : public GraphEditorFixture
{
protected:
    /// Half a second at 48 kHz: a 440 Hz sine on the left, a quieter 3 kHz sine on the right.
    static void Stereo(MAudioBuffer& buffer)
    {
        buffer.Create(2, 48000, 24000, 1);
        for (int i = 0; i < 24000; ++i) {
            buffer.GetChannel(0)[i] = static_cast<float>(0.8 * std::sin(2 * M_PI * 440 * i / 48000));
            buffer.GetChannel(1)[i] = static_cast<float>(0.4 * std::sin(2 * M_PI * 3000 * i / 48000));
        }
    }
    MGraphEditor& ShowWith(MAudioImageGraph& graph, MVector2DT<int> size = {320, 200})
    {
        return ShowEditor(size, [&](MGraphEditor& e) {
            e.SetOption(MGraphEditor::GridX | MGraphEditor::GridY, false);
            e.AddGraph(graph, 0);
        });
    }
    /// The hues (0 .. 255) of the opaque-enough pixels of the graph's picture.
    static std::set<int> Hues(const MBitmap& picture)
    {
        std::set<int> hues;
        for (int y = 0; y < picture.GetHeight(); ++y)
            for (int x = 0; x < picture.GetWidth(); ++x) {
                const MColor c = picture.GetItem(x, y);
                unsigned char h = 0, s = 0, v = 0;
                c.GetHSV(h, s, v);
                if (c.Alpha > 200 && s > 200)
                    hues.insert(h);
            }
        return hues;
    }
    /// True when some hue lies within 2 of hue (HSV round trips move a hue by one).
    static bool HasHue(const std::set<int>& hues, int hue)
    {
        for (int h : hues)
            if (std::abs(h - hue) <= 2)
                return true;
        return false;
    }
    /// Pixels of the plot area that differ from the white background.
    static int Marked(const MBitmap& shot, const MGraphEditor& editor)
    {
        int marked = 0;
        const MRectT<int>& p = editor.PlotArea;
        for (int y = p.top + 1; y < p.bottom; ++y)
            for (int x = p.left + 1; x < p.right; ++x)
                // The top Y label, wider than its column, reaches a few pixels into this corner.
                marked += (x >= p.left + 8 || y >= p.top + 14) &&
                          shot.GetItem(editor.AbsolutePosition.x + x, editor.AbsolutePosition.y + y) !=
                              MColor(255, 255, 255, 255);
        return marked;
    }
};

} // namespace

TEST_F(AudioImageGraphTest, ChannelColoursFollowTheGraphColour)
{
    // Two levels that never overlap: the left channel at +0.5, the right at -0.5.
    MAudioBuffer audio;
    audio.Create(2, 48000, 1000, 1);
    for (int i = 0; i < 1000; ++i) {
        audio.GetChannel(0)[i] = 0.5f;
        audio.GetChannel(1)[i] = -0.5f;
    }
    MAudioImageGraph graph;
    graph.Audio = &audio;
    MGraphEditor& editor = ShowWith(graph);
    Shot(editor);
    // Left red (hue 0), right green (hue 96).
    EXPECT_TRUE(HasHue(Hues(graph.Bitmap), 0));
    EXPECT_TRUE(HasHue(Hues(graph.Bitmap), 96));
    EXPECT_EQ(graph.Bitmap.GetWidth(), editor.PlotArea.GetWidth());

    graph.OwnColor = MColor(0, 0, 255, 255); // hue 170
    graph.Regenerate = 1;
    Shot(editor);
    EXPECT_TRUE(HasHue(Hues(graph.Bitmap), 170));
    EXPECT_TRUE(HasHue(Hues(graph.Bitmap), 210)) << "the second channel's hue is raised by 40";
    EXPECT_FALSE(HasHue(Hues(graph.Bitmap), 96));

    graph.Channel = 2; // beyond the channels: nothing, tried again at every paint
    graph.Regenerate = 1;
    EXPECT_EQ(Marked(Shot(editor), editor), 0);
    graph.Channel = 1;
    EXPECT_GT(Marked(Shot(editor), editor), 0);
    EXPECT_TRUE(HasHue(Hues(graph.Bitmap), 170)) << "the one channel shown is channel 0 of its view";
    EXPECT_FALSE(HasHue(Hues(graph.Bitmap), 210));
}

TEST_F(AudioImageGraphTest, DurationText)
{
    MAudioBuffer audio;
    MAudioImageGraph graph;
    graph.Audio = &audio;
    struct Case
    {
        int length;
        double rate;
        const char* text;
    };
    const Case cases[] = {
        {96000, 48000, "2.000"}, {120000, 48000, "2.500"},
        {1, 44100, "0.000"},     {2147483000, 1000, "2147483.000"}, // hours of sound print whole
        {0, 48000, ""},          {48000, 0, ""},
        {48000, NAN, ""},        {48000, -1, ""},
    };
    for (const Case& c : cases) {
        audio.Length = c.length; // the text reads the shape only
        audio.SampleRate = c.rate;
        EXPECT_EQ(graph.GetDurationText().GetSTDString(), c.text) << c.length << " at " << c.rate;
    }
    audio.Length = 0;
}

TEST_F(AudioImageGraphTest, BuffersWithoutSamplesPaintNothing)
{
    MAudioBuffer audio;
    audio.Create(2, 48000, 0, 1);
    MAudioImageGraph graph;
    graph.Audio = &audio;
    graph.ShowLength = 1;
    MGraphEditor& editor = ShowWith(graph);
    EXPECT_EQ(Marked(Shot(editor), editor), 0);
    EXPECT_EQ(graph.Bitmap.GetWidth(), 0);
    graph.Spectrum = 1;
    EXPECT_EQ(Marked(Shot(editor), editor), 0);

    // Samples at a rate of 0: the picture shows, the duration does not.
    Stereo(audio);
    audio.SampleRate = 0;
    graph.Spectrum = 0;
    graph.Zoomed(editor);
    const int withoutText = Marked(Shot(editor), editor);
    EXPECT_GT(withoutText, 0);
    audio.SampleRate = 48000;
    graph.Zoomed(editor);
    EXPECT_GT(Marked(Shot(editor), editor), withoutText) << "the duration text shows";
}

TEST_F(AudioImageGraphTest, WaveformAndSpectrogramWithDuration)
{
    MAudioBuffer audio;
    Stereo(audio);
    MAudioImageGraph wave;
    wave.Audio = &audio;
    wave.ShowLength = 1;
    MGraphEditor& waveEditor = ShowWith(wave);
    waveEditor.ZoomerX->SetAll(0, 1, 0, 0.02, 1); // ten cycles of the left channel
    ExpectGoldenBitmap(Shot(waveEditor), "tests/editors/golden", "stereo-waveform");

    MAudioImageGraph spectrum;
    spectrum.Audio = &audio;
    spectrum.ShowLength = 1;
    spectrum.Spectrum = 1;
    spectrum.OwnColor = MColor(0, 0, 160, 255);
    MGraphEditor& spectrumEditor = ShowWith(spectrum);
    ExpectGoldenBitmap(Shot(spectrumEditor), "tests/editors/golden", "sonogram");
}
