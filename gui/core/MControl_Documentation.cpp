#include "gui/core/MControl.h"

#include "graphics/MBitmap.h"
#include "gui/controls/MCaptionButton.h"
#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"
#include "gui/core/detail/SafeFileName.h"
#include "gui/help/MDocumentationContext.h"
#include "gui/help/MDocumentationMarkup.h"
#include "io/MFileStream.h"
#include "io/MModule.h"
#include "io/MPathFormat.h"
#include "io/MTargetFolder.h"
#include "io/MVariant.h"
#include "kernel/MException.h"
#include "kernel/MGlobals.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlItemIterators.h"

#include <algorithm>
#include <climits>

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

namespace {
constexpr char kUsedControlsIntroduction[] =
    "<p>Here we discuss the general properties of all application controls. As a most important rule you "
    "should note, that you can always use any question mark button or F1 (or Ctrl+F1 or Ctrl+H) key with "
    "the mouse cursor over a specified control to get detailed information about what it does and how to "
    "use it.</p>";

// The minimal size as shown: a collapsed control is as wide as the wider of both, as high as
// collapsed.
MVector2DT<int> ShownMinimalSize(const MControl& control)
{
    if (!control.IsCollapsed())
        return control.MinimalSize;
    return {std::max(control.MinimalSize.x, control.CollapsedSize.x), control.CollapsedSize.y};
}

bool IsLargeEnoughForPicture(const MControl& control)
{
    const MVector2DT<int> size = ShownMinimalSize(control);
    return std::max(size.x, size.y) >= 8;
}

bool IsContainerKind(int type)
{
    return type == MControlType::Window || type == MControlType::Panel || type == MControlType::Control ||
           type == MControlType::Menu;
}

MStringT<60> Number(int value)
{
    MStringT<60> text;
    text.InitializeInt(value, 10, 0, u'0');
    return text;
}

MStringT<60> HelpAttribute(const MXmlItem& help, const char* name)
{
    return help.GetAttribute(MStringAndHashT<24>(MStringT<60>(name)), MStringT<60>());
}

bool IsSameText(const MStringT<60>& a, const MStringT<60>& b)
{
    return MStringT<60>::CompareStrings(a, 0, b, 0, INT_MAX) == 0;
}

void WriteLine(MDocumentationContext& context, const MStringT<60>& text)
{
    context.Output->WriteLine(text, 0);
}

// For each documentation key of the list, its text as one line.
void GenerateDocWriteFile(const MStringList& keys, MStream& out)
{
    for (int i = 0; i < keys.GetCount(); ++i)
        out.WriteLine(MGlobalsInstance().LoadDocumentation(keys[i]), 0);
}

// One safe folder name: "/", "\" and control characters become "_"; nothing, "." or ".." is
// refused (empty result).
MStringT<60> SafeFolderName(const MStringT<60>& text)
{
    const MStringT<60> name = MCutToUTF8Bytes(MControlFileNames::ReplaceUnsafeCharacters(text), 255);
    if (name.IsEmpty() || IsSameText(name, MStringT<60>(".")) || IsSameText(name, MStringT<60>("..")))
        return {};
    return name;
}

MStringT<60> WithoutMakerAndBlanks(MStringT<60> text)
{
    text.ReplaceAllT(MStringT<60>("Quorvane "), MStringT<60>(), 0);
    text.CutOffFromBeginningT<MStringT<60>::CutOffClassificators::Whitespace>();
    text.CutOffFromEndT<MStringT<60>::CutOffClassificators::Whitespace>();
    return text;
}

// Restores what a window walk changes of the context and the GUI root, on every way out.
class WalkScope
{
public:
    WalkScope(MDocumentationContext& context, MControl* topWindow)
        : mContext(context), mRunning(context), mRelevant(MWindows::TheOnlyRelevantControl),
          mScreenshot(context.Screenshot), mBaseDepth(context.BaseDepth)
    {
        MDocumentationContext::CheckNesting(context.WindowNesting);
        ++context.WindowNesting;
        MWindows::TheOnlyRelevantControl = topWindow;
    }
    ~WalkScope()
    {
        --mContext.WindowNesting;
        mContext.Screenshot = mScreenshot;
        mContext.BaseDepth = mBaseDepth;
        MWindows::TheOnlyRelevantControl = mRelevant;
    }
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;

private:
    MDocumentationContext& mContext;
    MDocumentationContext::RunningScope mRunning;
    MControl* mRelevant;
    MBitmap* mScreenshot;
    int mBaseDepth;
};

// Captures the window into the context's picture; a failed capture leaves it empty.
void CaptureWindow(MControl& window, MDocumentationContext& context)
{
    MWindowSystem* system = MControl::GetWindowSystem();
    ++context.Captures;
    if (system == nullptr || !system->GetScreenshot(window, *context.Screenshot))
        context.Screenshot->Clear();
}

// Puts back the level and depth a section found and closes the division it opened, on every way
// out: a failure that a caller catches leaves the page's nesting as it was.
class SectionScope
{
public:
    explicit SectionScope(MDocumentationContext& context)
        : mContext(context), mLevel(context.Level), mDepth(context.Depth)
    {}
    ~SectionScope()
    {
        if (mOpen) {
            try {
                Close();
            } catch (const MException&) {
                // The page fails with the first error; this one adds nothing.
            }
        }
        if (mSubWindow)
            mContext.InSubWindow = 0;
        mContext.Level = mLevel;
        mContext.Depth = mDepth;
    }
    SectionScope(const SectionScope&) = delete;
    SectionScope& operator=(const SectionScope&) = delete;

