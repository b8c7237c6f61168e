// The envelope tools' point sources on their own: CSV lines and files (checked against Python's csv
// module both ways), formulas, the level walk over audio (checked against numpy's reshape and
// maximum) and the one locked commit.

#include "editors/detail/EnvelopePointSources.h"

#include "audio/MAudioBuffer.h"
#include "io/MFile.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "kernel/MException.h"

#include "tests/io/TestSandbox.h"
#include "tests/kernel/TestCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace EnvelopePointSources;

const Range kUnit(0, 1, 0, 1);

std::vector<std::pair<double, double>> Positions(const MEnvelope& envelope)
{
    std::vector<std::pair<double, double>> positions;
    for (int i = 0; i < envelope.GetCount(); ++i)
        positions.emplace_back(envelope.GetPoint(i).x, envelope.GetPoint(i).y);
    return positions;
}

std::vector<std::pair<double, double>> Positions(const PointList& points)
{
    std::vector<std::pair<double, double>> positions;
    for (const MEnvelopeItem* point : points)
        positions.emplace_back(point->x, point->y);
    return positions;
}

PointList ReadFile(const std::string& path, const Range& range, int limit = 0x7FFFFFFF)
{
    MFileStream stream(Utf8(path), MSet<unsigned char>(MFileMode::Read));
    return ReadCSV(stream, range, limit);
}

struct LineCase
{
    const char* line;
    bool point;
    double x, y;
};
constexpr LineCase kLines[] = {
    {"0.5;0.25", true, 0.5, 0.25},
    {"0.5,0.25", true, 0.5, 0.25},
    {"0.5\t0.25", true, 0.5, 0.25},
    {"0,5;0,25", true, 0.5, 0.25}, // the semicolon first: the commas are decimal points
    {"0,5,0,25", true, 0, 5},      // the first comma splits; "5,0,25" reads as 5.0
    {"0.5\t0,25;3", true, 0.5, 3}, // a semicolon wins over an earlier tab
    {" 0.125 ; -2e-1", true, 0.125, -0.2},
    {"abc;def", true, 0, 0}, // text that is no number reads as 0
    {"letters only", false, 0, 0},
    {"", false, 0, 0},
    {"nan;0.5", false, 0, 0}, // a value that is no number gives no point
    {"0.5;-inf", false, 0, 0},
    {"1e999;0", false, 0, 0},
};

TEST(EnvelopeCSV, ALineSplitsAtItsFirstSemicolonElseCommaElseTab)
{
    for (const LineCase& c : kLines) {
        SCOPED_TRACE(c.line);
        double x = -7, y = -7;
        ASSERT_EQ(ParseCSVLine(MStringT<60>(c.line), x, y), c.point);
        if (c.point) {
            EXPECT_DOUBLE_EQ(x, c.x);
            EXPECT_DOUBLE_EQ(y, c.y);
        }
    }
}

TEST(EnvelopeCSV, AFileGivesOnePointPerUsableLineClampedIntoTheRange)
{
    const std::string path = FreshFolder() + "/points.txt";
    // LF and CR LF endings, a last line without one, lines that give nothing, values beyond
    // the range and a line of 8-bit text that is not UTF-8.
    WriteBytes(path, "0.5;0.25\r\n\r\nletters\n5;-1\r\nnan;nan\n\xe9\xff;0.75\n0.1\t0.2\n-3,2");
    EXPECT_EQ(Positions(ReadFile(path, kUnit)),
              (std::vector<std::pair<double, double>>{{0.5, 0.25}, {1, 0}, {0, 0.75}, {0.1, 0.2}, {0, 1}}));
    // Reading stops at the limit.
    EXPECT_EQ(ReadFile(path, kUnit, 2).GetCount(), 2);
    EXPECT_EQ(ReadFile(path, Range(-10, 10, -10, 10)).GetItem(1).x, 5);
}

