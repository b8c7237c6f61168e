// The add-ons page: a tile per add-on of the add-on list, the instrument filter, "Install all",
// the manual installation of add-on files and the "Uninstall addons" check list; then the
// status line at the bottom of the window.
//
// Picture names come from the server: a name that is not one plain file name is refused, so
// the cache only ever writes or deletes files directly in the settings folder.
#include "gui/content/MSTML.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MContainerWithTabSet.h"
#include "gui/controls/MListBox.h"
#include "gui/controls/MPanel.h"
#include "gui/controls/MProgressBar.h"
#include "gui/controls/MScroller.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MTabSet.h"
#include "gui/core/MFocus.h"
#include "gui/core/MMeasuringDrawer.h"
#include "gui/core/MStyle.h"
#include "gui/dialogs/MFileDialog.h"
#include "gui/layouts/MContainers.h"
#include "gui/layouts/MLayoutCorner.h"
#include "gui/layouts/MLayoutGrid.h"
#include "gui/layouts/MLayoutSide.h"
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/Vantreel_Pages.h"
#include "installer/catalogue/detail/Attributes.h"
#include "io/MFile.h"
#include "io/MFileFilter.h"
#include "io/MMemoryStream.h"
#include "io/MPathFormat.h"
#include "io/MRelativePath.h"
#include "kernel/MEscapeConvertor.h"
#include "kernel/MEvent.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MException.h"
#include "kernel/MLockerT.h"
#include "kernel/MStringFormatter.h"
#include "xml/MLargeResourceLibrary.h"
#include "xml/MXmlItemIterators.h"

#include <algorithm>
#include <memory>
#include <vector>

using namespace CatalogueAttributes;

namespace {

constexpr char kAddonDownloadHelp[] =
    "<name>Download & Install</name> button puts the addon to the download queue. The engine then downloads "
    "the addons one by one and after on has been downloaded, it is also immediately installed.\nYou can also "
    "stop/pause the addon download if you need to. When you click on this button again, it will resume "
    "previous download. ";

// The add-on list entry's display data.
MStringT<60> AddonPluginName(const Vantreel::MItem& item)
{
    return item.Entry.GetAttribute("type", "Orbisynth");
}

bool AddonIsEssential(const Vantreel::MItem& item)
{
    return GetInt(item.Entry, "essential", 0) != 0;
}

bool AddonIsBeta(const Vantreel::MItem& item)
{
    return GetInt(item.Entry, "beta", 0) != 0;
}

MStringT<60> AddonImagePath(const Vantreel::MItem& item)
{
    if (item.Entry.HasAttribute("image"))
        return item.Entry.GetAttribute("image", "");
    return MPathFormat<0>::ChangeExtension(item.Entry.GetAttribute("url", ""), "jpg");
}

MStringT<60> AddonPriceText(const Vantreel::MItem& item)
{
    if (AddonIsEssential(item))
        return "Essential!";
    return item.Entry.HasAttribute("price") ? item.Entry.GetAttribute("price", "") : MStringT<60>("FREE");
}

/// The picture's name in the settings folder: the file name of an image path that keeps to the
/// relative-path rule (one leading "/" dropped); empty for any other.
MStringT<60> AddonCacheName(const MStringT<60>& imagePath)
{
    const bool rooted = !imagePath.IsEmpty() && imagePath[0] == u'/';
    const MStringT<60> relative = rooted ? imagePath.GetSubString(1, imagePath.GetLength() - 1) : imagePath;
    return MRelativePath::IsSafe(relative) ? MPathFormat<0>::ExtractFileName(relative) : MStringT<60>();
}

int RowOf(const MOnNotifyParams& params)
{
    MControl* control = params.GetControl();
    const MAttachedValue* tag = control != nullptr ? control->Tags.Find(0) : nullptr;
    return tag != nullptr ? static_cast<int>(tag->GetNumber()) : -1;
}

MStatic* MakeStatic(MControl& parent, const MStringT<60>& name, const MContent& content)
{
    return new MStatic(parent, name, content, 0);
}

/// The status line: its text wraps within the line's width. Two rows stay reserved, so a reason
/// of two rows does not move the page above; a longer one (or a narrower window) takes the rows
/// it needs up to kMaxRows, and the window is laid out again when that number changes. A text
/// longer than that shows its start and "..."; the whole text is then the line's help (F1 over
/// it), as the log has it. GUI thread only.
class MStatusLine : public MStatic
{
public:
    MStatusLine(MControl& parent, const MStringT<60>& text)
        : MStatic(parent, "", Shown(text), 1), mText(text), mShown(text),
          mUsesParentHelp(HasFlag(MControlFlags::UseParentHelp))
    {
        mFit.Add(this, &MStatusLine::OnFit);
    }

