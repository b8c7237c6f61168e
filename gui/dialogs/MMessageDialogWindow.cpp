/*
 * Shows message boxes and turns the button that ended them into a return value. Each public
 * function describes its box as a BoxPlan and hands it to RunBox, which opens a window or, where
 * none can be shown, lets AnswerByRule pick a button from the same plan. The wrappers then map the
 * modal value to a bool or a number. The two detail functions open a viewer window instead and
 * build a plan just for the windowless case. The last functions connect the kernel's questions to
 * these boxes and choose an owner window.
 */
#include "gui/dialogs/MMessageDialogWindow.h"

#include "gui/controls/MButton.h"
#include "gui/controls/MScroller.h"
#include "gui/controls/MStatic.h"
#include "gui/core/MMeasuringDrawer.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindows.h"
#include "gui/layouts/MLayout.h"
#include "gui/layouts/MLayoutSide.h"
#include "kernel/MShowQuestion.h"
#include "kernel/MStringFormatter.h"

#include <algorithm>

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

namespace {

// One button of a box: its content, modal value and whether it takes an answer colour.
struct BoxButton
{
    MContent Content;
    MModalValue::Enum Value = MModalValue::Ok;
    // Takes effect in question plans; RunBox leaves the buttons of a report uncoloured.
    bool Coloured = true;
};

// What a function of the family shows.
struct BoxPlan
{
    const char* DefaultTitle = "";
    MStdBitmap::Enum Picture = MStdBitmap::Notice;
    // How many entries of Buttons are in use, at most 3; entries beyond it are ignored.
    int Count = 1;
    BoxButton Buttons[3];
    // An index into Buttons. A value outside 0 to Count - 1 means the box has no default button.
    int Default = 0;
    // False marks a plain report: without a window it is just reported and answered with Ok, and
    // the silent rule is not consulted.
    bool Question = false;
    bool EscapeCloses = true;
    char CancelOnDeactivate = 0;
    // The modal value used by CloseAsAskedBySystem.
    MModalValue::Enum ClosedBySystem = MModalValue::Cancel;
};

MStringT<60> TitleOr(const MStringT<60>& title, const char* fallback)
{
    return title.IsEmpty() ? MStringT<60>(fallback) : title;
}

// The modal value the rule gives when nobody can be asked: the declared button, else the
// default button, else cancel (what closing a box without default button gives). A process
// that is ending takes the first No or Cancel button instead.
MModalValue::Enum AnswerByRule(const BoxPlan& plan, const MStringT<60>& title, const MContent& text,
                               const MSilentAnswer& rule)
{
    if (!plan.Question) {
        MQuestionRules::Report(title, text.GetText());
        return MModalValue::Ok;
    }
    // A rule button outside the plan falls back to the default: in a Yes/No box with default 1,
    // rule button 5 gives 1, which is No.
    int button = rule.Button >= 0 && rule.Button < plan.Count ? rule.Button : plan.Default;
    if (MQuestionRules::IsEnding()) {
        // Starts from no button, so a plan without No or Cancel ends as closed without answer. The
        // loop runs downwards and keeps overwriting, so the lowest match wins: with Yes, No,
        // Cancel it sets 2, then 1, and answers No.
        button = -1;
        for (int i = plan.Count - 1; i >= 0; --i)
            if (plan.Buttons[i].Value == MModalValue::Cancel || plan.Buttons[i].Value == MModalValue::No)
                button = i;
    }
    // Also reached outside an ending process, when neither the rule nor the default names an
    // existing button.
    if (button < 0 || button >= plan.Count) {
        MQuestionRules::Answered(title, text.GetText(), "closed without answer", rule, true);
        return MModalValue::Cancel;
    }
    const BoxButton& chosen = plan.Buttons[button];
    MQuestionRules::Answered(title, text.GetText(), chosen.Content.GetText(), rule,
                             chosen.Value == MModalValue::Cancel);
    return chosen.Value;
}

// There are two ways to end up without a window: no parent or no permission to show one, known
// beforehand, and a window that turns out to have no system window after construction. Both give
// the answer of the same rule, so callers need not tell them apart.
MModalValue::Enum RunBox(MControl* parent, const MContent& text, const MStringT<60>& givenTitle,
                         const BoxPlan& plan, const MSilentAnswer& rule)
{
    const MStringT<60> title = TitleOr(givenTitle, plan.DefaultTitle);
    if (parent == nullptr || !MQuestionRules::CanShowWindows())
        return AnswerByRule(plan, title, text, rule);
    MMessageDialogWindow box(*parent, title, text, MContent(plan.Picture, 0), plan.Count, plan.Default);
    if (!box.HasFlag(F::HasSystemWindow)) {
        MQuestionRules::WindowFailed(title);
        return AnswerByRule(plan, title, text, rule);
    }
    // Has to live until DoModal returns, so it stands at function level and not in a narrower
    // scope.
    MNormalCursor normal(box);
    // The constructor made the buttons with empty content and the value Ok; the real contents and
    // values come from the plan. A plan has at most 3 buttons, below the constructor's limit of 8,
    // so each pointer read here is set.
    for (int i = 0; i < plan.Count; ++i) {
        MButton& button = *box.Buttons[i];
        button.SetContent(plan.Buttons[i].Content);
        button.ModalValue = plan.Buttons[i].Value;
        if (plan.Question && plan.Buttons[i].Coloured)
            button.Colorize = i == plan.Default ? MMessageDialogWindow::kDefaultAnswerColor
                                                : MMessageDialogWindow::kOtherAnswerColor;
    }
    // Handed to the box so that GetRuleButton can name the button the rule would press while the
    // window is open.
    box.Rule = rule;
    box.Question = plan.Question;
    box.SetFlag(F::CloseOnEscape, plan.EscapeCloses);
    // The constructor clears this flag, so a box closes on losing activation just when its plan
    // asks for it.
    box.SetFlag2(F2::CloseOnDeactivation, plan.CancelOnDeactivate != 0);
    box.ClosedBySystemValue = plan.ClosedBySystem;
    return static_cast<MModalValue::Enum>(box.DoModal());
}

BoxButton StandardButton(const char* text, MStdIcon::Enum icon, MModalValue::Enum value, bool coloured = true)
{
    return {MContent(MStringT<60>(text), icon, MSide::Right), value, coloured};
}

// The rest of the plan keeps its defaults: one button at index 0, which is also the default
// button, and no question.
BoxPlan ReportPlan(const char* title, MStdBitmap::Enum picture, const char* button, MStdIcon::Enum icon)
{
    BoxPlan plan;
    plan.DefaultTitle = title;
    plan.Picture = picture;
    plan.Buttons[0] = StandardButton(button, icon, MModalValue::Ok);
    return plan;
}

// A question of count buttons, the first two Yes and No.
BoxPlan QuestionPlan(int count)
{
    // Count must be 2 or 3. With 3 the last button is still blank, and the caller has to fill
    // Buttons[2] before running the plan.
    BoxPlan plan;
    plan.DefaultTitle = "Question";
    plan.Picture = MStdBitmap::Question;
    plan.Count = count;
    plan.Buttons[0] = StandardButton("Yes", MStdIcon::Ok, MModalValue::Yes);
    plan.Buttons[1] = StandardButton("No", MStdIcon::Cancel, MModalValue::No);
    plan.Question = true;
    return plan;
}

BoxPlan YesNoPlan(char yesIsDefault, char cancelOnDeactivate)
{
    BoxPlan plan = QuestionPlan(2);
    // Yes sits at index 0 and No at 1, so a true yesIsDefault turns into index 0.
    plan.Default = yesIsDefault ? 0 : 1;
    // Escape must not pass for an answer here; the user has to pick a button.
    plan.EscapeCloses = false;
    plan.CancelOnDeactivate = cancelOnDeactivate;
    return plan;
}

BoxPlan YesNoIgnorePlan(int defaultAnswer)
{
    BoxPlan plan = QuestionPlan(3);
    // Ignore keeps the button's own colour.
    plan.Buttons[2] = StandardButton("Ignore", MStdIcon::Help, MModalValue::Ok, false);
    // Takes button positions: 0 is Yes, 1 is No, and any other number, such as -1 or 7, makes
    // Ignore the default.
    plan.Default = defaultAnswer == 0 ? 0 : defaultAnswer == 1 ? 1 : 2;
    plan.EscapeCloses = false;
    return plan;
}

// Ignore answers ok; every other result, also a box that could not be shown, counts as Yes.
int YesNoIgnoreResult(MModalValue::Enum result)
{
    // These numbers are not button positions: No sits at index 1 but returns 0, and Ignore at
    // index 2 returns -1. A Cancel from a closed box falls through to 1.
    return result == MModalValue::Ok ? -1 : result == MModalValue::No ? 0 : 1;
}

// A viewer window run modally with the cursor override suspended; its modal result.
int RunViewer(MViewerWindow& viewer)
{
    MNormalCursor normal(viewer);
    return viewer.DoModal();
}

} // namespace

