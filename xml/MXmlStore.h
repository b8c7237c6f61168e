#pragma once

#include "kernel/MArray.h"
#include "kernel/MList.h"
#include "kernel/MString.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlItemIterators.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <type_traits>

/// The two-way store handed to each class's Store(MXmlStore&): one element and a direction,
/// so that one function both saves (bit 0 of the flags set) and loads a class's state, and
/// the attribute names, types and defaults of both directions can never drift apart.
/// Borrows the element; owns nothing. Used by one thread at a time.
class MXmlStore
{
public:
    /// Flag bit set while storing (writing into the element).
    static constexpr uint8_t kStoring = 1;

    /// A store over element with the given flags.
    MXmlStore(MXmlItem& element, uint8_t flags) : mFlags(flags), mElement(&element) {}
    /// A nested store over element taking over parent's flags.
    MXmlStore(const MXmlStore& parent, MXmlItem& element) : mFlags(parent.mFlags), mElement(&element) {}

    /// True while storing, false while loading.
    bool IsStoring() const { return (mFlags & kStoring) != 0; }
    uint8_t GetFlags() const { return mFlags; }
    /// The element written to or read from.
    MXmlItem& GetElement() const { return *mElement; }

    /// Storing sets the attribute to value; loading converts a present attribute to T and
    /// leaves value alone when it is missing.
    template <class T>
    void StoreValue(const MStringAndHashT<24>& name, T& value)
    {
        if (IsStoring()) {
            mElement->SetAttribute(name, ToVariant(value));
            return;
        }
        if (mElement->HasAttribute(name))
            FromVariant(mElement->GetAttribute(), value);
    }
    /// Storing removes the attribute when value equals the default and sets it otherwise;
    /// loading takes a present attribute, else the default.
    template <class T>
    void StoreValue(const MStringAndHashT<24>& name, T& value, const T& defaultValue)
    {
        if (IsStoring()) {
            if (value == defaultValue)
                mElement->DeleteAttribute(name);
            else
                mElement->SetAttribute(name, ToVariant(value));
            return;
        }
        if (mElement->HasAttribute(name))
            FromVariant(mElement->GetAttribute(), value);
        else
            value = defaultValue;
    }
    /// A named value of the framework (GetString, IsDefault, ParseString, SetDefault): storing
    /// writes its text unless it is at its default; loading parses a present attribute, else
    /// resets the value to its default.
    template <class Storable>
    void StoreStorable(const MStringAndHashT<24>& name, Storable& value)
    {
        if (IsStoring()) {
            if (!value.IsDefault())
                mElement->SetAttribute(name, ToVariant(MStringT<60>(value.GetString())));
            return;
        }
        if (mElement->HasAttribute(name))
            value.ParseString(mElement->GetAttribute().GetString());
        else
            value.SetDefault();
    }

    /// Elements 0 to count-1 as attributes named baseName followed by firstIndex + i. Storing
    /// writes those differing from the default (doubles by 1e-10 or more); loading reads a
    /// child of that name's "value", else the attribute, else takes the default.
    template <class T, int N>
    void StoreArrayOfTypesWithCount(MArray<T, N, 0>& array, int count, const MStringT<60>& baseName,
                                    int firstIndex, T defaultValue)
    {
        StoreArray(array, count, baseName, firstIndex, &defaultValue);
    }
    /// The same without a default: storing writes every element; a missing one loads as 0.
    template <class T, int N>
    void StoreArrayOfTypesWithCount(MArray<T, N, 0>& array, int count, const MStringT<60>& baseName,
                                    int firstIndex)
    {
        StoreArray(array, count, baseName, firstIndex, static_cast<const T*>(nullptr));
    }
    /// StoreArrayOfTypesWithCount without default over all N elements.
    template <class T, int N>
    void StoreArrayOfTypes(MArray<T, N, 0>& array, const MStringT<60>& baseName, int firstIndex)
    {
        StoreArray(array, N, baseName, firstIndex, static_cast<const T*>(nullptr));
    }

