// Files made to break the loader: every truncation of valid images, things
// that are not image files at all, headers that ask for more memory than
// exists, a process short of address space, and the inputs the fuzzer kept.
// Each must give a status code; crashes, reads past a buffer and leaks are
// what the sanitizer run of this suite catches.
#include "TgaBytes.h"
#include "TgaTexture.h"
#include "support/Child.h"
#include "support/Sanitizers.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <string>

// Every operator new of this test program goes through here, so that a test
// sees how much memory the loader asks for, whether or not the system would
// grant it (a 16 GiB request can succeed as untouched address space).
namespace {
std::size_t largestRequest = 0;

void* allocate(std::size_t size) noexcept {
    if (size > largestRequest)
        largestRequest = size;
    return std::malloc(size == 0 ? 1 : size);
}

// Out of line, so that the compiler never sees a pointer from operator new
// handed to free and takes it for a mismatch.
__attribute__((noinline)) void release(void* p) noexcept { std::free(p); }
} // namespace

void* operator new(std::size_t size) {
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

namespace {

// Every prefix of a valid file, header and image ID included, is refused with
// 1004 and drops the image the object held before.
TEST(TgaHostile, EveryTruncationIsRefused) {
    for (int depth : {8, 24, 32}) {
        const Bytes whole = tgaFile(tgaHeader(depth == 8 ? 3 : 2, 3, 2, depth, 4),
                                    Bytes(static_cast<std::size_t>(6 * depth / 8), 0x41));
        const std::string wholePath = writeScratch("whole.tga", whole);
        for (std::size_t n = 0; n < whole.size(); ++n) {
            const std::string path = writeScratch("prefix.tga", truncated(whole, n));
            TgaTexture t;
            ASSERT_EQ(t.load(wholePath.c_str()), 1);
            EXPECT_EQ(t.load(path.c_str()), 0) << depth << " bits, " << n << " bytes";
            EXPECT_EQ(t.status, TGA_ERROR_PIXELS) << depth << " bits, " << n << " bytes";
            EXPECT_EQ(t.pixels, nullptr) << depth << " bits, " << n << " bytes";
        }
        TgaTexture t;
        EXPECT_EQ(t.load(wholePath.c_str()), 1) << depth;
    }
}

struct NotAnImage {
    const char *name;
    std::function<std::string()> make; // returns the path to load
    int status;
};

class NotImages : public ::testing::TestWithParam<NotAnImage> {};

TEST_P(NotImages, AreRefusedWithACode) {
    const std::string path = GetParam().make();
    TgaTexture t;
    EXPECT_EQ(t.load(path.c_str()), 0);
    EXPECT_EQ(t.status, GetParam().status);
    EXPECT_EQ(t.pixels, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Files, NotImages,
    ::testing::Values(NotAnImage{"Directory", [] { return scratchSubdir("face1.tga"); }, TGA_ERROR_PIXELS},
                      NotAnImage{"EmptyFile", [] { return writeScratch("empty.tga", {}); }, TGA_ERROR_PIXELS},
                      // Endless zeros: a header of type 0, which is not an image.
                      NotAnImage{"LinkToDevZero",
                                 [] {
                                     const std::string link = scratchDir() + "/zero.tga";
                                     unlink(link.c_str());
                                     if (symlink("/dev/zero", link.c_str()) != 0)
                                         return std::string("/dev/zero");
                                     return link;
                                 },
                                 TGA_ERROR_TYPE},
                      NotAnImage{"DanglingLink",
                                 [] {
                                     const std::string link = scratchDir() + "/dangling.tga";
                                     unlink(link.c_str());
                                     (void)symlink("/nonexistent/face.tga", link.c_str());
                                     return link;
                                 },
                                 TGA_ERROR_OPEN}),
    [](const ::testing::TestParamInfo<NotAnImage> &info) { return info.param.name; });

// Runs `work` in a child process and returns the number it printed, or -1.
long inChild(const std::function<long()> &work) {
    const ChildResult child = runInChild([&] {
        std::printf("%ld", work());
        return 0;
    });
    long out = -1;
    if (child.exitStatus != 0 || std::sscanf(child.output.c_str(), "%ld", &out) != 1)
        return -1;
    return out;
}

// 65535 x 65535 x 4 bytes is 16 GiB: the 20-byte file must be refused before
// any of it is asked for. A 1 MiB block is the most a short file may cost.
TEST(TgaHostile, HugeHeaderAsksForNoMemory) {
    const std::string huge = writeScratch("huge.tga", tgaFile(tgaHeader(2, 65535, 65535, 32), Bytes(2, 0)));
    TgaTexture t;
    largestRequest = 0;
    EXPECT_EQ(t.load(huge.c_str()), 0);
    EXPECT_EQ(t.status, TGA_ERROR_PIXELS);
    EXPECT_EQ(t.pixels, nullptr);
    EXPECT_LE(largestRequest, 1u << 20) << "the loader asked for " << largestRequest << " bytes";
}

// At the bound and just past it: a short file whose header asks for exactly
// 1 MiB (512 x 512 at 32 bits, the largest texture) may have it asked for, as
// the read decides; one that asks for a pixel more (513 x 512 at 32 bits, or
// 1 MiB + 1 byte at 8 bits: 1048577 x 1) is measured against the file and
// asks for nothing. Either way the load fails.
TEST(TgaHostile, ShortFileCostsAtMostTheLargestTexture) {
    const struct {
        int width, height, depth;
        std::size_t asked;
    } cases[] = {
        {512, 512, 32, 1u << 20},
        {513, 512, 32, 0},
        {1024, 1024, 8, 1u << 20},
        {1025, 1024, 8, 0},
        {1024, 341, 24, 1024u * 341 * 3},
        {1024, 342, 24, 0},
    };
    for (const auto& c : cases) {
        const std::string path =
            writeScratch("short.tga", tgaFile(tgaHeader(c.depth == 8 ? 3 : 2, c.width, c.height, c.depth), Bytes(4, 0)));
        TgaTexture t;
        largestRequest = 0;
        EXPECT_EQ(t.load(path.c_str()), 0) << c.width << " x " << c.height << " at " << c.depth;
        EXPECT_EQ(t.status, TGA_ERROR_PIXELS);
        EXPECT_EQ(largestRequest, c.asked) << c.width << " x " << c.height << " at " << c.depth;
    }
}

// A real 64 MiB image in a process allowed only 16 MiB more address space:
// the allocation fails, and that is a 1004, not an exception or an abort.
TEST(TgaHostile, NoMemoryForThePixelsIs1004) {
#ifdef ORVALIS_ASAN
    GTEST_SKIP() << kNoAddressLimitUnderAsan;
#endif
    const std::string big =
        writeScratch("big.tga", tgaFile(tgaHeader(2, 4096, 4096, 32), Bytes(4096u * 4096u * 4u, 7)));
    const long status = inChild([&] {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (16u << 20);
        const rlimit rl{limit, limit};
        if (setrlimit(RLIMIT_AS, &rl) != 0)
            return -2L;
        TgaTexture t;
        return t.load(big.c_str()) == 0 && t.pixels == nullptr ? static_cast<long>(t.status) : -3L;
    });
    EXPECT_EQ(status, TGA_ERROR_PIXELS);
    TgaTexture t; // with memory to spare the same file loads
    EXPECT_EQ(t.load(big.c_str()), 1);
}

// One object loading good and bad files over and over ends up holding
// nothing once it is gone: counted by the allocator here, and by the leak
// check in the sanitizer run.
TEST(TgaHostile, RepeatedLoadsLeakNothing) {
    const std::string files[] = {writeScratch("r32.tga", tgaCounting(16, 16, 32)),
                                 writeScratch("r16.tga", tgaFile(tgaHeader(2, 8, 8, 16))),
                                 writeScratch("r8.tga", tgaCounting(16, 16, 8)),
                                 writeScratch("rcut.tga", truncated(tgaCounting(16, 16, 24), 30)),
                                 writeScratch("rtype.tga", tgaFile(tgaHeader(10, 2, 2, 24))),
                                 writeScratch("r24.tga", tgaCounting(8, 4, 24))};
    const std::size_t before = mallinfo2().uordblks;
    {
        TgaTexture t;
        for (int i = 0; i < 200; ++i)
            for (const std::string &f : files)
                (void)t.load(f.c_str());
        EXPECT_NE(t.pixels, nullptr); // the last file is a valid image
    }
    EXPECT_EQ(mallinfo2().uordblks, before);
}

// Every input the fuzzer ever reported is kept in fuzz/regressions and loaded
// here, twice into one object as the fuzzer does.
TEST(TgaHostile, FuzzerFindingsLoadSafely) {
    DIR *dir = opendir(ORVALIS_FUZZ_REGRESSIONS);
    ASSERT_NE(dir, nullptr);
    int replayed = 0;
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || name == ".keep")
            continue;
        const std::string path = std::string(ORVALIS_FUZZ_REGRESSIONS) + "/" + name;
        TgaTexture t;
        for (int round = 0; round < 2; ++round) {
            const int result = t.load(path.c_str());
            EXPECT_TRUE(result == 0 || result == 1) << name;
        }
        ++replayed;
    }
    closedir(dir);
    std::printf("replayed %d fuzzer findings\n", replayed);
}

} // namespace
