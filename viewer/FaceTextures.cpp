// The six face textures, one loader object reused for all six files.
#include "FaceReasons.h"
#include "Viewer.h"
#include "ViewerText.h"

#include "TgaTexture.h"

#include <cstdio>

void loadFaceTextures() {
    TgaTexture loader;
    char fileName[16];
    for (int i = 0; i < 6; ++i) {
        // The name exists whether or not the file loads: a failed face is
        // drawn untextured rather than with another face's image.
        faceTextures[i] = loader.genTextureName();
        std::snprintf(fileName, sizeof fileName, kFaceFileFormat, i + 1);
        const int result = loader.loadAndCreate(fileName, faceTextures[i], 0, 0);
        if (result != 1) {
            std::printf(kLoadFailureFormat, fileName);
            // The reason follows its message also where both streams go to one file.
            std::fflush(stdout);
            std::fprintf(stderr, "%s\n", refusalReason(fileName, loader, result).c_str());
        } else {
            const std::string warning = orientationWarning(fileName);
            if (!warning.empty()) {
                std::fflush(stdout);
                std::fprintf(stderr, "%s\n", warning.c_str());
            }
        }
    }
}
