// web-fixtures DIR: writes the files the browser tests hand the web page, and
// prints on standard output, as JSON, what the page must then show: the test
// faces' blends (the same colours and tolerance as the native end-to-end
// test) and the viewer's own texts.
//   DIR/faces/face1.tga ... face6.tga  the uniform translucent test faces
//   DIR/refused/face3.tga              run-length encoded, so refused
//   DIR/hostile/face1.tga              a 65535 x 65535 x 32 header on 20 bytes
#include "TestFaces.h"
#include "TgaBytes.h"
#include "ViewerText.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace {

std::string json(const Rgb& c) {
    return "[" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + "]";
}

std::string json(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else
            out += c;
    }
    return out + "\"";
}

bool write(const std::string& path, const Bytes& bytes) {
    if (writeFile(path, bytes))
        return true;
    std::fprintf(stderr, "web-fixtures: cannot write %s\n", path.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: web-fixtures DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    for (const char* sub : {"", "/faces", "/refused", "/hostile"})
        mkdir((dir + sub).c_str(), 0755);
    if (!writeFaces(dir + "/faces", false)) {
        std::fprintf(stderr, "web-fixtures: cannot write the test faces into %s/faces\n", dir.c_str());
        return 1;
    }
    if (!write(dir + "/refused/" + faceFileName(3), tgaFile(tgaHeader(10, 4, 4, 24), Bytes(48, 1))) ||
        !write(dir + "/hostile/" + faceFileName(1), tgaFile(tgaHeader(2, 65535, 65535, 32), Bytes(2, 0))))
        return 1;

    const Rgb front = kFaceColour[0];
    std::printf("{\n");
    std::printf("  \"title\": %s,\n", json(kWindowTitle).c_str());
    std::printf("  \"faceNames\": [");
    for (int n = 1; n <= 6; ++n)
        std::printf("%s%s", n > 1 ? ", " : "", json(faceFileName(n)).c_str());
    std::printf("],\n");
    std::printf("  \"help\": %s,\n", json(kHelpText).c_str());
    std::printf("  \"refusedLine\": %s,\n", json(loadFailureLine(3)).c_str());
    std::printf("  \"hostileLine\": %s,\n", json(loadFailureLine(1)).c_str());
    std::printf("  \"tolerance\": %d,\n", kColourTolerance);
    std::printf("  \"black\": %s,\n", json(kBlack).c_str());
    std::printf("  \"front\": %s,\n", json(front).c_str());
    std::printf("  \"twoPasses\": %s,\n", json(over(front, kFaceColour[1])).c_str());
    std::printf("  \"frontOverRight\": %s,\n", json(over(front, kFaceColour[3])).c_str());
    std::printf("  \"clockwise\": %s,\n", json(scaled(front, kFaceOpacity)).c_str());
    // The back face alone over black: the first face the two passes draw there.
    std::printf("  \"backAlone\": %s,\n", json(scaled(kFaceColour[1], kFaceOpacity)).c_str());
    std::printf("  \"leftOverRight\": %s,\n", json(over(kFaceColour[2], kFaceColour[3])).c_str());
    // 90 degrees about x (a drag down): the top face comes to the front.
    std::printf("  \"topOverBottom\": %s\n", json(over(kFaceColour[4], kFaceColour[5])).c_str());
    std::printf("}\n");
    return 0;
}
