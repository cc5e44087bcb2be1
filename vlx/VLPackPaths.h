#pragma once
// How names inside packs (pack files, sprite packs) are compared with the
// paths and search patterns the engine asks for. Header-only so that both
// pack modules use the one rule.
#include <string>
#include <vector>

namespace vlx {

// Lower-cases A-Z, folds a doubled separator after the first character, and
// cuts the root (lower case, with its trailing '\') only when the whole root
// is a prefix: a relative path that merely begins like the root stays.
inline std::string NormalisePackPath(const std::string& path, const std::string& root)
{
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        // A doubled separator at the very start names a network share and stays.
        if (i >= 1 && c == '\\' && i + 1 < path.size() && path[i + 1] == '\\') {
            out += '\\';
            ++i;
            continue;
        }
        out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (!root.empty() && out.compare(0, root.size(), root) == 0) out.erase(0, root.size());
    return out;
}

// '?' takes one character; a star takes at least one character and never a
// separator; every way of sharing the name among the stars is tried.
inline bool MatchPackPattern(const std::string& pattern, const std::string& name)
{
    // matched[j]: the pattern so far matches the first j characters of the name.
    const std::size_t n = name.size();
    std::vector<char> matched(n + 1, 0);
    std::vector<char> next(n + 1, 0);
    matched[0] = 1;
    for (char p : pattern) {
        next[0] = 0;
        for (std::size_t j = 1; j <= n; ++j) {
            const char c = name[j - 1];
            if (p == '*')
                next[j] = c != '\\' && (matched[j - 1] || next[j - 1]);
            else if (p == '?')
                next[j] = matched[j - 1];
            else
                next[j] = c == p && matched[j - 1];
        }
        matched.swap(next);
    }
    return matched[n] != 0;
}

} // namespace vlx
