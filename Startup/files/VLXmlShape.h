#pragma once
// Limits on the text of an XML vlx file, checked before the XML parser sees
// it: the parser recurses once per level of nesting and looks each attribute
// up among those already read, so a crafted file could exhaust the stack or
// take quadratic time. Project files nest a few levels and give an element a
// handful of attributes.
#include <string>

namespace vlx {

class VLXmlShape {
public:
    static constexpr int kMaxDepth = 256;
    static constexpr int kMaxAttributes = 1024;

    // Empty when the text stays within the limits, else what goes beyond them.
    static std::string Check(const std::string& text);
};

} // namespace vlx
