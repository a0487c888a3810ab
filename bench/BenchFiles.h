// The image files the benchmarks read: 512 x 512 TGA files at 8, 24 and 32
// bits in a scratch folder, read once so that they sit in the page cache.
#pragma once

#include <string>

// Path of the 512 x 512 file of `depth` bits, made on first use.
std::string benchFile(int depth);
// A folder holding face1.tga ... face6.tga, each `side` x `side` at 32 bits.
std::string benchFaceFolder(int side);
