/*
 * Holds the test faces' colours, computes what blending them must give, and writes them as TGA
 * files. Entry i of kFaceColour becomes the file of face i + 1.
 */
#include "TestFaces.h"

#include "TgaBytes.h"

#include <cmath>
#include <cstdio>

const Rgb kFaceColour[6] = {{255, 0, 0}, {0, 0, 255}, {0, 160, 0}, {0, 100, 0}, {90, 90, 90}, {40, 40, 40}};

// The farther colour carries a second factor a because it was itself blended over black first. For
// red over blue, a is 128/255: red gives 255 * a = 128, blue 127 * 128 / 255 = 63.7, so the result
// is (128, 0, 64).
Rgb over(const Rgb& nearer, const Rgb& farther) {
    const double a = kFaceAlpha / 255.0;
    Rgb out{};
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<int>(std::lround(nearer[i] * a + farther[i] * (1 - a) * a));
    return out;
}

Rgb scaled(const Rgb& c, double f) {
    return {static_cast<int>(std::lround(c[0] * f)), static_cast<int>(std::lround(c[1] * f)),
            static_cast<int>(std::lround(c[2] * f))};
}

std::string show(const Rgb& c) {
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

std::string makeFaces(const std::string& name, bool badFaces) {
    const std::string dir = scratchSubdir(name);
    for (int i = 0; i < 6; ++i) {
        const Rgb& c = kFaceColour[i];
        writeScratch(name + "/face" + std::to_string(i + 1) + ".tga",
                     tgaSolid(4, 4, 32, static_cast<unsigned char>(c[0]), static_cast<unsigned char>(c[1]),
                              static_cast<unsigned char>(c[2]), kFaceAlpha));
    }
    if (badFaces) {
        std::remove((dir + "/face3.tga").c_str());
        writeScratch(name + "/face5.tga", tgaSolid(300, 300, 24, 1, 2, 3, 0));
    }
    return dir;
}