    /// Storing appends one child named elementName per entry and calls the entry's Store over
    /// it; loading (after emptying the list when clearFirst is set) makes one default entry per
    /// such child, calls its Store over the child and appends it.
    template <class T, int K>
    void StoreList(MList<T, K>& list, const MStringT<60>& elementName, char clearFirst)
    {
        if (IsStoring()) {
            for (int i = 0; i < list.GetCount(); ++i) {
                MXmlStore nested(*this, mElement->AddSubItem(elementName));
                list[i]->Store(nested);
            }
            return;
        }
        if (clearFirst)
            list.Clear();
        MXmlItem::IteratorName children;
        children.Reset(*mElement, elementName);
        while (++children) {
            auto entry = std::make_unique<T>();
            MXmlStore nested(*this, *children.GetCurrent());
            entry->Store(nested);
            list.Add(entry.release());
        }
    }

    /// The value as the variant kind its type is stored as: texts as text, doubles and floats
    /// as themselves, integers in their width (flags and bytes as 8-bit integers).
    template <class T>
    static MVariant ToVariant(const T& value)
    {
        MVariant variant;
        if constexpr (std::is_same_v<T, double>)
            variant.SetDouble(value);
        else if constexpr (std::is_same_v<T, float>)
            variant.SetFloat(value);
        else if constexpr (std::is_integral_v<T> && sizeof(T) == 1)
            variant.SetInt8(static_cast<int8_t>(value));
        else if constexpr (std::is_integral_v<T> && sizeof(T) == 2)
            variant.SetInt16(static_cast<int16_t>(value));
        else if constexpr (std::is_integral_v<T> && sizeof(T) == 4)
            variant.SetInt32(static_cast<int32_t>(value));
        else if constexpr (std::is_integral_v<T>)
            variant.SetInt64(static_cast<int64_t>(value));
        else
            variant.SetString(value);
        return variant;
    }
    /// Converts the variant to the value's type.
    static void FromVariant(const MVariant& variant, MStringT<60>& value) { value = variant.GetString(); }
    static void FromVariant(const MVariant& variant, double& value) { value = variant.GetDouble(); }
    static void FromVariant(const MVariant& variant, float& value) { value = variant.GetFloat(); }
    static void FromVariant(const MVariant& variant, int64_t& value) { value = variant.GetInt64(); }
    static void FromVariant(const MVariant& variant, int32_t& value) { value = variant.GetInt32(); }
    static void FromVariant(const MVariant& variant, int16_t& value) { value = variant.GetInt16(); }
    template <class T>
    requires(std::is_integral_v<T> && sizeof(T) == 1) static void FromVariant(const MVariant& variant,
                                                                              T& value)
    {
        value = static_cast<T>(variant.GetInt8());
    }

private:
    /// The text of array element name: a child's required "value", else the attribute; false
    /// when neither exists.
    bool LoadElementText(const MStringT<60>& name, MStringT<60>& text) const;
    static MStringT<60> GetElementName(const MStringT<60>& baseName, int index);
    static void ParseNumber(const MStringT<60>& text, double& value) { value = text.GetDouble(); }
    static void ParseNumber(const MStringT<60>& text, float& value)
    {
        value = static_cast<float>(text.GetDouble());
    }
    static void ParseNumber(const MStringT<60>& text, int& value)
    {
        value = static_cast<int>(text.GetInt64(10, nullptr));
    }
    template <class T>
    static bool Differs(T value, T defaultValue)
    {
        if constexpr (std::is_floating_point_v<T>)
            return std::fabs(static_cast<double>(value) - static_cast<double>(defaultValue)) >= 1e-10;
        else
            return value != defaultValue;
    }

    // One walk over the elements for every array form; defaultValue null means none.
    template <class T, int N>
    void StoreArray(MArray<T, N, 0>& array, int count, const MStringT<60>& baseName, int firstIndex,
                    const T* defaultValue)
    {
        for (int i = 0; i < count && i < N; ++i) {
            const MStringT<60> name = GetElementName(baseName, firstIndex + i);
            if (IsStoring()) {
                if (defaultValue == nullptr || Differs(array[i], *defaultValue))
                    mElement->SetAttribute(MStringAndHashT<24>(name), ToVariant(array[i]));
                continue;
            }
            MStringT<60> text;
            if (LoadElementText(name, text))
                ParseNumber(text, array[i]);
            else if (defaultValue != nullptr)
                array[i] = *defaultValue;
            else
                ParseNumber(MStringT<60>(), array[i]);
        }
    }

    uint8_t mFlags;
    MXmlItem* mElement;
};