// Builds a generic box with a picture, a text and blank buttons. The text is measured first,
// because its width sets the minimum width of the text control, and the default button is chosen
// after the buttons exist.
MMessageDialogWindow::MMessageDialogWindow(MControl& parent, const MStringT<60>& title, MContent text,
                                           MContent picture, int buttonCount, int defaultButton)
    : MWindow(ModuleRootOf(parent), MStringT<60>())
{
    MControl& root = ModuleRootOf(parent);
    // When the parent is the module root itself, no owner is passed on.
    MakeWindow(&parent == &root ? nullptr : &parent, title, 0, {0, 0}, {1, 1}, 0, 0);

    // Long texts wrap at 800 standard units: the box is as wide as the text on one line, at most that.
    {
        // Measuring works on a separate content, so the flag added here does not reach the text
        // that is shown. Content without data is not measured.
        MContent oneLine = text;
        if (oneLine.GetData() != nullptr) {
            MContentData& data = oneLine.MakeWritable();
            data.TextFlags = MSet<char>(static_cast<char>(data.TextFlags.GetBits() | 16));
            int width = 0;
            int height = 0;
            MMeasuringDrawer drawer(*this);
            data.GetSize(oneLine, drawer.Get(), width, height);
            // Size.x carries the result down to the minimum width of Info. At a scale of one, a
            // text 300 wide gives 300 and one 2000 wide gives 800.
            Size.x = std::min(width, GetWindowStyle().ConvertStandardX(800));
        }
    }

    // Boxes have a size that follows their text, so they are neither resizable nor remembered
    // between runs.
    SetFlag2(F2::ResizableX | F2::ResizableY | F2::AutoDetectResizability | F2::CloseOnDeactivation |
                 F2::AutoSaveState,
             false);

    Image = new MStatic(*this, "Image", picture, 0);

    // The caller's content is shared: the box changes its own copy.
    MContent message = text;
    MContentData& data = message.MakeWritable();
    data.Alignment = MAlignment::Center;
    // 24 is 16 + 8, so this drops the same bit that the measuring copy had added, and the shown
    // text can wrap. Other flag combinations are left as given.
    if (data.TextFlags == MSet<char>(24))
        data.TextFlags = MSet<char>(8);
    Info = new MStatic(*this, "Info", message, 1);
    // Plastic: its height follows the width the box gives it, so long texts wrap.
    Info->SetFlag(F::Plastic | F::PlasticAdaptSize, true);
    Info->LayoutRatio = {100, 100};
    Info->LayoutBorder = {10, 10};
    // A short text still gets a reasonable box: a measured width of 40 is raised to 150.
    Info->MinClientSize.x = std::max(150, Size.x);
    SetFlag(F::ShrinkToMinimalWidth | F::ShrinkToMinimalHeight, true);
    SetClientLayout(Info);

    auto* row = new MLayoutBottom(*this);
    // A count of -1 gives no buttons and 12 gives 8. The clamped number, not the requested one, is
    // used for the default check and for ButtonCount.
    const int count = std::clamp(buttonCount, 0, 8);
    for (int i = 0; i < count; ++i) {
        auto* button = new MButton(*this, MStringT<60>::Format("Button{0}").arg(i), MContent("", 24));
        button->ModalValue = MModalValue::Ok;
        button->MinClientSize.y = 24;
        row->Add(*button);
        Buttons[i] = button;
    }
    ButtonCount = count;
    // The index is checked against the buttons really made: default 3 in a box of 3 sets none, and
    // GetRuleButton can then return null.
    if (defaultButton >= 0 && defaultButton < count) {
        DefaultButton = defaultButton;
        Buttons[defaultButton]->SetDefault();
        Buttons[defaultButton]->SetFocus();
    }
    (new MLayoutLeft(*this))->Add(*Image);
    CaptionButtons = 0;
}

