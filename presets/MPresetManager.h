#pragma once

#include "gui/core/MControl.h"
#include "kernel/MDateTime.h"
#include "kernel/MEvent.h"
#include "kernel/MEventParams.h"
#include "kernel/MEventTarget.h"
#include "kernel/MList.h"
#include "kernel/MString.h"
#include "kernel/MStringList.h"
#include "xml/MPresetInstaller.h"
#include "xml/MXmlItem.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

class MContent;
class MControl;
class MPresetBase;
class MStream;
class MXmlStore;

/// The current preset of a manager: its name as shown and its ID (folders and name joined by
/// "~", or "~" and an index).
class MPresetManagerState
{
public:
    /// Writes "CurrentPresetID" when the ID is set; reads ID, and Name from "CurrentPresetName"
    /// or else from the ID's last part.
    void Store(MXmlStore& store);

    MStringT<60> Name;
    MStringT<60> ID;
};

/// The named presets of one kind of object, kept in one preset file per kind: binds the owner
/// to the file, loads it on demand (a size-and-time cache notices saves by other managers and
/// processes) and loads presets into the owner. The tree operations (packing, identity,
/// merging, installing shipped files) are static and need no manager. Borrows the owner and
/// the control, which must outlive it. One thread at a time (the GUI thread).
class MPresetManager : public MEventTarget, public MPresetInstaller
{
public:
    class MPresetWindow;
    class MPresetManagerCaptionButton;
    class MPresetTree;
    class MPresetTreeControl;
    class PresetListBox;

    /// Indexed access to the presets directly under the root of the manager's tree, raw or
    /// unpacked; the root menu and the style's colour schemes read presets through it.
    class Lister
    {
    public:
        /// Appends one preview per item, by the owner's GetPresetContent, until contents
        /// holds maximum entries.
        void GetContents(MControl& control, std::vector<MContent>& contents, int maximum);
        /// The index-th item, borrowed; raises "Preset hasn't been found." (code 0) for an
        /// index outside the items.
        [[nodiscard]] MXmlItem* GetItemRaw(int index);
        /// Copies the index-th item, unpacked with its shared attributes, into result; raises
        /// as GetItemRaw.
        void GetItemExtracted(int index, MXmlItem& result);

        MPresetManager* Manager = nullptr;
    };
    using Event = MEvent<MOnNotifyParams, MHandlerNoAdditionals>;

    /// The depth of folders the tree operations follow; deeper trees raise
    /// "Preset folders are nested too deeply." (code 0).
    static constexpr int kMaxFolderDepth = 200;

    /// Unbound, empty tree, no window.
    MPresetManager();
    ~MPresetManager() override;

    // --- Binding and the preset file ------------------------------------------------------------

    /// Sets owner and control; a kind name or custom path that differs (ignoring case and
    /// diacritics) rebinds: the tree is cleared and the window closed.
    void Initialize(MPresetBase& owner, const MStringT<60>& kindName, MControl* control,
                    const MStringT<60>& customPath);
    /// True when a kind name or custom path is set; unbound managers touch no file.
    bool IsBound() const { return !KindName.IsEmpty() || !CustomPath.IsEmpty(); }
    /// The custom path's file name, else the kind name and ".presets".
    [[nodiscard]] MStringT<60> GetPresetFileName() const;
    /// The kind name and "presets.xml", the older text file's name.
    [[nodiscard]] MStringT<60> GetPresetFileNamePrev() const;
    /// The custom path, else the file at the root of the user (or, with global, the global)
    /// data folder.
    [[nodiscard]] MStringT<60> GetPresetFilePath(char global) const;
    /// The older text file at the root of the user data folder; empty with a custom path.
    [[nodiscard]] MStringT<60> GetPresetFilePathPrev() const;
    /// Brings FileTree up to date: nothing when the file's size and time are those of the last
    /// load or save, else loads it, or the older text file, or the global copy. Only an error
    /// loading an existing global copy passes.
    void LoadXML();
    /// Reloads the user's file without the cache test and without fallbacks; never throws.
    void LoadXMLForced();
    /// Takes the file's size and time into the cache; never throws.
    void UpdateXMLTime();
    /// The one save: packs the tree, writes it as plain MBX to FilePath, takes its size and
    /// time. Raises the file errors, and an error before LoadXML set FilePath (nothing written);
    /// an unbound manager does nothing.
    void SaveXML();

