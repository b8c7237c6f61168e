#include "gui/dialogs/MQuestionRules.h"

#include "gui/core/MWindows.h"
#include "io/MConsoleStream.h"

#include <mutex>

namespace {

// Tags that end a line in the plain form.
bool IsLineTag(const MStringT<60>& tag)
{
    // Mark-up tags are ASCII; the plain form only needs to know where lines end.
    static const char* const names[] = {"p", "/p", "br", "li", "tr", "hline", "header1", "header2"};
    for (const char* name : names)
        if (tag.GetSTDString() == name)
            return true;
    return false;
}

} // namespace

bool MQuestionRules::CanShowWindows()
{
    return !IsSilent() && !IsEnding() && MWindows::GetSystem() != nullptr;
}

void MQuestionRules::Log(const MStringT<60>& line)
{
    if (LogSink sink = sLog.load())
        sink(line);
    if (sConsole.load()) {
        MConsoleStream console;
        console.WriteLine(line, 1);
        console.Flush();
    }
}

namespace {

struct RunFailure
{
    std::mutex lock;
    MStringT<60> cause;
};

RunFailure& TheRunFailure()
{
    static RunFailure failure;
    return failure;
}

} // namespace

void MQuestionRules::ResetRunResult()
{
    sRunFailed.store(false);
    RunFailure& failure = TheRunFailure();
    const std::lock_guard<std::mutex> locker(failure.lock);
    failure.cause = MStringT<60>();
}

void MQuestionRules::NoteRunFailure(const MStringT<60>& cause)
{
    RunFailure& failure = TheRunFailure();
    const std::lock_guard<std::mutex> locker(failure.lock);
    if (failure.cause.IsEmpty())
        failure.cause = cause;
}

MStringT<60> MQuestionRules::GetRunFailure()
{
    RunFailure& failure = TheRunFailure();
    const std::lock_guard<std::mutex> locker(failure.lock);
    return failure.cause;
}

void MQuestionRules::Report(const MStringT<60>& title, const MStringT<60>& text)
{
    Log(MStringT<60>(title) << MStringT<60>(": ") << PlainText(text));
}

void MQuestionRules::Answered(const MStringT<60>& title, const MStringT<60>& text, const MStringT<60>& answer,
                              const MSilentAnswer& rule, bool cancels)
{
    // A silent run's console is for its result; the question and its answer are in the log.
    const auto write = [](const MStringT<60>& line) {
        if (!IsSilent())
            Log(line);
        else if (LogSink sink = sLog.load())
            sink(line);
    };
    write(MStringT<60>(title) << MStringT<60>(": ") << PlainText(text));
    write(MStringT<60>("  answered without asking: ") << PlainText(answer));
    if (rule.FailsRun > 0 || (rule.FailsRun < 0 && cancels)) {
        MarkRunFailed();
        write("  the run is marked failed");
    }
}

void MQuestionRules::WindowFailed(const MStringT<60>& title)
{
    Log(MStringT<60>("ERROR: no window could be made for \"")
        << title << MStringT<60>("\"; the rule answers instead"));
}

MStringT<60> MQuestionRules::PlainText(const MStringT<60>& text)
{
    MStringT<60> plain;
    const int length = text.GetLength();
    for (int i = 0; i < length; ++i) {
        const auto c = text[i];
        if (c == u'<') {
            const int end = text.SearchCST(">", i + 1);
            if (end < 0) {
                plain.AppendCharacters(c, 1);
                continue;
            }
            MStringT<60> tag = text.GetSubString(i + 1, end - i - 1);
            const int blank = tag.SearchCST(" ", 0);
            if (blank >= 0)
                tag = tag.GetSubString(0, blank);
            if (IsLineTag(tag) && plain.GetLength() > 0 && plain[plain.GetLength() - 1] != u'\n')
                plain.AppendCharacters(u'\n', 1);
            i = end;
            continue;
        }
        if (c == u'&') {
            static const struct
            {
                const char* name;
                char16_t value;
            } entities[] = {
                {"&lt;", u'<'}, {"&gt;", u'>'}, {"&amp;", u'&'}, {"&quot;", u'"'}, {"&apos;", u'\''}};
            bool replaced = false;
            for (const auto& entity : entities) {
                const MStringT<60> name(entity.name);
                if (text.GetSubString(i, name.GetLength()).GetSTDString() == entity.name) {
                    plain.AppendCharacters(entity.value, 1);
                    i += name.GetLength() - 1;
                    replaced = true;
                    break;
                }
            }
            if (replaced)
                continue;
        }
        plain.AppendCharacters(c, 1);
    }
    while (plain.GetLength() > 0 && plain[plain.GetLength() - 1] == u'\n')
        plain = plain.GetSubString(0, plain.GetLength() - 1);
    return plain;
}
