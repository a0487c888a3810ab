// Vec3: three single-precision floats, x, y and z. The viewer keeps its camera
// position, look-at target and cube rotation in it. Element access by index
// (0 = x, 1 = y, 2 = z) yields a modifiable reference; nothing else is offered.
#pragma once

#include <cassert>

struct Vec3 {
    float x;
    float y;
    float z;

    // constexpr: the viewer's vectors hold their values before any code runs.
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    float& operator[](int i) {
        assert(i >= 0 && i < 3);
        return i == 0 ? x : (i == 1 ? y : z);
    }
    const float& operator[](int i) const {
        assert(i >= 0 && i < 3);
        return i == 0 ? x : (i == 1 ? y : z);
    }
};