    // --- Packing and the exchange index ---------------------------------------------------------

    /// Flattens the "ONLINE EXCHANGE" folder and packs every unpacked named preset; the number
    /// of changes, 0 when nothing changed or a nameless preset with content stopped it.
    static int Compress(MXmlItem& root);
    /// Gives the presets of the folder tree the index text (those that have one only with
    /// overwrite); how many it set.
    static int SetExchangeIndex(MXmlItem& folder, char overwrite, const MStringT<60>& index);

    // --- Identity, lists and loading ------------------------------------------------------------

    /// Appends the folder's presets, then those of its folders sorted by name, depth first;
    /// at the top level the randomiser folders are left out unless secret features are on.
    static void GetPresetList(MXmlItem& folder, MPointerList<MXmlItem, 0>& list, char topLevel);
    /// Folders and name joined by "~"; a nameless preset "~" and its index in list.
    [[nodiscard]] static MStringT<60> GetPresetID(MXmlItem& preset, MPointerList<MXmlItem, 0>& list);
    /// Folders and name joined by "~", whatever the preset.
    [[nodiscard]] static MStringT<60> GetPresetIDBase(MXmlItem& preset, char16_t separator);
    /// The index in list of the preset the ID names; -1 when none.
    [[nodiscard]] static int GetPresetIndexByID(MXmlItem& root, MPointerList<MXmlItem, 0>& list,
                                                MStringT<60> id);
    /// The "name" text, else the identity from attributes.
    [[nodiscard]] static MStringT<60> GetPresetName(MXmlItem& preset);
    /// The identity from attributes; raises "Cannot merge presets without names." (code 0)
    /// for a preset with children.
    [[nodiscard]] static MStringT<60> GetPresetIDFromAttributes(MXmlItem& preset);
    /// Makes target the unpacked preset (without shared attributes). Raises the loading errors
    /// of a broken value, the inflation limit included.
    static void LoadPresetXML(MXmlItem& preset, MXmlItem& target);
    /// The owner's content of a preset for a list or menu, unpacked first when the owner needs
    /// its data; a packed value that cannot be read shows the preset by its name alone. False
    /// when the owner leaves the preset out.
    static bool GetListedContent(MPresetBase& owner, MXmlItem& preset, MContent& content, MControl& control);
    /// Copies "SharedAttribute0" onwards from source, else from its parent, up to the first
    /// number neither has.
    static void CopySharedAttributes(MXmlItem& source, MXmlItem& target);
    /// Loads a preset of FileTree into the owner; true when the owner took it, and then
    /// OnPresetLoaded has run.
    bool LoadPreset(MXmlItem& preset, MControl* control);

    // --- Commands of the caption buttons --------------------------------------------------------

    /// Loads the preset step places after the current one in the flat list (randomiser folders
    /// left out), wrapping at both ends; after a step that could not load its preset, from that
    /// one. False on an unbound manager or an empty list.
    bool LoadNextPreset(MControl* control, int step);
    /// Loads a random preset, drawing up to ten times to avoid the current one; false as
    /// LoadNextPreset.
    bool SelectRandomPreset(MControl* control);
    /// Has the owner store the current settings into the current preset, keeping its other
    /// attributes and place; the preset changes only when the owner answers true. Raises "No
    /// preset is selected." (code 0) when there is no current preset.
    bool ReplaceCurrentPreset(MControl* control, char sentenceCase);
    /// Adds a preset stored silently by the owner under name (with withPath, the parts before
    /// the last "/" name folders, made when missing); saves with save. Raises "Cannot create a
    /// preset without any name." for a path without parts.
    void AddNamedPreset(MControl& control, MStringT<60> name, char withPath, char save);
    /// Adds a preset at the root, the owner asking for its name; a cancel or an error leaves
    /// the tree as it was.
    void AddPreset(MControl& control, const MStringT<60>& defaultName);
    /// Puts the owner's current settings on the clipboard (XML text with Alt held, else
    /// Base64); false when that failed.
    bool ClipboardCopy(MControl& control);
    /// Loads settings of this kind from the clipboard; false, nothing loaded, for an empty
    /// clipboard, another kind or an owner that refused them.
    bool ClipboardPaste(MControl& control);
    /// Closes and deletes the preset window, if any.
    void ClosePresetWindow();

    // --- Randomiser and random names --------------------------------------------------------------

