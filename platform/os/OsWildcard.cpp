/*
 * Matches file names against a wildcard pattern that is split into UTF-8 characters once, when it
 * is built. The constructor turns the pattern into a Form of characters plus a count of its
 * non-star characters; a pattern ending in ".*" gets a second Form without that ending. Matches
 * splits the name the same way and tries the whole Form first, then the shortened one. MatchForm
 * walks name and pattern together and, on a mismatch, goes back to the last '*' only.
 */
#include "OsWildcard.h"
#include <algorithm>
#include <utility>

namespace vlos {

namespace {

char FoldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The characters of a UTF-8 text, each as its bytes: a lead byte and the
// continuation bytes after it.
std::vector<std::string> SplitCharacters(const std::string& text)
{
    std::vector<std::string> out;
    for (char c : text) {
        // A byte of the form 10xxxxxx continues the character before it; at the very start of the
        // text there is none, so it becomes a character of its own.
        const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
        if (continuation && !out.empty()) {
            out.back() += c;
        } else {
            out.emplace_back(1, c);
        }
    }
    return out;
}

bool SameCharacter(const std::string& a, const std::string& b)
{
    // Case is folded only when both sides are single bytes; multi-byte characters must be
    // byte-for-byte equal.
    if (a.size() == 1 && b.size() == 1) return FoldAscii(a[0]) == FoldAscii(b[0]);
    return a == b;
}

} // namespace

OsWildcard::OsWildcard(const std::string& pattern)
{
    std::vector<std::string> characters = SplitCharacters(pattern);
    const std::size_t n = characters.size();
    // For "*.*" the characters are "*", "." and "*", so the shortened form is "*" and a name with
    // no dot, such as "README", still matches.
    endsWithDotStar_ = n >= 2 && characters[n - 2] == "." && characters[n - 1] == "*";
    if (endsWithDotStar_) withoutDotStar_ = MakeForm({characters.begin(), characters.end() - 2});
    whole_ = MakeForm(std::move(characters));
}

OsWildcard::Form OsWildcard::MakeForm(std::vector<std::string> characters)
{
    Form form;
    form.fixed = static_cast<std::size_t>(
        std::count_if(characters.begin(), characters.end(), [](const std::string& c) { return c != "*"; }));
    form.characters = std::move(characters);
    return form;
}

bool OsWildcard::Matches(const std::string& name) const
{
    const std::vector<std::string> characters = SplitCharacters(name);
    return MatchForm(characters, whole_) || (endsWithDotStar_ && MatchForm(characters, withoutDotStar_));
}

// One backtracking point, the last '*' seen.
bool OsWildcard::MatchForm(const std::vector<std::string>& name, const Form& form)
{
    // Each non-star character takes one name character, so pattern "a?c" (fixed 3) rejects "ab"
    // before any walking.
    if (form.fixed > name.size()) return false;
    const std::vector<std::string>& pattern = form.characters;
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t starPattern = std::string::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == "*") {
            starPattern = p++;
            starName = n;
        } else if (p < pattern.size() && (pattern[p] == "?" || SameCharacter(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starPattern != std::string::npos) {
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == "*") ++p;
    return p == pattern.size();
}

} // namespace vlos
