/*
 * Keeps 32-bit values in an ini file, one section per key. Every query and every set rereads the
 * whole file through ReadLines. A set edits the list of lines in memory and writes all of it to a
 * temporary file that then replaces the real one. Values are written as eight hex digits, and
 * reads accept any base strtoull's base 0 takes, so hand-edited decimal values read back too.
 */
#include "OsRegistry.h"
#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace vlos {

namespace {

constexpr std::size_t kMaxLines = 4096;
constexpr std::size_t kMaxLineLength = 1024;

// XDG_CONFIG_HOME is used when it is set and not empty; otherwise HOME/.config, or "./.config"
// when HOME is unset.
std::string ConfigFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/Velmora";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/.config/Velmora";
}

bool MakeFolders(const std::string& path)
{
    // i starts at 1 so that the leading '/' of an absolute path never asks for mkdir(""); "/a/b"
    // makes "/a" and then "/a/b".
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i != path.size() && path[i] != '/') continue;
        const std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

std::vector<std::string> ReadLines()
{
    std::vector<std::string> lines;
    std::ifstream in(RegistryPath());
    std::string line;
    // The file is the user's to edit: an absurd one is read only so far.
    while (lines.size() < kMaxLines && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Overlong lines are skipped whole, not cut short.
        if (line.size() > kMaxLineLength) continue;
        lines.push_back(line);
    }
    return lines;
}

std::string Trim(const std::string& s)
{
    const std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    const std::size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

bool IsSection(const std::string& line, const std::string& key)
{
    const std::string t = Trim(line);
    // The name in the brackets must match exactly, case included: "[ A ]" is not key "A".
    return t.size() >= 2 && t.front() == '[' && t.back() == ']' && t.substr(1, t.size() - 2) == key;
}

bool IsAnySection(const std::string& line)
{
    const std::string t = Trim(line);
    // Any trimmed line that starts with '[' ends the current section, with or without ']'.
    return !t.empty() && t.front() == '[';
}

// The value name of a "Name=value" line, or empty.
std::string NameOf(const std::string& line, std::string* value)
{
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return "";
    if (value) *value = Trim(line.substr(eq + 1));
    return Trim(line.substr(0, eq));
}

} // namespace

std::string RegistryPath() { return ConfigFolder() + "/registry.ini"; }

bool RegQueryDword(const std::string& key, const std::string& name, std::uint32_t* out)
{
    const std::vector<std::string> lines = ReadLines();
    bool inKey = false;
    for (const std::string& line : lines) {
        if (IsAnySection(line)) {
            // inKey is set again at each header, so a later section of the same name is searched
            // too.
            inKey = IsSection(line, key);
            continue;
        }
        std::string value;
        if (!inKey || NameOf(line, &value) != name) continue;
        errno = 0;
        char* end = nullptr;
        // Base 0: "0x1F" reads as hex, "017" as octal, "31" as decimal.
        const unsigned long long number = std::strtoull(value.c_str(), &end, 0);
        // The first line of the name decides: "-1" parses to a value above 0xFFFFFFFF and gives
        // false without looking further.
        if (value.empty() || *end != '\0' || errno != 0 || number > 0xFFFFFFFFull) return false;
        if (out) *out = std::uint32_t(number);
        return true;
    }
    return false;
}

bool RegSetDword(const std::string& key, const std::string& name, std::uint32_t value)
{
    std::vector<std::string> lines = ReadLines();
    char text[32];
    // 255 is written as "0x000000FF".
    std::snprintf(text, sizeof text, "0x%08X", value);
    const std::string entry = name + "=" + text;
    bool inKey = false, written = false;
    std::size_t keyEnd = std::string::npos;
    for (std::size_t i = 0; i < lines.size() && !written; ++i) {
        if (IsAnySection(lines[i])) {
            // Only the first section of the key is edited; the loop stops at the next header after
            // it.
            if (inKey) break;
            inKey = IsSection(lines[i], key);
            if (inKey) keyEnd = i + 1;
            continue;
        }
        if (!inKey) continue;
        // keyEnd tracks the line after the section's last line, so a new entry goes at the end of
        // that section, just before the next header.
        keyEnd = i + 1;
        if (NameOf(lines[i], nullptr) == name) {
            lines[i] = entry;
            written = true;
        }
    }
    if (!written) {
        if (keyEnd == std::string::npos) {
            lines.push_back("[" + key + "]");
            lines.push_back(entry);
        } else {
            lines.insert(lines.begin() + long(keyEnd), entry);
        }
    }
    if (!MakeFolders(ConfigFolder())) return false;
    const std::string path = RegistryPath();
    // The old file stays as it was until rename replaces it, so a failed write leaves the
    // temporary file behind and the stored values untouched.
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        if (!out) return false;
        for (const std::string& line : lines) out << line << '\n';
        if (!out.flush()) return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

} // namespace vlos
