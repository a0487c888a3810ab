// scripts/make-faces.sh on two pictures made here with ImageMagick: one with
// transparent corners and a band across its top, one running from blue at the
// top to yellow at the bottom. The six faces must load, stand upright (the
// first row in the file is the picture's bottom) and keep what the picture
// hides hidden.
#include "TgaBytes.h"
#include "TgaFormat.h"
#include "TgaTexture.h"
#include "support/Child.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// RGBA of pixel (x, t) of a loaded 32-bit face, t counted from the first row.
const unsigned char* at(const TgaTexture& t, int x, int row) {
    return t.pixels + (static_cast<std::size_t>(row) * static_cast<std::size_t>(t.width) + x) * 4;
}

TEST(MakeFaces, PicturesBecomeUprightTranslucentFaces) {
    const std::string dir = scratchSubdir("own");
    const std::string round = dir + "/round.png", gradient = dir + "/gradient.jpg";
    ASSERT_EQ(runCommand({"convert", "-size", "300x200", "xc:none", "-fill", "red", "-draw", "circle 150,100 150,10",
                          "-fill", "yellow", "-draw", "rectangle 0,0 299,20", round}),
              0);
    ASSERT_EQ(runCommand({"convert", "-size", "64x48", "gradient:blue-yellow", gradient}), 0);
    ASSERT_EQ(runCommand({"bash", ORVALIS_MAKE_FACES, dir + "/faces", round, gradient}), 0);

    for (int face = 1; face <= 6; ++face) {
        const std::string path = dir + "/faces/face" + std::to_string(face) + ".tga";
        TgaTexture t;
        ASSERT_EQ(t.load(path.c_str()), 1) << path;
        EXPECT_EQ(t.width, 256);
        EXPECT_EQ(t.height, 256);
        EXPECT_EQ(t.bitsPerPixel, 32);
        std::FILE* f = std::fopen(path.c_str(), "rb");
        unsigned char header[kTgaHeaderBytes] = {};
        ASSERT_EQ(std::fread(header, 1, sizeof header, f), sizeof header);
        std::fclose(f);
        EXPECT_EQ(decodeTgaHeader(header).descriptor & kTgaTopRowFirst, 0) << path;

        const unsigned char* bottom = at(t, 128, 0);
        const unsigned char* top = at(t, 128, 255);
        if (face % 2 == 1) { // the round picture, again on faces 3 and 5
            EXPECT_EQ(at(t, 0, 0)[3], 0);     // the lower corners stay clear
            EXPECT_EQ(at(t, 255, 0)[3], 0);
            EXPECT_EQ(bottom[3], 0);          // below the circle
            EXPECT_GT(top[0], 200);           // the yellow band at the top
            EXPECT_GT(top[1], 200);
            const unsigned char* centre = at(t, 128, 128);
            EXPECT_GT(centre[0], 200);        // red, at 0.6 of its opacity
            EXPECT_NEAR(centre[3], 153, 2);
        } else {
            EXPECT_GT(bottom[0], 200); // yellow at the bottom
            EXPECT_LT(bottom[2], 60);
            EXPECT_LT(top[0], 60);     // blue at the top
            EXPECT_GT(top[2], 200);
            EXPECT_NEAR(top[3], 153, 2);
        }
    }
}

} // namespace
