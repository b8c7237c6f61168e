/*
 * Splits XML-like text into tags and texts and passes them to the two handlers as it reads,
 * without building a tree. One loop drives the word parser: a round takes the text up to "<", then
 * uses the next character to tell an end tag, a comment, a CDATA section, a declaration or a start
 * tag. Attributes gather in one list that is emptied after a start tag, so the next tag begins
 * with none. An encoding named in a "<?" construct changes how the parser decodes the lines after
 * it.
 */
#include "xml/MMLParser.h"

#include "io/MVariant.h"
#include "kernel/MEncoding.h"
#include "kernel/MEscapeConvertor.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "xml/MAttribute.h"
#include "xml/MWordParser.h"
#include "xml/detail/Names.h"

#include <memory>

namespace {

// These are the six characters that MWordParser::SetMarkupClasses marks as Special, and the two
// sets must agree: Read returns a special character without consuming it, so one unknown here
// would come back as an attribute name.
bool IsSpecial(char16_t c)
{
    return c == u'!' || c == u'"' || c == u'/' || c == u'<' || c == u'=' || c == u'>';
}

// Callers rely on this not returning: the code below their checks takes the syntax as right. A
// found of 0 stands for "no character to show".
[[noreturn]] void ThrowSyntax(const char* text, MChar found)
{
    MStringT<60> message("Invalid file contents. ");
    message << MStringT<60>(MStringT<60>::Format(MStringT<60>(text)).argchar(found));
    throw MException("", message, 256);
}

[[noreturn]] void ThrowSyntax(const char* text, const MStringT<60>& name)
{
    MStringT<60> message("Invalid file contents. ");
    message << MStringT<60>(MStringT<60>::Format(MStringT<60>(text)).arg(name));
    throw MException("", message, 256);
}

MStringT<60> Trimmed(MStringT<60> text)
{
    text.CutOffFromBeginningT<MStringT<60>::CutOffClassificators::Whitespace>();
    text.CutOffFromEndT<MStringT<60>::CutOffClassificators::Whitespace>();
    return text;
}

/// The value of the first attribute named "encoding"; null when none.
template <class Attribute, class AttributeList>
const Attribute* FindEncoding(const AttributeList& attributes)
{
    const MStringAndHashT<24> encoding("encoding");
    for (const Attribute* attribute = attributes.GetFirst(); attribute; attribute = attribute->GetNext()) {
        if (attribute->HasName(encoding))
            return attribute;
    }
    return nullptr;
}

/// The codec name of a declaration's encoding. Apostrophes and "?" are word characters here,
/// so a value in apostrophes (as other writers put it: encoding='utf-8'?>) arrives with them.
MStringT<60> GetEncodingName(const MStringT<60>& value)
{
    if (value.IsEmpty() || value[0] != u'\'')
        return value;
    // For encoding='utf-8'?> the value is 'utf-8'? with the closing apostrophe at index 6, so 6 -
    // 1 = 5 characters from index 1 give utf-8.
    const int end = value.SearchCST("'", 1);
    return value.GetSubString(1, (end < 0 ? value.GetLength() : end) - 1);
}

/// The codec of a declared encoding: ASCII, a subset of UTF-8, is read as UTF-8.
const MEncoding::Codec* GetDeclaredCodec(const MStringT<60>& name)
{
    if (Names::AreEqual(name, "us-ascii") || Names::AreEqual(name, "ascii"))
        return MEncoding::GetCodec("utf-8");
    return MEncoding::GetCodec(name);
}

} // namespace

