// scripts/make-faces.sh on two pictures made here with ImageMagick: one with
// transparent corners and a band across its top, one running from blue at the
// top to yellow at the bottom. The six faces must load, stand upright (the
// first row in the file is the picture's bottom) and keep what the picture
// hides hidden. Last, the demo's own faces as the build makes them.
#include "TgaBytes.h"
#include "TgaFormat.h"
#include "TgaTexture.h"
#include "support/Child.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// RGBA of pixel (x, t) of a loaded 32-bit face, t counted from the first row.
const unsigned char* at(const TgaTexture& t, int x, int row) {
    return t.pixels + (static_cast<std::size_t>(row) * static_cast<std::size_t>(t.width) + x) * 4;
}

TEST(MakeFaces, PicturesBecomeUprightTranslucentFaces) {
    const std::string dir = scratchSubdir("own");
    const std::string round = dir + "/round.png", gradient = dir + "/gradient.jpg";
    ASSERT_EQ(runCommand({"convert", "-size", "300x200", "xc:none", "-fill", "red", "-draw", "circle 150,100 150,10",
                          "-fill", "yellow", "-draw", "rectangle 0,0 299,20", round}),
              0);
    ASSERT_EQ(runCommand({"convert", "-size", "64x48", "gradient:blue-yellow", gradient}), 0);
    ASSERT_EQ(runCommand({"bash", ORVALIS_MAKE_FACES, dir + "/faces", round, gradient}), 0);

    for (int face = 1; face <= 6; ++face) {
        const std::string path = dir + "/faces/face" + std::to_string(face) + ".tga";
        TgaTexture t;
        ASSERT_EQ(t.load(path.c_str()), 1) << path;
        EXPECT_EQ(t.width, 256);
        EXPECT_EQ(t.height, 256);
        EXPECT_EQ(t.bitsPerPixel, 32);
        std::FILE* f = std::fopen(path.c_str(), "rb");
        unsigned char header[kTgaHeaderBytes] = {};
        ASSERT_EQ(std::fread(header, 1, sizeof header, f), sizeof header);
        std::fclose(f);
        EXPECT_EQ(decodeTgaHeader(header).descriptor & kTgaTopRowFirst, 0) << path;

        const unsigned char* bottom = at(t, 128, 0);
        const unsigned char* top = at(t, 128, 255);
        if (face % 2 == 1) { // the round picture, again on faces 3 and 5
            EXPECT_EQ(at(t, 0, 0)[3], 0);     // the lower corners stay clear
            EXPECT_EQ(at(t, 255, 0)[3], 0);
            EXPECT_EQ(bottom[3], 0);          // below the circle
            EXPECT_GT(top[0], 200);           // the yellow band at the top
            EXPECT_GT(top[1], 200);
            const unsigned char* centre = at(t, 128, 128);
            EXPECT_GT(centre[0], 200);        // red, at 0.6 of its opacity
            EXPECT_NEAR(centre[3], 153, 2);
        } else {
            EXPECT_GT(bottom[0], 200); // yellow at the bottom
            EXPECT_LT(bottom[2], 60);
            EXPECT_LT(top[0], 60);     // blue at the top
            EXPECT_GT(top[2], 200);
            EXPECT_NEAR(top[3], 153, 2);
        }
    }
}

// The bytes of a file.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The B, G, R, A bytes of the pixel at column x of stored row `row` of a
// 256 x 256, 32-bit file with an 18-byte header.
std::string pixel(const std::string& file, int x, int row) {
    return file.substr(18 + (static_cast<std::size_t>(row) * 256 + x) * 4, 4);
}

TEST(MakeFaces, APictureThatIsNotSquareIsCroppedToItsMiddleSquare) {
    // 128 x 64: yellow strips 32 wide left and right of a middle square whose
    // quadrants are red, green (top), blue, white (bottom).
    const std::string dir = scratchSubdir("wide");
    const std::string wide = dir + "/wide.png";
    ASSERT_EQ(runCommand({"convert", "-size", "128x64", "xc:rgb(250,250,0)",
                          "-fill", "rgb(250,0,0)", "-draw", "rectangle 32,0 63,31",
                          "-fill", "rgb(0,250,0)", "-draw", "rectangle 64,0 95,31",
                          "-fill", "rgb(0,0,250)", "-draw", "rectangle 32,32 63,63",
                          "-fill", "rgb(250,250,250)", "-draw", "rectangle 64,32 95,63", wide}),
              0);
    ASSERT_EQ(runCommand({"bash", ORVALIS_MAKE_FACES, dir + "/faces", wide}), 0);
    const std::string face = contents(dir + "/faces/face1.tga");
    ASSERT_EQ(face.size(), 18u + 256 * 256 * 4);
    // Uncompressed true-colour, 256 x 256, 32 bits, 8 alpha bits, bottom row first.
    EXPECT_EQ(face.substr(0, 18), std::string("\0\0\2\0\0\0\0\0\0\0\0\0\0\1\0\1\x20\x08", 18));
    // Stored rows from the bottom: blue and white first, red and green last,
    // each at 0.6 of its opacity (153); no yellow at the left and right edges.
    EXPECT_EQ(pixel(face, 40, 40), std::string("\xfa\0\0\x99", 4));         // blue
    EXPECT_EQ(pixel(face, 215, 40), std::string("\xfa\xfa\xfa\x99", 4));    // white
    EXPECT_EQ(pixel(face, 40, 215), std::string("\0\0\xfa\x99", 4));        // red
    EXPECT_EQ(pixel(face, 215, 215), std::string("\0\xfa\0\x99", 4));       // green
    EXPECT_EQ(pixel(face, 0, 215), std::string("\0\0\xfa\x99", 4));
    EXPECT_EQ(pixel(face, 255, 40), std::string("\xfa\xfa\xfa\x99", 4));
}

