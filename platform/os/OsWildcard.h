#pragma once
// A wildcard pattern of file names, split into its characters once so that a
// whole directory is matched against it at the cost of one split.
#include <cstddef>
#include <string>
#include <vector>

namespace vlos {

class OsWildcard {
public:
    explicit OsWildcard(const std::string& pattern);
    // '*' any run of characters, '?' one character (a UTF-8 sequence counts
    // as one), ASCII letters compared without regard to case. A pattern
    // ending in ".*" also matches the name without that part.
    bool Matches(const std::string& name) const;

private:
    struct Form {
        std::vector<std::string> characters;
        // Characters other than '*': a shorter name cannot match.
        std::size_t fixed = 0;
    };

    static Form MakeForm(std::vector<std::string> characters);
    static bool MatchForm(const std::vector<std::string>& name, const Form& form);

    Form whole_;
    bool endsWithDotStar_ = false;
    Form withoutDotStar_;
};

} // namespace vlos
