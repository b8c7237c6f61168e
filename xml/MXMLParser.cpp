#include "xml/MXMLParser.h"

#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "xml/MXmlItem.h"

#include <memory>

namespace MLibraryInternals {

namespace {

[[noreturn]] void ThrowContentError(const char* text)
{
    MStringT<60> message("Invalid file contents. ");
    message << MStringT<60>(text);
    throw MException("", message, 256);
}

} // namespace

bool MXMLParser::ProcessTag(const MStringT<60>& name, MAttributeList& attributes, char closing)
{
    if (closing) {
        if (mCurrent == nullptr)
            ThrowContentError("Unexpected closing element, no current element exists.");
        if (!mCurrent->HasName(name))
            ThrowContentError("Invalid closing element name.");
        // The item being loaded may sit inside a larger tree: its closing ends the reading.
        mCurrent = mCurrent == &mRoot ? nullptr : mCurrent->GetParent();
        return mCurrent == nullptr;
    }
    MXmlItem* item = &mRoot;
    if (mCurrent != nullptr)
        item = &mCurrent->AddSubItem(name);
    else
        mRoot.SetName(name);
    while (MAttribute* attribute = attributes.GetFirst())
        item->GetAttributes().Append(attributes.Detach(*attribute));
    mCurrent = item;
    return false;
}

bool MXMLParser::ProcessText(const MStringT<60>& text)
{
    MStringT<60> trimmed(text);
    trimmed.CutOffFromBeginningT<MStringT<60>::CutOffClassificators::Whitespace>();
    trimmed.CutOffFromEndT<MStringT<60>::CutOffClassificators::Whitespace>();
    if (trimmed.IsEmpty())
        return false;
    if (mCurrent == nullptr)
        throw MException(
            "", MStringT<60>::Format("Text outside of any element. '{0}'").arg(trimmed.GetSubString(0, 32)),
            0);
    MVariant& value = mCurrent->GetValue();
    if (!value.IsEmpty())
        value.AppendString(" ");
    value.AppendString(trimmed);
    return false;
}

} // namespace MLibraryInternals
