// The online preset exchange: one form post that may carry one of the user's presets, and the
// merge of the presets its reply lists into the top-level folder "ONLINE EXCHANGE".

#include "presets/MPresetManager.h"

#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/dialogs/MProgressWindow.h"
#include "io/MFile.h"
#include "io/MFileStream.h"
#include "io/MHTTPStream.h"
#include "io/MHexaStream.h"
#include "io/MMemoryStream.h"
#include "io/MModule.h"
#include "kernel/MException.h"
#include "kernel/MList.h"
#include "kernel/MStringFormatter.h"
#include "presets/detail/PresetNames.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <unordered_set>

using namespace PresetNames;

namespace {

const MStringAndHashT<24> kExchangeEMailName("EMail");
// Filled with KindName, so it tells which kind of settings the preset holds, not which single
// preset it is.
const MStringAndHashT<24> kExchangePresetIDName("PresetID");
// Sits on the exchange folder rather than on a preset and holds the time of the last exchange.
const MStringAndHashT<24> kExchangeTimestampName("Timestamp");
const MStringAndHashT<24> kExchangeFolderNameAttribute("Name");
// Given to the messages that are written with tags. Server text and exception messages are shown
// without it, so tags inside them are not read as markup.
constexpr char kExchangeMarkUp = 8;

/// One name=value pair of the form post.
struct ExchangeField
{
    MStringT<60> name;
    MVariant value;
    const MStringT<60>& GetName() const { return name; }
    const MVariant& GetValue() const { return value; }
};

/// 8-bit text, each byte one character.
MStringT<60> ExchangeBytesAsText(const char* begin, const char* end)
{
    MStringT<60> text;
    // The length is cast to int, so a range has to stay below 2 GB.
    text.AppendString(begin, static_cast<int>(end - begin));
    return text;
}

bool IsExchangeBlank(char c)
{
    // Where char is signed, a byte from 128 up is negative and would pass as blank without the
    // cast: 0xE9 would compare as -23. Tab, CR and zero bytes count as blanks.
    return static_cast<unsigned char>(c) <= 32;
}

// Narrows the range by moving the caller's two pointers and copies nothing. A line of blanks ends
// with begin equal to end.
void TrimExchangeLine(const char*& begin, const char*& end)
{
    while (begin < end && IsExchangeBlank(*begin))
        ++begin;
    // The test for end > begin comes first because end[-1] may be read only in a range that is not
    // empty.
    while (end > begin && IsExchangeBlank(end[-1]))
        --end;
}

/// "OK" ignoring ASCII case and diacritics, the whole trimmed line.
bool IsExchangeOK(const char* begin, const char* end)
{
    // The comparison below looks at two characters, so without this test a line such as "OKAY"
    // would pass as well.
    if (end - begin != 2)
        return false;
    static const MStringT<60> ok("OK");
    return MStringT<60>::CompareStrings(ExchangeBytesAsText(begin, end), 0, ok, 0, 2) == 0;
}

/// Calls take(begin, end) for every preset line of the body: lines end at LF, surrounding blanks
/// (a CR included) are dropped, and empty lines and "OK" lines are skipped.
template <class Take>
void ForEachExchangeLine(const char* body, long long size, Take take)
{
    const char* const stop = body + size;
    // A body of "OK", "AB12", an empty line and "CD34" calls take for AB12 and CD34. A last line
    // without LF is taken too.
    for (const char* line = body; line < stop;) {
        const char* end = line;
        while (end < stop && *end != '\n')
            ++end;
        // Worked out before the trim, which moves end back from the line break.
        const char* next = end < stop ? end + 1 : stop;
        const char* begin = line;
        TrimExchangeLine(begin, end);
        if (begin < end && !IsExchangeOK(begin, end))
            take(begin, end);
        line = next;
    }
}

/// The key of a downloaded preset: its exchange index and its name.
std::string ExchangeKey(const MXmlItem& preset)
{
    // The line break keeps the two parts apart. Without it, index 1 with name 2x and index 12 with
    // name x would give the same key.
    return preset.GetAttribute(kExchangeIndex, MStringT<60>()).GetSTDString() + '\n' +
           GetNameOrEmpty(preset).GetSTDString();
}

/// The keys of the presets the exchange folder already holds. A preset packed from its unpacked
/// form keeps only a 0 outside: its index is read from the packed element.
std::unordered_set<std::string> GetExchangeKeys(MXmlItem& folder)
{
    // Looks at the direct children of the folder and not into folders below it.
    std::unordered_set<std::string> keys;
    for (MXmlItem* child = folder.GetChildren().GetFirst(); child; child = child->GetNext()) {
        // A preset without an exchange index has not come through the exchange and gets no key.
        if (!IsPreset(*child) || !child->HasAttribute(kExchangeIndex))
            continue;
        // GetAttribute without a name still refers to the exchange index found just above. The
        // type test must therefore stay ahead of the HasAttribute call for the compressed mark.
        if (child->GetAttribute().GetType() == MVariant::Text || !child->HasAttribute(kCompressed)) {
            keys.insert(ExchangeKey(*child));
            continue;
        }
        // Unpacking can throw on damaged data. Such a preset is left out of the set, and the
        // others still get their keys.
        try {
            MXmlItem unpacked;
            MPresetManager::LoadPresetXML(*child, unpacked);
            keys.insert(ExchangeKey(unpacked));
        } catch (const MException&) {
            // a broken packed preset cannot match anything
        }
    }
    return keys;
}

/// Writes the log's lines; the first failure ends the log, and the exchange goes on.
class ExchangeLog
{
public:
    // The stream is borrowed and must outlive this object. Null is allowed and makes every write
    // do nothing.
    explicit ExchangeLog(MStream* stream) : mStream(stream) {}
    void Write(const MStringT<60>& text)
    {
        if (mStream == nullptr)
            return;
        try {
            const std::string bytes = text.GetSTDString() + "\r\n";
            mStream->Write(bytes.data(), static_cast<long long>(bytes.size()));
        } catch (const MException&) {
            // Later calls of both overloads then return at once.
            mStream = nullptr;
        }
    }
    // Takes the raw bytes of a line, so the log shows it as it was received, apart from the
    // trimmed blanks.
    void Write(const char* begin, const char* end)
    {
        if (mStream == nullptr)
            return;
        try {
            mStream->Write(begin, end - begin);
            mStream->Write("\r\n", 2);
        } catch (const MException&) {
            mStream = nullptr;
        }
    }

private:
    MStream* mStream;
};

/// The log file, opened anew while "DEBUG.xml" lies in the user's data root; null otherwise or
/// when it cannot be opened.
std::unique_ptr<MFileStream> OpenExchangeLog()
{
    try {
        if (!MFile::Exists(MModule::GetDataPath_File_User_RootLevel("DEBUG.xml", 0)))
            return nullptr;
        return std::make_unique<MFileStream>(
            MModule::GetDataPath_File_User_RootLevel("OnlinePresetExchangeLog.txt", 0),
            MSet<unsigned char>(MFileMode::Write).With(MFileMode::Create));
    } catch (const MException&) {
        return nullptr;
    } catch (...) {
        // An unexpected exception is reported, yet it costs the log and not the exchange.
        MReportUnexpectedException("OnlinePresetExchange log open");
        return nullptr;
    }
}

// Turns a failed request into an exception. A status above 0 means that a server answered and is
// quoted; otherwise the message says that no answer came.
[[noreturn]] void ThrowExchangeFailure(const MHTTPStream& request)
{
    const int status = request.GetResponseCode();
    if (status > 0)
        throw MException("",
                         MStringT<60>::Format("The online preset exchange failed: the server answered "
                                              "with the status {0}.")
                             .arg(status),
                         0);
    throw MException(
        "", MStringT<60>("The online preset exchange failed: the server did not answer in time."), 0);
}

} // namespace