    /// As narrow as anything, never widening the window; as high as the text needs at the width
    /// the line was last laid out at, at least the reserved rows and at most kMaxRows.
    void GetMinimalClientAreaSize(int& width, int& height) override
    {
        width = 0;
        height = mFittedHeight = NeededHeight();
    }

    /// Laid out at a new width, the line fits the text to it and asks for the rows it needs.
    void InitializeControl() override
    {
        MStatic::InitializeControl();
        FitText();
        if (NeededHeight() != mFittedHeight)
            mFit.Execute(MEventProcessor::Global(), MOnNotifyParams());
    }

    /// Shows the text; the window is laid out again when the text needs another number of rows.
    void ShowText(const MStringT<60>& text)
    {
        mText = text;
        FitText();
        if (Window != nullptr && Window->HasFlag(MControlFlags::WindowInitialized) &&
            NeededHeight() != mFittedHeight)
            mFit.Execute(MEventProcessor::Global(), MOnNotifyParams());
    }

private:
    // A status of thousands of characters (a server's error page quoted in a reason) would
    // otherwise push the tab strip and the pages out of the window.
    static constexpr int kMaxRows = 4;

    static MContent Shown(const MStringT<60>& text) { return MContent(text, MSet<char>(8)); }

    int HeightAt(const MStringT<60>& text, int width)
    {
        MMeasuringDrawer drawer(*this);
        MContent content = Shown(text);
        return content.GetData()->GetHeight(content, drawer.Get(), width, nullptr);
    }

    // The height of the given number of rows of text as the line wraps them: a word on each.
    int RowsHeight(int rows)
    {
        MMeasuringDrawer drawer(*this);
        MContent word("W", MSet<char>(8));
        MStringT<60> text("W");
        for (int i = 1; i < rows; ++i)
            text << MStringT<60>(" W");
        MContent words = Shown(text);
        int width = 0;
        int height = 0;
        word.GetData()->GetSize(word, drawer.Get(), width, height);
        return words.GetData()->GetHeight(words, drawer.Get(), width, nullptr);
    }

    // Before the first layout there is no width to wrap at.
    int ClientWidth() { return Size.x <= 0 ? 0 : GetWindowStyle().GetClientSizeFromSize(*this, 0, Size.x); }

    // The first count characters, without a half character pair or trailing blanks, and "...".
    MStringT<60> Cut(int count) const
    {
        if (count > 0 && MCharCode(mText[count - 1]) >= 0xD800 && MCharCode(mText[count - 1]) <= 0xDBFF)
            --count;
        while (count > 0 && (mText[count - 1] == u' ' || mText[count - 1] == u'\n'))
            --count;
        MStringT<60> cut = mText.GetSubString(0, count);
        cut << MStringT<60>("...");
        return cut;
    }

    // Shows the whole text when it takes kMaxRows at most at the line's width, else the longest
    // start of it that does with "...", and then offers the whole text as the line's help.
    void FitText()
    {
        const int width = ClientWidth();
        const int most = RowsHeight(kMaxRows);
        const bool whole = width <= 0 || HeightAt(mText, width) <= most;
        MStringT<60> shown = mText;
        if (!whole) {
            int fits = 0;
            int over = mText.GetLength();
            while (over - fits > 1) {
                const int middle = fits + (over - fits) / 2;
                (HeightAt(Cut(middle), width) <= most ? fits : over) = middle;
            }
            shown = Cut(fits);
        }
        if (!EqualsExact(shown, mShown)) {
            mShown = shown;
            SetContent(Shown(shown));
        }
        if (whole) {
            SetHelpMessage(MStringT<60>());
            SetFlag(MControlFlags::UseParentHelp, mUsesParentHelp);
        } else {
            SetHelpMessage(MEscapeConvertor::ConvertToXML(mText));
        }
    }

    int NeededHeight()
    {
        const int reserved = RowsHeight(2);
        const int client = ClientWidth();
        if (client <= 0)
            return reserved;
        return std::clamp(GetPlasticClientSize(0, client), reserved,
                          std::max(reserved, RowsHeight(kMaxRows)));
    }

    void OnFit(MOnNotifyParams&)
    {
        if (Parent == nullptr || Window == nullptr || !Window->HasFlag(MControlFlags::WindowInitialized) ||
            NeededHeight() == mFittedHeight)
            return;
        // The panel measures itself again; current sizes never shrink in a layout, so the
        // panel and the line start from their new minimal heights.
        Parent->DetectMinimalSize();
        Parent->Size.y = Parent->MinimalSize.y;
        Size.y = MinimalSize.y;
        Window->InitializeAllControls();
        Window->Invalidate();
    }

