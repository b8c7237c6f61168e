#include "xml/detail/SharedName.h"

#include "kernel/MLock.h"
#include "kernel/MLockerT.h"
#include "xml/detail/Arena.h"

#include <memory>
#include <vector>

namespace SharedNames {

namespace {

// Bounds of what the table takes: names of real files are short and few.
constexpr int kLongestName = 64;
constexpr std::size_t kMostNames = 1 << 16;

const MStringT<60>& TextOf(const MStringT<60>& text)
{
    return text;
}

const MStringT<24>& TextOf(const MStringAndHashT<24>& text)
{
    return text.GetString();
}

/// Exact hash of a name's characters (case matters: "Name" and "name" are two entries).
template <int N>
uint32_t HashOf(const MStringT<N>& text)
{
    return text.VisitText([&](const auto* chars) {
        uint32_t hash = 2166136261u;
        for (int i = 0; i < text.GetLength(); ++i)
            hash = (hash ^ MCharCode(chars[i])) * 16777619u;
        return hash;
    });
}

template <int N>
bool SameText(const MStringT<N>& a, const MStringT<N>& b)
{
    if (a.GetLength() != b.GetLength())
        return false;
    return a.VisitText([&](const auto* left) {
        return b.VisitText([&](const auto* right) {
            for (int i = 0; i < a.GetLength(); ++i) {
                if (MCharCode(left[i]) != MCharCode(right[i]))
                    return false;
            }
            return true;
        });
    });
}

/// One table per name type: open addressing over immortal entries, behind a lock, with a
/// small cache per thread in front so that a load rarely takes the lock.
template <class Text>
class Table
{
public:
    static Table& Get()
    {
        // Never freed: trees in static storage may be destroyed after any other static.
        static Table* const table = new Table;
        return *table;
    }

    const Entry<Text>* Find(const Text& text)
    {
        const auto& chars = TextOf(text);
        if (chars.GetLength() > kLongestName)
            return nullptr;
        const uint32_t hash = HashOf(chars);
        thread_local const Entry<Text>* recent[256] = {};
        const Entry<Text>*& cached = recent[hash & 255];
        if (cached != nullptr && SameText(TextOf(cached->text), chars))
            return cached;
        const MLockerT<1> locker(mLock);
        if (mCount * 2 >= mSlots.size()) {
            if (mCount >= kMostNames)
                return nullptr;
            Grow();
        }
        std::size_t slot = hash & (mSlots.size() - 1);
        while (mSlots[slot] != nullptr) {
            if (SameText(TextOf(mSlots[slot]->text), chars))
                return cached = mSlots[slot];
            slot = (slot + 1) & (mSlots.size() - 1);
        }
        mSlots[slot] = new Entry<Text>{text, false};
        ++mCount;
        return cached = mSlots[slot];
    }

    const Entry<Text>* Empty() const { return &mEmpty; }

private:
    Table() : mSlots(1024, nullptr) {}

    void Grow()
    {
        std::vector<const Entry<Text>*> slots(mSlots.size() * 2, nullptr);
        for (const Entry<Text>* entry : mSlots) {
            if (entry == nullptr)
                continue;
            std::size_t slot = HashOf(TextOf(entry->text)) & (slots.size() - 1);
            while (slots[slot] != nullptr)
                slot = (slot + 1) & (slots.size() - 1);
            slots[slot] = entry;
        }
        mSlots.swap(slots);
    }

    MLock mLock;
    std::vector<const Entry<Text>*> mSlots;
    std::size_t mCount = 0;
    const Entry<Text> mEmpty{};
};

} // namespace

void NoteOwned(const void* holder)
{
    MXmlArena::Disturbed(holder);
}

const Entry<MStringT<60>>* Find(const MStringT<60>& text)
{
    return Table<MStringT<60>>::Get().Find(text);
}

const Entry<MStringAndHashT<24>>* Find(const MStringAndHashT<24>& text)
{
    return Table<MStringAndHashT<24>>::Get().Find(text);
}

const Entry<MStringT<60>>* Empty(const MStringT<60>*)
{
    return Table<MStringT<60>>::Get().Empty();
}

const Entry<MStringAndHashT<24>>* Empty(const MStringAndHashT<24>*)
{
    return Table<MStringAndHashT<24>>::Get().Empty();
}

} // namespace SharedNames