TEST(MakeFaces, AFileThatIsNoPictureStopsItBeforeAnythingIsWritten) {
    const std::string dir = scratchSubdir("nopicture");
    const std::string good = dir + "/good.png", text = dir + "/notes.txt", empty = dir + "/empty.png";
    ASSERT_EQ(runCommand({"convert", "-size", "8x8", "xc:red", good}), 0);
    ASSERT_TRUE(writeFile(text, Bytes{'n', 'o', 't', 'e', 's', '\n'}));
    ASSERT_TRUE(writeFile(empty, Bytes{}));
    const struct {
        std::string file, line;
    } cases[] = {
        {text, "make-faces: " + text + " is not a picture ImageMagick can read\n"},
        {empty, "make-faces: " + empty + " is empty, not a picture\n"},
        {dir + "/missing.png", "make-faces: " + dir + "/missing.png does not exist\n"},
        {dir, "make-faces: " + dir + " is not a file\n"},
    };
    for (const auto& c : cases) {
        const std::string faces = dir + "/faces";
        // The good picture first: nothing of it may be written either.
        const ChildResult r = runInChild([&] {
            const std::string command = "bash '" ORVALIS_MAKE_FACES "' '" + faces + "' '" + good + "' '" + c.file +
                                        "' 2>&1";
            const int status = std::system(command.c_str());
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        });
        EXPECT_EQ(r.exitStatus, 1) << c.file;
        EXPECT_EQ(r.output, c.line);
        struct stat st;
        EXPECT_NE(stat(faces.c_str(), &st), 0) << "the faces folder was made for " << c.file;
    }
}

// The opacity a person gives in the environment, at its two ends (1 keeps a
// picture's own alpha whole, 0 hides it all); the first frame of an
// animation; and six pictures, the most it takes, each on its own face and
// said so, and nothing else in the folder; a seventh, or none, refused by
// its usage line before anything is written.
TEST(MakeFaces, OpacityFramesAndCountAtTheirEdges) {
    const std::string dir = scratchSubdir("edges");
    const std::string animation = dir + "/-two-frames.gif";
    // A red frame, then a blue one.
    ASSERT_EQ(runCommand({"convert", "-size", "8x8", "xc:rgb(255,0,0)", "xc:rgb(0,0,255)", animation}), 0);
    const struct {
        const char* opacity;
        std::string pixel;
    } opacities[] = {{"1", std::string("\0\0\xff\xff", 4)}, {"0", std::string("\0\0\xff\0", 4)}};
    for (const auto& o : opacities) {
        const std::string faces = dir + "/opacity-" + o.opacity;
        // Named as it is in its folder, so that the name starts with the dash.
        ASSERT_EQ(runCommand({"env", "-C", dir, std::string("ORVALIS_FACE_OPACITY=") + o.opacity, "bash",
                              ORVALIS_MAKE_FACES, faces, "-two-frames.gif"}),
                  0);
        for (int face = 1; face <= 6; ++face)
            EXPECT_EQ(pixel(contents(faces + "/face" + std::to_string(face) + ".tga"), 128, 128), o.pixel)
                << "opacity " << o.opacity << ", face " << face;
    }

    // Six colours, and the blue each face should get, in B, G, R, A order.
    std::vector<std::string> args = {"env", "ORVALIS_FACE_OPACITY=1", "bash", ORVALIS_MAKE_FACES, dir + "/six"};
    for (int n = 1; n <= 6; ++n) {
        const std::string picture = dir + "/colour" + std::to_string(n) + ".png";
        ASSERT_EQ(runCommand({"convert", "-size", "4x4", "xc:rgb(0,0," + std::to_string(n * 40) + ")", picture}), 0);
        args.push_back(picture);
    }
    // The command's status and what it printed, both streams.
    const auto run = [](const std::vector<std::string>& command) {
        return runInChild([&] {
            std::string line;
            for (const std::string& word : command)
                line += "'" + word + "' ";
            const int status = std::system((line + "2>&1").c_str());
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        });
    };
    const ChildResult six = run(args);
    ASSERT_EQ(six.exitStatus, 0) << six.output;
    std::string said;
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(pixel(contents(dir + "/six/face" + std::to_string(n) + ".tga"), 3, 3),
                  std::string(1, static_cast<char>(n * 40)) + std::string("\0\0\xff", 3))
            << "face " << n;
        said += dir + "/six/face" + std::to_string(n) + ".tga from " + args[4 + n] + "\n";
    }
    EXPECT_EQ(six.output, said);
    std::vector<std::string> written;
    if (DIR* folder = opendir((dir + "/six").c_str())) {
        while (const dirent* entry = readdir(folder))
            if (entry->d_name[0] != '.')
                written.push_back(entry->d_name);
        closedir(folder);
    }
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"face1.tga", "face2.tga", "face3.tga", "face4.tga", "face5.tga",
                                                 "face6.tga"}));

    const std::string usage = "usage: bash scripts/make-faces.sh DIR PICTURE... (one to six pictures)\n";
    std::vector<std::string> seven(args.begin() + 2, args.end());
    seven[2] = dir + "/seven";
    seven.push_back(seven.back());
    const std::vector<std::string> none = {"bash", ORVALIS_MAKE_FACES, dir + "/none"};
    for (const auto& [name, command] : {std::pair{"seven", seven}, std::pair{"none", none}}) {
        const ChildResult r = run(command);
        EXPECT_EQ(r.exitStatus, 2) << name;
        EXPECT_EQ(r.output, usage) << name;
        struct stat st;
        EXPECT_NE(stat((dir + "/" + name).c_str(), &st), 0) << name;
    }
}

