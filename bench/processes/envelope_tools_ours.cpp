// One whole process of the envelope tools, for the whole-process pairs of their benchmark:
//   envelope_tools_ours --write FOLDER   writes points.csv (100,000 lines) and audio.wav (10 min)
//   envelope_tools_ours csv FILE         imports the CSV file into an envelope, replacing its points
//   envelope_tools_ours levels FILE      loads the audio file and measures its level every 1 ms
// The two last print the points made and the sum of their y.
#include "audio/MAudioBuffer.h"
#include "audio/envelopes/MEnvelope.h"
#include "bench/editors/EnvelopeToolsData.h"
#include "editors/detail/EnvelopePointSources.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    const std::string what = argc == 3 ? argv[1] : "";
    if (what == "--write") {
        MAudioBuffer audio;
        MakeEnvelopeBenchAudio(audio);
        const std::string folder = argv[2];
        return WriteEnvelopeBenchCSV(folder + "/points.csv") &&
                       WriteEnvelopeBenchWAV(folder + "/audio.wav", audio)
                   ? 0
                   : 1;
    }
    double sum = 0;
    int count = 0;
    if (what == "csv") {
        MEnvelope envelope;
        MFileStream stream(MStringT<60>(argv[2]), MSet<unsigned char>(MFileMode::Read));
        EnvelopePointSources::PointList points =
            EnvelopePointSources::ReadCSV(stream, EnvelopePointSources::Range(envelope), 0x7FFFFFFF);
        EnvelopePointSources::CommitPoints(envelope, points, true, 0x7FFFFFFF);
        for (const auto& [x, y] : EnvelopePointSources::CopyPositions(envelope)) {
            sum += y;
            ++count;
        }
    } else if (what == "levels") {
        MAudioBuffer audio;
        audio.Load(MStringT<60>(argv[2]));
        const EnvelopePointSources::PointList points =
            EnvelopePointSources::MeasureLevels(audio, 0, audio.GetLength() / audio.GetSampleRate(), 0.001,
                                                EnvelopePointSources::Range(0, 1, 0, 1));
        for (const MEnvelopeItem* point : points)
            sum += point->y;
        count = points.GetCount();
    } else {
        std::fprintf(stderr, "usage: envelope_tools_ours --write FOLDER | csv FILE | levels FILE\n");
        return 2;
    }
    std::printf("points %d ysum %.6f\n", count, sum);
    return 0;
}
