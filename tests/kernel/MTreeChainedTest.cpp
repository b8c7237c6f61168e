/*
 * Checks a tree whose nodes own their children in linked chains, using a small node type that
 * counts live objects and heap blocks. The tests build trees with Add or BuildSample, change or
 * walk them, and compare the result as text, mostly through Describe, which checks the links on
 * its way. After a test body has destroyed its locals, the fixture expects both counters to be
 * zero, so a leaked subtree fails even where the text is right. The counters are plain statics, so
 * these tests can't share a process in parallel.
 */
#include "kernel/MTreeChained.h"

#include "TestStrings.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

// A tree node with a name that counts live nodes and its own allocations (as a pooled type
// would), and can be told to fail its next own-field copies.
class ChainNode : public MTreeChainedT<ChainNode, 0>
{
public:
    ChainNode() { ++sAlive; }
    explicit ChainNode(const char* name) : mName(name) { ++sAlive; }
    ~ChainNode() { --sAlive; }

    // Counts heap nodes only: a root on the stack raises sAlive but not sAllocations.
    static void* operator new(std::size_t size)
    {
        ++sAllocations;
        return ::operator new(size);
    }
    static void operator delete(void* memory)
    {
        --sAllocations;
        ::operator delete(memory);
    }

    void CopyOwnFields(const ChainNode& source)
    {
        // The counter stays at 0 once it is reached, so later copies throw too until a test or
        // TearDown sets it again. With 2, two copies succeed and the third throws.
        if (sCopiesBeforeFailure == 0)
            throw std::runtime_error("copy failed");
        --sCopiesBeforeFailure;
        mName = source.mName;
    }
    const MStringT<60>& GetName() const { return mName; }

    // Returns the new child, not this node, so chained calls go one level deeper each time.
    ChainNode& Add(const char* name) { return AppendChild(std::make_unique<ChainNode>(name)); }

    static inline int sAlive = 0;
    static inline int sAllocations = 0;
    // Negative means no failure: counting down from -1 moves away from 0.
    static inline int sCopiesBeforeFailure = -1;

private:
    MStringT<60> mName;
};

class MTreeChainedTest : public testing::Test
{
protected:
    void TearDown() override
    {
        EXPECT_EQ(ChainNode::sAlive, 0);
        EXPECT_EQ(ChainNode::sAllocations, 0);
        ChainNode::sCopiesBeforeFailure = -1;
    }
};

// "a(b c(d))": names in depth-first order with children in brackets; also checks every
// child's parent and the children chain's links and count.
std::string Describe(const ChainNode& node)
{
    std::string text = ToUTF8(node.GetName());
    const auto& children = node.GetChildren();
    if (children.IsEmpty())
        return text;
    text += "(";
    int count = 0;
    const ChainNode* previous = nullptr;
    for (const ChainNode* child = children.GetFirst(); child; child = child->GetNext()) {
        EXPECT_EQ(child->GetParent(), &node) << ToUTF8(child->GetName());
        EXPECT_EQ(child->GetPrevious(), previous);
        text += (count++ ? " " : "") + Describe(*child);
        previous = child;
    }
    // Catches a last pointer left stale after a removal or an append, which the forward walk alone
    // would miss.
    EXPECT_EQ(previous, children.GetLast());
    EXPECT_EQ(count, children.GetCount());
    return text + ")";
}

// root(a(a1 a2) b(b1(b11)) c)
void BuildSample(ChainNode& root)
{
    ChainNode& a = root.Add("a");
    a.Add("a1");
    a.Add("a2");
    root.Add("b").Add("b1").Add("b11");
    root.Add("c");
}

TEST_F(MTreeChainedTest, DeleteRemovesTheNodeWithItsSubtree)
{
    ChainNode root("root");
    BuildSample(root);
    root.GetChildren().GetFirst()->GetNext()->Delete();
    EXPECT_EQ(Describe(root), "root(a(a1 a2) c)");
    // The root plus a, a1, a2 and c; b took b1 and b11 with it.
    EXPECT_EQ(ChainNode::sAlive, 1 + 4);
    root.GetChildren().GetFirst()->Delete();
    root.GetChildren().GetFirst()->Delete();
    EXPECT_EQ(Describe(root), "root");

    // Has to come from new, since Delete on a node without a parent frees the node itself.
    // TearDown's counters confirm that x and y went too.
    ChainNode* orphan = new ChainNode("orphan");
    orphan->Add("x").Add("y");
    orphan->Delete();
}

