#pragma once
// A style for GUI benchmarks: every font request gets one DejaVu Sans face, so text costs the
// same as in the peers' runs.
#include "graphics/MFont.h"
#include "gui/core/MStyle.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"

class BenchFontStyle : public MStyle
{
public:
    /// The face at size (negative: pixels, as MFont::LoadFile reads it).
    explicit BenchFontStyle(int size = 12)
    {
        MFont::Init();
        MFileStream file(MStringT<60>("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
                         MSet<unsigned char>(MFileMode::Read));
        Font.LoadFile(file, 0, 0, size, 0);
    }
    ~BenchFontStyle() override
    {
        Font.Clear();
        MFont::Close();
    }
    MFont& GetFont(MStdFont::Enum, MControl*, MControlState::Set) override { return Font; }
    MFont Font;
};
