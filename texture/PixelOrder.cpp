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

// Thirty-two pixels fill three 32-byte vectors. Sixteen pixels fill three
// 16-byte lanes, whose shuffles (first, second, third) swap the pairs each
// lane holds whole, so the vectors' lanes take them in the order (first,
// second), (third, first), (second, third). A shuffle stays inside its lane:
// the four pairs that straddle lanes are swapped one by one after the stores.
#define ORVALIS_FIRST 2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15
#define ORVALIS_SECOND 0, 1, 4, 3, 2, 7, 6, 5, 10, 9, 8, 13, 12, 11, 14, 15
#define ORVALIS_THIRD 0, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13
__attribute__((target("avx2"))) void swap24Avx2(unsigned char* pixels, std::size_t count) {
    const __m256i x = _mm256_setr_epi8(ORVALIS_FIRST, ORVALIS_SECOND);
    const __m256i y = _mm256_setr_epi8(ORVALIS_THIRD, ORVALIS_FIRST);
    const __m256i z = _mm256_setr_epi8(ORVALIS_SECOND, ORVALIS_THIRD);
    std::size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        unsigned char* block = pixels + i * 3;
        auto* p = reinterpret_cast<__m256i*>(block);
        const __m256i v0 = _mm256_loadu_si256(p);
        const __m256i v1 = _mm256_loadu_si256(p + 1);
        const __m256i v2 = _mm256_loadu_si256(p + 2);
        _mm256_storeu_si256(p, _mm256_shuffle_epi8(v0, x));
        _mm256_storeu_si256(p + 1, _mm256_shuffle_epi8(v1, y));
        _mm256_storeu_si256(p + 2, _mm256_shuffle_epi8(v2, z));
        std::swap(block[15], block[17]);
        std::swap(block[30], block[32]);
        std::swap(block[63], block[65]);
        std::swap(block[78], block[80]);
    }
    swapRedBlue24Plain(pixels + i * 3, count - i);
}
#undef ORVALIS_FIRST
#undef ORVALIS_SECOND
#undef ORVALIS_THIRD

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
