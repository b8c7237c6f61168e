#include "gui/core/MClipboard.h"

#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"
#include "io/MMemoryStream.h"
#include "kernel/MException.h"
#include "xml/MXmlItem.h"

#include <cstring>
#include <string>
#include <strings.h>

namespace {
[[noreturn]] void Fail(const char* message)
{
    throw MException(MStringT<60>(), MStringT<60>(message), 0);
}

MClipboardSystem* OpenClipboard()
{
    MWindowSystem* system = MWindows::GetSystem();
    return system != nullptr ? system->GetClipboard() : nullptr;
}

// Type names are ASCII.
bool SameType(const MStringT<60>& a, const MStringT<60>& b)
{
    return strcasecmp(a.GetSTDString().c_str(), b.GetSTDString().c_str()) == 0;
}

// The public type tree as far as the clipboard needs it: each entry names a type and its parent.
constexpr const char* kParents[][2] = {
    {"public.utf16-plain-text", "public.plain-text"},
    {"public.utf16-external-plain-text", "public.plain-text"},
    {"public.utf8-plain-text", "public.plain-text"},
    {"public.plain-text", "public.text"},
    {"public.html", "public.text"},
    {"public.xml", "public.text"},
    {"public.text", "public.data"},
    {"public.png", "public.image"},
    {"public.jpeg", "public.image"},
    {"public.tiff", "public.image"},
    {"public.image", "public.data"},
};

const char* ParentOf(const MStringT<60>& type)
{
    for (const auto& entry : kParents)
        if (SameType(type, MStringT<60>(entry[0])))
            return entry[1];
    return nullptr;
}
} // namespace

bool MClipboard::ConformsTo(const MStringT<60>& type, const MStringT<60>& wanted)
{
    MStringT<60> current = type;
    // The tree is shallow and acyclic; the bound only guards against a bad table.
    for (int depth = 0; depth < 8; ++depth) {
        if (SameType(current, wanted))
            return true;
        const char* parent = ParentOf(current);
        if (parent == nullptr)
            return false;
        current = MStringT<60>(parent);
    }
    return false;
}

void MClipboard::Set(const MStringT<60>& type, const MBuffer& data)
{
    MClipboardSystem* clipboard = OpenClipboard();
    if (clipboard == nullptr)
        Fail("macOS error accessing system clipboard.");
    if (!clipboard->Clear())
        Fail("macOS error opening system clipboard.");
    if (!clipboard->IsOwnedUnchanged())
        Fail("Error opening system clipboard.");
    if (!clipboard->Put(type, data))
        Fail("Error copying data to system clipboard.");
}

void MClipboard::Get(const MStringT<60>& type, MBuffer& data)
{
    MClipboardSystem* clipboard = OpenClipboard();
    if (clipboard == nullptr)
        Fail("Error accessing system clipboard.");
    const int count = clipboard->GetItemCount();
    if (count < 0)
        Fail("Error accessing system clipboard.");
    if (count == 0)
        Fail("System clipboard is empty.");
    MStringList types;
    if (!clipboard->GetTypes(types))
        Fail("Error accessing system clipboard.");
    bool conformed = false;
    bool lastEmpty = false;
    for (int i = 0; i < types.GetCount(); ++i) {
        if (!ConformsTo(types[i], type))
            continue;
        MBuffer flavour;
        if (!clipboard->GetData(types[i], flavour))
            Fail("Error getting data from system clipboard.");
        long long skip = 0;
        if (flavour.size >= 2 && ((flavour.data[0] == 0xFF && flavour.data[1] == 0xFE) ||
                                  (flavour.data[0] == 0xFE && flavour.data[1] == 0xFF)))
            skip = 2;
        conformed = true;
        lastEmpty = flavour.size - skip <= 0;
        if (lastEmpty)
            continue;
        data.Allocate(flavour.size - skip);
        std::memcpy(data.data, flavour.data + skip, static_cast<size_t>(flavour.size - skip));
    }
    if (!conformed || lastEmpty)
        Fail("Clipboard is empty.");
}

void MClipboard::Set(const MStringT<60>& text)
{
    Set(MStringT<60>(kTextType), text.GetUTF16(1));
}

MStringT<60> MClipboard::Get()
{
    MBuffer data;
    Get(MStringT<60>(kTextType), data);
    // Whole code units up to the first zero one; an odd last byte is no character.
    const long long units = data.size / 2;
    std::u16string text;
    text.reserve(static_cast<size_t>(units));
    for (long long i = 0; i < units; ++i) {
        char16_t unit;
        std::memcpy(&unit, data.data + 2 * i, 2);
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    MStringT<60> result = MStringT<60>::CreateUTF16(text.data(), static_cast<int>(text.size()));
    result.FixNewlines();
    result.CutOffInsideT<MStringT<60>::CutOffClassificators::BadCharacter>();
    return result;
}

void MClipboard::Set(const MXmlItem& tree, char base64)
{
    if (base64) {
        Set(tree.SaveBASE64());
        return;
    }
    MMemoryStream stream;
    tree.SaveXML(stream, 0, 0);
    Set(stream.GetStringUTF8(1));
}

void MClipboard::Get(MXmlItem& tree)
{
    const MStringT<60> text = Get();
    if (text.IsEmpty()) {
        tree.Clear();
        return;
    }
    const MBuffer bytes = text.GetUTF8(0);
    MMemoryStream stream;
    stream.Write(bytes.data, bytes.size);
    stream.Seek(0, MStream::SeekOrigin::Start);
    tree.Load(stream);
}