// Gives the text form in which a preset travels: its saved XML with two hex digits for each byte.
// 500 saved bytes become 1000 characters, and that length is what the caller compares with
// kMaxExchangeHexaLength. MergeExchangeReply goes the other way for each line of a reply.
MStringT<60> MPresetManager::EncodeExchangePreset(const MXmlItem& preset)
{
    MMemoryStream compressed;
    preset.SaveXML(compressed, 1, 1);
    MMemoryStream text;
    MHexaStream hexa(&text);
    hexa.Write(compressed.GetData(), compressed.GetSize());
    return ExchangeBytesAsText(reinterpret_cast<const char*>(text.GetData()),
                               reinterpret_cast<const char*>(text.GetData()) + text.GetSize());
}

// The first line alone decides: the reply is good if that line, trimmed, is OK. firstLine is
// filled in either case, so a caller can show what the server said instead. An empty body gives an
// empty first line and false.
bool MPresetManager::IsExchangeReplyGood(const char* body, long long size, MStringT<60>& firstLine)
{
    const char* begin = body;
    const char* end = body;
    while (end < body + size && *end != '\n')
        ++end;
    TrimExchangeLine(begin, end);
    firstLine = ExchangeBytesAsText(begin, end);
    return IsExchangeOK(begin, end);
}

