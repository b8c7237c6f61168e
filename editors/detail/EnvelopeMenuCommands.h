#pragma once

// The envelope menu's file, formula and audio commands, each a modal dialog over parent acting on
// the graph's envelope. They publish their own repaints; changed runs after the envelope got new
// points (replaced: every old point is gone, so lists of points must be refilled) and before any
// message that reports it. GUI thread only.

#include <functional>

class MControl;
class MEnvelopeGraph;
class MEnvelopeGraphMenu;

namespace EnvelopeMenuCommands {

/// Called with true when every point of the envelope was replaced, false when points were added.
using ChangedFunction = std::function<void(bool replaced)>;

/// What the menu does after a command changed the points: refills its point list from the
/// selection after a replacement (its entries were freed), then publishes the change.
ChangedFunction RefillAndPublish(MEnvelopeGraphMenu& menu);

/// Asks for a file and writes one line per point through a temporary file; errors are shown.
void ExportCSV(MControl& parent, MEnvelopeGraph& graph);
/// Asks for a file and whether to replace, reads it whole, puts the points in under one write
/// hold and reports their number; errors are shown and leave the envelope as it was.
void ImportCSV(MControl& parent, MEnvelopeGraph& graph, const ChangedFunction& changed);
/// Runs the formula window; Cancel writes back the points the envelope had when it opened.
void RunExpression(MControl& parent, MEnvelopeGraph& graph, const ChangedFunction& changed);
/// Runs the level analyzer window.
void RunLevelAnalyzer(MControl& parent, MEnvelopeGraph& graph, const ChangedFunction& changed);

} // namespace EnvelopeMenuCommands
