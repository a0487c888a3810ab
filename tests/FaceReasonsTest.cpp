// The reason lines for causes the real program cannot be brought to in a
// test run: memory that cannot be had, and a file the viewer may not read
// (the tests run as root, whom permissions do not stop), each from a real
// load; and lines the end-to-end test does not reach. The other causes are
// tried on the real program in the end-to-end test.
#include "FaceReasons.h"
#include "TgaBytes.h"
#include "TgaTexture.h"
#include "support/Child.h"

#include <gtest/gtest.h>

#include "support/Sanitizers.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

// A cause of its own that the line names as the system gives it, the file
// first: a link that leads back to itself.
TEST(FaceReasons, OtherOpenFailureNamesFileThenCause) {
    const std::string path = scratchSubdir("loop") + "/face4.tga";
    ASSERT_EQ(symlink(path.c_str(), path.c_str()), 0);
    TgaTexture loader;
    EXPECT_EQ(refusalReason(path.c_str(), loader, loader.load(path.c_str())),
              path + ": cannot be opened (" + std::strerror(ELOOP) + ")");
}

// Whole lines for the causes whose numbers come from the header, each with
// numbers that differ, so that none can stand in another's place: the three
// run-length types, the colour-mapped ones by type and by map, and files cut
// short at each depth, an image ID counted in what the header promises.
TEST(FaceReasons, NumbersFromTheHeaderInTheirPlaces) {
    const std::string rle = ", which the viewer does not read; save it uncompressed (ImageMagick: -compress None; "
                            "GIMP: untick \"RLE compression\")";
    const std::string mapped = ", which the viewer does not read; save it as true colour (ImageMagick: -type "
                               "TrueColorAlpha; GIMP: Image > Mode > RGB)";
    const std::string cut = ": the file was cut short; save or copy it again";
    const struct {
        Bytes file;
        std::string line;
    } cases[] = {
        {tgaFile(tgaHeader(9, 4, 4, 8), Bytes(16, 1)), "face5.tga: run-length encoded (image type 9)" + rle},
        {tgaFile(tgaHeader(11, 4, 4, 8), Bytes(16, 1)), "face5.tga: run-length encoded (image type 11)" + rle},
        {tgaFile(tgaHeader(1, 4, 4, 8, 0, 0), Bytes(16, 1)),
         "face5.tga: colour-mapped (image type 1, colour-map type 0)" + mapped},
        {tgaFile(tgaHeader(2, 4, 4, 8, 0, 1), Bytes(16, 1)),
         "face5.tga: colour-mapped (image type 2, colour-map type 1)" + mapped},
        {truncated(tgaFile(tgaHeader(2, 4, 2, 32, 5), Bytes(32, 1)), 40),
         "face5.tga: is 40 bytes long, but its header promises 55 (4 x 2 pixels at 32 bits)" + cut},
        {truncated(tgaFile(tgaHeader(2, 2, 8, 24), Bytes(48, 1)), 30),
         "face5.tga: is 30 bytes long, but its header promises 66 (2 x 8 pixels at 24 bits)" + cut},
        {truncated(tgaFile(tgaHeader(3, 16, 1, 8, 2), Bytes(16, 1)), 21),
         "face5.tga: is 21 bytes long, but its header promises 36 (16 x 1 pixels at 8 bits)" + cut},
    };
    for (const auto& c : cases) {
        const std::string path = writeScratch("face5.tga", c.file);
        TgaTexture loader;
        ASSERT_EQ(loader.load(path.c_str()), 0) << c.line;
        EXPECT_EQ(refusalReason("face5.tga", loader, 0), c.line);
    }
}

