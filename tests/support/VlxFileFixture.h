#pragma once
// A serialiser on the real disk provider in a temporary folder, with a log
// that records its lines, for the tests of vlx files and value encodings.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "files/VLFile.h"
#include "files/VLSerialize.h"
#include "platform/os/OsPath.h"
#include "tests/support/FakeCore.h"
#include "tests/support/TempDir.h"
#include "vlx/IVLLog.h"
#include "vlx/VLOwnership.h"

namespace vlxtest {

// Stored bytes, built field by field apart from the code under test.
inline std::string Le16(vlx::u32 v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
inline std::string Le32(vlx::u32 v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
}
inline std::string Le64(vlx::u64 v) { return Le32(static_cast<vlx::u32>(v)) + Le32(static_cast<vlx::u32>(v >> 32)); }
inline std::string Chunk(vlx::u32 id, vlx::u32 version, const std::string& payload)
{
    return Le32(id) + Le32(version) + Le32(static_cast<vlx::u32>(16 + payload.size())) + Le32(0) + payload;
}
inline std::string ShortHeader(vlx::u32 version) { return "VLX " + Le32(version) + Le32(0) + Le32(0); }
inline std::string LongHeader(vlx::u64 kind = vlx::kOwnershipValue)
{
    return ShortHeader(0x00010007) + Le64(kind) + Le64(0);
}

class RecordingLog : public vlx::IVLLog {
public:
    std::vector<std::pair<std::string, int>> lines;
    // Called with each line as it is written.
    std::function<void(const std::string&)> onLine;

    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLLog>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    int Write(const char* text, int level, int) override
    {
        lines.emplace_back(text, level);
        if (onLine) onLine(lines.back().first);
        return 0;
    }
    int Error(const char* text, int code) override { return Write(text, 2, code); }
    int SetCallback(vlx::VLLogCallback) override { return 0; }

    int Count(const std::string& start) const
    {
        int n = 0;
        for (const auto& line : lines) n += line.first.compare(0, start.size(), start) == 0;
        return n;
    }
};

// The disk, with writes that can be made to fail as on a full disk, and
// reads that stop a byte short, as in a file that shrank since its size was taken.
class FaultyDisk : public vlx::VLFile {
public:
    enum Fault { None, FailWrites, ShortWrites, ShortReads };
    Fault fault = None;

    int Read(vlx::VLFileHandle handle, void* buffer, vlx::u32 size, vlx::u32* count) override
    {
        if (fault == ShortReads && size > 1) return VLFile::Read(handle, buffer, size - 1, count);
        return VLFile::Read(handle, buffer, size, count);
    }

    int Write(vlx::VLFileHandle handle, const void* data, vlx::u32 size, vlx::u32* count) override
    {
        if (fault == FailWrites) {
            *count = 0;
            return vlx::VL_E_WRITE;
        }
        if (fault == ShortWrites && size > 1) return VLFile::Write(handle, data, size / 2, count);
        return VLFile::Write(handle, data, size, count);
    }
};

class VlxFileFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        disk.Init(0);
        core.Add(&disk);
        core.Add(&log);
        serialize.Init(0);
        serialize.Init(1);
    }

    // The engine path of a file in the temporary folder.
    std::string Engine(const std::string& name) const { return vlos::ToEnginePath(dir.File(name)); }
    std::string EngineDir() const { return vlos::ToEnginePath(dir.Path()) + "\\"; }

    TempDir dir;
    FakeCore core;
    FaultyDisk disk;
    RecordingLog log;
    vlx::VLSerialize serialize;
};

} // namespace vlxtest