    MStringT<60> mText;
    MStringT<60> mShown;
    const bool mUsesParentHelp;
    int mFittedHeight = 0;
    MEvent<MOnNotifyParams> mFit;
};

MContent StmlContent(const MStringT<60>& markup)
{
    auto document = std::make_unique<MSTML>();
    document->Load(markup);
    return MContent(std::move(document));
}

/// The cached picture at pixel scale 2; empty when it does not decode, and the file is then
/// deleted, so the next start fetches it again.
std::unique_ptr<MBitmap> LoadAddonPicture(const MStringT<60>& cacheFile)
{
    auto picture = std::make_unique<MBitmap>();
    try {
        picture->Load(cacheFile);
        picture->SetScale(2);
        return picture;
    } catch (const MException&) {
    }
    try {
        if (MFile::IsFile(cacheFile))
            MFile::Delete(cacheFile);
    } catch (const MException&) {
    } catch (...) {
        MFATALEXCEPTION(MStringT<60>::Format("SYSTEM EXCEPTION! {0}").arg(MStringT<60>("Delete image")));
    }
    return std::make_unique<MBitmap>();
}

/// The names quoted and joined as a sentence lists them: "A"; "A" and "B"; "A", "B" and "C".
MStringT<60> QuotedList(const std::vector<MStringT<60>>& names)
{
    MStringT<60> list;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            list << MStringT<60>(i + 1 == names.size() ? " and " : ", ");
        list << MStringT<60>("\"") << names[i] << MStringT<60>("\"");
    }
    return list;
}

/// Replaces every "[p]" by "<p>".
MStringT<60> WithParagraphs(MStringT<60> text)
{
    text.ReplaceAllT("[p]", "<p>", 1);
    return text;
}

} // namespace

// --- Filter -----------------------------------------------------------------------------------------

bool Vantreel::IsAddonEnabled(const MItem& item) const
{
    const MStringT<60> plugin = AddonPluginName(item);
    const MAddonFilterEntry* own = nullptr;
    for (const auto& entry : AddonFilter)
        if (EqualsFolded(entry->PluginName, plugin))
            own = entry.get();
    if (own == nullptr || own->Ticked)
        return true;
    for (const auto& entry : AddonFilter)
        if (entry->Ticked && item.IsForPlugin(entry->PluginName))
            return true;
    return false;
}

void Vantreel::OnUpdateORXBeatwrightList()
{
    if (!Pages)
        return;
    for (size_t i = 0; i < Pages->Rows.size() && i < AddonItems.size(); ++i) {
        MAddonRow& row = *Pages->Rows[i];
        if (row.Tile == nullptr)
            continue;
        row.Tile->SetEnabled(IsAddonEnabled(*AddonItems[i]) ? 1 : 0);
        row.Tile->SetVisible(ShowBetaAddons || !AddonIsBeta(*AddonItems[i]) ? 1 : 0);
    }
    if (Pages->Window != nullptr)
        Pages->Window->Initialize();
}

// --- Rows -------------------------------------------------------------------------------------------

void Vantreel::MAddonRow::Show(const MItemStatus& status)
{
    // The row, or its tile with the window, may be gone before the GUI thread gets to it.
    mOwner.PostToGui([row = weak_from_this(), status] {
        if (const std::shared_ptr<MAddonRow> alive = row.lock())
            alive->Apply(status);
    });
}

MControl* Vantreel::MAddonRow::ShowPicture(std::unique_ptr<MBitmap> picture)
{
    if (!TileWatch.IsAlive())
        return nullptr;
    Image = std::move(picture);
    if (Image->IsEmpty()) {
        Picture->SetContent(MContent());
        return nullptr;
    }
    Picture->SetContent(MContent(*Image, MSet<unsigned char>()));
    return Tile;
}

void Vantreel::MAddonRow::Apply(const MItemStatus& status)
{
    if (!TileWatch.IsAlive())
        return;
    // The shares go first: a change of visibility below lays the row out with them.
    const bool both = status.buttonVisible && status.textVisible;
    if (ActionButton != nullptr && StatusText != nullptr) {
        ActionButton->LayoutRatio.x = both ? 50 : 80;
        StatusText->LayoutRatio.x = both ? 30 : 80;
    }
    if (StatusText != nullptr) {
        StatusText->SetVisible(status.textVisible ? 1 : 0);
        MContent text(status.text, MSet<char>(1 | 8));
        text.MakeWritable().Alignment = MAlignment::Center;
        if (status.blue)
            text.MakeWritable().TextColor = MStdColor::Blue;
        StatusText->SetContent(text);
    }
    if (ActionButton == nullptr)
        return;
    // A press would take the add-on out of the queue: the focus of another row's hiding button
    // never comes here.
    ActionButton->SetFlag(MControlFlags::NoHandedFocus, status.downloadPending);
    if (status.stopCaption)
        ActionButton->SetContent(MContent("Stop download", MSet<char>(1 | 8)));
    ActionButton->SetVisible(status.buttonVisible ? 1 : 0);
    if (StatusText != nullptr && !both && !status.downloadPending)
        ActionButton->SetContent(MContent("Download & Install", MSet<char>(1 | 8)));
}