TEST(EnvelopeCSV, ExportWritesSixDecimalsSemicolonAndCRLFAsPythonReadsThem)
{
    const std::string folder = FreshFolder();
    // Empty: an empty file.
    MFile::SaveThroughTemporaryFile(Utf8(folder + "/empty.csv"), [](MStream& s) { WriteCSV(s, {}); });
    EXPECT_EQ(ReadBytes(folder + "/empty.csv"), "");

    const std::vector<std::pair<double, double>> positions = {
        {0.25, 1}, {-0.5, 3e-7}, {0.1234564, -4e-7}, {1234.5, 0.9999996}};
    MFile::SaveThroughTemporaryFile(Utf8(folder + "/points.csv"),
                                    [&](MStream& s) { WriteCSV(s, positions); });
    EXPECT_EQ(ReadBytes(folder + "/points.csv"), "0.250000;1.000000\r\n"
                                                 "-0.500000;0.000000\r\n"
                                                 "0.123456;0.000000\r\n"
                                                 "1234.500000;1.000000\r\n");

    // Back in with replacement: the same positions to six decimals, in x order.
    MEnvelope envelope;
    envelope.MinX = -10;
    envelope.MaxX = 2000;
    PointList read = ReadFile(folder + "/points.csv", Range(envelope));
    EXPECT_EQ(CommitPoints(envelope, read, true, 100), 4);
    EXPECT_EQ(Positions(envelope),
              (std::vector<std::pair<double, double>>{{-0.5, 0}, {0.123456, 0}, {0.25, 1}, {1234.5, 1}}));

    if (!HasPython3())
        GTEST_SKIP() << "no python3";
    WriteBytes(folder + "/read.py", "import csv, sys\n"
                                    "with open(sys.argv[1], newline='') as f:\n"
                                    "    for row in csv.reader(f, delimiter=';', strict=True):\n"
                                    "        print('|'.join(row))\n");
    EXPECT_EQ(
        RunCommand("python3 " + ShellQuote(folder + "/read.py") + " " + ShellQuote(folder + "/points.csv")),
        "0.250000|1.000000\n-0.500000|0.000000\n0.123456|0.000000\n1234.500000|1.000000\n");
}

TEST(EnvelopeCSV, AFileWrittenByPythonComesBackMergedInXOrder)
{
    if (!HasPython3())
        GTEST_SKIP() << "no python3";
    const std::string folder = FreshFolder();
    // Python writes shuffled points with full precision and prints them as Python reads and
    // sorts them; ours must give the same doubles in the same order.
    const std::string script =
        "import csv, random, sys\n"
        "random.seed(77)\n"
        "rows = [(random.random(), random.random()) for _ in range(500)]\n"
        "with open(sys.argv[1], 'w', newline='') as f:\n"
        "    csv.writer(f, delimiter=';', lineterminator='\\r\\n').writerows(rows)\n"
        "with open(sys.argv[1], newline='') as f:\n"
        "    got = sorted((float(a), float(b)) for a, b in csv.reader(f, delimiter=';'))\n"
        "for a, b in got:\n"
        "    print(a.hex(), b.hex())\n";
    WriteBytes(folder + "/write.py", script);
    const std::string expected =
        RunCommand("python3 " + ShellQuote(folder + "/write.py") + " " + ShellQuote(folder + "/py.csv"));
    ASSERT_FALSE(expected.empty());

    MEnvelope envelope;
    PointList read = ReadFile(folder + "/py.csv", Range(envelope));
    EXPECT_EQ(CommitPoints(envelope, read, false, 1000), 500);
    // Python's hex() read back by strtod gives Python's very double.
    std::istringstream lines(expected);
    std::string x, y;
    for (const auto& [ourX, ourY] : Positions(envelope)) {
        ASSERT_TRUE(lines >> x >> y);
        EXPECT_EQ(ourX, std::strtod(x.c_str(), nullptr)) << x;
        EXPECT_EQ(ourY, std::strtod(y.c_str(), nullptr)) << y;
    }
    EXPECT_FALSE(lines >> x);
}