// The demo's own faces, as the build makes them (tools/make_faces.cpp): each
// 256 x 256, 32-bit, bottom row first; an opaque frame 16 pixels wide around
// a translucent interior (alpha 80) of the frame's colour, a colour of its
// own on each face; its number drawn in opaque white, 16 pixels to a dot of
// a 5 x 7 digit centred on the face. Where it cannot write, it says so and
// fails.
TEST(MakeFaces, TheDemosOwnFaces) {
    std::vector<std::string> colours;
    for (int face = 1; face <= 6; ++face) {
        const std::string file = contents(std::string(ORVALIS_DEMO_FACES) + "/face" + std::to_string(face) + ".tga");
        ASSERT_EQ(file.size(), 18u + 256 * 256 * 4) << "face " << face;
        EXPECT_EQ(file.substr(0, 18), std::string("\0\0\2\0\0\0\0\0\0\0\0\0\0\1\0\1\x20\x08", 18));
        const std::string frame = pixel(file, 2, 2);
        EXPECT_EQ(frame[3], '\xff') << "face " << face;
        for (const auto& [x, row] : {std::pair{15, 128}, std::pair{240, 128}, std::pair{128, 15}, std::pair{128, 240}})
            EXPECT_EQ(pixel(file, x, row), frame) << "face " << face << ", frame at " << x << ", " << row;
        for (const auto& [x, row] : {std::pair{16, 16}, std::pair{239, 239}, std::pair{40, 200}})
            EXPECT_EQ(pixel(file, x, row), frame.substr(0, 3) + '\x50') << "face " << face << " at " << x << ", " << row;
        // The digit, 80 x 112 from (88, 72) counted from the top left: the
        // 1 leaves its first and last columns empty, the others fill them.
        int left = 256, right = 0, top = 256, bottom = 0;
        for (int row = 0; row < 256; ++row)
            for (int x = 0; x < 256; ++x)
                if (pixel(file, x, row) == std::string("\xff\xff\xff\xff", 4)) {
                    left = std::min(left, x), right = std::max(right, x + 1);
                    top = std::min(top, 255 - row), bottom = std::max(bottom, 256 - row);
                }
        EXPECT_EQ(left, face == 1 ? 104 : 88) << "face " << face;
        EXPECT_EQ(right, face == 1 ? 152 : 168) << "face " << face;
        EXPECT_EQ(top, 72) << "face " << face;
        EXPECT_EQ(bottom, 184) << "face " << face;
        EXPECT_NE(frame.substr(0, 3), std::string("\xff\xff\xff", 3));
        for (const std::string& other : colours)
            EXPECT_NE(frame.substr(0, 3), other) << "face " << face << " has another face's colour";
        colours.push_back(frame.substr(0, 3));
    }

    // A folder it cannot write into stops it with the file it could not write.
    const std::string notAFolder = writeScratch("not-a-folder", Bytes{'x'});
    const ChildResult r = runInChild([&] {
        const int status = std::system(("'" ORVALIS_DEMO_MAKER "' '" + notAFolder + "' 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    });
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.output, "make-faces: cannot write " + notAFolder + "/face1.tga\n");
}

} // namespace