MMessageDialogWindow::~MMessageDialogWindow() = default;

// Follows the same preference as AnswerByRule, the rule's button before the default, but does not
// look at whether the process is ending. Returns null when neither exists, so callers must check.
MButton* MMessageDialogWindow::GetRuleButton() const
{
    if (Rule.Button >= 0 && Rule.Button < ButtonCount)
        return Buttons[Rule.Button];
    return DefaultButton >= 0 ? Buttons[DefaultButton] : nullptr;
}

// Cancel goes through the ordinary Close. Another value has to be given to EndModal directly,
// since it stands for a particular button that the caller named.
void MMessageDialogWindow::CloseAsAskedBySystem()
{
    if (ClosedBySystemValue == MModalValue::Cancel) {
        Close();
        return;
    }
    EndModal(ClosedBySystemValue);
}

void MShowError(MControl& parent, const MContent& text, const MStringT<60>& title)
{
    // The empty silent answer has no effect without a window, as a report is answered before the
    // rule is read.
    RunBox(&parent, text, title, ReportPlan("Error", MStdBitmap::Exclamation, "Close", MStdIcon::Close), {});
}

void MShowInfo(MControl& parent, const MContent& text, const MStringT<60>& title)
{
    RunBox(&parent, text, title, ReportPlan("Information", MStdBitmap::Notice, "Close", MStdIcon::Close), {});
}

