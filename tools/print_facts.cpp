// print-facts json|sh: the viewer's facts that the build, the scripts and the
// web page need, printed from the C++ constants that define them, so that no
// other language writes them again or reads them out of C++ sources:
//   json  for CMake, the page's build and the browser tests;
//   sh    lines a shell script sources (the face maker, the shell tests).
// Built and run by scripts/facts.sh; it needs no library, not even GL.
#include "TgaFormat.h"
#include "Viewer.h"
#include "ViewerText.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string jsonString(const char* text) {
    std::string out = "\"";
    for (const char* c = text; *c; ++c) {
        switch (*c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        default:
            if (static_cast<unsigned char>(*c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", *c);
                out += escaped;
            } else {
                out += *c;
            }
        }
    }
    return out + "\"";
}

// Single-quoted for the shell: a quote inside closes, escapes and reopens.
std::string shellString(const char* text) {
    std::string out = "'";
    for (const char* c = text; *c; ++c)
        out += *c == '\'' ? std::string("'\\''") : std::string(1, *c);
    return out + "'";
}

const char* boolean(bool on) { return on ? "true" : "false"; }

std::vector<std::string> faceFiles() {
    std::vector<std::string> files;
    for (int number = 1; number <= kFaceCount; ++number) {
        char name[64];
        std::snprintf(name, sizeof name, kFaceFileFormat, number);
        files.push_back(name);
    }
    return files;
}

void printJson() {
    const ViewerState start{};
    std::printf("{\n");
    std::printf("  \"windowTitle\": %s,\n", jsonString(kWindowTitle).c_str());
    std::printf("  \"windowSide\": %d,\n", kWindowSide);
    std::printf("  \"displayMode\": %u,\n", kDisplayMode);
    // The WebGL context the display mode asks for: each attribute from its bit.
    std::printf("  \"contextAttributes\": {\"alpha\": %s, \"depth\": %s, \"stencil\": %s, \"antialias\": %s},\n",
                boolean(kDisplayMode & kGlutAlpha), boolean(kDisplayMode & kGlutDepth),
                boolean(kDisplayMode & kGlutStencil), boolean(kDisplayMode & kGlutMultisample));
    std::printf("  \"faceCount\": %d,\n", kFaceCount);
    std::printf("  \"faceFileFormat\": %s,\n", jsonString(kFaceFileFormat).c_str());
    std::printf("  \"faceFiles\": [");
    const std::vector<std::string> files = faceFiles();
    for (std::size_t i = 0; i < files.size(); ++i)
        std::printf("%s%s", i ? ", " : "", jsonString(files[i].c_str()).c_str());
    std::printf("],\n");
    std::printf("  \"installedFaceMaker\": %s,\n", jsonString(kInstalledFaceMaker).c_str());
    std::printf("  \"loadFailureFormat\": %s,\n", jsonString(kLoadFailureFormat).c_str());
    std::printf("  \"helpText\": %s,\n", jsonString(kHelpText).c_str());
    // The modes the keys switch, as the program starts.
    std::printf("  \"startingModes\": {\"transparency\": %s, \"orthographic\": %s, \"clockwise\": %s, "
                "\"spin\": %s},\n",
                boolean(start.transparencyOn), boolean(start.orthographicOn), boolean(start.clockwiseFront),
                boolean(start.spinOn));
    std::printf("  \"tga\": {\"headerBytes\": %zu, \"trueColour\": %d, \"greyScale\": %d, \"topRowFirst\": %d, "
                "\"fields\": {",
                kTgaHeaderBytes, kTgaTrueColour, kTgaGreyScale, kTgaTopRowFirst);
    bool first = true;
    for (const TgaField& field : kTgaFields) {
        std::printf("%s%s: {\"at\": %zu, \"bytes\": %zu}", first ? "" : ", ", jsonString(field.name).c_str(),
                    field.at, field.bytes);
        first = false;
    }
    std::printf("}}\n}\n");
}

void printShell() {
    std::printf("# The viewer's facts, printed by tools/print_facts.cpp.\n");
    std::printf("ORVALIS_WINDOW_TITLE=%s\n", shellString(kWindowTitle).c_str());
    std::printf("ORVALIS_FACE_COUNT=%d\n", kFaceCount);
    std::printf("ORVALIS_FACE_FILE_FORMAT=%s\n", shellString(kFaceFileFormat).c_str());
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "json") == 0) {
        printJson();
    } else if (argc == 2 && std::strcmp(argv[1], "sh") == 0) {
        printShell();
    } else {
        std::fprintf(stderr, "usage: print-facts json|sh\n");
        return 2;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