// --- Building ---------------------------------------------------------------------------------------

void Vantreel::CreateAddonsPage(MContainerWithTabSet& tabs)
{
    // The page makes the add-on items, one per entry of the add-on list, as it makes their rows.
    BuildAddonItems();
    if (!Pages)
        Pages = std::make_shared<MPages>(*this);
    MPages& pages = *Pages;
    pages.Window = tabs.Window;
    auto* page = new MPanel(*tabs.Pages, "ORXBeatwrightInstallation", 0);
    pages.AddonsPage = page;
    tabs.AddPage(MContent("Orbisynth & Beatwright Addons", MSet<char>(1 | 8)), *page);

    auto* top = new MLayoutTop(*page);
    auto* label = MakeStatic(*page, "", MContent("Filter addons by plugin: ", MSet<char>(8)));
    label->SetFont(MStdFont::Large1);
    top->Add(*label);

    auto* scroller =
        new MScroller(*page, "AddOnsScroller", MSet<char>(MScroller::kVertical), MControlType::Display);
    pages.AddonsScroller = scroller;
    page->SetClientLayout(scroller);
    MLayoutGrid* grid = nullptr;
    if (!AddonItems.empty()) {
        scroller->MinClientSize.y = 200;
        grid = new MLayoutGrid(*scroller->Container, 4);
        scroller->Container->SetFlag(MControlFlags::ListRows, true);
    }

    pages.Pictures.Stop();
    pages.Rows.clear();
    std::vector<MPictureFetch::MRequest> missing;
    for (size_t n = 0; n < AddonItems.size(); ++n) {
        MItem& item = *AddonItems[n];
        const MStringT<60> plugin = AddonPluginName(item);
        bool known = false;
        for (const auto& entry : AddonFilter)
            known = known || EqualsFolded(entry->PluginName, plugin);
        if (!known) {
            auto entry = std::make_unique<MAddonFilterEntry>();
            entry->PluginName = plugin;
            AddonFilter.push_back(std::move(entry));
        }

        auto row = std::make_shared<MAddonRow>(*this);
        const MStringT<60> name = item.GetName();
        auto* tile = new MContainerColored(*scroller->Container, name, 0);
        row->Tile = tile;
        row->TileWatch = tile;
        grid->Add(*tile);
        tile->MinClientSize.y = 260;
        new MLayoutOccupyBorder(*tile, 8, 8, 8, 8);
        if (AddonIsEssential(item)) {
            tile->FillColor = MColor{127, 0, 0, 255};
            tile->FillOpacity = 20;
        } else {
            tile->FillStdColor = 1;
            tile->FillOpacity = 16;
        }

        auto* tileTop = new MLayoutTop(*tile);
        row->Image = std::make_unique<MBitmap>();
        auto* picture = MakeStatic(*tile, "", MContent());
        picture->MinClientSize.x = 280;
        picture->LayoutPlacement = 0;
        tileTop->Add(*picture);
        row->Picture = picture;
        const MStringT<60> imagePath = AddonImagePath(item);
        const MStringT<60> cacheName = AddonCacheName(imagePath);
        if (!cacheName.IsEmpty()) {
            const MStringT<60> cacheFile = MPathFormat<0>::AppendPath(SettingsPath, cacheName);
            // A missing picture is fetched after the page is built, off the GUI thread.
            if (MFile::Exists(cacheFile))
                row->ShowPicture(LoadAddonPicture(cacheFile));
            else
                missing.push_back({imagePath,
                                   [cacheFile](MMemoryStream& fetched) -> std::unique_ptr<MBitmap> {
                                       MFile::SaveThroughTemporaryFile(cacheFile, [&fetched](MStream& out) {
                                           out.Write(fetched.GetData(), fetched.GetSize());
                                       });
                                       std::unique_ptr<MBitmap> picture = LoadAddonPicture(cacheFile);
                                       return picture->IsEmpty() ? nullptr : std::move(picture);
                                   },
                                   [weak = std::weak_ptr<MAddonRow>(row)](std::unique_ptr<MBitmap> picture) {
                                       const std::shared_ptr<MAddonRow> alive = weak.lock();
                                       return alive ? alive->ShowPicture(std::move(picture)) : nullptr;
                                   }});
        } else {
            WriteToLog(MStringT<60>("Addon picture refused, not a plain file name: ") << imagePath);
        }

        MContent sizeText(item.Entry.GetAttribute("size", ""), MSet<char>(1 | 8));
        sizeText.MakeWritable().Alignment = MAlignment::Center;
        auto* size = MakeStatic(*tile, "", sizeText);
        size->SetFont(MStdFont::Large1);
        size->MinClientSize.x = 64;
        size->LayoutPlacement = 0;
        // The tile's texts at full strength, unlike other static texts: faded, they lose 3:1 on
        // the tile's tint over the colours near which texts turn dark.
        size->ContentOpacity = 255;
        tileTop->Add(*size);

        const MStringT<60> price = AddonPriceText(item);
        const MStringT<60> priceText = AddonIsEssential(item)
                                           ? MStringT<60>("<cgreen>") << price << MStringT<60>("</cgreen>")
                                           : MStringT<60>("<cred>") << price << MStringT<60>("</cred>");
        auto* description = MakeStatic(
            *tile, "",
            StmlContent(MStringT<60>::Format("<center><l1>{0}</l1><i>{1}</i><spacer><spacer><i>{2}</i><p>{3}")
                            .arg(name)
                            .arg(MStringT<60>(AddonIsBeta(item) ? "<cblue> (beta) </cblue>" : ""))
                            .arg(priceText)
                            .arg(WithParagraphs(item.Entry.GetValue().GetString()))));
        description->LayoutRatio.x = 100;
        description->LayoutPlacement = 1;
        description->SetFlag(MControlFlags::Plastic, true);
        tile->SetClientLayout(description);

        auto* tileBottom = new MLayoutBottom(*tile);
        auto* status = MakeStatic(*tile, "Status", MContent("Status", MSet<char>(1 | 8)));
        status->LayoutRatio.x = 80;
        // The status takes clicks: it offers to mark an installed add-on for a new installation.
        status->SetFlag(MControlFlags::Inert, false);
        status->Tags.Set(0).SetNumber(static_cast<intptr_t>(n));
        status->OnClick.Add(&pages, &MPages::OnStatusClick);
        // At full strength too, as the size.
        status->ContentOpacity = 255;
        tileBottom->Add(*status);
        row->StatusText = status;

        auto* download = new MButton(*tile, "", MContent("Download & Install", MSet<char>(1 | 8)));
        download->MinClientSize.y = 20;
        download->LayoutRatio.x = 80;
        download->LayoutBorder = MVector2DT<int>(4, 0);
        download->Tags.Set(0).SetNumber(static_cast<intptr_t>(n));
        download->SetHelpMessage(kAddonDownloadHelp);
        // The page's help and documentation list the button once, from the first row.
        download->SetFlag(MControlFlags::HelpToParent, n == 0);
        download->OnButtonClick.Add(&pages, &MPages::OnAddonDownload);
        tileBottom->Add(*download);
        row->ActionButton = download;

        auto* web = new MButton(*tile, "Addonwww", MContent(MStdIcon::Www, MSet<unsigned char>()));
        web->MinClientSize.y = 20;
        web->LayoutPlacement = 2;
        web->LayoutRatio.x = 15;
        web->Tags.Set(0).SetNumber(static_cast<intptr_t>(n));
        web->SetHelpMessage("<name>Download & Install</name> button puts the addon to the download queue. "
                            "The engine then downloads the addons one by one and after on has been "
                            "downloaded, it is also immediately installed.");
        web->OnButtonClick.Add(&pages, &MPages::OnAddOnWWW);
        tileBottom->Add(*web);
        row->WebButton = web;
        new MLayoutOccupyBorder(*tile, 0, 0, 0, 8);

        item.Row = row.get();
        pages.Rows.push_back(std::move(row));
        item.UpdateStatus();
    }

    pages.FilterBoxes.clear();
    for (const auto& entry : AddonFilter) {
        auto* box = new MCheckBox(*page, entry->PluginName, MContent(entry->PluginName, MSet<char>(8)),
                                  MTypeStorage<char, char>::Binding(&entry->Ticked));
        box->SetFont(MStdFont::Large1);
        box->LayoutRatio.x = 0;
        box->OnChange.Add(&pages, &MPages::OnFilterChange);
        top->Add(*box);
        pages.FilterBoxes.push_back(box);
    }

    top->Add(*new MPanel(*page, "ORXSpacer", 0));
    const auto button = [page, top](MButton* made, int width, const char* help) {
        made->SetFont(MStdFont::Large1);
        made->LayoutRatio.x = 0;
        made->MinClientSize = MVector2DT<int>(width, 24);
        made->LayoutBorder = MVector2DT<int>(8, 8);
        made->SetHelpMessage(help);
        top->Add(*made);
        (void)page;
        return made;
    };
    pages.InstallAllButton =
        button(new MButton(*page, "", MContent("Install all", MSet<char>(1 | 8))), 80,
               "<name>Install all addons</name> lets you install all Orbisynth or Beatwright addons at once. "
               "They will be put into donwload queue and after download will be installed.");
    pages.InstallAllButton->OnButtonClick.Add(&pages, &MPages::OnInstallAll);
    auto* manual = new MControlAcceptFilesT<MButton>(*page, "");
    manual->SetContent(MContent("Install manually/3rd party addons", MSet<char>(1 | 8)));
    pages.ManualInstallButton = button(
        manual, 260,
        "<name>Install manually downloaded addons</name> lets you install multiple Orbisynth or Beatwright "
        "addons you have already downloaded. This gets handy if you download some 3rd party addons, download "
        "Quorvane addons manually, or if you backup the downloaded files and want to use them again. Simply "
        "select all the files you want to install and let the engine do the magic.\n\nIMPORTANT: On macOS "
        "you need due to permissions install the addon from folder where you have access.");
    manual->OnButtonClick.Add(&pages, &MPages::OnManualInstall);
    manual->OnAcceptFiles.Add(&pages, &MPages::OnDrop);
    pages.UninstallAddonsButton =
        button(new MButton(*page, "", MContent("Uninstall addons", MSet<char>(1 | 8))), 100,
               "<name>Uninstall addons</name> button displays all installed addons including 3rd party stuff "
               "and lets you uninstall them.");
    pages.UninstallAddonsButton->SetFont(MStdFont::Normal);
    pages.UninstallAddonsButton->OnButtonClick.Add(&pages, &MPages::OnUninstallAddOns);

    // The status line at the bottom of the window.
    MControl& window = *tabs.Window;
    auto* statusPanel = new MPanel(window, "", 1);
    (new MLayoutBottom(window))->Add(*statusPanel);
    auto* statusGrid = new MLayoutGrid(*statusPanel, 1);
    auto* statusLine = new MStatusLine(*statusPanel, "Waiting...");
    pages.StatusText = statusLine;
    statusGrid->Add(*statusLine);
    pages.DownloadProgressBar = new MProgressBar(*statusPanel, "", 0.0, 1.0);
    pages.DownloadProgressBar->SetEnabled(0);
    statusGrid->Add(*pages.DownloadProgressBar);
    MPages* view = &pages;
    ShowStatus = [view, statusLine](const MStringT<60>& text, double progress) {
        statusLine->ShowText(text);
        view->DownloadProgressBar->SetValue(progress, 0);
    };
    View = &pages;
    OnUpdateORXBeatwrightList();
    if (!missing.empty())
        pages.Pictures.Start(std::move(missing));
}

