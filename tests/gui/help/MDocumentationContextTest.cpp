/*
 * Checks two services used while documentation is built: a sorted list of window ids without
 * duplicates, and a limit on how deeply sections nest.
 */
#include "gui/help/MDocumentationContext.h"

#include "kernel/MException.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(MDocumentationContext, AddWindowIDKeepsIdsSortedAndFoldsCaseAndDiacritics)
{
    MDocumentationContext context;
    struct Case
    {
        const char16_t* id;
        bool known;
    };
    // The second field is the expected return value, true when the id is already listed. The order
    // of rows matters, since each call adds to the same list.
    constexpr Case kCases[] = {
        {u"Mixer", false}, {u"alpha", false},     {u"Zoom", false}, {u"mixer", true},
        {u"MIXER", true},  {u"\u00c1lpha", true}, {u"beta", false}, {u"Alpha", true},
    };
    for (const Case& c : kCases) {
        const MStringT<60> id = MStringT<60>::CreateUTF16(c.id);
        SCOPED_TRACE(id.GetSTDString());
        EXPECT_EQ(context.AddWindowID(id), c.known);
    }
    std::vector<std::string> ids;
    for (int i = 0; i < context.WindowIDs.GetCount(); ++i)
        ids.push_back(context.WindowIDs[i].GetSTDString());
    // The first spelling stays, so alpha is not replaced by Alpha. Sorting ignores case too; by
    // character code Mixer would come before alpha.
    EXPECT_EQ(ids, (std::vector<std::string>{"alpha", "beta", "Mixer", "Zoom"}));
}

TEST(MDocumentationContext, CheckNestingRefusesTheThirtyThirdLevel)
{
    // Levels count from 0, so 31 is the thirty-second and last one allowed.
    EXPECT_NO_THROW(MDocumentationContext::CheckNesting(31));
    try {
        MDocumentationContext::CheckNesting(32);
        FAIL() << "no exception";
    } catch (const MException& e) {
        EXPECT_EQ(e.code, 0);
        EXPECT_EQ(e.message.GetSTDString(), "Documentation nests deeper than 32 sections.");
    }
}
