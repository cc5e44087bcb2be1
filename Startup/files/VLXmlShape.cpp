#include "VLXmlShape.h"
#include <cstring>

namespace vlx {

namespace {

// The position after the first `end` from `from`, or the end of the text.
std::size_t After(const std::string& text, std::size_t from, const char* end)
{
    const std::size_t found = text.find(end, from);
    return found == std::string::npos ? text.size() : found + std::strlen(end);
}

bool StartsAt(const std::string& text, std::size_t at, const char* prefix)
{
    return text.compare(at, std::strlen(prefix), prefix) == 0;
}

} // namespace

// Comments, character data, declarations and processing instructions are
// stepped over whole; in a start tag every '=' outside a quoted value counts
// as one attribute, which over-counts only damaged tags.
std::string VLXmlShape::Check(const std::string& text)
{
    int depth = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
        } else if (StartsAt(text, i, "<!--")) {
            i = After(text, i + 4, "-->");
        } else if (StartsAt(text, i, "<![CDATA[")) {
            i = After(text, i + 9, "]]>");
        } else if (StartsAt(text, i, "<?")) {
            i = After(text, i + 2, "?>");
        } else if (StartsAt(text, i, "<!")) {
            i = After(text, i + 2, ">");
        } else if (StartsAt(text, i, "</")) {
            depth = depth > 0 ? depth - 1 : 0;
            i = After(text, i + 2, ">");
        } else {
            int attributes = 0;
            char quote = 0;
            std::size_t j = i + 1;
            for (; j < text.size() && (quote || text[j] != '>'); ++j) {
                if (quote) {
                    if (text[j] == quote) quote = 0;
                } else if (text[j] == '"' || text[j] == '\'') {
                    quote = text[j];
                } else if (text[j] == '=' && ++attributes > kMaxAttributes) {
                    return "an element holds more than " + std::to_string(kMaxAttributes) + " attributes";
                }
            }
            const bool empty = j < text.size() && text[j - 1] == '/';
            if (!empty && ++depth > kMaxDepth) {
                return "elements nest deeper than " + std::to_string(kMaxDepth) + " levels";
            }
            i = j + 1;
        }
    }
    return std::string();
}

} // namespace vlx