// --- Row actions ------------------------------------------------------------------------------------

void Vantreel::OnAddonDownload(int row)
{
    if (row < 0 || row >= static_cast<int>(AddonItems.size()))
        return;
    MItem& item = *AddonItems[static_cast<size_t>(row)];
    if (!item.IsAddonCompatible()) {
        Inform(MStringT<60>::Format("To download and install this addon, you need to install at least "
                                    "version {0} of Quorvane plugins.")
                   .arg(item.GetMinVersionString()));
        return;
    }
    if (!EnsureFolders(row))
        return;
    item.Download = item.Download ? 0 : 1;
    item.UpdateStatus();
    {
        MLockerT<1> locker(CurrentDownload.lock);
        if (CurrentItem.load() == &item && item.Downloading)
            CurrentDownload.abortRequest = true;
    }
    SaveSettings(Addons);
}

void Vantreel::OnStatusClick(int row)
{
    if (row < 0 || row >= static_cast<int>(AddonItems.size()) || !EnsureFolders(row))
        return;
    MItem& item = *AddonItems[static_cast<size_t>(row)];
    if (!item.Installed)
        return;
    if (!Ask("Do you want to mark this addon \"not installed\", so the engine can redownload and reinstall "
             "it?",
             false))
        return;
    item.SetNotInstalled();
    SaveSettings(Addons);
}