void MShowInfoOK(MControl& parent, const MContent& text, const MStringT<60>& title)
{
    RunBox(&parent, text, title, ReportPlan("Information", MStdBitmap::Notice, "Ok", MStdIcon::Ok), {});
}

bool MShowYesNo(MControl& parent, const MContent& text, char yesIsDefault, const MStringT<60>& title,
                char cancelOnDeactivate, MSilentAnswer silent)
{
    // False covers more than a pressed No: a box closed by deactivation gives Cancel, which is not
    // Yes either.
    return RunBox(&parent, text, title, YesNoPlan(yesIsDefault, cancelOnDeactivate), silent) ==
           MModalValue::Yes;
}

int MShowYesNoIgnore(MControl& parent, const MContent& text, int defaultAnswer, const MStringT<60>& title,
                     MSilentAnswer silent)
{
    return YesNoIgnoreResult(RunBox(&parent, text, title, YesNoIgnorePlan(defaultAnswer), silent));
}

// Returns the modal value itself, Yes, No or Cancel, and not a button index. Unlike the plain
// Yes/No box it can be left with Escape, because the plan keeps its default there.
int MShowYesNoCancel(MControl& parent, const MContent& text, int defaultIndex, const MStringT<60>& title,
                     MSilentAnswer silent)
{
    BoxPlan plan = QuestionPlan(3);
    plan.Buttons[2] = StandardButton("Cancel", MStdIcon::Cancel, MModalValue::Cancel);
    // Passed on unchecked; a number outside 0 to 2 leaves the box without a default button.
    plan.Default = defaultIndex;
    return RunBox(&parent, text, title, plan, silent);
}

