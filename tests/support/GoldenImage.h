#pragma once
// Frames compared exactly with reviewed images (32-bit TGA, top row first).
// A test never writes a golden image: on a mismatch the image drawn goes to
// the temporary folder for review.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "vlx/VLTypes.h"

namespace vlxtest {

class GoldenImage {
public:
    // Compares the size x size frame with <folder><name>.tga; the image drawn
    // is kept as <name><variant>.actual.tga.
    static void Expect(const std::vector<vlx::u32>& pixels, int size, const std::string& folder,
                       const std::string& name, const std::string& variant = "")
    {
        std::vector<unsigned char> tga(18, 0);
        tga[2] = 2; // uncompressed true colour
        tga[12] = tga[14] = static_cast<unsigned char>(size & 0xFF);
        tga[13] = tga[15] = static_cast<unsigned char>(size >> 8);
        tga[16] = 32;
        tga[17] = 0x28; // top row first, 8 alpha bits
        for (vlx::u32 p : pixels)
            for (int shift = 0; shift < 32; shift += 8) tga.push_back(static_cast<unsigned char>(p >> shift));
        std::ifstream in(folder + name + ".tga", std::ios::binary);
        const std::vector<unsigned char> golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (golden == tga) return;
        const char* tmp = std::getenv("TMPDIR");
        const std::string actual = std::string(tmp ? tmp : "/tmp") + "/" + name + variant + ".actual.tga";
        std::ofstream(actual, std::ios::binary).write(reinterpret_cast<const char*>(tga.data()),
                                                      std::streamsize(tga.size()));
        std::size_t differing = 0;
        for (std::size_t i = 18; i < std::min(golden.size(), tga.size()); ++i) differing += golden[i] != tga[i];
        ADD_FAILURE() << name << " differs from its golden image (" << differing << " bytes, sizes " << golden.size()
                      << "/" << tga.size() << "); the image drawn is in " << actual;
    }
};

} // namespace vlxtest
