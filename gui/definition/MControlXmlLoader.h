#pragma once

#include "kernel/MList.h"
#include "kernel/MString.h"

#include <memory>

class MControl;
class MValue;
class MXmlItem;

/// The registry that turns control-definition XML into objects: element names to creators of
/// layouts and controls, value "type" names to creators of values. Names are looked up
/// ignoring ASCII case in hash buckets kept sorted by name; the tables are filled by the
/// constructor and the extensions of higher libraries (MAddControlXmlLoaderExtension). One
/// instance serves the process (MCreateControlXmlLoader). GUI thread only.
class MControlXmlLoader
{
public:
    /// Builds a layout or a control under a parent from an element.
    class Creator
    {
    public:
        explicit Creator(const MStringT<60>& name) : Name(name) {}
        virtual ~Creator() = default;
        Creator(const Creator&) = delete;
        Creator& operator=(const Creator&) = delete;
        /// Builds the element's object under parent; with addToLayout a control joins the
        /// parent's last layout.
        virtual void Create(MControl& parent, MXmlItem& element, char addToLayout) = 0;
        /// The name order of the buckets (ASCII case and diacritics folded).
        int Compare(const Creator& other) const { return MCompareItems(Name, other.Name); }
        /// The element name, lower case.
        MStringT<60> Name;
    };

    /// Builds a value from a value element.
    class ValueCreator
    {
    public:
        explicit ValueCreator(const MStringT<60>& name) : Name(name) {}
        virtual ~ValueCreator() = default;
        ValueCreator(const ValueCreator&) = delete;
        ValueCreator& operator=(const ValueCreator&) = delete;
        /// A new value loaded from element; the caller owns it.
        virtual MValue* Create(MXmlItem& element) = 0;
        int Compare(const ValueCreator& other) const { return MCompareItems(Name, other.Name); }
        /// The value type name, lower case.
        MStringT<60> Name;
    };

    /// Builds layout class L on the parent, lets it read the element and creates the element's
    /// children under the parent, each added to the parent's last layout.
    template <class L>
    class Layout final : public Creator
    {
    public:
        using Creator::Creator;
        void Create(MControl& parent, MXmlItem& element, char addToLayout) override;
    };

    /// Builds control class C under the parent, lets it read the element (and so build its
    /// subtree), then places it in the parent's last layout when asked.
    template <class C>
    class Control final : public Creator
    {
    public:
        using Creator::Creator;
        void Create(MControl& parent, MXmlItem& element, char addToLayout) override;
    };

    /// Builds the control a function makes, then as Control does; how libraries above gui add
    /// their elements.
    class MadeControl final : public Creator
    {
    public:
        using Maker = MControl* (*)(MControl& parent);
        MadeControl(const MStringT<60>& name, Maker maker) : Creator(name), mMaker(maker) {}
        void Create(MControl& parent, MXmlItem& element, char addToLayout) override;

    private:
        Maker mMaker;
    };

    /// Builds value class V with its definition defaults and lets it read the element.
    template <class V>
    class Value final : public ValueCreator
    {
    public:
        using ValueCreator::ValueCreator;
        MValue* Create(MXmlItem& element) override;
    };

    static constexpr int kCreatorBuckets = 32;
    static constexpr int kValueCreatorBuckets = 8;
    /// Elements nested deeper than this are refused: building them recurses.
    static constexpr int kMaxDepth = 100;

    /// Registers every layout, control and value name the toolkit has.
    MControlXmlLoader();
    ~MControlXmlLoader();
    MControlXmlLoader(const MControlXmlLoader&) = delete;
    MControlXmlLoader& operator=(const MControlXmlLoader&) = delete;

    template <class L>
    void RegisterLayout(const MStringT<60>& name);
    template <class C>
    void RegisterControl(const MStringT<60>& name);
    template <class V>
    void RegisterValue(const MStringT<60>& name);
    /// Adds creator under its name, replacing one registered under that name.
    void Register(std::unique_ptr<Creator> creator);
    /// Lets control read element and puts it into parent's last layout when asked (unless it
    /// is parent's client-layout control).
    static void PlaceControl(MControl& parent, MControl& control, MXmlItem& element, char addToLayout);

    /// The creator registered under the element's name; null when none.
    Creator* GetCreator(MXmlItem& element) const;
    /// The creator registered under name; null when none.
    Creator* GetCreator(const MStringT<60>& name) const;
    /// A new value of the class the element's "type" names; null when no value has that name.
    /// An element without "type" raises "Could not find required attribute (type).".
    MValue* CreateValue(MXmlItem& element) const;
    /// The value creator registered under name; null when none.
    ValueCreator* GetValueCreator(const MStringT<60>& name) const;

    /// Creates the objects of element's child elements under parent, in document order;
    /// elements without a creator are skipped with their subtrees. Raises "Control definition
    /// is nested too deeply." below kMaxDepth levels.
    void CreateChildren(MControl& parent, MXmlItem& element, char addToLayout) const;

    /// The bucket of a name among count (a power of two) buckets: the low bits of the
    /// case-insensitive one-at-a-time hash.
    static int GetBucket(const MStringT<60>& name, int count);

    MList<Creator> Creators[kCreatorBuckets];
    MList<ValueCreator> ValueCreators[kValueCreatorBuckets];
};

/// The process's loader, made on first use and kept by the globals until they end.
MControlXmlLoader& MCreateControlXmlLoader();
/// Registers elements of a library above gui: extension runs at once on the process's loader
/// when it exists, and on every loader made afterwards. A function added twice runs once.
void MAddControlXmlLoaderExtension(void (*extension)(MControlXmlLoader& loader));
