#pragma once

#include "kernel/MString.h"

class MWordParser;

/// The mark-up tokenizer: drives a word parser over XML-like text, recognises start and end
/// tags with their attributes, declarations, comments, CDATA sections and the texts between
/// tags, decodes the six entities, and hands each tag and text to the two handlers. A handler
/// returning true stops the reading. Attribute is made with new (its pool) from a name and a
/// text MVariant and appended to an AttributeList, a chain that owns it; a handler may take
/// attributes out of the list, and the rest are freed once the tag is handled. Not thread-safe.
template <class Attribute, class AttributeList>
class MMLParser
{
public:
    virtual ~MMLParser() = default;

    /// Tokenizes until the data ends or a handler stops it. True when ProcessTag stopped it;
    /// otherwise whether at least one construct beginning with "<" was handled. Syntax errors
    /// raise MException code 256 with "Invalid file contents. " before their text; errors of
    /// the reader and of an encoding switch pass.
    bool Process(MWordParser& parser);

    /// A start tag (closing 0), or an end tag or the end of an empty element (closing 1); true stops.
    virtual bool ProcessTag(const MStringT<60>& name, AttributeList& attributes, char closing) = 0;
    /// A text between tags (entities decoded, white space collapsed) or a CDATA section; true stops.
    virtual bool ProcessText(const MStringT<60>& text) = 0;

protected:
    /// Before each round (the text up to "<" and the construct it starts) a handler may take
    /// plain rounds straight from the parser's bytes, exactly as the rounds would have been
    /// handled, and leave any other to the tokenizer. Returns the rounds taken; sets stopped
    /// when a handler stopped the reading. The default takes none.
    virtual int TakePlainRounds(MWordParser& parser, bool& stopped)
    {
        (void)parser;
        stopped = false;
        return 0;
    }
};
