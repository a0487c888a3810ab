// Both byte-order conversions, the plain loops and the ones the processor
// gets (the vector code where it has AVX2), against pixels built the other
// way round, for every count that exercises a tail after the vector blocks (up
// to two whole 32-pixel blocks and beyond).
#include "PixelOrder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using Swap = void (*)(unsigned char*, std::size_t);

// File-order bytes and the GL-order bytes they must become.
void makePixels(std::size_t count, int bytesPerPixel, Bytes* file, Bytes* gl) {
    std::mt19937 random(static_cast<std::uint32_t>(count * 31 + static_cast<std::size_t>(bytesPerPixel)));
    file->clear();
    gl->clear();
    for (std::size_t i = 0; i < count; ++i) {
        unsigned char px[4];
        for (unsigned char& b : px)
            b = static_cast<unsigned char>(random());
        // px holds red, green, blue, alpha; the file stores blue first.
        file->insert(file->end(), {px[2], px[1], px[0]});
        gl->insert(gl->end(), {px[0], px[1], px[2]});
        if (bytesPerPixel == 4) {
            file->push_back(px[3]);
            gl->push_back(px[3]);
        }
    }
}

struct SwapCase {
    const char* name;
    Swap swap;
    int bytesPerPixel;
};

class Conversions : public ::testing::TestWithParam<SwapCase> {};

TEST_P(Conversions, MatchTheExpectedBytesForEveryTail) {
    const SwapCase& c = GetParam();
    std::vector<std::size_t> counts;
    for (std::size_t n = 0; n <= 70; ++n)
        counts.push_back(n);
    counts.push_back(512 * 512);
    counts.push_back(512 * 512 + 13);
    for (std::size_t count : counts) {
        Bytes file, gl;
        makePixels(count, c.bytesPerPixel, &file, &gl);
        // A guard byte after the pixels: nothing may be written past them.
        file.push_back(0x5A);
        c.swap(file.data(), count);
        ASSERT_EQ(file.back(), 0x5A) << count << " pixels";
        file.pop_back();
        ASSERT_EQ(file, gl) << count << " pixels";
    }
}

INSTANTIATE_TEST_SUITE_P(Implementations, Conversions,
                         ::testing::Values(SwapCase{"Plain32", swapRedBlue32Plain, 4},
                                           SwapCase{"Chosen32", swapRedBlue32, 4},
                                           SwapCase{"Plain24", swapRedBlue24Plain, 3},
                                           SwapCase{"Chosen24", swapRedBlue24, 3}),
                         [](const ::testing::TestParamInfo<SwapCase>& info) { return info.param.name; });

// Unaligned starts: the loader's buffer comes from new[], but nothing in the
// conversion may rely on its alignment.
TEST(Conversions, AnyStartAddress) {
    for (std::size_t offset = 1; offset < 32; offset += 7) {
        Bytes file, gl;
        makePixels(100, 3, &file, &gl);
        Bytes shifted(offset, 0);
        shifted.insert(shifted.end(), file.begin(), file.end());
        swapRedBlue24(shifted.data() + offset, 100);
        EXPECT_EQ(Bytes(shifted.begin() + static_cast<long>(offset), shifted.end()), gl) << offset;
    }
}

} // namespace
