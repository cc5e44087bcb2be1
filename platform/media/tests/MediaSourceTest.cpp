// The byte sources a movie is read through: a disk file, a window of one (a
// movie inside a pack file) and memory answer reads and seeks alike, and stay
// inside their bytes.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include "platform/media/MediaChainSource.h"
#include "platform/media/MediaFileSource.h"
#include "platform/media/MediaMemorySource.h"
#include "platform/media/MediaScrambledSource.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/TempDir.h"

namespace {

using namespace vlmedia;

// Read returns 0 at the end and a negative value on failure, and either ends the loop. A chunk
// size that does not divide the total also exercises a short last read: 20 bytes in chunks of 7
// arrive as 7, 7 and 6.
std::string ReadAll(MediaSource& source, std::size_t chunk)
{
    std::string out;
    std::string buffer(chunk, '\0');
    for (;;) {
        const std::int64_t got = source.Read(&buffer[0], chunk);
        if (got <= 0) return out;
        out.append(buffer, 0, static_cast<std::size_t>(got));
    }
}

TEST(MediaSource, FileWindowMemoryReadTheSameBytes)
{
    vlxtest::TempDir dir;
    const std::string bytes = "0123456789abcdefghij";
    dir.Write("pack.bin", "HEADER" + bytes + "TRAILER");
    // The window starts at offset 6, past "HEADER", and its length of 20 stops it before
    // "TRAILER".
    auto file = MediaFileSource::Open(dir.File("pack.bin"), 6, static_cast<std::int64_t>(bytes.size()));
    ASSERT_TRUE(file);
    MediaMemorySource memory(bytes.data(), bytes.size());
    for (MediaSource* source : {static_cast<MediaSource*>(file.get()), static_cast<MediaSource*>(&memory)}) {
        SCOPED_TRACE(source == &memory ? "memory" : "file window");
        EXPECT_EQ(source->Size(), 20);
        EXPECT_EQ(ReadAll(*source, 7), bytes);
        EXPECT_EQ(source->Tell(), 20);
        // Seeking to the end itself is allowed, and a read there gives 0. Seeks to 21 or -1 fail
        // and leave the position at 20.
        EXPECT_TRUE(source->Seek(20));
        char byte = 0;
        EXPECT_EQ(source->Read(&byte, 1), 0);
        EXPECT_FALSE(source->Seek(21));
        EXPECT_FALSE(source->Seek(-1));
        EXPECT_EQ(source->Tell(), 20);
        ASSERT_TRUE(source->Seek(15));
        EXPECT_EQ(ReadAll(*source, 100), "fghij");
    }
}

TEST(MediaSource, ChainReadsLikeMemoryAndClosesItsFile)
{
    const std::string bytes = "0123456789abcdefghij";
    vlxtest::MemoryFileSystem files;
    files.files["C:\\movies\\intro.avi"] = bytes;
    // With readChunk 3 the file system hands the bytes in small pieces, yet the chain must still
    // return all 20 bytes and, after Seek(18), the last two.
    files.readChunk = 3;
    {
        auto chain = MediaChainSource::Open(&files, "C:\\movies\\intro.avi");
        ASSERT_TRUE(chain);
        EXPECT_EQ(chain->Size(), 20);
        EXPECT_EQ(ReadAll(*chain, 7), bytes);
        EXPECT_FALSE(chain->Seek(21));
        ASSERT_TRUE(chain->Seek(18));
        EXPECT_EQ(ReadAll(*chain, 7), "ij");
        EXPECT_EQ(files.OpenHandles(), 1u);
    }
    // Destroying the chain must close the one handle it opened. A missing file and a null file
    // system both give no source.
    EXPECT_EQ(files.OpenHandles(), 0u);
    EXPECT_FALSE(MediaChainSource::Open(&files, "C:\\movies\\none.avi"));
    EXPECT_FALSE(MediaChainSource::Open(nullptr, "C:\\movies\\intro.avi"));
}

TEST(MediaSource, FileWithoutLengthRunsToTheEnd)
{
    vlxtest::TempDir dir;
    dir.Write("movie.bin", "abcdef");
    auto file = MediaFileSource::Open(dir.File("movie.bin"), 2);
    ASSERT_TRUE(file);
    // Without a length the window runs from offset 2 to the end of the 6-byte file: 4 bytes.
    EXPECT_EQ(file->Size(), 4);
    EXPECT_EQ(ReadAll(*file, 3), "cdef");
}

TEST(MediaSource, FileRefusesWhatIsNotInside)
{
    vlxtest::TempDir dir;
    dir.Write("movie.bin", "abcdef");
    // A named pipe without a writer would hold open() for ever.
    ASSERT_EQ(::mkfifo(dir.File("pipe.avi").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string path;
        std::int64_t offset, length;
    } cases[] = {
        {"missing file", dir.File("none.bin"), 0, -1},
        {"a folder", dir.Path(), 0, -1},
        {"a named pipe", dir.File("pipe.avi"), 0, -1},
        {"offset past the end", dir.File("movie.bin"), 7, -1},
        {"negative offset", dir.File("movie.bin"), -1, 2},
        {"length past the end", dir.File("movie.bin"), 2, 5},
    };
    // An offset of 7 lies past the 6-byte file, and a length of 5 from offset 2 would end at 7;
    // each is refused.
    for (const Case& c : cases) EXPECT_FALSE(MediaFileSource::Open(c.path, c.offset, c.length)) << c.name;
    // Offset 6 with length 0 sits exactly at the end and is accepted as empty.
    EXPECT_TRUE(MediaFileSource::Open(dir.File("movie.bin"), 6, 0)) << "an empty window at the end";
}

TEST(MediaSource, ScrambledBytesReadBackPlainFromAnyPosition)
{
    const std::uint8_t key[7] = {1, 2, 3, 4, 5, 6, 7};
    const std::string plain = "a movie stored scrambled in a pack";
    std::string stored = plain;
    for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<char>(stored[i] ^ key[i % 7]);
    MediaScrambledSource source(std::make_unique<MediaMemorySource>(stored.data(), stored.size()), key);
    EXPECT_EQ(ReadAll(source, 5), plain);
    // Unscrambling is keyed by position: after Seek(9) the byte read must be undone with key[9 %
    // 7], i.e. key[2].
    ASSERT_TRUE(source.Seek(9));
    EXPECT_EQ(ReadAll(source, 3), plain.substr(9));
    EXPECT_EQ(source.Size(), static_cast<std::int64_t>(plain.size()));
}

} // namespace
