// The plug-in picture cache: "PluginPictures" in the settings folder, a file per plug-in,
// fetched once from the download server over one shared connection and decoded once. Pictures
// missing when the page is built are fetched after it, on the fetch's own thread.
#include "installer/catalogue/Vantreel_PluginsPage.h"

#include "gui/controls/MStatic.h"
#include "installer/catalogue/MProgramLog.h"
#include "io/MFileStream.h"
#include "io/MMemoryStream.h"
#include "io/MPathFormat.h"
#include "io/MTargetFolder.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"

namespace {

constexpr char kPictureFolder[] = "PluginPictures";

MStringT<60> PictureFileName(const MStringT<60>& name)
{
    return MStringT<60>(name) << MStringT<60>("00.png");
}

// The file name as a URL path segment: UTF-8, every byte but letters, digits and "-._~" escaped.
MStringT<60> EncodePathSegment(const MStringT<60>& name)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : name.GetSTDString()) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return MStringT<60>(out.c_str());
}

std::unique_ptr<MTargetFolder> OpenPictureCache(const MStringT<60>& settingsPath)
{
    try {
        return std::make_unique<MTargetFolder>(settingsPath, kPictureFolder, true);
    } catch (const MException& e) {
        WriteToLog(MStringT<60>("   ") << e.message);
        return nullptr;
    }
}

// Deleted so that the next start fetches it again; only a plain file inside the cache goes.
void ForgetPicture(MTargetFolder& cache, const MStringT<60>& file)
{
    try {
        cache.RemoveFile(file);
    } catch (const MException&) {
    } catch (...) {
        MReportUnexpectedException("Delete image");
    }
}

} // namespace

bool IsSafePictureName(const MStringT<60>& name)
{
    if (name.IsEmpty() || name.SearchT("..", 0) >= 0)
        return false;
    for (int i = 0; i < name.GetLength(); ++i) {
        const MChar c = name[i];
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

// A tile whose picture is being fetched; the watch turns null when the window deletes the tile.
struct Vantreel::MPluginsPage::MPictureSlot
{
    MControlWatch Tile;
    MStatic* Control = nullptr;
};

long Vantreel::MPluginsPage::GetPictureConnectionCount() const
{
    return mConnections ? mConnections->GetConnectionCount() : 0;
}

bool Vantreel::MPluginsPage::LoadCachedPicture(const MStringT<60>& name, MBitmap& picture)
{
    picture.Clear();
    // The name comes from the server and becomes a path: one that could leave the cache is refused.
    if (!IsSafePictureName(name)) {
        WriteToLog(MStringT<60>::Format("   Picture name \"{0}\" refused.").arg(name));
        return false;
    }
    const MStringT<60> file = PictureFileName(name);
    std::unique_ptr<MTargetFolder> cache = OpenPictureCache(mOwner.SettingsPath);
    if (!cache)
        return false;
    try {
        if (!cache->Exists(file))
            return true;
        picture.Load(MPathFormat<0>::AppendPath(cache->GetPath(), file));
        picture.SetScale(2);
        return false;
    } catch (const MException&) {
    }
    picture.Clear();
    ForgetPicture(*cache, file);
    return false;
}

std::unique_ptr<MBitmap> Vantreel::MPluginsPage::StorePicture(const MStringT<60>& name,
                                                              MMemoryStream& fetched)
{
    const MStringT<60> file = PictureFileName(name);
    std::unique_ptr<MTargetFolder> cache = OpenPictureCache(mOwner.SettingsPath);
    if (!cache)
        return nullptr;
    MFileStream out;
    cache->CreateFile(file, out);
    out.Write(fetched.GetData(), fetched.GetSize());
    out.Close();
    // Decoded from the bytes in hand: the file is not read back.
    auto picture = std::make_unique<MBitmap>();
    try {
        fetched.Seek(0, MStream::SeekOrigin::Start);
        picture->LoadPNG(fetched);
        picture->SetScale(2);
        return picture;
    } catch (const MException&) {
    }
    ForgetPicture(*cache, file);
    return nullptr;
}

void Vantreel::MPluginsPage::LoadPicture(const MStringT<60>& name, MBitmap& picture)
{
    if (!LoadCachedPicture(name, picture))
        return;
    if (!mConnections)
        mConnections = std::make_unique<MHTTPStream::MConnectionShare>();
    MMemoryStream fetched;
    const MStringT<60> error =
        mOwner.DownloadFileShared(GetPicturePath(name), fetched, 1, nullptr, -1, -1, mConnections.get());
    // Nothing arrived: no file, and the next start asks again.
    if (!error.IsEmpty() || fetched.GetSize() == 0)
        return;
    try {
        if (std::unique_ptr<MBitmap> stored = StorePicture(name, fetched))
            picture = std::move(*stored);
    } catch (const MException&) {
        // Not kept this time; a partial file fails to load at the next start and goes.
    }
}

MStringT<60> Vantreel::MPluginsPage::GetPicturePath(const MStringT<60>& name)
{
    return MStringT<60>("/download/PluginPictures/") << EncodePathSegment(PictureFileName(name));
}

MPictureFetch::MRequest Vantreel::MPluginsPage::MakePictureRequest(const MStringT<60>& name,
                                                                   MPluginTileControl& tile, MStatic& control)
{
    auto slot = std::make_shared<MPictureSlot>();
    slot->Tile = &tile;
    slot->Control = &control;
    mPictureSlots.push_back(slot);
    return {GetPicturePath(name),
            [this, name](MMemoryStream& fetched) { return StorePicture(name, fetched); },
            [weak = std::weak_ptr<MPictureSlot>(slot)](std::unique_ptr<MBitmap> picture) -> MControl* {
                const std::shared_ptr<MPictureSlot> alive = weak.lock();
                if (!alive || !alive->Tile.IsAlive())
                    return nullptr;
                auto& shown = static_cast<MPluginTileControl&>(*alive->Tile.Get());
                shown.Picture = std::move(*picture);
                alive->Control->SetContent(MContent(shown.Picture, MSet<unsigned char>()));
                return &shown;
            }};
}

void Vantreel::MPluginsPage::FetchPictures(std::vector<MPictureFetch::MRequest> requests)
{
    Pictures.Start(std::move(requests));
}

void Vantreel::MPluginsPage::StopPictureFetch()
{
    Pictures.Stop();
    mPictureSlots.clear();
}
