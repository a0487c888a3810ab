// The reason lines for causes the real program cannot be brought to in a
// test run: memory that cannot be had, and a file the viewer may not read
// (the tests run as root, whom permissions do not stop), each from a real
// load. The other causes are tried on the real program in the end-to-end test.
#include "FaceReasons.h"
#include "TgaBytes.h"
#include "TgaTexture.h"
#include "support/Child.h"

#include <gtest/gtest.h>

#include "support/Sanitizers.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

// A header that promises 16 GiB of pixels, on a file that really is that long
// (sparse, so it takes no disk), loaded where the memory cannot be had: the
// loader's 1004 then means no memory, and the line says so.
TEST(FaceReasons, ImageTooLargeToHold) {
#ifdef ORVALIS_ASAN
    GTEST_SKIP() << kNoAddressLimitUnderAsan;
#endif
    const std::string path = writeScratch("huge.tga", tgaFile(tgaHeader(2, 65535, 65535, 32)));
    ASSERT_EQ(truncate(path.c_str(), 18 + 65535LL * 65535LL * 4), 0);
    const ChildResult child = runInChild([&] {
        const rlimit limit{1u << 30, 1u << 30};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            return 1;
        TgaTexture loader;
        std::fputs(refusalReason(path.c_str(), loader, loader.load(path.c_str())).c_str(), stdout);
        return 0;
    });
    ASSERT_EQ(child.exitStatus, 0);
    EXPECT_EQ(child.output, path + ": 65535 x 65535 pixels at 32 bits needs 17179344900 bytes, more memory than could "
                                   "be had; make it at most 512 x 512 pixels (ImageMagick: -resize 256x256!)");
}

TEST(FaceReasons, FileThatMayNotBeRead) {
    const std::string path = writeScratch("secret.tga", tgaSolid(2, 2, 32, 1, 2, 3, 4));
    ASSERT_EQ(chmod(path.c_str(), 0000), 0);
    const ChildResult child = runInChild([&] {
        if (!dropRoot())
            return 1;
        TgaTexture loader;
        std::fputs(refusalReason(path.c_str(), loader, loader.load(path.c_str())).c_str(), stdout);
        return 0;
    });
    ASSERT_EQ(child.exitStatus, 0);
    EXPECT_NE(child.output.find("cannot be opened (Permission denied)"), std::string::npos) << child.output;
    EXPECT_NE(child.output.find("chmod a+r " + path), std::string::npos) << child.output;
}

} // namespace