// Adds the new presets of a reply to the exchange folder in memory; saving is up to the caller.
// Each line stands by itself: a bad one adds its message to errors, and the following lines are
// still read. A null log is allowed.
MPresetManager::ExchangeMergeResult MPresetManager::MergeExchangeReply(MXmlItem& root, const char* body,
                                                                       long long size, const MDateTime& time,
                                                                       MStream* log)
{
    ExchangeMergeResult result;
    MXmlItem* folder = FindExchangeFolder(root);
    // The folder is created even when the reply then turns out to hold no preset.
    if (folder == nullptr) {
        folder = &root.AddSubItem(kDirectory);
        folder->SetAttribute(kExchangeFolderNameAttribute, Text(kExchangeFolder));
    }
    // Without a readable Timestamp every preset is newer; the new time replaces a broken one.
    int64_t previous = std::numeric_limits<int64_t>::min();
    if (folder->HasAttribute(kExchangeTimestampName)) {
        try {
            previous = MDateTime::ParseString(folder->GetAttribute(kExchangeTimestampName, MStringT<60>()))
                           .DateTimeToNanoSeconds();
        } catch (const MException&) {
        }
    }
    // Must come after the old Timestamp has been read above, since it overwrites the same
    // attribute. It is set whether or not a preset is added.
    folder->SetAttribute(kExchangeTimestampName, Text(time.GetString()));
    // Presets of earlier exchanges: one dated after its exchange (a client clock ahead) would
    // otherwise come back at every exchange. Repeats inside this reply are still taken.
    const std::unordered_set<std::string> earlier = GetExchangeKeys(*folder);

    ExchangeLog logLines(log);
    MMemoryStream lineText;
    // Reused for every line, and cut back to 0 after a successful load as well as after a failure,
    // so no line sees bytes of the one before.
    MMemoryStream decoded;
    int position = 0;
    ForEachExchangeLine(body, size, [&](const char* begin, const char* end) {
        // Counted before anything can throw or return, so the number in the log is the line's
        // place among the preset lines, starting at 0.
        const int index = position++;
        try {
            // Attach lets the stream read straight from the reply, so body must stay in place
            // during the merge. The const is cast away for the call, and the bytes are only read.
            lineText.Attach(const_cast<char*>(begin), end - begin);
            MHexaStream hexa(&lineText);
            // Two digits make one byte, and an odd last digit is left out: 7 characters give 3
            // bytes.
            const long long bytes = (end - begin) / 2;
            decoded.SetSize(bytes);
            // Loading the previous line has moved the position, so it goes back to the start for
            // this one.
            decoded.Seek(0, MStream::SeekOrigin::Start);
            // The buffer is sized for the full line first because Read fills it directly, then set
            // to the number of bytes that were really read.
            decoded.SetSize(hexa.Read(decoded.GetData(), bytes));
            auto element = std::make_unique<MXmlItem>();
            element->Load(decoded);
            decoded.SetSize(0);
            // The exchange index of a preset is its time as text. One that cannot be parsed ends
            // this line with an exception and is listed among the errors.
            const int64_t at = MDateTime::ParseString(element->GetAttribute(kExchangeIndex, MStringT<60>()))
                                   .DateTimeToNanoSeconds();
            // Only presets are taken: a reply must not plant folders or anything else.
            if (!IsPreset(*element))
                throw MException("", MStringT<60>("A line of the reply holds no preset."), 0);
            // A preset dated exactly at the last exchange counts as known. With a previous time of
            // 100, 100 is skipped and 101 is taken, unless its key is already in the folder.
            if (at <= previous || earlier.contains(ExchangeKey(*element))) {
                ++result.known;
                // Leaves the lambda only, so the walk goes on with the next line.
                return;
            }
            logLines.Write(MStringT<60>::Format("PRESET {0}, {1}, src = {2}")
                               .arg(index)
                               .arg(element->GetAttribute(kExchangePresetIDName, MStringT<60>()))
                               .arg(element->GetAttribute(kExchangeEMailName, MStringT<60>())));
            logLines.Write(begin, end);
            logLines.Write(MStringT<60>());
            // The favourite mark is the sender's choice and must not appear as one made by this
            // user.
            element->DeleteAttribute(kFavourite);
            // Ownership moves to the folder and element is empty afterwards, so the log has to
            // read from it before this step.
            folder->AppendChild(std::move(element));
            ++result.added;
        } catch (const MException& error) {
            decoded.SetSize(0);
            result.errors << error.message << MStringT<60>("\n");
        }
    });
    return result;
}

