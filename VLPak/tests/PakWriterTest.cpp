#include <gtest/gtest.h>
#include <string>
#include "PakWriter.h"

namespace {

std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// Pins the writer to the format's tables byte by byte: header, records
// rounded to four bytes with their padding, data in entry order, and the
// scramble key restarting at each entry's first byte.
TEST(PakWriterTest, WritesTheFormatsBytes)
{
    vlxtools::PakWriter writer;
    writer.Add("a", "hi");
    writer.Add("d\\e", "xyz");
    const std::string header = Bytes({'P', 'A', 'K', ' ', 2, 0, 0, 0, 56, 0, 0, 0, 0, 0, 0, 0});
    const std::string records = Bytes({
        72, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 28, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'a', 0, 0, 0,
        74, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 28, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'd', '\\', 'e', 0,
    });
    EXPECT_EQ(writer.Build(), header + records + "hixyz");
    EXPECT_EQ(writer.Size(), 77u);

    const char key[7] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70};
    writer.SetScrambled(key);
    const std::string scrambledHeader = Bytes({'P', 'A', 'K', ' ', 2, 0, 0, 0, 56, 0, 0, 0, 1, 0, 0, 0});
    const std::string scrambledData = Bytes({'h' ^ 0x10, 'i' ^ 0x20, 'x' ^ 0x10, 'y' ^ 0x20, 'z' ^ 0x30});
    EXPECT_EQ(writer.Build(), scrambledHeader + records + scrambledData);

    vlxtools::PakWriter padded;
    padded.Add("a", "", 5);
    EXPECT_EQ(padded.Build().substr(16), Bytes({16 + 33, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 33, 0, 0, 0, 0, 0, 0, 0,
                                                0, 0, 0, 0, 'a', 0, 0, 0, 0, 0, 0, 0, 0}));
}

} // namespace