template <class Attribute, class AttributeList>
bool MMLParser<Attribute, AttributeList>::Process(MWordParser& parser)
{
    parser.SetMarkupClasses();
    const MEscapeConvertor convertor;
    // Counts finished rounds: "<a>" makes 1, so the end of the data returns true, while a plain
    // "abc" ends within its first round and returns false.
    int handled = 0;
    AttributeList attributes;
    for (;; ++handled) {
        bool stopped = false;
        handled += TakePlainRounds(parser, stopped);
        if (stopped)
            return true;
        // The "<" is searched for before entities are decoded, so "&lt;" in a text cannot start a
        // tag. Indentation between two tags can arrive as a single blank.
        const MStringT<60> text = convertor.ConvertEscapeSequencies(parser.ReadToCharacterNoException('<'));
        if (!text.IsEmpty() && ProcessText(text))
            return handled != 0;
        // Tested after the text, so that text behind the last tag is still handed over.
        if (parser.IsEnd())
            return handled != 0;

        const MChar kind = parser.ReadSpecChar();
        if (kind == u'/') {
            const MStringT<60> name = parser.Read();
            if (parser.ReadSpecChar() != u'>')
                ThrowSyntax("Invalid closing element syntax. '{0}'", name);
            if (ProcessTag(name, attributes, 1))
                return true;
            continue;
        }
        if (kind == u'!') {
            const MChar next = parser.TakeAfterWhitespace();
            if (next == u'-') {
                (void)parser.ReadToSequence("-->");
            } else if (next == u'[') {
                const MStringT<60> word = parser.ReadToCharacterNoException('[');
                const MStringT<60> content = Trimmed(parser.ReadToSequence("]]>"));
                // Unlike the texts above, CDATA is not run through the convertor: "&lt;" stays as
                // written.
                if (Names::AreEqual(word, "CDATA") && !content.IsEmpty())
                    (void)ProcessText(content);
            } else if (next != 0) {
                parser.SkipDeclaration(); // a DOCTYPE's internal subset may hold ">"
            }
            continue;
        }
        if (kind != 0)
            continue; // a stray "<", "=", ">" or quotation mark is dropped with its "<"

        const MStringT<60> name = parser.Read();
        // With no special character ahead, Read comes back empty just when the data ends after
        // "<".
        if (name.IsEmpty())
            ThrowSyntax("No element name found. '{0}'", MChar(0));
        char closing = 0;
        for (;;) {
            const MChar next = parser.PeekAfterSeparators();
            if (next == u'>') {
                parser.SkipCharacter();
                break;
            }
            if (next == u'/') {
                parser.SkipCharacter();
                const MChar end = parser.ReadSpecChar();
                if (end != u'>')
                    ThrowSyntax("Invalid element finishing sequence. '{0}'", end);
                // An empty element such as <a x="1"/> makes two calls: closing 0 here, then
                // closing 1 below the loop, with whatever attributes the first call left in the
                // list.
                if (ProcessTag(name, attributes, 0))
                    return true;
                closing = 1;
                break;
            }
            if (IsSpecial(next)) {
                parser.SkipCharacter();
                ThrowSyntax("Special character found where attribute was expected. '{0}'", next);
            }
            const MStringT<60> attributeName = parser.Read();
            // "?" is a word character, so the "?" of a closing "?>" arrives as a word of its own
            // when a quoted value or white space precedes it.
            if (Names::AreEqual(attributeName, "?")) {
                const MChar end = parser.ReadSpecChar();
                if (end != u'>')
                    ThrowSyntax("Invalid special element sequence. '{0}'", end);
                closing = 1;
                break;
            }
            // Data that ends inside a tag also fails here: the name is empty and the peek gives 0,
            // which keeps the loop from running on.
            const MChar equals = parser.PeekAfterSeparators();
            if (equals != u'=')
                ThrowSyntax("Invalid character found where attribute was expected. '{0}'",
                            IsSpecial(equals) ? equals : MChar(0));
            parser.SkipCharacter();
            const MChar quote = parser.PeekAfterSeparators();
            MStringT<60> value;
            if (quote == u'"') {
                parser.SkipCharacter();
                value = parser.ReadToCharacter('"', 0);
            } else {
                if (IsSpecial(quote))
                    parser.SkipCharacter();
                // An unquoted value ends at white space or a special character: b=x/y gives "x",
                // and the "/" then raises because no ">" follows it.
                value = parser.Read();
            }
            MVariant variant;
            // Decoded after the closing quote was found, so "&quot;" can stand inside a quoted
            // value.
            variant.SetString(convertor.ConvertEscapeSequencies(value));
            attributes.Append(
                std::unique_ptr<Attribute>(new Attribute(MStringT<24>(attributeName), variant)));
        }
        if (name[0] == u'?') {
            const Attribute* encoding = FindEncoding<Attribute, AttributeList>(attributes);
            // SetCodec takes effect from the next line; the rest of the current line keeps the old
            // decoding.
            if (encoding != nullptr && parser.ReadsLines())
                parser.SetCodec(*GetDeclaredCodec(GetEncodingName(encoding->GetValue().GetString())));
        } else if (ProcessTag(name, attributes, closing)) {
            return true;
        }
        attributes.Clear(0);
    }
}

// The member bodies are in this .cpp, so another pair of types needs its own instantiation here to
// link.
template class MMLParser<MAttribute, MAttributeList>;