void Vantreel::OnAddOnWWW(int row)
{
    if (row < 0 || row >= static_cast<int>(AddonItems.size()))
        return;
    try {
        // The list gives an address of its own or a path on the web site.
        const MStringT<60> www = AddonItems[static_cast<size_t>(row)]->GetWWW();
        MStringT<60> address = www;
        if (www.SearchT("://", 0) < 0) {
            address = WebSite;
            if (!www.IsEmpty() && www[0] != '/')
                address << MStringT<60>("/");
            address << www;
        }
        if (OpenAddress)
            OpenAddress(address);
        else
            MFile::ExecuteWWW(address);
    } catch (const MException& error) {
        WriteToLog(MStringT<60>("Addon web page: ") << error.message);
        ReportError(error.message);
    }
}

void Vantreel::OnInstallAllAddOns()
{
    // Only what is missing or has an update the queue takes: a mark left on an installed add-on
    // would bring it back right after the user removes it.
    std::vector<MItem*> wanted;
    // The plug-ins whose filter boxes, ticked, would show add-ons the queue takes.
    std::vector<MStringT<60>> hiddenBy;
    bool tooNew = false;
    bool listed = false;
    bool shown = false;
    for (size_t i = 0; i < AddonItems.size(); ++i) {
        MItem& item = *AddonItems[i];
        const bool hasTile = Pages && i < Pages->Rows.size() && Pages->Rows[i]->Tile != nullptr;
        listed = listed || hasTile;
        if (!hasTile)
            continue;
        const bool takes = item.IsAddonCompatible() && (!item.Installed || item.ShouldDownload());
        if (!IsAddonEnabled(item)) {
            if (takes)
                hiddenBy.push_back(AddonPluginName(item));
            continue;
        }
        shown = true;
        if (!item.IsAddonCompatible())
            tooNew = tooNew || !item.Installed;
        else if (takes)
            wanted.push_back(&item);
    }
    if (wanted.empty()) {
        if (!listed)
            Inform("There are no addons to install.");
        else if (!shown)
            Inform(
                "The filter hides every addon, so none is installed. Tick the plugins whose addons you want "
                "under \"Filter addons by plugin\".");
        else if (!hiddenBy.empty()) {
            // Each box once, in the order the page shows them.
            std::vector<MStringT<60>> boxes;
            for (const auto& entry : AddonFilter)
                if (std::any_of(hiddenBy.begin(), hiddenBy.end(), [&entry](const MStringT<60>& plugin) {
                        return EqualsFolded(entry->PluginName, plugin);
                    }))
                    boxes.push_back(entry->PluginName);
            Inform(MStringT<60>::Format("The filter hides the addons that can be installed, so none is "
                                        "installed. Tick {0} under \"Filter addons by plugin\" to show them.")
                       .arg(QuotedList(boxes)));
        } else
            Inform(tooNew ? "No addon can be installed now: the addons that are not installed yet need a "
                            "newer version of Quorvane plugins."
                          : "All available addons are already installed.");
        return;
    }
    if (!Ask("Do you really want to download and install all available addons?", false))
        return;
    for (MItem* item : wanted) {
        item->Download = 1;
        item->Install = 1;
        item->UpdateStatus();
    }
    if (Pages && Pages->Window != nullptr)
        Pages->Window->Initialize();
    SaveSettings(Addons);
}

