// Stored texts that need escaping, each with the JSON string a reply prints
// for it: the library's form (quotes, backslashes and control bytes escaped,
// other text as it is) and, for bytes that are not UTF-8, U+FFFD in their
// place. For the pages that write long lists as text rather than as values.
#pragma once

#include <string>
#include <vector>

struct printed_text {
    std::string stored, printed;
};

inline const std::vector<printed_text> &texts_to_escape()
{
    static const std::vector<printed_text> texts = {
        {R"(say "hi" \ back /)", R"("say \"hi\" \\ back /")"},
        {"\x01\x1f\x7f\t\n\r\b\f", "\"\\u0001\\u001F\x7f\\t\\n\\r\\b\\f\""},
        {"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
        {"\xc3(\xff\xe2\x82", "\"\xef\xbf\xbd(\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
    };
    return texts;
}
