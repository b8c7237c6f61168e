#include "presets/MPresetManager.h"

#include "gui/core/MControl.h"
#include "gui/core/MPresetBase.h"
#include "io/MFile.h"
#include "io/MModule.h"
#include "io/MPathFormat.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "presets/MPresetWindow.h"
#include "presets/detail/PresetNames.h"
#include "xml/MXmlStore.h"

namespace {

const char* const kCachePlace = "LoadXML test cache";

/// The maker's web site address, which the online exchange posts to.
const char* const kExchangeAddress = "https://www.quorvane.com/monlinepresetexchangev11.php";

bool IsSameName(const MStringT<60>& a, const MStringT<60>& b)
{
    return a.GetLength() == b.GetLength() && MStringT<60>::CompareStrings(a, 0, b, 0, a.GetLength()) == 0;
}

} // namespace

void MThrowPresetNestingError()
{
    throw MException("", MStringT<60>("Preset folders are nested too deeply."), 0);
}

void MPresetManagerState::Store(MXmlStore& store)
{
    static const MStringAndHashT<24> kID("CurrentPresetID");
    static const MStringAndHashT<24> kName("CurrentPresetName");
    MXmlItem& element = store.GetElement();
    if (store.IsStoring()) {
        if (!ID.IsEmpty())
            element.SetAttribute(kID, PresetNames::Text(ID));
        return;
    }
    ID = element.GetAttribute(kID, MStringT<60>());
    if (element.HasAttribute(kName)) {
        Name = element.GetAttribute().GetString();
        return;
    }
    const int tilde = ID.SearchFromEndT(MStringT<60>("~"), ID.GetLength() - 1);
    Name = tilde >= 0 ? ID.GetSubString(tilde + 1, ID.GetLength() - tilde - 1) : ID;
}

MPresetManager::MPresetManager() : ExchangeAddress(kExchangeAddress), DefaultCaption("Presets") {}

MPresetManager::~MPresetManager()
{
    ClosePresetWindow();
    // The caption bar holding the buttons may be another object's and outlive the manager: its
    // buttons must not call back into it, by a click or when they die. CaptionButtons holds
    // every live one, the Presets button too.
    for (MPresetManagerCaptionButton* button : CaptionButtons) {
        button->OnButtonDestroy.Delete(this);
        button->Manager = nullptr;
        button->ClickHandler = nullptr;
    }
}

void MPresetManager::OnFileTreeReplaced()
{
    if (PresetWindow != nullptr)
        PresetWindow->ReloadTree();
}

void MPresetManager::Initialize(MPresetBase& owner, const MStringT<60>& kindName, MControl* control,
                                const MStringT<60>& customPath)
{
    Owner = &owner;
    Control = control;
    if (IsSameName(kindName, KindName) && IsSameName(customPath, CustomPath))
        return;
    ClosePresetWindow();
    FileTree.Clear();
    mLoadedPath = MStringT<60>();
    KindName = kindName;
    CustomPath = customPath;
}

MStringT<60> MPresetManager::GetPresetFileName() const
{
    if (!CustomPath.IsEmpty())
        return MPathFormat<0>::ExtractFileName(CustomPath);
    return MStringT<60>::Format("{0}.presets").arg(KindName);
}

MStringT<60> MPresetManager::GetPresetFileNamePrev() const
{
    return MStringT<60>::Format("{0}presets.xml").arg(KindName);
}

MStringT<60> MPresetManager::GetPresetFilePath(char global) const
{
    if (!CustomPath.IsEmpty())
        return CustomPath;
    if (global != 0)
        return MModule::GetDataPath_File_Global_RootLevel(GetPresetFileName());
    return MModule::GetDataPath_File_User_RootLevel(GetPresetFileName(), 0);
}

MStringT<60> MPresetManager::GetPresetFilePathPrev() const
{
    if (!CustomPath.IsEmpty())
        return MStringT<60>();
    return MModule::GetDataPath_File_User_RootLevel(GetPresetFileNamePrev(), 0);
}

void MPresetManager::LoadAndPack()
{
    FileTree.Load(FilePath);
    if (Compress(FileTree) != 0)
        FileTree.SaveMBX(FilePath, 0);
}

