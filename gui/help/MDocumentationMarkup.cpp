#include "gui/help/MDocumentationMarkup.h"

namespace {
struct MarkupRewrite
{
    const char* pattern;
    const char* replacement;
};

// Order matters: each step sees what the earlier ones wrote.
constexpr MarkupRewrite kMarkupRewrites[] = {
    {"<name>", "<span class=\"name\">"},
    {"</name>", "</span>"},
    {"<shortcut>", "<span class=\"shortcut\">"},
    {"</shortcut>", "</span>"},
    {"<shortcutnop>", "<span class=\"shortcutnop\">"},
    {"</shortcutnop>", "</span>"},
    {"<control>", "<span class=\"control\">"},
    {"</control>", "</span>"},
    {"<value>", "<span class=\"value\">"},
    {"</value>", "</span>"},
    {"<range>", "<span class=\"range\">"},
    {"</range>", "</span>"},
    {"<reference>", "<span class=\"reference\">"},
    {"</reference>", "</span>"},
    {"<symbol>", "<span class=\"symbol\">"},
    {"</symbol>", "</span>"},
    {"<example>", "<span class=\"example\">"},
    {"</example>", "</span>"},
    {"<cred>", "<span class=\"cred\">"},
    {"</cred>", "</span>"},
    {"<cblue>", "<span class=\"cblue\">"},
    {"</cblue>", "</span>"},
    {"<cgreen>", "<span class=\"cgreen\">"},
    {"</cgreen>", "</span>"},
    {"<module>", "<span class=\"module\">"},
    {"</module>", "</span>"},
    {"<p>", "<br />"},
    {"</p>", ""},
    {"<l1>", "<h3>"},
    {"</l1>", "</h3>"},
    {"<l2>", "<h2>"},
    {"</l2>", "</h2>"},
    {"<l3>", "<h2>"},
    {"</l3>", "</h2>"},
    {"<header1>", "<h3>"},
    {"</header1>", "</h3>"},
    {"<header2>", "<h2>"},
    {"</header2>", "</h2>"},
};

constexpr char kIconTag[] = "<img icon";

// The end (exclusive) of the icon tag starting at start: past the first ">", or the text's end.
int IconTagEnd(const MStringT<60>& text, int start)
{
    const int close = text.SearchT(MStringT<60>(">"), start);
    return close < 0 ? text.GetLength() : close + 1;
}
} // namespace

MStringT<60> ProcessDocumentationString(MStringT<60> text)
{
    for (const MarkupRewrite& rewrite : kMarkupRewrites)
        text.ReplaceAllT(MStringT<60>(rewrite.pattern), MStringT<60>(rewrite.replacement), 0);
    return text;
}

void ReplaceImgWithThis(MStringT<60>& text)
{
    for (int position = text.SearchT(MStringT<60>(kIconTag), 0); position >= 0;
         position = text.SearchT(MStringT<60>(kIconTag), 0)) {
        text.Delete(position, IconTagEnd(text, position) - position);
        int next = position;
        while (next < text.GetLength() && text[next] <= 32)
            ++next;
        const bool keepsStart = next < text.GetLength() && ((text[next] >= u'A' && text[next] <= u'Z') ||
                                                            (text[next] >= u'0' && text[next] <= u'9'));
        if (!keepsStart)
            text.InsertT(position, MStringT<60>("This"));
    }
}

bool MReplaceDocumentationIcons(MStringT<60>& title, const std::function<MStringT<60>()>& picture)
{
    bool replaced = false;
    int from = 0;
    for (int position = title.SearchT(MStringT<60>(kIconTag), from); position >= 0;
         position = title.SearchT(MStringT<60>(kIconTag), from)) {
        title.Delete(position, IconTagEnd(title, position) - position);
        MStringT<60> image("<img");
        image << picture() << MStringT<60>("/>");
        title.InsertT(position, image);
        from = position + image.GetLength();
        replaced = true;
    }
    return replaced;
}

MStringT<60> MGetDocumentationName(const MStringT<60>& text)
{
    const int open = text.SearchT(MStringT<60>("<name>"), 0);
    if (open < 0)
        return {};
    const int start = open + 6;
    const int close = text.SearchT(MStringT<60>("</name>"), 0);
    if (close < start)
        return {};
    return text.GetSubString(start, close - start);
}

MStringT<60> MEscapeHTML(MStringT<60> text)
{
    // "&" first, so the entities written afterwards stay as they are.
    text.ReplaceAllT(u'&', MStringT<60>("&amp;"));
    text.ReplaceAllT(u'<', MStringT<60>("&lt;"));
    text.ReplaceAllT(u'>', MStringT<60>("&gt;"));
    text.ReplaceAllT(u'"', MStringT<60>("&quot;"));
    return text;
}

MStringT<60> MCutToUTF8Bytes(const MStringT<60>& text, int maxBytes)
{
    int bytes = 0;
    int length = 0;
    while (length < text.GetLength()) {
        const char16_t c = text[length];
        const bool pair = c >= 0xD800 && c <= 0xDBFF && length + 1 < text.GetLength();
        const int need = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (bytes + need > maxBytes)
            break;
        bytes += need;
        length += pair ? 2 : 1;
    }
    return length == text.GetLength() ? text : text.GetSubString(0, length);
}
