#pragma once
// Script errors on standard error, where a user sees them whatever the
// project's script log settings: each error (its place in a script and its
// message) is written once when it first happens, and how often it came back
// when the project ends.
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace vlx {

class VLLuaErrorEcho {
public:
    explicit VLLuaErrorEcho(std::FILE* out = stderr) : out_(out) {}

    // text is Lua's error text: the script's file, ":", the line, ": " and the message.
    void Add(const std::string& text);
    // Writes the count of each error that came back, then forgets them all.
    void Flush();

private:
    struct Seen {
        std::string text;
        std::string line;
        unsigned count;
    };
    // More different errors than this are only counted.
    static constexpr std::size_t kMaxErrors = 100;

    static std::size_t PlaceEnd(const std::string& text);
    // The text with its file named as this machine names it; placeEnd as PlaceEnd gives it.
    static std::string Readable(const std::string& text, std::size_t placeEnd);

    std::FILE* out_;
    std::vector<Seen> seen_;
    unsigned unlisted_ = 0;
};

} // namespace vlx
