// The face images the frame, end-to-end and soak tests give the viewer: six
// 4 x 4, 32-bit images of one colour each at alpha 128, and the colours two
// culled passes must then produce over the black clear.
#pragma once

#include <array>
#include <string>

using Rgb = std::array<int, 3>;

constexpr int kFaceAlpha = 128;
// Front red, back blue; the sides dimmer greens and greys.
extern const Rgb kFaceColour[6];

// `nearer` blended over `farther`, both at kFaceAlpha, over black.
Rgb over(const Rgb& nearer, const Rgb& farther);
Rgb scaled(const Rgb& c, double f);
std::string show(const Rgb& c);

// A fresh scratch folder holding face1.tga ... face6.tga; with `badFaces`,
// face3.tga is missing and face5.tga is a valid 300 x 300 image.
std::string makeFaces(const std::string& name, bool badFaces);
