// vlmovie: writes test movies with our movie writer.
//   vlmovie corpus FOLDER   the media reader's fuzz seeds: tiny movies in each
//                           container the tests use, and one cut short
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include "MovieWriter.h"

using vlxtools::MovieWriter;

namespace {

// Prints the writer's error after the path and reports success only when the error text is empty.
bool Write(const MovieWriter::Spec& spec, const std::string& path)
{
    const std::string error = MovieWriter::Write(spec, path);
    if (!error.empty()) std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
    return error.empty();
}

// Reads the whole file and writes its first half, so 1001 bytes become 500. An empty or unreadable
// source gives false, as does a failed output stream.
bool CutInHalf(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(to, std::ios::binary);
    out << bytes.substr(0, bytes.size() / 2);
    return !bytes.empty() && static_cast<bool>(out);
}

bool Corpus(const std::string& folder)
{
    MovieWriter::Spec lossless;
    lossless.width = 8;
    lossless.height = 8;
    lossless.frames = 3;
    lossless.tones = {MovieWriter::Tone{100, 1000, 1, 8000}};
    // The avi spec copies the first one, so it keeps 3 frames, then changes the container, codec,
    // size, key-frame interval and tone.
    MovieWriter::Spec lossy = lossless;
    lossy.container = "avi";
    lossy.videoCodec = "mpeg4";
    lossy.width = 16;
    lossy.height = 16;
    lossy.keyFrameInterval = 2;
    lossy.tones = {MovieWriter::Tone{100, 1000, 2, 8000}};
    MovieWriter::Spec alpha;
    alpha.container = "nut";
    alpha.videoCodec = "ffv1";
    alpha.width = 4;
    alpha.height = 4;
    alpha.frames = 2;
    alpha.alpha = true;
    // The top byte is alpha, (x + y + k) * 40 modulo 256, over a fixed colour: x 1, y 2, k 1 gives
    // 0xA0336699.
    alpha.pixel = [](int x, int y, int k) {
        return (static_cast<std::uint32_t>((x + y + k) * 40) & 0xFF) << 24 | 0x336699;
    };
    const std::string base = folder + "/";
    // The && chain stops at the first failure, and each cut file is made only after its whole
    // movie exists.
    return Write(lossless, base + "ffv1-pcm.mkv") && Write(lossy, base + "mpeg4-pcm.avi") &&
           Write(alpha, base + "ffv1-alpha.nut") && CutInHalf(base + "ffv1-pcm.mkv", base + "ffv1-pcm-cut.mkv") &&
           CutInHalf(base + "mpeg4-pcm.avi", base + "mpeg4-pcm-cut.avi");
}

} // namespace

int main(int argc, char** argv)
{
    // Exits 2 on bad usage and 1 when any file fails.
    if (argc == 3 && std::string(argv[1]) == "corpus") return Corpus(argv[2]) ? 0 : 1;
    std::fprintf(stderr, "usage: vlmovie corpus FOLDER\n");
    return 2;
}