// A side that is no power of two gets the nearest from 1 to 512, the smaller
// where two are as near (3 between 2 and 4, 384 between 256 and 512), and
// 512 for any side past it; the line gives width before height.
TEST(FaceReasons, NearestWorkingSize) {
    const struct {
        int width, height;
        const char* nearest;
    } cases[] = {
        {3, 5, "2 x 4"},       {6, 7, "4 x 8"},         {48, 49, "32 x 64"},    {384, 385, "256 x 512"},
        {383, 300, "256 x 256"}, {0, 2, "1 x 2"},       {767, 1000, "512 x 512"}, {65535, 1, "512 x 1"},
        {96, 97, "64 x 128"},  {191, 192, "128 x 128"},
    };
    for (const auto& c : cases) {
        const std::string path = writeScratch("sized.tga", tgaFile(tgaHeader(3, c.width, c.height, 8),
                                                                  Bytes(static_cast<std::size_t>(c.width) * c.height)));
        TgaTexture loader;
        ASSERT_EQ(loader.load(path.c_str()), 1);
        const std::string n = c.nearest;
        const std::string resize = n.substr(0, n.find(' ')) + "x" + n.substr(n.rfind(' ') + 1);
        EXPECT_EQ(refusalReason("face4.tga", loader, TGA_ERROR_NOT_POWER_OF_TWO),
                  "face4.tga: is " + std::to_string(c.width) + " x " + std::to_string(c.height) +
                      " pixels; each side must be a power of two from 1 to 512 (the nearest is " + n +
                      "): resize it, e.g. ImageMagick -resize " + resize + "!");
    }
}

// The face maker a reason names: the one installed beside the viewer, by
// its name where the search path holds exactly the viewer's folder, else by
// its path; a viewer without one beside it (the build's) names the script.
TEST(FaceReasons, FaceMakerNamedAsItCanBeRun) {
    const std::string bin = scratchSubdir("with-maker");
    const std::string maker = bin + "/orvalis-make-faces";
    ASSERT_TRUE(writeFile(maker, Bytes{'#', '!'}));
    ASSERT_EQ(chmod(maker.c_str(), 0755), 0);
    const std::string bare = scratchSubdir("without-maker");
    const std::string script = "bash scripts/make-faces.sh";
    const struct {
        std::string dir;
        std::string path;
        std::string want;
    } cases[] = {
        {bin, "/usr/bin:" + bin + ":/bin", "orvalis-make-faces"},
        {bin, bin, "orvalis-make-faces"},
        {bin, "/usr/bin:/bin", maker},
        {bin, "", maker},
        {bin, bin + "x:/bin", maker},
        {bin, bin.substr(0, bin.size() - 1) + ":/bin", maker},
        {bare, "/usr/bin:" + bare, script},
        {"", "/usr/bin", script},
    };
    for (const auto& c : cases)
        EXPECT_EQ(faceMakerCommand(c.dir, c.path.c_str()), c.want) << c.dir << " on " << c.path;
    EXPECT_EQ(faceMakerCommand(bin, nullptr), maker);
    // One that cannot be run is no command.
    ASSERT_EQ(chmod(maker.c_str(), 0644), 0);
    EXPECT_EQ(faceMakerCommand(bin, bin.c_str()), script);
}

// A RIFF file that is not WebP (a sound, say) is not called a WebP picture:
// both of WebP's signatures must be there.
TEST(FaceReasons, RiffWithoutWebPIsNoWebP) {
    Bytes riff{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    riff.resize(64, 0);
    const std::string path = writeScratch("face2.tga", riff);
    TgaTexture loader;
    const std::string line = refusalReason("face2.tga", loader, loader.load(path.c_str()));
    EXPECT_EQ(line.find("WebP"), std::string::npos) << line;
    EXPECT_NE(line.find("image type 70"), std::string::npos) << line;
}

// A working folder whose name is longer than any fixed line buffer: the line
// keeps all of it, and its remedy after it.
TEST(FaceReasons, LongFolderKeepsTheWholeLine) {
    std::string folder = scratchSubdir("long");
    const std::string part(100, 'd');
    while (folder.size() < 700) {
        folder += "/" + part;
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << folder;
    }
    const ChildResult child = runInChild([&] {
        if (chdir(folder.c_str()) != 0)
            return 1;
        TgaTexture loader;
        std::fputs(refusalReason("face3.tga", loader, loader.load("face3.tga")).c_str(), stdout);
        return 0;
    });
    ASSERT_EQ(child.exitStatus, 0);
    EXPECT_EQ(child.output, "face3.tga: not found (No such file or directory); put it in " + folder +
                                ", the folder the viewer starts in");
}

} // namespace
