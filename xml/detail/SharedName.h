#pragma once

#include "kernel/MString.h"

#include <cstdint>

namespace SharedNames {

/// The text of one name and whether a single holder owns it (else it lives in the process's
/// name table and is never freed).
template <class Text>
struct Entry
{
    Text text;
    bool owned = false;
};

/// The table entry of text, made on first use; null when the text is too long or the table
/// is full (hostile files must not grow it without end). Thread-safe.
const Entry<MStringT<60>>* Find(const MStringT<60>& text);
const Entry<MStringAndHashT<24>>* Find(const MStringAndHashT<24>& text);

/// Told when the name at holder owns its text (load blocks then free its item one by one).
void NoteOwned(const void* holder);

/// The entry of the empty name.
const Entry<MStringT<60>>* Empty(const MStringT<60>*);
const Entry<MStringAndHashT<24>>* Empty(const MStringAndHashT<24>*);

} // namespace SharedNames

/// An element or attribute name. Names repeat across every tree, so each distinct name is held
/// once by the process's name table and items hold a pointer; a name the table will not take
/// is owned by its holder. Copies share table entries and duplicate owned ones.
template <class Text>
class MSharedNameT
{
    using Entry = SharedNames::Entry<Text>;

public:
    /// The empty name.
    MSharedNameT() : mEntry(SharedNames::Empty(static_cast<const Text*>(nullptr))) {}
    explicit MSharedNameT(const Text& text) : mEntry(SharedNames::Find(text))
    {
        if (mEntry == nullptr) {
            mEntry = new Entry{text, true};
            SharedNames::NoteOwned(this);
        }
    }
    /// The name of a table entry (as Find gives it; never an owned one).
    explicit MSharedNameT(const Entry* entry) : mEntry(entry) {}
    MSharedNameT(const MSharedNameT& other)
        : mEntry(other.mEntry->owned ? new Entry(*other.mEntry) : other.mEntry)
    {
        if (mEntry->owned)
            SharedNames::NoteOwned(this);
    }
    MSharedNameT& operator=(const MSharedNameT& other)
    {
        if (this != &other) {
            const Entry* copy = other.mEntry->owned ? new Entry(*other.mEntry) : other.mEntry;
            Release();
            mEntry = copy;
            if (copy->owned)
                SharedNames::NoteOwned(this);
        }
        return *this;
    }
    ~MSharedNameT() { Release(); }

    /// The name's text.
    const Text& Get() const { return mEntry->text; }

private:
    void Release()
    {
        if (mEntry->owned)
            delete mEntry;
    }

    const Entry* mEntry;
};
