// libFuzzer target for the replies of the online preset exchange: any bytes are a reply body.
// Its first line is judged, and the body is merged (lines, hexadecimal pairs, loading, dates)
// into a tree whose exchange folder already holds a preset and a time read from the input's
// first line; the tree is then packed. Afterwards the folder holds presets only, each of which
// unpacks or raises an MException. Errors must be MExceptions.
#include "io/MMemoryStream.h"
#include "kernel/MDateTime.h"
#include "presets/MPresetManager.h"
#include "presets/detail/PresetNames.h"
#include "tests/fuzz/FuzzInput.h"
#include "xml/MXmlItem.h"

#include <cstddef>
#include <cstdint>

namespace {

MVariant ExchangeFuzzText(const MStringT<60>& text)
{
    MVariant value;
    value.SetString(text);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MXmlItem::MaxInflatedSize = 1 << 20;
    const char* body = reinterpret_cast<const char*>(data);
    const long long length = static_cast<long long>(size);
    MStringT<60> firstLine;
    (void)MPresetManager::IsExchangeReplyGood(body, length, firstLine);

    MXmlItem root("fuzzpresets");
    MXmlItem& folder = root.AddSubItem("Directory");
    folder.SetAttribute(MStringAndHashT<24>("Name"), ExchangeFuzzText("ONLINE EXCHANGE"));
    folder.SetAttribute(MStringAndHashT<24>("Timestamp"), ExchangeFuzzText(firstLine));
    MXmlItem& known = folder.AddSubItem("preset");
    known.SetAttribute(MStringAndHashT<24>("name"), ExchangeFuzzText("A"));
    known.SetAttribute(MStringAndHashT<24>("ExchangeIndex"), ExchangeFuzzText("2030-01-01 00:00:00"));

    MMemoryStream log;
    const MPresetManager::ExchangeMergeResult merged =
        MPresetManager::MergeExchangeReply(root, body, length, MDateTime::FromUnixTimeUTC(1900000000), &log);
    if (merged.added < 0 || merged.known < 0)
        __builtin_trap();
    Try([&] { MPresetManager::Compress(root); });
    MXmlItem* exchange = PresetNames::FindExchangeFolder(root);
    if (exchange == nullptr)
        __builtin_trap();
    for (MXmlItem* child = exchange->GetChildren().GetFirst(); child; child = child->GetNext()) {
        // A reply may never plant anything but presets.
        if (!PresetNames::IsPreset(*child))
            __builtin_trap();
        Try([&] {
            MXmlItem unpacked;
            MPresetManager::LoadPresetXML(*child, unpacked);
        });
    }
    return 0;
}
