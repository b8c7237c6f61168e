#pragma once

/// The tempo the program's tempo-synced lengths follow, in beats per minute (120 at start).
namespace MMIDIState {
extern double GlobalTempo;
} // namespace MMIDIState

/// Note lengths from the shortest: "Off", then the triplet, plain and dotted form of each of
/// 13 note values from 1/128 to 32.
namespace MTempoSyncFromShortest {
extern const char* const Names[40];
/// The note value of each group of three, in notes per whole note.
extern const double Values[13];
} // namespace MTempoSyncFromShortest