int MShowWindowWith3Buttons(MControl& parent, const MContent& text, const MContent& first,
                            const MContent& second, const MContent& third, int defaultIndex,
                            const MStringT<60>& title, MSilentAnswer silent, int closedIndex)
{
    // The values belong to the positions, whatever the contents say: first is Ok, second Cancel,
    // third Yes. The caller compares the result with these. The second button shares its value
    // with a box that was closed, and it is the one chosen when the process is ending.
    BoxPlan plan = QuestionPlan(3);
    plan.Buttons[0] = {first, MModalValue::Ok, true};
    plan.Buttons[1] = {second, MModalValue::Cancel, true};
    plan.Buttons[2] = {third, MModalValue::Yes, true};
    plan.Default = defaultIndex;
    // With closedIndex 0, a close requested by the system returns Ok, as if the first button had
    // been pressed. An index outside 0 to 2 keeps Cancel.
    if (closedIndex >= 0 && closedIndex < 3)
        plan.ClosedBySystem = plan.Buttons[closedIndex].Value;
    return RunBox(&parent, text, title, plan, silent);
}

bool MShowDetails(MControl& parent, const MContent& content, const MStringT<60>& title, char okCancel,
                  const MContent& okContent, const MContent& cancelContent, MSilentAnswer silent)
{
    if (!MQuestionRules::CanShowWindows()) {
        // This plan serves the silent answer alone; the viewer gets the contents directly. Without
        // okCancel it is a report, so the function returns true. With it, Ok is the default and
        // the rule may pick Cancel.
        BoxPlan plan;
        plan.Count = okCancel ? 2 : 1;
        plan.Buttons[0] = {okContent.HasText() ? okContent : MContent("Ok", 24), MModalValue::Ok, true};
        plan.Buttons[1] = {cancelContent.HasText() ? cancelContent : MContent("Cancel", 24),
                           MModalValue::Cancel, true};
        plan.Question = okCancel != 0;
        return AnswerByRule(plan, TitleOr(title, "Information"), content, silent) == MModalValue::Ok;
    }
    MViewerWindow viewer(parent, "help", content, title, okCancel, okContent, cancelContent);
    viewer.MinClientSize = {500, 250};
    viewer.SetFlag2(F2::AutoSaveState, false);
    return RunViewer(viewer) == MModalValue::Ok;
}

bool MShowDetailsWithGenerate(MControl& parent, const MContent& content, const MStringT<60>& title,
                              char withCaptionButtons, MSilentAnswer silent)
{
    if (!MQuestionRules::CanShowWindows()) {
        // Nobody reads a page in a silent run: the rule closes the window unless told otherwise.
        BoxPlan plan;
        plan.Count = 2;
        // The first button returns Yes and the second Ok, so the default answer makes the function
        // return false. In an ending process neither value counts as a refusal, the answer becomes
        // Cancel, and the result is false again.
        plan.Buttons[0] = {MContent("Display in web browser", 24), MModalValue::Yes, true};
        plan.Buttons[1] = {MContent("Close", 24), MModalValue::Ok, true};
        plan.Default = 1;
        plan.Question = true;
        return AnswerByRule(plan, TitleOr(title, "Information"), content, silent) == MModalValue::Yes;
    }
    MViewerWindow viewer(parent, "help", content, title, 0, MContent(), MContent());
    viewer.MinClientSize.x = 400;
    viewer.SetFlag2(F2::AutoSaveState, false);
    viewer.CaptionButtons = withCaptionButtons ? static_cast<uint8_t>(1 | 2 | 4 | 16) : 0;
    auto* generate = new MButton(viewer, "Generate", MContent("Display in web browser", 24));
    // Yes tells this button apart from the viewer's own close button. The function merely reports
    // the press; producing and opening the page is left to the caller.
    generate->ModalValue = MModalValue::Yes;
    generate->MinClientSize.y = 24;
    generate->HelpMessage = "<name>Display in web browser</name> button generates the documentation as an "
                            "HTML page and opens it in "
                            "your web browser. That way it may be easier for you to read and you can browse "
                            "it offline without having "
                            "the software open, on your mobile device for instance.";
    // The close button's row is the viewer's first layout (the button rows go to the front).
    if (viewer.Layouts.GetCount() > 0)
        viewer.Layouts[0]->Insert(0, *generate);
    return RunViewer(viewer) == MModalValue::Yes;
}

