#pragma once

// The text rewrites of the documentation generator: help mark-up to HTML, inline control icons,
// the name tag, and escaping of plain texts put into a page. Free functions without state.

#include "kernel/MString.h"

#include <functional>

/// The help text with the help vocabulary mapped onto HTML: the tag sets ("name", "control" ...)
/// and colour tags become spans of their class, "<p>" a line break, "</p>" nothing, the size
/// levels and headers headings; tags are found ignoring ASCII case, every other tag passes.
[[nodiscard]] MStringT<60> ProcessDocumentationString(MStringT<60> text);

/// Removes every inline control icon ("<img icon" through the next ">", or to the end of the
/// text when no ">" follows) and lets the sentence start with "This" unless a capital or a
/// digit comes next.
void ReplaceImgWithThis(MStringT<60>& text);

/// Replaces every inline control icon of title by "<img", the attribute text picture() returns
/// and "/>"; picture runs once per icon. True when an icon was replaced. An icon tag without
/// a closing ">" takes the rest of the title.
bool MReplaceDocumentationIcons(MStringT<60>& title, const std::function<MStringT<60>()>& picture);

/// The text between the first "<name>" (ASCII case ignored) and the first "</name>" of text;
/// empty when either is missing or the closing tag does not follow the opening one.
[[nodiscard]] MStringT<60> MGetDocumentationName(const MStringT<60>& text);

/// Plain text made safe inside HTML text and attribute values: "&", "<", ">" and '"' become
/// entities.
[[nodiscard]] MStringT<60> MEscapeHTML(MStringT<60> text);

/// text cut to at most maxBytes of UTF-8, never between the halves of a surrogate pair.
[[nodiscard]] MStringT<60> MCutToUTF8Bytes(const MStringT<60>& text, int maxBytes);