    /// Loads settings mixed at random from the presets of the randomiser folders (else of the
    /// whole tree); clears the current preset. 1 when the owner took them, else 0.
    int Randomize();
    /// Two random words of the word lists, only the first letter a capital; the current date
    /// and time when a list cannot be read.
    [[nodiscard]] MStringT<60> GenerateRandomName();
    /// A random line of "WORDLIST{list}.txt" in the user data root, trimmed; raises the file
    /// errors and "The word list \"{0}\" is empty." (code 0).
    [[nodiscard]] MStringT<60> ReadWordFromWordList(int list);

    // --- Caption buttons, root menu and the preset window ----------------------------------------

    /// Adds the Presets button (and with random and browse the others) to control's caption;
    /// returns the Presets button, owned by control.
    MPresetManagerCaptionButton* CreateCaptionButton(MControl& control, int showName, char simple,
                                                     char random, char browse);
    /// Adds the Random button (its click randomises with connect); returns it, owned by control.
    MPresetManagerCaptionButton* CreateCaptionButtonRandom(MControl& control, char asText, char connect);
    /// Adds the Copy and Paste buttons.
    void CreateCaptionButtonsCopyPaste(MControl& control);
    /// Shows the current preset's name (or DefaultCaption) on the Presets button and enables the
    /// buttons when the manager is bound.
    void UpdatePresetName();
    /// Pops up the menu of the root's presets and the commands Add, Presets (and Edit).
    void ShowRootMenu(MControl& control, char withEdit);
    /// Opens the preset window, or closes it when it is showing; modal with modal or inside a
    /// modal window.
    void ShowPresetWindow(MControl& control, char modal);

    void OnSelectPreset(MOnNotifyParams& params);
    void OnSelectPresetSimple(MOnNotifyParams& params);
    /// The loads of Previous, Next and Random; an error (a broken packed preset) goes to a box.
    void OnLoadPreviousPreset(MOnNotifyParams& params);
    void OnLoadNextPreset(MOnNotifyParams& params);
    void OnSelectRandomPreset(MOnNotifyParams& params);
    /// Shows "No preset is selected." and other errors in a box.
    void OnReplaceCurrentPreset(MOnNotifyParams& params);
    /// Adds a preset under a random name; errors go to a box.
    void OnCreatePreset(MOnNotifyParams& params);
    /// Randomises; an error (a broken packed preset among the mixed ones) goes to a box.
    void OnRandomizeHandler(MOnNotifyParams& params);
    void OnClipboardCopy(MOnNotifyParams& params);
    void OnClipboardPaste(MOnNotifyParams& params);
    /// A caption button made for this manager is being deleted: it is forgotten (the Presets
    /// button takes the others' references with it).
    void OnPresetButtonDestroy(MOnNotifyParams& params);
    /// The chosen row of the root menu.
    void OnRootMenuHandler(MOnNotifyParams& params);

    // --- Merging --------------------------------------------------------------------------------

    /// Merges the source folder's presets and folders into destination; mode 0 adds missing,
    /// 1 adds and replaces, 2 adds all. The count added or replaced. Raises the missing-name
    /// errors and the nesting error, leaving destination partly merged.
    static int Merge(MXmlItem& destination, MXmlItem& source, int exchangeIndex, int mode, char categorize,
                     char byAttributes);
    /// Cleans blanks and control characters out of every preset name.
    static void FixPresetNames(MXmlItem& root);
    /// Drops root presets named with prefix that a folder of that name also holds; true when any.
    static bool RemoveDuplicatePresetsFromRoot(MXmlItem& root, const MStringT<60>& prefix,
                                               const MStringT<60>& folderName);
    /// Deletes the root's folders of those names; true when any. Raises the missing-attribute
    /// error for a folder without a name.
    static bool RemoveFoldersFromRoot(MXmlItem& root, const MStringList& names);

    // --- Online preset exchange -----------------------------------------------------------------

    /// What the merge of one exchange reply did.
    struct ExchangeMergeResult
    {
        /// Presets appended to the exchange folder.
        int added = 0;
        /// Presets dated no later than the previous exchange, or already in the folder.
        int known = 0;
        /// One line per preset line that could not be decoded, loaded, dated or taken.
        MStringT<60> errors;
    };
    /// The longest hexadecimal text of a submitted preset (a compressed form of 4 MiB).
    static constexpr long long kMaxExchangeHexaLength = 8388608;

