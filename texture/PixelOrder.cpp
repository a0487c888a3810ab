#include "PixelOrder.h"

#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORVALIS_PIXEL_SHUFFLES 1
#endif

void swapRedBlue32Plain(unsigned char* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, pixels += 4)
        std::swap(pixels[0], pixels[2]);
}

void swapRedBlue24Plain(unsigned char* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, pixels += 3)
        std::swap(pixels[0], pixels[2]);
}

#ifdef ORVALIS_PIXEL_SHUFFLES

namespace {

__attribute__((target("avx2"))) void swap32Avx2(unsigned char* pixels, std::size_t count) {
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, //
                                           2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    std::size_t i = 0;
    // Four vectors a step: the loads of a step are all issued before its stores.
    for (; i + 32 <= count; i += 32) {
        auto* p = reinterpret_cast<__m256i*>(pixels + i * 4);
        const __m256i v0 = _mm256_loadu_si256(p);
        const __m256i v1 = _mm256_loadu_si256(p + 1);
        const __m256i v2 = _mm256_loadu_si256(p + 2);
        const __m256i v3 = _mm256_loadu_si256(p + 3);
        _mm256_storeu_si256(p, _mm256_shuffle_epi8(v0, order));
        _mm256_storeu_si256(p + 1, _mm256_shuffle_epi8(v1, order));
        _mm256_storeu_si256(p + 2, _mm256_shuffle_epi8(v2, order));
        _mm256_storeu_si256(p + 3, _mm256_shuffle_epi8(v3, order));
    }
    swapRedBlue32Plain(pixels + i * 4, count - i);
}

// Thirty-two pixels fill three 32-byte vectors, and every byte of the result
// comes from two bytes ahead (a pixel's first byte), two behind (its last) or
// its own place (the middle). Those are read as unaligned vectors at +2 and -2,
// and the selectors below blend them; unlike a shuffle, this also serves the
// pixels that straddle 16-byte lanes and vectors. At the ends of the 96 bytes
// the shifted vector is built in registers instead, so that nothing outside
// the block is read and nothing already converted is read back.
struct Selectors {
    alignas(32) unsigned char ahead[3][32];
    alignas(32) unsigned char behind[3][32];
};

constexpr Selectors makeSelectors() {
    Selectors s{};
    for (int v = 0; v < 3; ++v)
        for (int j = 0; j < 32; ++j) {
            const int place = (32 * v + j) % 3;
            s.ahead[v][j] = place == 0 ? 0xFF : 0;
            s.behind[v][j] = place == 2 ? 0xFF : 0;
        }
    return s;
}

constexpr Selectors selectors = makeSelectors();

__attribute__((target("avx2"))) __m256i load32(const unsigned char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

__attribute__((target("avx2"))) __m256i select24(__m256i own, __m256i ahead, __m256i behind, int v) {
    const auto* a = reinterpret_cast<const __m256i*>(selectors.ahead[v]);
    const auto* b = reinterpret_cast<const __m256i*>(selectors.behind[v]);
    return _mm256_blendv_epi8(_mm256_blendv_epi8(own, ahead, _mm256_load_si256(a)), behind, _mm256_load_si256(b));
}

__attribute__((target("avx2"))) void swap24Avx2(unsigned char* pixels, std::size_t count) {
    std::size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        unsigned char* block = pixels + i * 3;
        const __m256i own0 = load32(block), own1 = load32(block + 32), own2 = load32(block + 64);
        const __m256i ahead0 = load32(block + 2), ahead1 = load32(block + 34);
        const __m256i behind1 = load32(block + 30), behind2 = load32(block + 62);
        // own0 moved up two bytes, and own2 down two, across their lanes.
        const __m256i behind0 = _mm256_alignr_epi8(own0, _mm256_permute2x128_si256(own0, own0, 0x08), 14);
        const __m256i ahead2 = _mm256_alignr_epi8(_mm256_permute2x128_si256(own2, own2, 0x81), own2, 2);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(block), select24(own0, ahead0, behind0, 0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(block + 32), select24(own1, ahead1, behind1, 1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(block + 64), select24(own2, ahead2, behind2, 2));
    }
    swapRedBlue24Plain(pixels + i * 3, count - i);
}

// Asked once, on first use, so that no static initialisation order matters.
bool hasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

} // namespace

void swapRedBlue32(unsigned char* pixels, std::size_t count) {
    hasAvx2() ? swap32Avx2(pixels, count) : swapRedBlue32Plain(pixels, count);
}
void swapRedBlue24(unsigned char* pixels, std::size_t count) {
    hasAvx2() ? swap24Avx2(pixels, count) : swapRedBlue24Plain(pixels, count);
}

#else

void swapRedBlue32(unsigned char* pixels, std::size_t count) { swapRedBlue32Plain(pixels, count); }
void swapRedBlue24(unsigned char* pixels, std::size_t count) { swapRedBlue24Plain(pixels, count); }

#endif
