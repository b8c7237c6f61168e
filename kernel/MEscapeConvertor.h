#pragma once

#include "kernel/MCharReplacer.h"
#include "kernel/MString.h"

#include <memory>

/// Turns the five XML-reserved characters and the line feed into character references and
/// back. The table of references is one process-wide constant made on first use; the
/// convertor owns the replacer that InitializeEncoder builds. One convertor is used by one
/// thread at a time; ConvertToXML may be called from any thread.
class MEscapeConvertor
{
public:
    /// One row of the reference table: the character and its name without "&" and ";".
    struct Entity
    {
        MChar character;
        MStringT<60> name;
    };

    /// Uses the shared table ("amp", "lt", "gt", "apos", "quot", "#10"); no replacer yet.
    MEscapeConvertor();
    ~MEscapeConvertor();
    MEscapeConvertor(const MEscapeConvertor&) = delete;
    MEscapeConvertor& operator=(const MEscapeConvertor&) = delete;

    /// Builds (or rebuilds) the one-pass replacer that ConvertSpecialChars uses from then on.
    void InitializeEncoder();
    /// The text with '&', '<', '>', apostrophe, quotation mark and line feed written as references.
    [[nodiscard]] MStringT<60> ConvertSpecialChars(MStringT<60> text) const;
    /// The text with every reference of the table (name compared ignoring ASCII case and
    /// diacritics; the character after the name is dropped unread) turned into its character,
    /// and every decimal or hexadecimal character reference ended by ";" too, except the
    /// carriage return's. Unknown references stay as they are.
    [[nodiscard]] MStringT<60> ConvertEscapeSequencies(MStringT<60> text) const;
    /// ConvertSpecialChars on one convertor shared by the process.
    [[nodiscard]] static MStringT<60> ConvertToXML(MStringT<60> text);

    /// The process-wide reference table, in matching order.
    [[nodiscard]] static const Entity* GetEntityTable();
    /// Number of rows of the reference table.
    static constexpr int kEntityCount = 6;

private:
    int mCount;
    const Entity* mTable;
    std::unique_ptr<MCharReplacer> mReplacer;
};
