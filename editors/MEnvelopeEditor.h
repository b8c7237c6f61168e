#pragma once

#include "editors/MAxisRenderer.h"
#include "editors/MEnvelopeGraph.h"
#include "editors/MEnvelopeGraphPresetManager.h"
#include "gui/core/MWindow.h"

class MGraphEditor;

/// A window that edits the caller's envelope in place, with percent axes, preset and clipboard
/// caption buttons, OK and Cancel. It keeps a copy taken when it was built; Cancel writes the
/// copy back under the envelope's write lock. The caller owns the envelope and keeps it alive
/// while the window lives; the graph editor is a child control. GUI thread only.
class MEnvelopeEditor : public MWindow
{
public:
    /// A window under the GUI root owned by parent's window, not yet shown.
    MEnvelopeEditor(MControl& parent, const MStringT<60>& id, const MStringT<60>& caption,
                    MEnvelope& envelope);
    ~MEnvelopeEditor() override;

    /// Builds the contents and takes the copy Cancel restores; called once by the constructor.
    void Init();
    /// The edits stay.
    void OnOk(MOnNotifyParams& params);
    /// The copy goes back into the envelope, then OnChange runs at once.
    void OnCancel(MOnNotifyParams& params);

    /// The envelope as the window found it.
    MEnvelope Backup;
    MAxisRendererPercents AxisX;
    MAxisRendererPercents AxisY;
    /// Points at Graph; what every operation goes through.
    MEnvelopeGraph* GraphPointer;
    MEnvelopeGraph Graph;
    /// The child "EnvelopeEditorGraph"; owned by the control tree.
    MGraphEditor* GraphEditor = nullptr;
    MEnvelopeGraphPresetManager PresetManager;
};