// --- Manual installation ------------------------------------------------------------------------------

void Vantreel::OnManualInstallORXBeatwrightAddOn()
{
    try {
        if (!EnsureFolders(-1))
            return;
        MStringList chosen;
        if (ChooseAddonFiles) {
            if (!ChooseAddonFiles(chosen))
                return;
        } else {
            // The dialog belongs to the window that shows the button.
            MControl* window = Pages && Pages->ManualInstallButton != nullptr
                                   ? Pages->ManualInstallButton->Window
                                   : GetMainWindow();
            if (window == nullptr)
                return;
            MFileFilter filter;
            filter.Add(MStringT<60>(), "mproduct;beatwrightpack");
            chosen =
                MFileDialog::ChooseFilesToOpen(*window, "Install addons", "Install addon(s)", &filter, true);
        }
        MLockerT<1> locker(MainLock);
        for (int i = 0; i < chosen.GetCount(); ++i)
            ManualAddonFiles.Add(chosen[i]);
    } catch (const MException& error) {
        ShowPageError(error.message);
    }
}

void Vantreel::OnOfflineInstallDrop(const MStringList& files)
{
    try {
        MLockerT<1> locker(MainLock);
        for (int i = 0; i < files.GetCount(); ++i) {
            const MStringT<60> extension = MPathFormat<0>::ExtractExtension(files[i]);
            if (EqualsFolded(extension, "mproduct") || EqualsFolded(extension, "beatwrightpack"))
                ManualAddonFiles.Add(files[i]);
        }
    } catch (const MException&) {
        // A drop that cannot be taken is dropped.
    }
}

// --- Uninstallation -----------------------------------------------------------------------------------