    /// One exchange with the maker's site: submits preset (an element of FileTree; null for a
    /// download only) and merges the listed presets into "ONLINE EXCHANGE". Shows all its own
    /// messages over control and never throws an MException; the number of presets added. The
    /// preset gets its exchange marks only once the server answered "OK".
    int PerformOnlineExchange(MXmlItem* preset, MControl& control);
    /// The form field of a submitted preset: its compressed XML text as upper-case hexadecimal
    /// pairs.
    [[nodiscard]] static MStringT<60> EncodeExchangePreset(const MXmlItem& preset);
    /// True when the reply's first line, trimmed, is "OK" (ASCII case and diacritics ignored);
    /// firstLine gets that trimmed line.
    static bool IsExchangeReplyGood(const char* body, long long size, MStringT<60>& firstLine);
    /// Merges the preset lines of a good reply into root's exchange folder (made when missing),
    /// whose Timestamp becomes time. A preset is taken when it is dated after the previous
    /// Timestamp and its index and name are not in the folder yet; log (may be null) gets three
    /// lines per taken preset. Problems of single lines go to the result's errors.
    static ExchangeMergeResult MergeExchangeReply(MXmlItem& root, const char* body, long long size,
                                                  const MDateTime& time, MStream* log);

    // --- Installing shipped files ---------------------------------------------------------------

    /// Merges a shipped preset file (stream at its start) into the user's file at path, keeps
    /// the previous file as path + "backup", stamps the result with time (UTC) and appends the
    /// report lines. 0 unchanged or skipped, 2147483647 written whole, -1 merge failed, else the
    /// count. The corrupt-file question goes to MShowYesNoIgnore over control (may be null).
    static int Install(MControl* control, MStringT<60> path, MStream& stream, const MDateTime& time,
                       MStringT<60>& report);
    /// The package extraction's entry: Install over Control.
    void Install(const MStringT<60>& path, MStream& stream, const MDateTime& time,
                 MStringT<60>& log) override;

    // --- Members --------------------------------------------------------------------------------

    MStringT<60> KindName;
    MStringT<60> CustomPath;
    MPresetBase* Owner = nullptr;
    MControl* Control = nullptr;
    MStringT<60> ExchangeAddress;
    /// The user's e-mail address sent with an exchange; the program holds none, so it stays
    /// empty unless the owner sets one.
    MStringT<60> ExchangeEMail;
    /// The time an exchange stamps on what it sends: now, in UTC. (A submission's length depends on
    /// it, so a check of the size limit fixes it.)
    std::function<MDateTime()> ExchangeClock = [] { return MDateTime::GetCurrentUTC(); };
    /// Null until the caption buttons exist.
    MPresetManagerCaptionButton* PresetButton = nullptr;
    std::vector<MPresetManagerCaptionButton*> CaptionButtons;
    char ShowPresetName = 1;
    Event OnPresetLoaded;
    Event OnRandomized;
    Event OnRandomPresetSelected;
    Event OnEditRequested;
    MPresetManagerState State;
    MPresetManagerState* CurrentState = &State;
    MXmlItem FileTree;
    MStringT<60> FilePath;
    MDateTime CachedTime;
    long long CachedSize = 0;
    /// Null until the preset window exists.
    MPresetWindow* PresetWindow = nullptr;
    MStringT<60> DefaultCaption;
    /// The control that opened the last root menu; null once it is gone.
    MControlWatch MenuControl;
    Lister PresetLister;
    /// Appended to "Probability", the randomiser's weight attribute.
    MStringT<60> ProbabilitySuffix;

private:
    /// A step of Previous or Next that met a preset it could not load: that preset's ID and the
    /// current preset's then. The next step goes on from it while the current one is unchanged.
    struct StoppedStep
    {
        bool stopped = false;
        MStringT<60> at;
        MStringT<60> current;
    };
    StoppedStep mStoppedStep;

    /// Tells the preset window that FileTree was replaced.
    void OnFileTreeReplaced();
    /// Loads FilePath into FileTree and packs it, saving at once when packing changed it.
    void LoadAndPack();

    /// The file LoadXML last read into FileTree; empty after a rebind.
    MStringT<60> mLoadedPath;
};

/// The raise of the folder nesting limit.
[[noreturn]] void MThrowPresetNestingError();
