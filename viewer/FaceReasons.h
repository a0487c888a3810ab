// What the viewer tells a person about a face image it could not use, or one
// that will stand upside down: one line naming the file, the cause with the
// numbers from the file, and the fix. Composed from what the loader saw of
// the file (its status, sizes and reading), so the reasons cannot drift from
// its checks; the file is not opened again.
#pragma once

#include <string>

class TgaTexture;

// Why `fileName` left its face untextured; `result` is what loadAndCreate
// returned for it, `loader` the object it used.
std::string refusalReason(const char* fileName, const TgaTexture& loader, int result);

// For a face that loaded: a warning if its header says the top row is stored
// first (the rows are drawn in file order), else empty.
std::string orientationWarning(const char* fileName, const TgaTexture& loader);

// The command that makes faces of pictures, as the reasons name it for a
// viewer in `viewerDir` with the shell's search path `path` (may be null):
// the installed face maker beside an installed viewer, by its name alone
// where `path` holds that folder; else the project's script, run from the
// project's folder.
std::string faceMakerCommand(const std::string& viewerDir, const char* path);