// Throws once it has handed out limit bytes, as a disk failing half way would.
class FailingStream : public MStream
{
public:
    FailingStream(std::string bytes, size_t limit) : mBytes(std::move(bytes)), mLimit(limit) {}
    long long Read(void* data, long long count) override
    {
        if (mPosition >= mLimit)
            throw MException("", "Error reading from file \"x\".", 256);
        const size_t n =
            std::min<size_t>({static_cast<size_t>(count), mBytes.size() - mPosition, mLimit - mPosition});
        std::memcpy(data, mBytes.data() + mPosition, n);
        mPosition += n;
        return static_cast<long long>(n);
    }

private:
    std::string mBytes;
    size_t mLimit;
    size_t mPosition = 0;
};

TEST(EnvelopeCSV, AReadErrorHalfWayThrowsBeforeTheEnvelopeIsTouched)
{
    MEnvelope envelope;
    envelope.AddEnvelopePoints(0.2, 0.8);
    const int32_t version = envelope.Version;
    FailingStream stream("0.1;0.1\n0.2;0.2\n0.3;0.3\n", 12);
    EXPECT_THROW(
        {
            PointList read = ReadCSV(stream, Range(envelope), 100);
            CommitPoints(envelope, read, true, 100);
        },
        MException);
    EXPECT_EQ(Positions(envelope), (std::vector<std::pair<double, double>>{{0, 0.2}, {1, 0.8}}));
    EXPECT_EQ(envelope.Version, version);
}

TEST(EnvelopePointCommit, ReplacesOrMergesUpToTheMaximumCount)
{
    const auto make = [](std::vector<std::pair<double, double>> positions) {
        PointList points;
        for (const auto& [x, y] : positions)
            points.Add(new MEnvelopeItem(x, y, 0));
        return points;
    };
    MEnvelope envelope;
    envelope.AddEnvelopePoints(0.5, 0.5);
    PointList merged = make({{0.75, 0.1}, {0.25, 0.9}, {0.5, 0.3}});
    EXPECT_EQ(CommitPoints(envelope, merged, false, 4), 2);
    EXPECT_EQ(merged.GetCount(), 0);
    // The first two of the file's order, merged in x order between the kept end points.
    EXPECT_EQ(Positions(envelope),
              (std::vector<std::pair<double, double>>{{0, 0.5}, {0.25, 0.9}, {0.75, 0.1}, {1, 0.5}}));
    EXPECT_EQ(envelope.GetPoint(1).c, 0);
    EXPECT_EQ(envelope.GetPoint(1).Type, MEnvelopeItemType::Mode2);

    const int32_t version = envelope.Version;
    PointList replacing = make({{0.6, 0.6}, {0.4, 0.4}});
    EXPECT_EQ(CommitPoints(envelope, replacing, true, 4), 2);
    EXPECT_EQ(Positions(envelope), (std::vector<std::pair<double, double>>{{0.4, 0.4}, {0.6, 0.6}}));
    EXPECT_NE(envelope.Version, version);

    // At the maximum already, a merge adds nothing; a replacement is cut to the maximum.
    PointList more = make({{0.1, 0.1}});
    EXPECT_EQ(CommitPoints(envelope, more, false, 2), 0);
    PointList three = make({{0.1, 0.1}, {0.2, 0.2}, {0.3, 0.3}});
    EXPECT_EQ(CommitPoints(envelope, three, true, 2), 2);
    EXPECT_EQ(envelope.GetCount(), 2);
}

// --- Formulas ---------------------------------------------------------------------------------------

TEST(EnvelopeFormula, SamplesEvenlyClampsAndLeavesOutWhatIsNoNumber)
{
    struct Case
    {
        const char* formula;
        int count;
        std::vector<std::pair<double, double>> points;
    };
    const Case cases[] = {
        {"x", 2, {{0, 0}, {1, 1}}},
        {"x", 5, {{0, 0}, {0.25, 0.25}, {0.5, 0.5}, {0.75, 0.75}, {1, 1}}},
        {"2*x", 5, {{0, 0}, {0.25, 0.5}, {0.5, 1}, {0.75, 1}, {1, 1}}},
        {"x - 2", 2, {{0, 0}, {1, 0}}},
        // asin(-2) at x = 0 is no number: that x gets no point.
        {"asin(3*x - 2)", 3, {{0.5, 0}, {1, 1}}},
        {"1", 0, {{0, 1}, {1, 1}}}, // fewer than two points count as two
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(Positions(SampleFormula(MStringT<60>(c.formula), c.count, kUnit)), c.points);
    }
    EXPECT_EQ(Positions(SampleFormula(MStringT<60>("x"), 3, Range(-4, 4, -1, 1))),
              (std::vector<std::pair<double, double>>{{-4, -1}, {0, 0}, {4, 1}}));
}

