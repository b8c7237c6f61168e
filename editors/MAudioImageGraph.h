#pragma once

#include "audio/MAudioBuffer.h"
#include "audio/analysis/MAudioBufferSonogramGenerator.h"
#include "editors/MGraph.h"
#include "graphics/MBitmap.h"

/// A graph that shows an audio buffer as a waveform (per-column minimum and maximum) or a
/// spectrogram over exactly the visible part of the editor's view. The picture is generated at
/// the plot area's size once per view and size, then only stretched. Borrows the buffer, which
/// the owner keeps alive while it is set; owns its picture and the spectrogram's tasks. GUI
/// thread only.
class MAudioImageGraph : public MGraph
{
public:
    MAudioImageGraph();
    ~MAudioImageGraph() override;

    void Paint(MGraphEditor& editor, MDrawer& drawer) override;
    /// The picture is generated again at the next paint.
    void Zoomed(MGraphEditor&) override { Regenerate = 1; }
    /// Brings the target picture up to date with the view, the size and the settings; a buffer
    /// without samples or channels leaves it empty.
    void ActualiseBitmap(MGraphEditor& editor, MDrawer& drawer);
    /// The duration text of the buffer ("2.500"); empty without samples or with a rate that is
    /// not a positive number.
    MStringT<60> GetDurationText() const;

    /// Borrowed; null shows nothing.
    MAudioBuffer* Audio = nullptr;
    MBitmap Bitmap;
    /// The picture generated and drawn; the own one unless the owner points elsewhere.
    MBitmap* TargetBitmap = &Bitmap;
    /// Time runs along the vertical axis.
    char Vertical = 0;
    /// Scales the picture to the buffer's peak.
    char Normalise = 0;
    char Regenerate = 1;
    char Spectrum = 0;
    /// Prints the buffer's duration in the plot.
    char ShowLength = 0;
    double DecibelLow = -140;
    double DecibelHigh = 0;
    MStdFont::Enum Font = MStdFont::Large1;
    MAudioBuffer::BitmapTransformation::Enum Transformation = MAudioBuffer::BitmapTransformation::None;
    /// The channel shown; -1 shows all.
    int Channel = -1;
    MAudioBufferSpectrumBitmapGenerator Generator;
};
