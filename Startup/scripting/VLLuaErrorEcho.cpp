#include "VLLuaErrorEcho.h"
#include <cctype>
#include "platform/os/OsPath.h"

namespace vlx {

// Lua starts its messages with "file:line:"; the file may hold ":" itself (a
// drive). Where that place ends in text, 0 when it has none.
std::size_t VLLuaErrorEcho::PlaceEnd(const std::string& text)
{
    for (std::size_t colon = text.find(':'); colon != std::string::npos; colon = text.find(':', colon + 1)) {
        std::size_t end = colon + 1;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        if (end > colon + 1 && end < text.size() && text[end] == ':') return end;
    }
    return 0;
}

std::string VLLuaErrorEcho::Readable(const std::string& text, std::size_t placeEnd)
{
    if (placeEnd == 0) return text;
    const std::size_t lineStart = text.rfind(':', placeEnd - 1);
    const std::string file = text.substr(0, lineStart);
    if (file.find_first_of("\\/") == std::string::npos) return text;
    return vlos::ResolvePath(file) + text.substr(lineStart);
}

void VLLuaErrorEcho::Add(const std::string& text)
{
    // Two different errors at one place are two errors.
    for (Seen& seen : seen_) {
        if (seen.text == text) {
            ++seen.count;
            return;
        }
    }
    if (seen_.size() >= kMaxErrors) {
        ++unlisted_;
        return;
    }
    seen_.push_back({text, Readable(text, PlaceEnd(text)), 1});
    std::fprintf(out_, "Script error: %s\n", seen_.back().line.c_str());
    std::fflush(out_);
}

void VLLuaErrorEcho::Flush()
{
    for (const Seen& seen : seen_) {
        if (seen.count > 1) std::fprintf(out_, "Script error %u times in all: %s\n", seen.count, seen.line.c_str());
    }
    if (unlisted_ > 0) std::fprintf(out_, "Further script errors not shown: %u\n", unlisted_);
    std::fflush(out_);
    seen_.clear();
    unlisted_ = 0;
}

} // namespace vlx
