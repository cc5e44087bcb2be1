#pragma once
// Limits on an XML text, checked before the XML parser sees it: the parser
// recurses once per level of nesting (and so does freeing its tree) and looks
// each attribute up among those already read, so a crafted text could exhaust
// the stack or take quadratic time. The engine's XML files nest a few levels
// and give an element a handful of attributes. Header-only, so that modules,
// which cannot link the host, check their XML by the same rule.
#include <cstring>
#include <string>
#include <string_view>

namespace vlx {

class VLXmlLimits {
public:
    static constexpr int kMaxDepth = 256;
    static constexpr int kMaxAttributes = 1024;

    // Empty when the text stays within the limits, else what goes beyond them.
    // Comments, character data, declarations and processing instructions are
    // stepped over whole; in a start tag every '=' outside a quoted value
    // counts as one attribute, which over-counts only damaged tags. The text
    // ends at its first zero byte, as it does for the parser.
    static std::string Check(std::string_view text)
    {
        text = text.substr(0, text.find('\0'));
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
                if (!empty && ++depth > kMaxDepth)
                    return "elements nest deeper than " + std::to_string(kMaxDepth) + " levels";
                i = j + 1;
            }
        }
        return std::string();
    }

private:
    // The position after the first `end` from `from`, or the end of the text.
    static std::size_t After(std::string_view text, std::size_t from, const char* end)
    {
        const std::size_t found = text.find(end, from);
        return found == std::string_view::npos ? text.size() : found + std::strlen(end);
    }
    static bool StartsAt(std::string_view text, std::size_t at, const char* prefix)
    {
        return text.compare(at, std::strlen(prefix), prefix) == 0;
    }
};

} // namespace vlx
