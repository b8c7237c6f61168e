#pragma once

#include "gui/content/MContent.h"
#include "gui/core/MWindow.h"
#include "gui/dialogs/MQuestionRules.h"

class MButton;
class MWindows;
class MStatic;

/// The toolkit's own message box: a picture at the left, a text that wraps at 800 standard
/// units in the middle and one to eight buttons along the bottom. The buttons are created
/// empty; the caller gives them content and modal value before showing the box. No window
/// state is saved.
class MMessageDialogWindow : public MWindow
{
public:
    /// Green: the default answer of a question.
    static constexpr MColor kDefaultAnswerColor{0, 127, 27, 255};
    /// Deep red: every other answer of a question.
    static constexpr MColor kOtherAnswerColor{127, 0, 0, 255};

    MMessageDialogWindow(MControl& parent, const MStringT<60>& title, MContent text, MContent picture,
                         int buttonCount, int defaultButton);
    ~MMessageDialogWindow() override;

    /// The button a loop that nobody answers takes: the declared one, else the default button;
    /// null when neither exists (closing then cancels).
    MButton* GetRuleButton() const;
    /// Ends the box with ClosedBySystemValue.
    void CloseAsAskedBySystem() override;

    MStatic* Info = nullptr;
    MStatic* Image = nullptr;
    MButton* Buttons[8] = {};
    int ButtonCount = 0;
    int DefaultButton = -1;
    /// The answer declared for runs where nobody answers, and whether the box asks a question.
    MSilentAnswer Rule;
    bool Question = false;
    /// The answer when the window system closes the box (Escape closes it with cancel).
    MModalValue::Enum ClosedBySystemValue = MModalValue::Cancel;
};

// The message-box family. Each takes the parent, the message and a title (empty: the default
// title), returns once the box is closed, and, where nobody can be asked, builds no window
// and answers by the rule its call site declares (MQuestionRules).

/// An error report with a Close button; Escape closes it.
void MShowError(MControl& parent, const MContent& text, const MStringT<60>& title = {});
/// An information with a Close button; Escape closes it.
void MShowInfo(MControl& parent, const MContent& text, const MStringT<60>& title = {});
/// An information with an Ok button; Escape closes it.
void MShowInfoOK(MControl& parent, const MContent& text, const MStringT<60>& title = {});
/// Yes (default when yesIsDefault) or No; Escape does nothing. True exactly for Yes.
bool MShowYesNo(MControl& parent, const MContent& text, char yesIsDefault = 1, const MStringT<60>& title = {},
                char cancelOnDeactivate = 0, MSilentAnswer silent = MSilentAnswer::Default());
/// Yes, No, Ignore (default 0 Yes, 1 No, other Ignore); Escape does nothing. -1 Ignore, 0 No,
/// 1 any other result (also a box that could not be shown).
int MShowYesNoIgnore(MControl& parent, const MContent& text, int defaultAnswer = 0,
                     const MStringT<60>& title = {}, MSilentAnswer silent = MSilentAnswer::Default());
/// Yes, No, Cancel (default by index); Escape cancels. The modal result: 3, 4 or 2.
int MShowYesNoCancel(MControl& parent, const MContent& text, int defaultIndex = 0,
                     const MStringT<60>& title = {}, MSilentAnswer silent = MSilentAnswer::Default());
/// Three given buttons answering ok, cancel and yes; Escape gives cancel, and so does a close by
/// the window system unless closedIndex names another button (0 to 2). The modal result.
int MShowWindowWith3Buttons(MControl& parent, const MContent& text, const MContent& first,
                            const MContent& second, const MContent& third, int defaultIndex = 0,
                            const MStringT<60>& title = {}, MSilentAnswer silent = MSilentAnswer::Default(),
                            int closedIndex = 1);
// Forms for callers that may have no window yet (null parent): nobody can be asked then, and
// the rule answers, logged.
void MShowError(MControl* parent, const MContent& text, const MStringT<60>& title = {});
void MShowInfo(MControl* parent, const MContent& text, const MStringT<60>& title = {});
bool MShowYesNo(MControl* parent, const MContent& text, char yesIsDefault = 1, const MStringT<60>& title = {},
                char cancelOnDeactivate = 0, MSilentAnswer silent = MSilentAnswer::Default());
int MShowYesNoIgnore(MControl* parent, const MContent& text, int defaultAnswer = 0,
                     const MStringT<60>& title = {}, MSilentAnswer silent = MSilentAnswer::Default());

/// Makes the toolkit's box the presenter of the lower layers' Yes/No/Ignore questions
/// (MShowQuestion.h); the GUI root installs it while it lives. Ignore is the default answer and
/// fails a run where nobody can be asked.
void MInstallDialogQuestionPresenter(bool install);

/// The window a plain message box (MShowMessageBox) is shown over while root runs: the active
/// window, else root's first window. Null off the GUI thread, where no window may be shown (a
/// silent run) or without a window: the window system's presenter reports the text its own way.
MControl* MMessageBoxOwner(MWindows& root, MControl* active);

/// A long content in the viewer window, with Ok and Cancel or one close button. True for Ok.
bool MShowDetails(MControl& parent, const MContent& content, const MStringT<60>& title = {},
                  char okCancel = 0, const MContent& okContent = {}, const MContent& cancelContent = {},
                  MSilentAnswer silent = MSilentAnswer::Default());
/// The viewer window with "Display in web browser" before its close button; true when that
/// was chosen (the caller generates the page).
bool MShowDetailsWithGenerate(MControl& parent, const MContent& content, const MStringT<60>& title = {},
                              char withCaptionButtons = 0, MSilentAnswer silent = MSilentAnswer::Default());