    /// A division was written: Close ends it, as a line of its own with asLine.
    void Opened(bool asLine)
    {
        mOpen = true;
        mLine = asLine;
    }
    /// Also clears the sub-window flag on the way out.
    void EndsSubWindow() { mSubWindow = true; }
    /// Ends the open division now, if any.
    void Close()
    {
        if (!mOpen)
            return;
        mOpen = false;
        if (mLine)
            WriteLine(mContext, "</div>");
        else
            mContext.Output->WriteText(MStringT<60>("</div>"));
    }

private:
    MDocumentationContext& mContext;
    int mLevel;
    int mDepth;
    bool mOpen = false;
    bool mLine = false;
    bool mSubWindow = false;
};
} // namespace

// --- Preparation and the window walk ----------------------------------------------------------------

void MControl::PrepareGenerateDoc()
{
    SetCollapsed(MTypeStorage<char, char>::Value(0));
    SetEnabled(1);
    SetFlag2(F2::SubControlsEnabled, true);
    SetFlag2(F2::CloseOnDeactivation, false);
    SetFlag2(F2::AutoSaveState, false);
    for (int i = 0; i < Children.GetCount(); ++i)
        Children[i]->PrepareGenerateDoc();
}

void MControl::GenerateDoc(MDocumentationContext& context, MStringT<60> id, int level, char force)
{
    if (!IsSameText(id, MStringT<60>("#"))) {
        if (id.IsEmpty())
            id = ID;
        if (context.AddWindowID(id))
            return;
    }
    MControl* window = Window;
    WalkScope scope(context, window);
    MWindowSystem* system = GetWindowSystem();
    if (MWindows::EnableDocumentation != 0) {
        // What the preparation changes is put back when the page is done.
        context.RememberStates(*this);
        // The pictures show the window at its minimal size; the user's size comes back after.
        const MVector2DT<int> size = window->Size;
        const MVector2DT<int> given = window->GivenSize;
        const double givenFactor = window->GivenSizeFactor;
        context.RememberUndo(*window, [window, size, given, givenFactor] {
            window->SetSize(size);
            window->GivenSize = given;
            window->GivenSizeFactor = givenFactor;
        });
        PrepareGenerateDoc();
        window->RedetectMinimalSizeAndSetSizeToMinimum(0);
        if (window->HasFlag(F::WindowInitialized))
            window->FirstInitialize();
        if (MWindows::Instance != nullptr) {
            MOnNotifyParams params;
            params.control = this;
            MWindows::Instance->OnGenerateDoc.ExecuteImmediately(params);
        }
        PrepareGenerateDoc();
        if (window->HasFlag(F::WindowInitialized)) {
            window->Invalidate();
            if (window->HasFlag(F::HasSystemWindow) && system != nullptr) {
                window->PerformInvalidate();
                system->Update(*window);
            }
        }
    }
    MBitmap picture;
    context.Screenshot = &picture;
    const MVector2DT<int> minimal = ShownMinimalSize(*this);
    if (minimal.x <= 0 || minimal.y <= 0 || !IsVisibleButMayBeEmpty(1))
        throw MException(MStringT<60>(), MStringT<60>("Window has been unexpectedly closed."), 0);
    CaptureWindow(*window, context);
    context.BaseDepth = context.Depth;
    if (level > 0 || (level < 0 && context.Depth > 0)) {
        SectionScope section(context);
        if (!IsTopLevel()) {
            ++context.Level;
            GenerateDoc_(context, MStringT<60>(), force);
            return;
        }
        if (ControlType != MControlType::Window)
            ++context.Level;
        WriteLine(context, "<div class=\"subwindow\">");
        section.Opened(true);
        section.EndsSubWindow();
        context.InSubWindow = 1;
        GenerateDoc_(context, MStringT<60>(), force);
        context.InSubWindow = 0;
        section.Close();
        return;
    }
    GenerateDoc_(context, id, force);
}

