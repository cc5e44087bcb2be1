/*
 * Captures every log line with its level, so a test can check what was reported by exact text or
 * by prefix.
 */
#pragma once
// An IVLLog that keeps every line with its level.
#include <algorithm>
#include <string>
#include <vector>
#include "vlx/IVLLog.h"

namespace vlxtest {

class RecordingLog : public vlx::IVLLog {
public:
    struct Line {
        std::string text;
        int level;
    };
    std::vector<Line> lines;

    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLLog>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    int Write(const char* text, int level, int) override
    {
        // The third argument is dropped. text must not be null, because it becomes a std::string.
        lines.push_back({text, level});
        return 0;
    }
    int Error(const char* text, int) override { return Write(text, vlx::VL_LOG_ERROR, 0); }
    int SetCallback(vlx::VLLogCallback) override { return 0; }

    bool Has(const std::string& text) const
    {
        return std::any_of(lines.begin(), lines.end(), [&](const Line& line) { return line.text == text; });
    }
    // Lines that begin with prefix.
    size_t CountStarting(const std::string& prefix) const
    {
        // An empty prefix counts every line, and a line shorter than the prefix never matches.
        return std::count_if(lines.begin(), lines.end(),
                             [&](const Line& line) { return line.text.compare(0, prefix.size(), prefix) == 0; });
    }
};

} // namespace vlxtest