TEST(EnvelopeFormula, TextThatDoesNotParseThrows)
{
    // An open bracket closes itself at the end and an unknown name reads as 0; these do not parse.
    for (const char* text : {"", "   ", "x +", "sin(", "2**", "(x + 1)) * 2", "1e5x"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW((void)SampleFormula(MStringT<60>(text), 16, kUnit), MException);
    }
}

// --- Levels ---------------------------------------------------------------------------------------

/// One channel (or more) of length samples at rate, sample i = f(i).
template <class F>
void Fill(MAudioBuffer& audio, int channels, double rate, int length, F f)
{
    audio.Create(channels, rate, length, 1);
    for (int i = 0; i < length; ++i)
        audio.GetChannel(0)[i] = f(i);
}

TEST(EnvelopeLevels, WindowsOfTheDetailBetweenTheMarksScaledToTheRange)
{
    MAudioBuffer audio;
    // One second at 48 kHz, the level rising by window, in the second channel silence.
    Fill(audio, 2, 48000, 48000,
         [](int i) { return (i % 2 ? -1.f : 1.f) * static_cast<float>(i / 480 + 1) / 100; });
    PointList points = MeasureLevels(audio, 0, 1, 0.01, kUnit);
    ASSERT_EQ(points.GetCount(), 100);
    // The span ends at the last sample, 47999 samples on: x steps by 480 / 47999.
    for (int i = 0; i < 100; ++i) {
        EXPECT_DOUBLE_EQ(points.GetItem(i).x, i * 480 / 47999.0);
        EXPECT_NEAR(points.GetItem(i).y, (i + 1) / 100.0, 1e-6);
    }
    // Into another range: the loudest window reaches MaxY, x spans MinX .. MaxX.
    points = MeasureLevels(audio, 0, 1, 0.01, Range(10, 20, -1, 3));
    EXPECT_EQ(points.GetItem(0).x, 10);
    EXPECT_DOUBLE_EQ(points.GetItem(99).x, 10 + 10 * 99 * 480 / 47999.0);
    EXPECT_NEAR(points.GetItem(99).y, 3, 1e-9);
    EXPECT_NEAR(points.GetItem(0).y, -1 + 4 * 0.01, 1e-6);
}

TEST(EnvelopeLevels, EdgesOfTheMarksTheAudioAndTheWindow)
{
    MAudioBuffer audio;
    Fill(audio, 1, 48000, 48000, [](int i) { return i == 47000 ? 0.5f : 0.25f * (i % 3 == 0); });
    // End before start, or on it: no points.
    EXPECT_EQ(MeasureLevels(audio, 0.6, 0.4, 0.01, kUnit).GetCount(), 0);
    EXPECT_EQ(MeasureLevels(audio, 0.5, 0.5, 0.01, kUnit).GetCount(), 0);
    // The last window runs past the end mark (0.975 s = sample 46800, windows of 480 from 0):
    // its peak is the spike at 47000, but no point lies at or after the mark.
    PointList last = MeasureLevels(audio, 0, 0.975, 0.01, kUnit);
    ASSERT_EQ(last.GetCount(), 98);
    EXPECT_EQ(last.GetItem(97).y, 1);
    EXPECT_EQ(last.GetItem(96).y, 0.5);
    EXPECT_LT(last.GetItem(97).x, 1);
    // Marks far outside the audio, or no number, are clamped first: the whole second.
    EXPECT_EQ(MeasureLevels(audio, -5, 1e300, 0.01, kUnit).GetCount(), 100);
    EXPECT_EQ(MeasureLevels(audio, std::nan(""), 1, 0.01, kUnit).GetCount(), 100);

    // Half a second with the end mark at 1 s: up to the last sample.
    MAudioBuffer half;
    Fill(half, 1, 48000, 24000, [](int i) { return i == 23999 ? 1.f : 0.5f; });
    PointList walked = MeasureLevels(half, 0, 1, 0.01, kUnit);
    ASSERT_EQ(walked.GetCount(), 50);
    EXPECT_EQ(walked.GetItem(49).y, 1);

    // Silence: every point at MinY.
    MAudioBuffer silence;
    Fill(silence, 1, 48000, 4800, [](int) { return 0.f; });
    for (const MEnvelopeItem* point : MeasureLevels(silence, 0, 1, 0.01, Range(0, 1, 0.25, 1)))
        EXPECT_EQ(point->y, 0.25);

    // 4 kHz at the finest detail: 0.4 samples round to none; the walk takes one sample a step.
    MAudioBuffer slow;
    Fill(slow, 1, 4000, 4000, [](int i) { return static_cast<float>(i % 2); });
    EXPECT_EQ(MeasureLevels(slow, 0, 1, 0.0001, kUnit).GetCount(), 3999);

    // No audio: no channel, a rate that is not positive or not finite.
    MAudioBuffer none;
    EXPECT_EQ(MeasureLevels(none, 0, 1, 0.01, kUnit).GetCount(), 0);
    for (double rate : {0.0, -48000.0, std::nan(""), HUGE_VAL}) {
        slow.SampleRate = rate;
        EXPECT_EQ(MeasureLevels(slow, 0, 1, 0.01, kUnit).GetCount(), 0) << rate;
    }
}

TEST(EnvelopeLevels, ALongSpanAtTheFinestDetailKeepsTo65536Windows)
{
    MAudioBuffer audio;
    Fill(audio, 1, 48000, 48000 * 60, [](int i) { return static_cast<float>(i % 1000) / 1000; });
    // A minute at 0.1 ms would be 600,000 windows; they widen to 44 samples instead.
    const PointList points = MeasureLevels(audio, 0, 60, 0.0001, kUnit);
    EXPECT_EQ(points.GetCount(), 65455);
    EXPECT_NEAR(points.GetItem(1).x, 44.0 / (48000 * 60 - 1), 1e-15);
}

TEST(EnvelopeLevels, PeaksMatchNumpysReshapeAndMaximum)
{
    if (!HasPython3())
        GTEST_SKIP() << "no python3";
    const std::string folder = FreshFolder();
    // Noise with a few values that are no number, which the peak passes over.
    MAudioBuffer audio;
    Fill(audio, 1, 44100, 44100 * 2, [](int i) {
        const unsigned h = static_cast<unsigned>(i) * 2654435761u;
        return i % 9973 == 5 ? std::nanf("")
                             : static_cast<float>(static_cast<int>(h >> 8) - (1 << 23)) / (1 << 23);
    });
    {
        std::FILE* file = std::fopen((folder + "/noise.f32").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(audio.GetChannel(0), sizeof(float), audio.GetLength(), file);
        std::fclose(file);
    }
    const int window = 441; // 10 ms
    const std::string script = "import numpy as np, sys\n"
                               "a = np.fromfile(sys.argv[1], dtype=np.float32)\n"
                               "w = int(sys.argv[2])\n"
                               "p = np.nanmax(np.abs(a).reshape(-1, w), axis=1).astype(np.float64)\n"
                               "print(' '.join(repr(float(v)) for v in p / p.max()))\n";
    WriteBytes(folder + "/peaks.py", script);
    std::istringstream expected(RunCommand("python3 " + ShellQuote(folder + "/peaks.py") + " " +
                                           ShellQuote(folder + "/noise.f32") + " " + std::to_string(window)));
    // The last window starts before the last sample and reaches the end of the audio: 200 whole
    // windows, as the reshape makes them.
    const PointList points = MeasureLevels(audio, 0, 2, 0.01, kUnit);
    ASSERT_EQ(points.GetCount(), 200);
    for (int i = 0; i < 200; ++i) {
        double value = -1;
        ASSERT_TRUE(expected >> value) << i;
        EXPECT_NEAR(points.GetItem(i).y, value, 1e-12) << i;
    }
}

} // namespace
