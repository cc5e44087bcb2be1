// vlpak: packs every file below a folder into one pack file.
//   vlpak <out.vlk> <folder> [--scramble]
// Paths are stored relative to the folder with '\' separators, in their
// letter case, sorted; --scramble scrambles the data with the engine's key.
// Two files whose paths differ only in ASCII letter case or in '\' against
// '/' are refused: the engine could read only one of them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>
#include "PakWriter.h"
#include "platform/os/OsText.h"
#include "vlx/VLPackPaths.h"
#include "vlx/VLPakScrambleKey.h"

namespace fs = std::filesystem;

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: vlpak <out.vlk> <folder> [--scramble]\n");
    return 2;
}

// The engine's form of a relative path: Windows-1252 text with '\' separators.
bool EnginePath(const fs::path& relative, std::string* out)
{
    std::string path;
    for (const fs::path& part : relative) {
        const std::string utf8 = part.string();
        const std::string ansi = vlos::Utf8ToAnsi(utf8);
        if (vlos::AnsiToUtf8(ansi) != utf8) return false;
        if (!path.empty()) path += '\\';
        path += ansi;
    }
    *out = path;
    return true;
}

// Two files the engine would read under one name: only one of them could
// ever be read from the pack. Files sorted by engine path.
bool ReportClash(const std::vector<std::pair<std::string, fs::path>>& files)
{
    std::map<std::string, const fs::path*> seen;
    for (const auto& [path, native] : files) {
        const auto [it, added] = seen.emplace(vlx::NormalisePackPath(path, std::string()), &native);
        if (added) continue;
        std::fprintf(stderr, "vlpak: %s and %s have one name in the engine, %s\n", it->second->c_str(),
                     native.c_str(), path.c_str());
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) return Usage();
    const bool scramble = argc == 4 && std::string(argv[3]) == "--scramble";
    if (argc == 4 && !scramble) return Usage();
    if (argv[1][0] == '\0') {
        std::fprintf(stderr, "vlpak: the output path is empty\n");
        return 2;
    }
    std::error_code error;
    const fs::path out = fs::absolute(argv[1], error);
    const fs::path folder = argv[2];
    if (error || !fs::is_directory(folder, error)) {
        std::fprintf(stderr, "vlpak: %s is not a folder\n", argv[2]);
        return 1;
    }

    // The output may lie in the folder, under any spelling: the pack it
    // replaces is no file of the folder.
    std::error_code spelling;
    const fs::path target = fs::weakly_canonical(out, spelling);
    std::vector<std::pair<std::string, fs::path>> files;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file() || fs::weakly_canonical(it->path(), spelling) == target) continue;
        std::string path;
        if (!EnginePath(fs::relative(it->path(), folder), &path)) {
            std::fprintf(stderr, "vlpak: %s has a name the engine cannot spell\n", it->path().c_str());
            return 1;
        }
        files.emplace_back(path, it->path());
    }
    if (error) {
        std::fprintf(stderr, "vlpak: cannot list %s\n", argv[2]);
        return 1;
    }
    if (files.empty()) {
        // The engine refuses a pack without entries.
        std::fprintf(stderr, "vlpak: %s holds no files\n", argv[2]);
        return 1;
    }
    std::sort(files.begin(), files.end());
    if (ReportClash(files)) return 1;

    // Sizes first: the data is read only while the pack is written.
    vlxtools::PakWriter writer;
    if (scramble) writer.SetScrambled(vlx::kPakScrambleKey);
    for (const auto& [path, native] : files) {
        const std::uintmax_t size = fs::file_size(native, error);
        if (error) {
            std::fprintf(stderr, "vlpak: cannot read %s\n", native.c_str());
            return 1;
        }
        writer.AddFile(path, native.string(), size);
    }
    if (writer.Size() > 0xFFFFFFFFull) {
        std::fprintf(stderr, "vlpak: %s would pass 4 GiB, the largest file the engine reads\n", argv[1]);
        return 1;
    }
    fs::create_directories(out.parent_path(), error);
    std::string why;
    if (!writer.WriteTo(out.string(), &why)) {
        std::fprintf(stderr, "vlpak: cannot write %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    std::printf("%s: %zu files%s\n", argv[1], files.size(), scramble ? ", scrambled" : "");
    return 0;
}
