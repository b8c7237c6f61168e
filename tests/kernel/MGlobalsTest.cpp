/*
 * Checks the object that holds the program-wide services: how its documentation texts expand, how
 * subsystems join, start and end, and what the shared instance hands out. Subsystems write to a
 * common log, so one comparison at the end proves both the order and the number of calls. Most
 * tests build their own MGlobals, while one uses the process-wide instance.
 */
#include "kernel/MGlobals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Records its calls in a shared log, and what it saw of the pools when ended.
class RecordingSubsystem : public MGlobals::Subsystem
{
public:
    // Keeps references to the log and the globals, so both must outlive the subsystem.
    RecordingSubsystem(std::string name, std::vector<std::string>& log, MGlobals& globals)
        : mName(std::move(name)), mLog(log), mGlobals(globals)
    {}
    void Initialize() override { mLog.push_back(mName + ".start"); }
    void Destroy() override
    {
        mLog.push_back(mName + ".end");
        workersAtDestroy = mGlobals.ThreadPools[0].GetThreadCount();
    }
    void OnModulePath(const MStringT<60>& path) override
    {
        mLog.push_back(mName + ".path:" + path.GetSTDString());
    }

    // Stays -1 until Destroy runs, so the expected 0 also proves that Destroy was called.
    int workersAtDestroy = -1;

private:
    std::string mName;
    std::vector<std::string>& mLog;
    MGlobals& mGlobals;
};

TEST(MGlobals, DocumentationReferencesExpandRecursivelyAndEndOnLoops)
{
    MGlobals globals;
    // "two" expands to "x-<x>": k gives x, and nested gives "<{{{k}}}>", whose own reference is
    // expanded in turn.
    const char* const texts[][2] = {
        {"plain", "A{{{k}}}B"},      {"k", "x"},
        {"missing", "A{{{none}}}B"}, {"two", "{{{k}}}-{{{nested}}}"},
        {"nested", "<{{{k}}}>"},     {"self", "s{{{self}}}"},
        {"open", "A{{{k"},
    };
    for (const auto& pair : texts)
        globals.DocumentationMap.Add(MStringT<60>(pair[0]), MStringT<60>(pair[1]));
    struct Case
    {
        const char* key;
        const char* text;
    };
    // A reference to a missing key vanishes, an unclosed one stays as written, and keys match in
    // either case.
    constexpr Case cases[] = {
        {"plain", "AxB"}, {"missing", "AB"}, {"two", "x-<x>"},
        {"PLAIN", "AxB"}, {"unknown", ""},   {"open", "A{{{k"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(globals.LoadDocumentation(MStringT<60>(c.key)).GetSTDString(), c.text);
    }
    // A text that refers to itself ends after a bounded number of levels.
    EXPECT_EQ(globals.LoadDocumentation(MStringT<60>("self")).GetSTDString(), std::string(17, 's'));
}

TEST(MGlobals, InitializeAndDestroyRunOnceEachAndStopWorkersBeforeSubsystems)
{
    std::vector<std::string> log;
    {
        // The inner block lets the destructor run before the log is compared.
        MGlobals globals;
        RecordingSubsystem first("first", log, globals), second("second", log, globals);
        globals.AddSubsystem(first);
        globals.AddSubsystem(second);
        globals.AddSubsystem(first); // joined already
        globals.ThreadPools[0].Start(false, 2);
        globals.Initialize();
        globals.Initialize();
        EXPECT_TRUE(globals.IsInitialized());
        globals.NotifyModulePath(MStringT<60>("/opt/app"));
        globals.Destroy();
        EXPECT_FALSE(globals.IsInitialized());
        EXPECT_EQ(first.workersAtDestroy, 0);
        globals.Destroy(); // and once more from the destructor: nothing happens
        // The subsystems are declared after globals and so die first; they must leave before the
        // block ends. Having ended already, they log no second end.
        globals.RemoveSubsystem(first);
        globals.RemoveSubsystem(second);
    }
    // Subsystems start in the order they joined and end in reverse.
    EXPECT_EQ(log, (std::vector<std::string>{"first.start", "second.start", "first.path:/opt/app",
                                             "second.path:/opt/app", "second.end", "first.end"}));
}

TEST(MGlobals, SubsystemJoiningLateStartsAtOnce)
{
    std::vector<std::string> log;
    MGlobals globals;
    globals.Initialize();
    RecordingSubsystem late("late", log, globals);
    globals.AddSubsystem(late);
    // Removal while the globals are still initialized ends the subsystem at once, hence the
    // "late.end" entry.
    globals.RemoveSubsystem(late);
    EXPECT_EQ(log, (std::vector<std::string>{"late.start", "late.end"}));
}

TEST(MGlobals, TheInstanceHoldsTheBufferPoolTheCodecsAndTheRemovalCounter)
{
    MGlobals& globals = MGlobalsInstance();
    EXPECT_EQ(&MBufferPool(), &globals.BufferPool);
    EXPECT_EQ(MEncoding::GetCodec("UTF-8"), &globals.Codecs.utf8);
    EXPECT_EQ(MEncoding::GetCodec(""), &globals.Codecs.ascii);
    const MEncoding::Codec* table = MEncoding::GetCodec("windows-1252");
    // The codec must be an element of the instance's own tables, so its address lies between the
    // first and the last.
    EXPECT_GE(table, static_cast<const MEncoding::Codec*>(&globals.Codecs.tables.front()));
    EXPECT_LE(table, static_cast<const MEncoding::Codec*>(&globals.Codecs.tables.back()));
    EXPECT_EQ(MGlobalsInstanceIfAlive(), &globals);
    // The counter belongs to the whole process, so only its change is tested.
    const int32_t before = MGlobalCounter.load();
    MGlobalRemovalProtection();
    EXPECT_EQ(MGlobalCounter.load(), before + 1);
}

TEST(MGlobals, EnvironmentValuesAreUTF8AndUnsetGivesEmpty)
{
    setenv("VANTREEL_TEST_VALUE", "Zo\xC3\xAB", 1);
    const MStringT<60> value = MGetEnvVariable(MStringT<60>("VANTREEL_TEST_VALUE"));
    // Four bytes give three characters, because C3 AB is the UTF-8 form of the single code point
    // EB.
    ASSERT_EQ(value.GetLength(), 3);
    EXPECT_EQ(value[2], 0xEB);
    unsetenv("VANTREEL_TEST_VALUE");
    EXPECT_TRUE(MGetEnvVariable(MStringT<60>("VANTREEL_TEST_VALUE")).IsEmpty());
}

} // namespace