void MControl::GenerateDocWindow(MDocumentationContext& context, MStringT<60> id, int level)
{
    // Cleared for the run, so the window neither closes under the walk nor stores its prepared
    // state; put back once it is closed, if it lives on.
    constexpr uint32_t kCleared = F2::CloseOnDeactivation | F2::AutoSaveState;
    const uint32_t kept = Flags2 & kCleared;
    Flags2 &= ~kCleared;
    MControlWatch alive(this);
    const auto close = [&] {
        Close();
        if (alive.IsAlive())
            Flags2 |= kept;
    };
    Show();
    try {
        GenerateDoc(context, id, level, 0);
    } catch (...) {
        close();
        throw;
    }
    close();
}

// --- The control section writer ---------------------------------------------------------------------

void MControl::GenerateDoc_(MDocumentationContext& context, MStringT<60> name, char force)
{
    MDocumentationContext::CheckNesting(context.Depth);
    SectionScope scope(context);
    const int savedLevel = context.Level;
    ++context.Depth;
    MXmlItem help;
    GetHelpInfo(help);
    MStringT<60> message = HelpAttribute(help, HelpInfoInstanceAttribute);

    // The title, as mark-up; plain texts (names, captions, identifiers) are escaped.
    MStringT<60> rawTitle;
    MStringT<60> title;
    bool section = !message.IsEmpty() || (IsContainerKind(ControlType) && IsSubControlHelpMessage());
    bool titleFound = false;
    if (section) {
        if (!name.IsEmpty() && name[0] >= u'A' && name[0] <= u'Z') {
            rawTitle = name;
            title = MEscapeHTML(name);
        } else if (HasFlag(F::DocumentationMainWindow)) {
            rawTitle = Module != nullptr ? Module->ModuleName : MStringT<60>();
            title = MEscapeHTML(rawTitle);
        } else {
            rawTitle = MGetDocumentationName(message);
            title = rawTitle;
            if (rawTitle.IsEmpty()) {
                rawTitle = !CaptionText.IsEmpty() ? CaptionText : ID;
                title = MEscapeHTML(rawTitle);
            }
        }
        titleFound = !rawTitle.IsEmpty();
        if (rawTitle.IsEmpty() && message.IsEmpty()) {
            section = false;
            force = 0;
        } else if (IsSameText(message, MStringT<60>("<name>") << rawTitle << MStringT<60>("</name>"))) {
            section = false;
        }
    }

    if (section) {
        MStringT<60> html = ProcessDocumentationString(message);
        const bool iconReplaced =
            MReplaceDocumentationIcons(title, [&] { return GenerateDocScreenshot(context, MStringT<60>()); });
        ReplaceImgWithThis(html);
        MStringT<60> text;
        bool container = false;
        if ((IsContainerKind(ControlType) || HasFlag(F::HelpRoot)) && IsLargeEnoughForPicture(*this)) {
            const MStringT<60> n = Number(std::min(context.Level, 5));
            ++context.Level;
            if (!context.InSubWindow) {
                text << MStringT<60>("\n\n\n<div class=\"container") << n << MStringT<60>("\">");
                container = true;
            }
            text << MStringT<60>("\n<h") << n << MStringT<60>(">") << title << MStringT<60>("</h") << n
                 << MStringT<60>(">\n<div align=\"center\"><img class=\"mainscreenshot\" ")
                 << GenerateDocScreenshot(context, MStringT<60>()) << MStringT<60>("/></div>\n");
        } else if (!iconReplaced) {
            text << MStringT<60>("\n\n<h6><img") << GenerateDocScreenshot(context, MStringT<60>())
                 << MStringT<60>("/>\n") << title << MStringT<60>("</h6>");
        } else {
            text << MStringT<60>("\n\n<h6>") << title << MStringT<60>("</h6>");
        }
        if (!html.IsEmpty())
            text << MStringT<60>("\n<p>\n") << html << MStringT<60>("\n</p>");
        context.Output->WriteText(text);
        if (container)
            scope.Opened(false);
    } else if (force && IsLargeEnoughForPicture(*this)) {
        const MStringT<60> n = Number(std::min(context.Level, 5));
        MStringT<60> text("<p></p>");
        if (!context.InSubWindow)
            text << MStringT<60>("\n\n\n<div class=\"container") << n << MStringT<60>("\">");
        if (titleFound)
            text << MStringT<60>("\n<h") << n << MStringT<60>(">") << title << MStringT<60>("</h") << n
                 << MStringT<60>(">\n");
        text << MStringT<60>("<div align=\"center\"><img class=\"mainscreenshot\" ")
             << GenerateDocScreenshot(context, MStringT<60>()) << MStringT<60>("/></div>\n");
        context.Output->WriteText(text);
        if (!context.InSubWindow)
            scope.Opened(false);
    }
    context.InSubWindow = 0;

    const bool documentChildren = HasFlag(F::DocumentChildren);
    if (CaptionType != MCaptionType::None && documentChildren) {
        for (int i = 0; i < UserCaptionButtons.GetCount(); ++i) {
            MCaptionButton& button = *UserCaptionButtons[i];
            if ((button.CaptionFlags & MCaptionButton::Visible) == 0 ||
                (button.CaptionFlags & MCaptionButton::HelpToParent) == 0)
                continue;
            const auto raiseEvent = [&] {
                if (MWindows::EnableDocumentation == 0)
                    return;
                MOnItemParams<MDocumentationContext*> params;
                params.control = this;
                params.item = &context;
                button.OnDocumentation.ExecuteImmediatelyPassingFailures(params);
            };
            if (button.HelpText.IsEmpty()) {
                raiseEvent();
                continue;
            }
            // A button whose help names nothing gets no entry of its own.
            MStringT<60> buttonTitle = MGetDocumentationName(button.HelpText);
            if (buttonTitle.IsEmpty())
                continue;
            MStringT<60> html = ProcessDocumentationString(button.HelpText);
            const bool iconReplaced = MReplaceDocumentationIcons(
                buttonTitle, [&] { return GenerateDocScreenshot(button, context, MStringT<60>()); });
            ReplaceImgWithThis(html);
            MStringT<60> text;
            if (!iconReplaced)
                text << MStringT<60>("\n\n<h6><img") << GenerateDocScreenshot(button, context, MStringT<60>())
                     << MStringT<60>("/>\n") << buttonTitle << MStringT<60>("</h6>");
            else
                text << MStringT<60>("\n<h6>") << buttonTitle << MStringT<60>("</h6>");
            text << MStringT<60>("\n<p>\n") << html << MStringT<60>("\n</p>");
            context.Output->WriteText(text);
            raiseEvent();
        }
    }

    const MStringT<60> kind = HelpAttribute(help, HelpInfoControlName);
    if (Window->OwnerWindow == nullptr && !kind.IsEmpty() && !context.UsedControls.Exists(kind)) {
        MStringT<60> entry("<h3>");
        entry << MEscapeHTML(kind) << MStringT<60>("</h3>\n\n<div align=\"center\"><img")
              << GenerateDocScreenshot(context, MStringT<60>("CONTROLS_")) << MStringT<60>("/></div>\n\n")
              << MStringT<60>("<div class=\"controltypeinfo\">")
              << HelpAttribute(help, HelpInfoControlAttribute) << MStringT<60>("</div>\n\n<ul>");
        MXmlItem::IteratorName item;
        for (item.Reset(help, MStringT<60>(HelpInfoControlItemElement)); ++item;)
            entry << MStringT<60>("<li>") << item.GetCurrent()->GetValue().GetString()
                  << MStringT<60>("</li>\n");
        entry << MStringT<60>("</ul>");
        context.UsedControls.Add(kind, ProcessDocumentationString(entry));
    }

    if (documentChildren) {
        int capturedAt = context.Captures;
        for (int i = 0; i < Children.GetCount(); ++i) {
            MControl* child = Children[i];
            const MVector2DT<int> minimal = ShownMinimalSize(*child);
            if (child->HasFlag(F::CaptionPart) || minimal.x <= 0 || minimal.y <= 0 ||
                !child->IsVisibleButMayBeEmpty(1))
                continue;
            if (child->HasFlag(F::ListInParentHelp))
                child->GenerateDoc_(context, MStringT<60>(), 0);
            else if (MWindows::EnableDocumentation != 0)
                child->ForwardGenerateDoc(context);
            MBitmap* picture = context.Screenshot;
            if (picture == nullptr || (picture->GetWidth() == minimal.x && picture->GetHeight() == minimal.y))
                continue;
            // The picture is taken again only when the child changed the window or another
            // walk took a picture meanwhile; unchanged, the same pixels would come back.
            if (!context.RecaptureAfterEveryChild && capturedAt == context.Captures &&
                !Window->WindowRepaintPending)
                continue;
            CaptureWindow(*Window, context);
            capturedAt = context.Captures;
        }
    }

    scope.Close();
    context.Level = savedLevel;
    --context.Depth;
    if (MWindows::EnableDocumentation != 0)
        ForwardGenerateDoc(context);
}

