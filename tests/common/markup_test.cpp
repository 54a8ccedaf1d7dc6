// Text from a game written into HTML and JSON.
#include "common/markup.h"

#include <gtest/gtest.h>

namespace {

TEST(Markup, EscapesAndMarksBytesThatAreNotUtf8)
{
    struct Case {
        std::string text;
        std::string html;
        std::string json;
    };
    const Case cases[] = {
        {"plain", "plain", "\"plain\""},
        {"<b>&\"x\"'</pre>", "&lt;b&gt;&amp;&quot;x&quot;&#39;&lt;/pre&gt;", "\"<b>&\\\"x\\\"'</pre>\""},
        {"back\\slash\nline\t\x7F", "back\\slash\nline\t\x7F", "\"back\\\\slash\\u000Aline\\u0009\\u007F\""},
        // Valid UTF-8 of two, three and four bytes stays as it is.
        {"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB2", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB2",
            "\"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB2\""},
        // A stray continuation byte, a lead byte cut short, an overlong form,
        // a surrogate, a point past U+10FFFF, bytes that lead nothing.
        {"a\x80z", "a\\x80z", "\"a\\\\x80z\""},
        {"\xE2\x82", "\\xE2\\x82", "\"\\\\xE2\\\\x82\""},
        {"\xC0\xAF\xE0\x80\xAF", "\\xC0\\xAF\\xE0\\x80\\xAF", "\"\\\\xC0\\\\xAF\\\\xE0\\\\x80\\\\xAF\""},
        {"\xED\xA0\x80", "\\xED\\xA0\\x80", "\"\\\\xED\\\\xA0\\\\x80\""},
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", "\"\\\\xF4\\\\x90\\\\x80\\\\x80\""},
        {"\xFE\xFF", "\\xFE\\xFF", "\"\\\\xFE\\\\xFF\""},
    };
    for (const Case& c : cases) {
        std::string html;
        std::string json;
        appendHtml(html, c.text);
        appendJson(json, c.text);
        EXPECT_EQ(html, c.html) << c.text;
        EXPECT_EQ(json, c.json) << c.text;
    }
}

}  // namespace
