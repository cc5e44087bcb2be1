#pragma once
// Script errors on standard error, where a user sees them whatever the
// project's script log settings: each place in a script is written once when
// its error first happens, and how often it came back when the project ends.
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
        std::string place;
        std::string line;
        unsigned count;
    };
    // More places than this are only counted.
    static constexpr std::size_t kMaxPlaces = 100;

    static std::string Place(const std::string& text, std::size_t* placeEnd);
    // The text with its file named as this machine names it; placeEnd as Place gives it.
    static std::string Readable(const std::string& text, std::size_t placeEnd);

    std::FILE* out_;
    std::vector<Seen> seen_;
    unsigned unlisted_ = 0;
};

} // namespace vlx