void Vantreel::OnUninstallAddOns()
{
    if (UninstallAddonsRequest.load()) {
        Inform("Addon(s) uninstallation already in progress, please wait until it's finished and try again.");
        return;
    }
    UninstallAddonLogNames.Clear();
    UninstallAddonLogs.clear();
    MControl* owner = Pages && Pages->Window != nullptr ? Pages->Window : GetMainWindow();
    if (owner == nullptr)
        return;
    auto window = std::make_unique<MListBoxWindow>(*owner, "Uninstall", "Uninstall addons", 1);
    const MStringT<60> folder = MLargeResourceLibrary::GetInstallLogPath();
    MStringList files;
    MFile::GetFileList(0, 1, folder, folder, 0, files, nullptr, nullptr);
    std::vector<MStringT<60>> listed;
    for (int i = 0; i < files.GetCount(); ++i) {
        auto log = std::make_unique<MXmlItem>();
        try {
            log->Load(MPathFormat<0>::AppendPath(folder, files[i]));
        } catch (const MException&) {
            continue;
        }
        const MStringT<60> name = log->GetAttribute("name", "");
        MStringT<60> shown = name;
        if (shown.IsEmpty()) {
            shown = MPathFormat<0>::ExtractFileNameNoExt(files[i]);
            SetText(*log, "name", shown);
        }
        bool seen = false;
        for (const MStringT<60>& earlier : listed)
            seen = seen || (!name.IsEmpty() && EqualsFolded(earlier, name));
        if (!seen)
            window->List->GetList().Add(new MListBoxStringItem(shown));
        // Only named logs hide later ones; the fallback name of a log without one does not.
        if (!name.IsEmpty())
            listed.push_back(name);
        UninstallAddonLogNames.Add(files[i]);
        UninstallAddonLogs.push_back(std::move(log));
    }
    if (UninstallAddonLogs.empty()) {
        Inform("<b>There are no addons, that could be uninstalled.</b><p><p>Note that addon installed prior "
               "to version 14.09 could not be uninstalled. Please remove these manually or install them "
               "again to enable this option.",
               BoxText::Styled);
        return;
    }
    // A list that removes things opens with nothing chosen: no row kept selected, and neither
    // ticks nor selection saved with the window and brought back at the next opening.
    MListBox& list = *window->List;
    list.SetListFlag(MListBox::MultiSelect, true);
    list.SetListFlag(MListBox::KeepOneSelected, false);
    list.SetItemChecks(true);
    list.SetFlag2(MControlFlags2::EnableSaveState, false);
    window->FirstInitialize();
    if (window->DoModal() != MModalValue::Ok)
        return;

    std::vector<MStringT<60>> chosen;
    for (int i = 0; i < list.GetCount(); ++i) {
        MListBoxItem* entry = list.GetItem(i);
        if (entry != nullptr && (entry->GetCheck() != 0 || entry->IsSelected()))
            chosen.push_back(entry->GetItemID());
    }
    if (chosen.empty()) {
        Inform("No addon was chosen, so nothing is uninstalled. Tick the addons you want to uninstall, then "
               "press Ok.");
        return;
    }

    MLockerT<1> locker(MainLock);
    int flagged = 0;
    for (const MStringT<60>& text : chosen) {
        for (const auto& log : UninstallAddonLogs) {
            if (EqualsExact(log->GetAttribute("name", ""), text)) {
                SetInt32(*log, "uninstallflag", 1);
                ++flagged;
            }
        }
    }
    if (flagged > 0) {
        UninstallAddonsRequest.exchange(1);
        MLockerT<1> transfer(CurrentDownload.lock);
        CurrentDownload.abortRequest = true;
    }
}

// --- Event target -------------------------------------------------------------------------------------

void Vantreel::MPages::OnFilterChange(MOnNotifyParams&)
{
    mOwner.OnUpdateORXBeatwrightList();
}

void Vantreel::MPages::OnStatusClick(MOnClickParams& params)
{
    mOwner.OnStatusClick(RowOf(params));
}

void Vantreel::MPages::OnAddonDownload(MOnClickParams& params)
{
    MControl* button = params.GetControl();
    const MControlWatch alive(button);
    mOwner.OnAddonDownload(RowOf(params));
    // The button now stops what it started, and a row that finishes hides it and hands its
    // focus to the next row's "Download & Install": a second Return must start neither.
    if (button != nullptr && alive.IsAlive() && button->ContainsFocus())
        MDropFocus(*button);
}

void Vantreel::MPages::OnAddOnWWW(MOnClickParams& params)
{
    mOwner.OnAddOnWWW(RowOf(params));
}

void Vantreel::MPages::OnInstallAll(MOnClickParams&)
{
    mOwner.OnInstallAllAddOns();
}

void Vantreel::MPages::OnManualInstall(MOnClickParams&)
{
    mOwner.OnManualInstallORXBeatwrightAddOn();
}

void Vantreel::MPages::OnDrop(MOnItemParams<MStringList*>& params)
{
    if (params.item != nullptr)
        mOwner.OnOfflineInstallDrop(*params.item);
}

void Vantreel::MPages::OnUninstallAddOns(MOnClickParams&)
{
    mOwner.OnUninstallAddOns();
}

void Vantreel::MPages::EnableMainProgress(bool enable)
{
    if (DownloadProgressBar != nullptr)
        DownloadProgressBar->SetEnabled(enable ? 1 : 0);
}

void Vantreel::MPages::EnableRowButton(MItem& item)
{
    for (const auto& row : Rows)
        if (row->ActionButton != nullptr && item.Row == row.get())
            row->ActionButton->SetEnabled(1);
}
