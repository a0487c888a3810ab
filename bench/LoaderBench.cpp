// TgaTexture::load against the least any loader must do with the same file
// (the floor), and against stb_image, the reader most would pick instead.
// Each figure is meant to be read as a ratio to the floor of the same depth.
#include "BenchFiles.h"
#include "TgaTexture.h"

#include <benchmark/benchmark.h>
#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Open, read the header, allocate the pixel block, one fread, close, free.
void BM_Floor(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    const std::string path = benchFile(depth);
    const std::size_t bytes = 512u * 512u * static_cast<unsigned>(depth / 8);
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        unsigned char header[18];
        if (f == nullptr || std::fread(header, 1, 18, f) != 18)
            state.SkipWithError("read failed");
        auto* pixels = static_cast<unsigned char*>(std::malloc(bytes));
        if (std::fread(pixels, 1, bytes, f) != bytes)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(pixels);
        std::fclose(f);
        std::free(pixels);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_Load(benchmark::State& state) {
    const std::string path = benchFile(static_cast<int>(state.range(0)));
    TgaTexture texture;
    for (auto _ : state) {
        if (texture.load(path.c_str()) != 1)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(texture.pixels);
        texture.release();
    }
}

void BM_Stbi(benchmark::State& state) {
    const std::string path = benchFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int w = 0, h = 0, n = 0;
        stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &n, 0);
        if (pixels == nullptr)
            state.SkipWithError("stbi_load failed");
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
}

BENCHMARK(BM_Floor)->Arg(8)->Arg(24)->Arg(32);
BENCHMARK(BM_Load)->Arg(8)->Arg(24)->Arg(32);
BENCHMARK(BM_Stbi)->Arg(8)->Arg(24)->Arg(32);

} // namespace

BENCHMARK_MAIN();