// --- The page writer ---------------------------------------------------------------------------------

namespace {
// The folder the manual's pages go to; the user data folder's one is made when missing.
MStringT<60> DocumentationRoot()
{
    return MWindows::EnableTestFeatures ? MPathFormat<0>::GetCorrectPath(MStringT<60>("~/DOCUMENTATION/HTML"))
                                        : MModule::GetDataPath_User(MStringT<60>("Documentations/HTML"), 0);
}
} // namespace

MStringT<60> MControl::GetDocumentationPathPDF() const
{
    return MPathFormat<0>::ExtractPath(DocumentationRoot());
}

MStringT<60> MControl::GenerateDoc(char)
{
    const MStringT<60> root = DocumentationRoot();
    const MStringT<60> identifier = WithoutMakerAndBlanks(ID);
    MStringT<60> pageName = identifier;
    if (!IsTopLevel() && !CaptionText.IsEmpty())
        pageName = WithoutMakerAndBlanks(CaptionText);
    // The page name becomes one folder below the root, never a path that leaves it.
    MStringT<60> folderName = SafeFolderName(pageName);
    if (folderName.IsEmpty())
        folderName = SafeFolderName(identifier);
    if (folderName.IsEmpty())
        folderName = MStringT<60>("Window");
    MTargetFolder page(root, folderName, true);
    try {
        MTargetFolder::DeleteChild(page.GetDescriptor(), MStringT<60>("images"), page.GetFullPath("images"));
        page.CreateFolder(MStringT<60>("images"));
    } catch (const MException&) {
        // A stale or missing picture folder does not stop the page; a failed picture will.
    }
    MFileStream stream;
    page.CreateFile(MStringT<60>("index.htm"), stream);
    const MStringT<60> pagePath = page.GetFullPath(MStringT<60>("index.htm"));

    MDocumentationContext context;
    context.Output = &stream;
    context.ImagesPath = page.GetFullPath(MStringT<60>("images"));
    MGlobals& globals = MGlobalsInstance();
    const auto writeKey = [&](const char* key) { stream.WriteLine(globals.LoadDocumentation(key), 0); };
    const auto writeLine = [&](const MStringT<60>& text) { stream.WriteLine(text, 0); };

    MStringT<60> title = MEscapeHTML(pageName);
    title << MStringT<60>(" documentation");
    writeLine("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">");
    writeLine("<?xml version=\"1.0\" encoding=\"utf-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\">");
    writeLine("<head>");
    writeLine("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />");
    writeLine(MStringT<60>("<title>") << title << MStringT<60>("</title>"));
    writeKey("DTAGS");
    writeLine("</head>");
    writeLine("<body>");
    const int mode = MWindows::EnableDocumentation;
    const bool mainWindow = HasFlag(F::DocumentationMainWindow);
    if (mode != 0) {
        writeKey("DBEGIN");
        if (mode == 1 && mainWindow)
            writeKey("DBEGINMAIN");
    }
    GenerateDocWriteFile(DocumentationFilesPre, stream);
    GenerateDoc(context, MStringT<60>(), -1, 0);
    GenerateDocWriteFile(DocumentationFiles, stream);
    if (mode != 2 && Window->OwnerWindow == nullptr) {
        for (int i = 0; i < 4; ++i)
            writeLine(MStringT<60>());
        writeLine("<div class=\"container1\"><h2>Used controls</h2>");
        writeLine(MStringT<60>());
        writeLine(kUsedControlsIntroduction);
        context.UsedControls.ForEachItem([&](const auto& entry) {
            writeLine(entry.value.item);
            writeLine(MStringT<60>());
            writeLine(MStringT<60>());
        });
        writeLine("</div>");
    }
    GenerateDocWriteFile(DocumentationFilesPost, stream);
    if (mode == 0 && mainWindow)
        writeKey("DBEGINMAIN");
    if (mode != 2 && mainWindow) {
        writeKey("DENDMAIN");
        writeKey("DEND");
    }
    writeLine("</body>");
    return pagePath;
}
