// One whole process of ours for the audio benchmarks: "load FILE" loads the file by its
// extension; "save FILE" loads it and writes it as FLAC to /dev/null.
#include "audio/MAudioBuffer.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "kernel/MException.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    try {
        MAudioBuffer buffer;
        buffer.Load(MStringT<60>(argv[2]));
        if (std::strcmp(argv[1], "save") == 0) {
            MFileStream out(MStringT<60>("/dev/null"), MFileMode::Write);
            buffer.SaveFLAC(out);
        }
    } catch (const MException&) {
        std::fputs("failed\n", stderr);
        return 1;
    }
    return 0;
}
