/*
 * Decides which file names pass a listing by looking up the extension in sorted lists. A type
 * splits and sorts its list once, on construction, and every later lookup is a binary search that
 * relies on that order. A filter asks its types in turn until one accepts.
 */
#include "io/MFileFilter.h"

#include "io/MFile.h"
#include "io/MPathFormat.h"
#include "kernel/MAlgorithms.h"
#include "kernel/MStringFormatter.h"

#include <climits>

namespace {

int CompareExtensions(const MStringT<60>& left, const MStringT<60>& right)
{
    return MStringT<60>::CompareStrings(left, 0, right, 0, INT_MAX);
}

// Orders the extension at an index of a sorted list against a given one.
struct ExtensionComparator
{
    const MStringList& list;
    int Compare(int index, const MStringT<60>& extension) const
    {
        return CompareExtensions(list[index], extension);
    }
};

} // namespace

const MFileFilter MFileFilter::Audio("Audio files", MFile::AudioFileMask);
const MFileFilter MFileFilter::Images("Image files", MFile::ImageFileMask);
const MFileFilter MFileFilter::Text("Text files", MFile::TextFileMask);
const MFileFilter MFileFilter::NAM("NeuralAmp files", MFile::NeuralAmpFileMask);

MFileType::MFileType(const MStringT<60>& description, const MStringT<60>& extensions)
    : Description(description)
{
    if (extensions.IsEmpty())
        return;
    extensions.Split(MChar(';'), Extensions);
    // Must use the same comparison as the search in Accepts, or listed extensions could be missed.
    // "wav;aif;mp3" ends up as aif, mp3, wav.
    Extensions.MergeSort(MStringList::ComparatorUserFunction{&CompareExtensions});
}

bool MFileType::Accepts(const MStringT<60>& extension) const
{
    if (Extensions.GetCount() == 0)
        return true;
    // Both bounds are inclusive, so three extensions are searched as 0 to 2.
    return MAlgorithms::BinarySearch<1>(0, Extensions.GetCount() - 1, ExtensionComparator{Extensions},
                                        extension, 0) >= 0;
}

MStringT<60> MFileType::GetDisplayText() const
{
    const MStringT<60> joined = Extensions.GetString(";");
    if (joined.IsEmpty())
        return MStringT<60>::Format("{0}").arg(Description);
    return MStringT<60>::Format("{0} ({1})").arg(Description).arg(joined);
}

void MFileFilter::Add(const MStringT<60>& description, const MStringT<60>& extensions)
{
    mTypes.Add(new MFileType(description, extensions));
}

void MFileFilter::Add(const MFileType& type)
{
    // The empty string skips splitting and sorting; the list assigned next is already in order.
    auto* copy = new MFileType(type.Description, MStringT<60>());
    copy->Extensions = type.Extensions;
    mTypes.Add(copy);
}

int MFileFilter::GetExtensionCount() const
{
    // An extension listed by two types counts twice, and a type that accepts every file adds 0.
    int count = 0;
    for (int i = 0; i < mTypes.GetCount(); ++i)
        count += mTypes[i]->Extensions.GetCount();
    return count;
}

const MFileType* MFileFilter::GetByExtension(const MStringT<60>& extension) const
{
    // A type without extensions accepts everything, so types added after it are never reached.
    for (int i = 0; i < mTypes.GetCount(); ++i) {
        if (mTypes[i]->Accepts(extension))
            return mTypes[i];
    }
    // A filter without types ends here for every name: it accepts nothing, unlike a type without
    // extensions.
    return nullptr;
}

bool MFileFilter::Is(const MStringT<60>& name) const
{
    return GetByExtension(MPathFormat<0>::ExtractExtension(name)) != nullptr;
}