// Runs one exchange from question to report. A null preset downloads without submitting. The
// result is the number of presets added, and 0 stands equally for a refusal, a failure and a reply
// with nothing new, even if the submission was accepted.
int MPresetManager::PerformOnlineExchange(MXmlItem* preset, MControl& control)
{
    // Both are declared outside the try block so that the handler at the end can close them before
    // it shows its message.
    std::unique_ptr<MProgressWindow> progress;
    std::unique_ptr<MFileStream> log;
    try {
        // Marks go on a copy: a refused, failed or rejected submission leaves the preset as it
        // was, still the user's own to submit.
        MXmlItem marked;
        if (preset != nullptr) {
            // The index is present on downloaded presets as well as on those already submitted, so
            // one test covers both.
            if (preset->HasAttribute(kExchangeIndex)) {
                MShowError(
                    control,
                    MContent(
                        MStringT<60>(
                            "<l1>You need to select your own new preset to submit via the online preset "
                            "exchange!</l1><p><p>The selected preset has already been submitted or hasn't "
                            "been created by yourself. You cannot submit the same preset more than once. "
                            "The success of the online preset exchange program depends on the community "
                            "being able and willing to create and share good presets."),
                        MSet<char>(kExchangeMarkUp)));
                return 0;
            }
            const MStringT<60> question =
                MStringT<60>::Format(
                    "<l2>You are going to submit the selected preset {0} via the online preset exchange "
                    "system. Please make sure the preset follows the rules:</l2><p><p>- The preset needs to "
                    "be created by yourself. You must not use a commercial preset you have obtained from "
                    "some 3rd party for example.<p><p>- The preset must not be a complete garbage. Please do "
                    "not submit some random nonsense just to test the feature for example.<p><p>- Please "
                    "name your preset well. There may be a pretty large number of presets for some plugins. "
                    "It is therefore necessary to name them well enough. The names don't need to make sense "
                    "for creative causes for example, but names such as 'my preset' or '123' are generally "
                    "just wrong.<p><p><l2>Are you sure you want to proceed?")
                    .arg(GetNameOrEmpty(*preset));
            if (!MShowYesNo(control, MContent(question, MSet<char>(kExchangeMarkUp)), 1))
                return 0;
        }
        // Read once, so the mark on the preset, the form field and the folder's Timestamp agree.
        // If the server returns the mark unchanged, a later exchange finds the submitted preset at
        // <= previous and counts it as known.
        const MDateTime now = ExchangeClock();
        const MStringT<60> nowText = now.GetString();
        MStringT<60> hexa;
        if (preset != nullptr) {
            marked = *preset;
            marked.SetAttribute(kExchangeIndex, Text(nowText));
            marked.SetAttribute(kExchangeEMailName, Text(ExchangeEMail));
            marked.SetAttribute(kExchangePresetIDName, Text(KindName));
            hexa = EncodeExchangePreset(marked);
            // Tested before the progress window and the connection, so a preset that is too large
            // is never sent. The exception is shown by the handler at the end.
            if (hexa.GetLength() > kMaxExchangeHexaLength)
                throw MException("",
                                 MStringT<60>("Sorry, your presets exceed the maximum size. Please do not "
                                              "include any audio or other huge data in your settings."),
                                 0);
        }

        progress = std::make_unique<MProgressWindow>(
            control, MContent(MStringT<60>("Performing online preset exchange"), MSet<char>()), 0, 3, 0, 0, 1,
            MStringT<60>());
        progress->Show();
        progress->Increase(1, 0, 1);

        MList<ExchangeField, 0> fields;
        const auto addField = [&](const char* name, const MStringT<60>& value) {
            auto* field = new ExchangeField{MStringT<60>(name), {}};
            field->value.SetString(value);
            fields.Add(field);
        };
        addField("id", KindName);
        // Sent for a plain download too; the preset field is then empty.
        addField("cmd", MStringT<60>("submit"));
        addField("preset", hexa);
        addField("timestamp", nowText);
        addField("email", ExchangeEMail);
        // The text can be long and is not needed again, so it is released before the request runs.
        hexa = MStringT<60>();
        MStringT<60> host;
        MStringT<60> path;
        MPORT port = 0;
        MHTTPStream::ParseURL(ExchangeAddress, host, path, port);
        MHTTPStream request;
        request.InitPOST(host, path, &fields, port);
        // A false result leaves through the exception, so the code below can count on a received
        // reply.
        if (!request.Process(0))
            ThrowExchangeFailure(request);

        MMemoryStream body;
        request.CopyTo(body);
        // Points into body, which must not change until the merge is done.
        const char* const bytes = reinterpret_cast<const char*>(body.GetData());
        const long long size = body.GetSize();
        MStringT<60> firstLine;
        if (!IsExchangeReplyGood(bytes, size, firstLine)) {
            // Joined, not formatted: the server's text may hold braces.
            MStringT<60> report("Online Preset Exchange server reported an error:\n\n");
            report << firstLine << MStringT<60>("\n") << request.ReadAllLines();
            MShowError(control, MContent(report, MSet<char>()));
            return 0;
        }
        // A reply is never allowed more than a load may inflate: it is refused before decoding.
        if (size > MXmlItem::MaxInflatedSize.load())
            throw MException(
                "",
                MStringT<60>::Format("The reply of the online preset exchange is larger than {0} "
                                     "bytes.")
                    .arg(static_cast<long long>(MXmlItem::MaxInflatedSize.load())),
                0);
        progress->Increase(1, 0, 1);

        // The server took the submission: only now is the preset marked for good.
        if (preset != nullptr) {
            // The same values as on the copy that was sent. They are set before the merge, so a
            // preset lying directly in the exchange folder already counts among the earlier keys.
            preset->SetAttribute(kExchangeIndex, Text(nowText));
            preset->SetAttribute(kExchangeEMailName, Text(ExchangeEMail));
            preset->SetAttribute(kExchangePresetIDName, Text(KindName));
        }
        // Opened only after a good reply, so a failed request leaves the last log as it was.
        log = OpenExchangeLog();
        const ExchangeMergeResult merged = MergeExchangeReply(FileTree, bytes, size, now, log.get());
        progress->Increase(1, 0, 1);
        // A submitted preset has new marks and needs saving even when nothing was added. When
        // neither is the case, nothing is written here and the new Timestamp stays in memory.
        if ((merged.added > 0 || preset != nullptr) && IsBound())
            SaveXML();
        progress->Increase(1, 0, 1);
        // The progress window and the log are closed before the message boxes, which wait for the
        // user.
        progress.reset();
        log.reset();

        // Errors of single lines do not undo the exchange: they get their own box, and the report
        // on the added presets follows.
        if (!merged.errors.IsEmpty()) {
            MStringT<60> errors("There have been errors:\n\n");
            errors << merged.errors;
            MShowInfo(control, MContent(errors, MSet<char>()));
        }
        const MStringT<60> report =
            merged.added > 0
                ? MStringT<60>(MStringT<60>::Format(
                                   "<l1>Preset download has successfully been finished.</l1><p><p>{0} "
                                   "new presets have been added to the folder ONLINE EXCHANGE. {1} "
                                   "presets have already been downloaded previously.")
                                   .arg(merged.added)
                                   .arg(merged.known))
                : MStringT<60>("<l1>Preset download has successfully been finished.</l1><p><p>No new presets "
                               "are currently available in the online preset exchange database.");
        MShowInfo(control, MContent(report, MSet<char>(kExchangeMarkUp)));
        return merged.added;
    } catch (const MException& error) {
        // Closed first here too, so that the error box does not compete with the progress window.
        progress.reset();
        log.reset();
        MShowError(control, MContent(error.message, MSet<char>()));
        return 0;
    }
}
