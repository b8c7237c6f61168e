// The plug-in picture cache: "PluginPictures" in the settings folder, a file per plug-in,
// fetched once from the download server over one shared connection and decoded once.
#include "installer/catalogue/Vantreel_PluginsPage.h"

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

long Vantreel::MPluginsPage::GetPictureConnectionCount() const
{
    return mConnections ? mConnections->GetConnectionCount() : 0;
}

void Vantreel::MPluginsPage::LoadPicture(const MStringT<60>& name, MBitmap& picture)
{
    // The name comes from the server and becomes a path: one that could leave the cache is refused.
    if (!IsSafePictureName(name)) {
        WriteToLog(MStringT<60>::Format("   Picture name \"{0}\" refused.").arg(name));
        return;
    }
    const MStringT<60> file = PictureFileName(name);
    std::unique_ptr<MTargetFolder> cache;
    try {
        cache = std::make_unique<MTargetFolder>(mOwner.SettingsPath, kPictureFolder, true);
    } catch (const MException& e) {
        WriteToLog(MStringT<60>("   ") << e.message);
        return;
    }
    try {
        if (!cache->Exists(file)) {
            if (!mConnections)
                mConnections = std::make_unique<MHTTPStream::MConnectionShare>();
            MMemoryStream fetched;
            const MStringT<60> error = mOwner.DownloadFileShared(
                MStringT<60>("/download/PluginPictures/") << EncodePathSegment(file), fetched, 1, nullptr, -1,
                -1, mConnections.get());
            if (!error.IsEmpty() || fetched.GetSize() == 0) {
                // Nothing arrived: no file, and the next start asks again.
                picture.Clear();
                return;
            }
            MFileStream out;
            cache->CreateFile(file, out);
            out.Write(fetched.GetData(), fetched.GetSize());
            out.Close();
            // Decoded from the bytes in hand: the file is not read back.
            fetched.Seek(0, MStream::SeekOrigin::Start);
            picture.LoadPNG(fetched);
            picture.SetScale(2);
            return;
        }
    } catch (const MException&) {
        // What arrived, if anything, is judged by loading it below.
    }
    try {
        picture.Load(MPathFormat<0>::AppendPath(cache->GetPath(), file));
        picture.SetScale(2);
        return;
    } catch (const MException&) {
    }
    picture.Clear();
    // Deleted so that the next start fetches it again; only a plain file inside the cache goes.
    try {
        cache->RemoveFile(file);
    } catch (const MException&) {
    } catch (...) {
        MReportUnexpectedException("Delete image");
    }
}