void MPresetManager::LoadXML()
{
    if (!IsBound())
        return;
    FilePath = GetPresetFilePath(0);
    // An empty or missing file is loaded too: judged by the tree's emptiness alone it would be
    // read again at every command, and the window rebuilt under each one.
    const bool loaded = IsSameName(mLoadedPath, FilePath);
    // Still no file where there was none: nothing to read again.
    if (loaded && CachedSize < 0 && MFile::GetFileSize(FilePath) < 0)
        return;
    if (loaded || !FileTree.GetAttributes().IsEmpty() || !FileTree.GetChildren().IsEmpty()) {
        try {
            MDateTime time;
            MFile::GetFileTime(FilePath, nullptr, &time, nullptr);
            if (MFile::GetFileSize(FilePath) == CachedSize &&
                time.DateTimeToNanoSeconds() == CachedTime.DateTimeToNanoSeconds())
                return;
        } catch (const MException&) {
            // the file vanished or cannot be read: load what is there
        } catch (...) {
            MReportUnexpectedException(kCachePlace);
        }
    }
    FileTree.SetName(MStringT<60>::Format("{0}presets").arg(KindName));
    FileTree.SetFlags(FileTree.GetFlags() | MXmlItem::kFlagPresetTree);
    try {
        LoadAndPack();
    } catch (const MException&) {
        if (MFile::Exists(FilePath)) {
            // An existing file is never replaced by a fallback, whatever it holds.
        } else {
            try {
                FileTree.Load(GetPresetFilePathPrev());
            } catch (const MException&) {
                const MStringT<60> global = GetPresetFilePath(1);
                if (MFile::Exists(global))
                    FileTree.Load(global);
            }
        }
    }
    FileTree.SetFlags(FileTree.GetFlags() | MXmlItem::kFlagPresetTree);
    mLoadedPath = FilePath;
    UpdateXMLTime();
    OnFileTreeReplaced();
}

void MPresetManager::LoadXMLForced()
{
    if (!IsBound())
        return;
    FilePath = GetPresetFilePath(0);
    FileTree.SetName(MStringT<60>::Format("{0}presets").arg(KindName));
    try {
        LoadAndPack();
    } catch (const MException&) {
        // the tree keeps what could be read; the caller shows the file as it is
    }
    FileTree.SetFlags(FileTree.GetFlags() | MXmlItem::kFlagPresetTree);
    UpdateXMLTime();
    OnFileTreeReplaced();
}

void MPresetManager::UpdateXMLTime()
{
    if (!IsBound())
        return;
    CachedSize = MFile::GetFileSize(FilePath);
    try {
        MFile::GetFileTime(FilePath, nullptr, &CachedTime, nullptr);
    } catch (const MException&) {
        // no file: the time stays as it was
    } catch (...) {
        MReportUnexpectedException(kCachePlace);
    }
}

void MPresetManager::SaveXML()
{
    if (!IsBound())
        return;
    // Only LoadXML names the file; a tree saved before it would replace the user's presets.
    if (FilePath.IsEmpty())
        throw MException("",
                         MStringT<60>::Format("The preset file \"{0}\" cannot be saved before it is loaded.")
                             .arg(GetPresetFileName()),
                         0);
    Compress(FileTree);
    FileTree.SaveMBX(FilePath, 0);
    UpdateXMLTime();
}

bool MPresetManager::LoadPreset(MXmlItem& preset, MControl* control)
{
    if (!IsBound() || Owner == nullptr)
        return false;
    MXmlItem unpacked;
    MXmlItem* loaded = &preset;
    if (preset.HasAttribute(PresetNames::kCompressed)) {
        LoadPresetXML(preset, unpacked);
        CopySharedAttributes(preset, unpacked);
        loaded = &unpacked;
    }
    MXmlItem* top = loaded;
    while (top->GetParent() != nullptr)
        top = top->GetParent();
    top->SetFlags(top->GetFlags() | MXmlItem::kFlagPresetTree);
    bool result;
    try {
        result = Owner->LoadPreset(*loaded, control);
    } catch (const MException&) {
        result = false;
    } catch (...) {
        top->SetFlags(top->GetFlags() & ~MXmlItem::kFlagPresetTree);
        throw;
    }
    top->SetFlags(top->GetFlags() & ~MXmlItem::kFlagPresetTree);
    if (result) {
        MOnNotifyParams params;
        params.control = Control;
        OnPresetLoaded.ExecuteImmediately(params);
        // The loaded settings may need another size: lay the control out again.
        if (Control != nullptr) {
            Control->DetectMinimalSize();
            Control->Initialize();
        }
    }
    return result;
}

void MPresetManager::Install(const MStringT<60>& path, MStream& stream, const MDateTime& time,
                             MStringT<60>& log)
{
    Install(Control, path, stream, time, log);
}
