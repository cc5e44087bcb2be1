// vlpak: packs every file below a folder into one pack file.
//   vlpak <out.vlk> <folder> [--scramble]
// Paths are stored relative to the folder with '\' separators, in their
// letter case, sorted; --scramble scrambles the data with the engine's key.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "PakWriter.h"
#include "platform/os/OsText.h"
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

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) return Usage();
    const bool scramble = argc == 4 && std::string(argv[3]) == "--scramble";
    if (argc == 4 && !scramble) return Usage();
    const fs::path out = fs::absolute(argv[1]);
    const fs::path folder = argv[2];
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        std::fprintf(stderr, "vlpak: %s is not a folder\n", argv[2]);
        return 1;
    }

    std::vector<std::pair<std::string, fs::path>> files;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file() || fs::absolute(it->path()) == out) continue;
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

    vlxtools::PakWriter writer;
    if (scramble) writer.SetScrambled(vlx::kPakScrambleKey);
    for (const auto& [path, native] : files) {
        std::ifstream in(native, std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) {
            std::fprintf(stderr, "vlpak: cannot read %s\n", native.c_str());
            return 1;
        }
        writer.Add(path, data);
    }
    if (writer.Size() > 0xFFFFFFFFull) {
        std::fprintf(stderr, "vlpak: %s would pass 4 GiB, the largest file the engine reads\n", argv[1]);
        return 1;
    }
    fs::create_directories(out.parent_path(), error);
    if (!writer.WriteTo(out.string())) {
        std::fprintf(stderr, "vlpak: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %zu files%s\n", argv[1], files.size(), scramble ? ", scrambled" : "");
    return 0;
}
