#pragma once

#include "io/MFileFilterBase.h"
#include "kernel/MList.h"
#include "kernel/MStringList.h"

/// One kind of file: a description and its extensions without dots, kept sorted (ASCII case
/// and diacritics folded). No extensions means every file.
class MFileType
{
public:
    /// Splits extensions at each ';' and sorts them stably; "" gives the empty list.
    MFileType(const MStringT<60>& description, const MStringT<60>& extensions);

    /// True when the type lists the extension, or lists none.
    [[nodiscard]] bool Accepts(const MStringT<60>& extension) const;
    /// "description (ext;ext)", or the description alone when there are no extensions.
    [[nodiscard]] MStringT<60> GetDisplayText() const;

    MStringT<60> Description;
    MStringList Extensions;
};

/// An ordered list of file types, asked about every file name a listing meets. Filled with Add
/// (a dialog's own filter may be cleared and refilled), then only read; the static filters are
/// built at start-up and never changed.
class MFileFilter final : public MFileFilterBase
{
public:
    MFileFilter() = default;
    MFileFilter(const MFileFilter&) = delete;
    MFileFilter& operator=(const MFileFilter&) = delete;

    /// Appends a type made of a description and a ';'-separated extension list.
    void Add(const MStringT<60>& description, const MStringT<60>& extensions);
    /// Appends a copy of a type.
    void Add(const MFileType& type);
    /// Removes every type.
    void Clear() { mTypes.Clear(); }
    /// The sum of the types' extension counts; 1 makes a single-extension filter.
    [[nodiscard]] int GetExtensionCount() const;
    /// The first type, in the order added, that accepts the extension (without the dot); null
    /// when none does.
    [[nodiscard]] const MFileType* GetByExtension(const MStringT<60>& extension) const;
    /// True when some type accepts the name's extension (what follows its last '.').
    bool Is(const MStringT<60>& name) const override;
    /// The types in the order added.
    [[nodiscard]] const MList<MFileType, 0>& GetTypes() const { return mTypes; }

    /// "Audio files": MFile::AudioFileMask.
    static const MFileFilter Audio;
    /// "Image files": MFile::ImageFileMask.
    static const MFileFilter Images;
    /// "Text files": MFile::TextFileMask.
    static const MFileFilter Text;
    /// "NeuralAmp files": MFile::NeuralAmpFileMask.
    static const MFileFilter NAM;

private:
    MFileFilter(const MStringT<60>& description, const MStringT<60>& extensions)
    {
        Add(description, extensions);
    }

    MList<MFileType, 0> mTypes;
};
