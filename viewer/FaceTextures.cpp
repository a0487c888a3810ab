// The six face textures, one loader object reused for all six files.
#include "FaceReasons.h"
#include "Viewer.h"
#include "ViewerText.h"

#include "TgaTexture.h"

#include <cstdio>
#include <string>

void loadFaceTextures() {
    TgaTexture loader;
    char fileName[16];
    for (int i = 0; i < kFaceCount; ++i) {
        // The name exists whether or not the file loads: a failed face is
        // drawn untextured rather than with another face's image.
        faceTextures[i] = loader.genTextureName();
        std::snprintf(fileName, sizeof fileName, kFaceFileFormat, i + 1);
        const int result = loader.loadAndCreate(fileName, faceTextures[i], 0, 0);
        std::string note;
        if (result != 1) {
            std::printf(kLoadFailureFormat, fileName);
            note = refusalReason(fileName, loader, result);
        } else {
            note = orientationWarning(fileName, loader);
        }
        if (!note.empty()) {
            // Standard output is flushed first, so that where both streams go
            // to one file the line still follows the face's message.
            std::fflush(stdout);
            std::fprintf(stderr, "%s\n", note.c_str());
        }
    }
}