// The pointer versions accept a null parent, for callers that may have no window; RunBox then
// answers by rule and opens nothing.
void MShowError(MControl* parent, const MContent& text, const MStringT<60>& title)
{
    RunBox(parent, text, title, ReportPlan("Error", MStdBitmap::Exclamation, "Close", MStdIcon::Close), {});
}

void MShowInfo(MControl* parent, const MContent& text, const MStringT<60>& title)
{
    RunBox(parent, text, title, ReportPlan("Information", MStdBitmap::Notice, "Close", MStdIcon::Close), {});
}

bool MShowYesNo(MControl* parent, const MContent& text, char yesIsDefault, const MStringT<60>& title,
                char cancelOnDeactivate, MSilentAnswer silent)
{
    // With a parent the reference version does the work. Without one there is nothing to
    // dereference, so the same plan goes to RunBox with null.
    if (parent != nullptr)
        return MShowYesNo(*parent, text, yesIsDefault, title, cancelOnDeactivate, silent);
    BoxPlan plan = YesNoPlan(yesIsDefault, cancelOnDeactivate);
    return RunBox(nullptr, text, title, plan, silent) == MModalValue::Yes;
}

int MShowYesNoIgnore(MControl* parent, const MContent& text, int defaultAnswer, const MStringT<60>& title,
                     MSilentAnswer silent)
{
    if (parent != nullptr)
        return MShowYesNoIgnore(*parent, text, defaultAnswer, title, silent);
    return YesNoIgnoreResult(RunBox(nullptr, text, title, YesNoIgnorePlan(defaultAnswer), silent));
}

namespace {

// Ignore, at index 2, is both the default button and the silent answer, so an unattended question
// comes back as -1 and maps to Ignore. In an ending process the rule picks No instead, which
// arrives as 0.
MAnswer PresentQuestion(MControl* parent, const MStringT<60>& text)
{
    const int answer =
        MShowYesNoIgnore(parent, MContent(text, MSet<char>(8)), 2, {}, MSilentAnswer::Take(2, true));
    return answer < 0 ? MAnswer::Ignore : answer == 0 ? MAnswer::No : MAnswer::Yes;
}

} // namespace

// The current presenter can be learned just by swapping it out, so removal sets null first and
// puts a foreign one back. If none was installed, null is set a second time and nothing changes.
void MInstallDialogQuestionPresenter(bool install)
{
    if (install) {
        MSetQuestionPresenter(&PresentQuestion);
        return;
    }
    // Only ours is removed: a test may have put its own in place.
    if (MQuestionPresenter previous = MSetQuestionPresenter(nullptr); previous != &PresentQuestion)
        MSetQuestionPresenter(previous);
}

// A null result suits the pointer versions of the box functions, which then answer by rule. The
// thread is checked before the window list is read. An active control is preferred, then the first
// window in the list, and null if there are no windows.
MControl* MMessageBoxOwner(MWindows& root, MControl* active)
{
    if (!root.IsGUIThread() || !MQuestionRules::CanShowWindows())
        return nullptr;
    if (active != nullptr)
        return active;
    return root.Windows.GetCount() > 0 ? root.Windows[0] : nullptr;
}
