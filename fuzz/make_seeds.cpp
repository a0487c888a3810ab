// make-seeds DIR: writes the fuzzer's seed corpus, small files of every kind
// the loader meets: valid images of each depth and type, and each refused kind.
#include "TgaBytes.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-seeds DIR\n");
        return 2;
    }
    // tgaHeader takes image type, width, height and depth, then ID length, colour-map type and
    // descriptor byte. The refused sizes are chosen by count: cut-pixels keeps 30 of 66 bytes (18
    // of header, 48 of pixels), cut-header 11 of 18, id-past-end stops by byte 50 though header
    // and ID need 218, and huge promises 17179344900 pixel bytes but carries 2.
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"rgba-4x4", tgaCounting(4, 4, 32)},
        {"rgb-3x2", tgaCounting(3, 2, 24)},
        {"grey-5x1", tgaCounting(5, 1, 8)},
        {"grey-at-24", tgaFile(tgaHeader(3, 2, 2, 24), Bytes(12, 9))},
        {"colour-at-8", tgaFile(tgaHeader(2, 2, 2, 8), Bytes(4, 9))},
        {"with-id", tgaFile(tgaHeader(2, 1, 1, 32, 7), Bytes(4, 1))},
        {"top-down", tgaFile(tgaHeader(2, 2, 2, 32, 0, 0, 0x28), Bytes(16, 3))},
        {"zero-width", tgaFile(tgaHeader(2, 0, 9, 32))},
        {"run-length", tgaFile(tgaHeader(10, 2, 2, 24), Bytes(12, 1))},
        {"colour-mapped", tgaFile(tgaHeader(1, 2, 2, 8, 0, 1), Bytes(4, 1))},
        {"sixteen-bit", tgaFile(tgaHeader(2, 2, 2, 16), Bytes(8, 1))},
        {"cut-pixels", truncated(tgaCounting(4, 4, 24), 30)},
        {"cut-header", truncated(tgaCounting(4, 4, 24), 11)},
        {"id-past-end", truncated(tgaFile(tgaHeader(2, 1, 1, 24, 200)), 50)},
        {"huge", tgaFile(tgaHeader(2, 65535, 65535, 32), Bytes(2, 0))},
    };
    for (const auto& [name, bytes] : seeds) {
        const std::string path = std::string(argv[1]) + "/" + name + ".tga";
        // The first failure ends the run with status 1, apart from 2 for wrong usage, and leaves
        // the seeds already written in place.
        if (!writeFile(path, bytes)) {
            std::fprintf(stderr, "make-seeds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