TEST_F(MTreeChainedTest, DuplicateHierarchyAppendsDeepCopiesAfterTheExistingChildren)
{
    ChainNode source("source");
    BuildSample(source);
    ChainNode parent("parent");
    ChainNode& target = parent.Add("target");
    target.Add("x");
    target.Add("y");
    target.DuplicateHierarchy(source, &parent);
    EXPECT_EQ(Describe(parent), "parent(target(x y a(a1 a2) b(b1(b11)) c))");
    EXPECT_EQ(Describe(source), "source(a(a1 a2) b(b1(b11)) c)");
    // The copies are new nodes.
    EXPECT_NE(target.GetChildren().GetLast(), source.GetChildren().GetLast());
    // Two roots, the seven sample nodes, x and y, target, and seven copies. The source root itself
    // is not copied, so target keeps its name.
    EXPECT_EQ(ChainNode::sAlive, 2 + 7 + 2 + 1 + 7);
}

TEST_F(MTreeChainedTest, DuplicateHierarchyReadsASourceThatContainsTheTarget)
{
    ChainNode root("root");
    root.Add("a").Add("b");
    // Only the children present before the call are copied; reading the chain while appending to
    // it would never end.
    root.DuplicateHierarchy(root, nullptr);
    EXPECT_EQ(Describe(root), "root(a(b) a(b))");

    ChainNode tree("tree");
    ChainNode& inner = tree.Add("x").Add("y");
    // The target y lies inside the copied x, yet the copy holds y as it was before the call, so
    // the nesting stops after one round.
    inner.DuplicateHierarchy(tree, &*tree.GetChildren().GetFirst());
    EXPECT_EQ(Describe(tree), "tree(x(y(x(y))))");
}

TEST_F(MTreeChainedTest, FailedDuplicateLeavesTheNodeUnchanged)
{
    ChainNode source("source");
    BuildSample(source);
    ChainNode target("target");
    target.Add("keep");
    // The sample has seven nodes below its root, so 0 to 6 fails each copy once, from the first to
    // the last.
    for (int failAt = 0; failAt < 7; ++failAt) {
        SCOPED_TRACE(failAt);
        ChainNode::sCopiesBeforeFailure = failAt;
        EXPECT_THROW(target.DuplicateHierarchy(source, nullptr), std::runtime_error);
        EXPECT_EQ(Describe(target), "target(keep)");
        // Eight source nodes plus target and keep: copies made before the throw are already freed.
        EXPECT_EQ(ChainNode::sAlive, 8 + 2);
    }
}

TEST_F(MTreeChainedTest, SortsChildrenByNameStably)
{
    ChainNode root("root");
    // The byte E1 is an accented a in Latin-1; Describe returns it as UTF-8. b is added before B
    // and must stay before it.
    for (const char* name : {"b", "A", "\xE1", "c", "B"})
        root.Add(name);
    ChainNode::ComparatorMethod byName;
    root.GetChildren().BubbleSort(byName);
    EXPECT_EQ(Describe(root), "root(A \u00E1 b B c)");
}

TEST_F(MTreeChainedTest, DetachedChildBecomesARoot)
{
    ChainNode root("root");
    BuildSample(root);
    // Ownership passes to b, subtree included, so the node lives on outside the tree until it is
    // appended again.
    std::unique_ptr<ChainNode> b = root.DetachChild(*root.GetChildren().GetFirst()->GetNext());
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(Describe(root), "root(a(a1 a2) c)");
    ChainNode& moved = root.GetChildren().GetFirst()->AppendChild(std::move(b));
    EXPECT_EQ(Describe(root), "root(a(a1 a2 b(b1(b11))) c)");
    moved.Delete();
    EXPECT_EQ(Describe(root), "root(a(a1 a2) c)");
}

// A depth-first walk with a stack of chain iterators, as the recursive XML iterator keeps it.
TEST_F(MTreeChainedTest, IteratorRecordsFormAStackOfLevels)
{
    using Level = ChainNode::Children::Iterator;
    ChainNode root("root");
    BuildSample(root);
    MChainListT<Level, 1> stack;
    stack.Prepend(std::make_unique<Level>(root.GetChildren()));
    std::string order;
    while (Level* top = stack.GetFirst()) {
        // An iterator starts before its first element, so it is advanced before it is read; a
        // false result means the level is used up.
        if (!++*top) {
            // Destroys the iterator top points to, so the loop must fetch the first entry again,
            // which is now the parent level.
            stack.Delete(*top, 0);
            continue;
        }
        order += ToUTF8(top->GetCurrent()->GetName()) + " ";
        // The new level goes in front and is walked first; the parent's iterator keeps its place
        // and later resumes at the next sibling.
        if (!top->GetCurrent()->GetChildren().IsEmpty())
            stack.Prepend(std::make_unique<Level>(top->GetCurrent()->GetChildren()));
    }
    EXPECT_EQ(order, "a a1 a2 b b1 b11 c ");
}

} // namespace
