/*
 * Composes the one-line explanations printed for a face image that was refused or will stand
 * upside down. Control starts in refusalReason, which looks at the load result and then at the
 * loader's status, and hands over to the helper that knows that kind of failure. The helpers work
 * from the sizes, header bytes and error numbers the loader holds, so the loader must still
 * describe the file being named when they are called. Advice on converting pictures also depends
 * on where the running program lies and on PATH.
 */
#include "FaceReasons.h"

#include "TgaFormat.h"
#include "TgaTexture.h"
#include "ViewerText.h"

#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The remedies, as the two tools people make TGA files with spell them.
constexpr char kUncompressed[] =
    "save it uncompressed (ImageMagick: -compress None; GIMP: untick \"RLE compression\")";
constexpr char kTrueColour[] =
    "save it as true colour (ImageMagick: -type TrueColorAlpha; GIMP: Image > Mode > RGB)";
constexpr char kThirtyTwoBit[] = "save it with 32 bits per pixel (ImageMagick: -type TrueColorAlpha -depth 8)";
constexpr char kSaveAgain[] = "save or copy it again";

// The attribute has the compiler check the arguments against the pattern, as it does for printf.
// It stands on a declaration of its own because GCC does not accept it there on a definition.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
    // Sized from what the line needs: a working folder's name may be long.
    va_list args;
    va_start(args, pattern);
    va_list measuring;
    // The measuring pass uses up its argument list, so it gets a copy and `args` stays fresh for
    // the pass that writes.
    va_copy(measuring, args);
    const int length = std::vsnprintf(nullptr, 0, pattern, measuring);
    va_end(measuring);
    // A negative length means the pattern could not be formatted; the result is then an empty
    // string.
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, pattern, args);
    va_end(args);
    return text;
}

// A file in the working directory whose name differs from `fileName` only in
// case, or empty.
std::string sameNameOtherCase(const char* fileName) {
    std::string found;
    if (DIR* dir = opendir(".")) {
        while (const dirent* entry = readdir(dir))
            if (strcasecmp(entry->d_name, fileName) == 0 && std::strcmp(entry->d_name, fileName) != 0) {
                // Copied before closedir, since the entry's storage belongs to the open directory
                // stream.
                found = entry->d_name;
                break;
            }
        closedir(dir);
    }
    return found;
}

// `error` is the errno value of the failed open, passed by value, so the directory search here
// cannot disturb the text strerror gives for it.
std::string cannotOpen(const char* fileName, int error) {
    if (error == ENOENT) {
        const std::string other = sameNameOtherCase(fileName);
        if (!other.empty())
            return format("%s: not found, but %s is there; names are case-sensitive: rename it to %s", fileName,
                          other.c_str(), fileName);
        // getcwd returns null when the path does not fit or the folder is gone; the message then
        // uses general words instead.
        char folder[4096];
        return format("%s: not found (%s); put it in %s, the folder the viewer starts in", fileName,
                      std::strerror(error), getcwd(folder, sizeof folder) ? folder : "the current folder");
    }
    if (error == EACCES)
        return format("%s: cannot be opened (%s); let the viewer read it: chmod a+r %s", fileName,
                      std::strerror(error), fileName);
    return format("%s: cannot be opened (%s)", fileName, std::strerror(error));
}

// The kind of picture whose file starts with these bytes, by the signatures
// its format opens with, or null for none of them.
const char* pictureKind(const unsigned char* bytes, std::size_t got) {
    // The length test comes before memcmp, so no byte past `got` is compared: with 2 bytes read,
    // "BM" can match but "GIF87a" cannot. strlen measures the signature, so none may contain a
    // zero byte.
    const auto starts = [&](const char* signature, std::size_t at = 0) {
        const std::size_t n = std::strlen(signature);
        return got >= at + n && std::memcmp(bytes + at, signature, n) == 0;
    };
    if (starts("\x89PNG\r\n\x1a\n"))
        return "a PNG picture";
    if (starts("\xff\xd8\xff"))
        return "a JPEG picture";
    if (starts("GIF87a") || starts("GIF89a"))
        return "a GIF picture";
    // RIFF also opens WAV and AVI files; the name at offset 8, after the four-byte size, tells
    // them apart.
    if (starts("RIFF") && starts("WEBP", 8))
        return "a WebP picture";
    if (starts("BM"))
        return "a BMP picture";
    return nullptr;
}

// The first matching cause wins: type 9 is both run-length encoded and colour-mapped, and is
// reported as run-length encoded.
std::string wrongType(const char* fileName, const TgaHeader& h) {
    if (h.imageType == 9 || h.imageType == 10 || h.imageType == 11)
        return format("%s: run-length encoded (image type %d), which the viewer does not read; %s", fileName,
                      h.imageType, kUncompressed);
    // The colour-map test also catches type 2 with a map, which the last message would describe as
    // a type the viewer reads.
    if (h.imageType == 1 || h.colourMapType != 0)
        return format("%s: colour-mapped (image type %d, colour-map type %d), which the viewer does not read; %s",
                      fileName, h.imageType, h.colourMapType, kTrueColour);
    return format("%s: image type %d, which the viewer does not read (it reads 2, true colour, and 3, grey-scale, "
                  "both uncompressed); %s",
                  fileName, h.imageType, kTrueColour);
}

// The order matters: each test rules out a cause that would make the later messages untrue, and
// the header is decoded only once all its bytes are known to be there.
std::string tooShortOrTooLarge(const char* fileName, const TgaReading& r) {
    // On Linux a folder can be opened for reading, and only the read fails, so this case shows up
    // here and not in cannotOpen.
    if (r.readError == EISDIR)
        return format("%s: is a folder, not an image file; put the image there under that name", fileName);
    if (r.readError != 0)
        return format("%s: could not be read (%s); %s", fileName, std::strerror(r.readError), kSaveAgain);
    if (r.fileBytes < 0)
        return format("%s: ended before its image did (it is not a regular file); %s", fileName, kSaveAgain);
    if (r.headerBytes < kTgaHeaderBytes)
        return format("%s: is %lld bytes long, shorter than the %zu-byte TGA header: it is not a TGA image or was "
                      "cut short; %s",
                      fileName, r.fileBytes, kTgaHeaderBytes, kSaveAgain);
    const TgaHeader h = decodeTgaHeader(r.header);
    if (r.noMemory)
        return format("%s: %d x %d pixels at %d bits needs %llu bytes, more memory than could be had; make it at "
                      "most %d x %d pixels (ImageMagick: -resize 256x256!)",
                      fileName, h.width, h.height, h.depth, static_cast<unsigned long long>(r.blockBytes),
                      TGA_MAX_SIDE, TGA_MAX_SIDE);
    // Header, then the optional ID field, then the pixels: with an 18-byte header, no ID and a
    // block of 262144 bytes (256 x 256 at 32 bits), 262162 bytes are promised.
    const std::uint64_t promised = kTgaHeaderBytes + static_cast<unsigned>(h.idLength) + r.blockBytes;
    return format("%s: is %lld bytes long, but its header promises %llu (%d x %d pixels at %d bits): the file "
                  "was cut short; %s",
                  fileName, r.fileBytes, static_cast<unsigned long long>(promised), h.width, h.height, h.depth,
                  kSaveAgain);
}

// The power of two from 1 to TGA_MAX_SIDE nearest to `side` (the smaller of
// two as near).
int nearestSide(int side) {
    int best = 1;
    for (int p = 1; p <= TGA_MAX_SIDE; p *= 2) {
        const int distance = p > side ? p - side : side - p;
        const int bestDistance = best > side ? best - side : side - best;
        // Strictly less keeps the smaller power on a tie: side 3 is 1 away from both 2 and 4 and
        // gives 2. Side 0 gives 1, and a side beyond the limit gives the largest power allowed.
        if (distance < bestDistance)
            best = p;
    }
    return best;
}

// Each side is rounded by itself, so 100 x 60 gives 128 x 64 and the proportions may change; the
// "!" makes ImageMagick accept that.
std::string wrongSize(const char* fileName, const TgaTexture& loader) {
    const int w = nearestSide(loader.width), h = nearestSide(loader.height);
    return format("%s: is %d x %d pixels; each side must be a power of two from 1 to %d (the nearest is %d x %d): "
                  "resize it, e.g. ImageMagick -resize %dx%d!",
                  fileName, loader.width, loader.height, TGA_MAX_SIDE, w, h, w, h);
}

// The face maker as a person types it where this viewer runs from, so that
// the advice works as printed.
std::string faceMaker() {
    char exe[4096];
    // readlink writes no terminator, so one byte is held back for it.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return faceMakerCommand("", std::getenv("PATH"));
    exe[n] = '\0';
    const char* slash = std::strrchr(exe, '/');
    // Cuts at the last slash without keeping it: /usr/local/bin/viewer gives /usr/local/bin. A
    // program directly under the root gives an empty folder, which faceMakerCommand answers with
    // the script.
    const std::size_t dirLength = slash != nullptr ? static_cast<std::size_t>(slash - exe) : 0;
    return faceMakerCommand(std::string(exe, dirLength), std::getenv("PATH"));
}

} // namespace

std::string faceMakerCommand(const std::string& viewerDir, const char* path) {
    const std::string installed = viewerDir + "/" + kInstalledFaceMaker;
    // The empty folder is tested as well, because `installed` would then name a file in the root
    // directory.
    if (viewerDir.empty() || access(installed.c_str(), X_OK) != 0)
        return "bash scripts/make-faces.sh";
    // By its name alone where the shell finds it there.
    for (const char* dir = path != nullptr ? path : ""; *dir != '\0';) {
        const char* end = std::strchr(dir, ':');
        const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - dir) : std::strlen(dir);
        // The whole entry must equal the folder as text. An entry spelled otherwise, say with a
        // trailing slash, does not match, and the full path is returned, which works too.
        if (viewerDir.compare(0, std::string::npos, dir, length) == 0)
            return kInstalledFaceMaker;
        dir += length;
        // Steps over one colon only, so "::" yields an empty entry, which cannot equal the
        // non-empty folder.
        if (*dir == ':')
            ++dir;
    }
    return installed;
}

// The size refusal is recognised from `result`, the others from the loader's status.
std::string refusalReason(const char* fileName, const TgaTexture& loader, int result) {
    if (result == TGA_ERROR_NOT_POWER_OF_TWO)
        return wrongSize(fileName, loader);
    const TgaReading& r = loader.reading();
    switch (loader.status) {
    case TGA_ERROR_OPEN:
        return cannotOpen(fileName, r.openError);
    case TGA_ERROR_TYPE:
        // Signatures are tried before the header is decoded, since another format's bytes make
        // nonsense fields: a PNG's "P" and "N" would be reported as colour-map type 80 and image
        // type 78.
        if (const char* kind = pictureKind(r.header, r.headerBytes))
            return format("%s: is %s, not a TGA image, and the viewer reads only uncompressed TGA; make faces of it "
                          "with: %s DIR %s (it writes %s to %s into DIR)",
                          fileName, kind, faceMaker().c_str(), fileName, format(kFaceFileFormat, 1).c_str(),
                          format(kFaceFileFormat, kFaceCount).c_str());
        return wrongType(fileName, decodeTgaHeader(r.header));
    case TGA_ERROR_DEPTH:
        return format("%s: has %d bits per pixel; the viewer reads 8, 24 or 32: %s", fileName, loader.bitsPerPixel,
                      kThirtyTwoBit);
    default:
        return tooShortOrTooLarge(fileName, r);
    }
}

std::string orientationWarning(const char* fileName, const TgaTexture& loader) {
    const TgaReading& r = loader.reading();
    // The length is tested first, because the descriptor means something only in a complete
    // header. The empty string tells the caller to print nothing.
    if (r.headerBytes < kTgaHeaderBytes || (decodeTgaHeader(r.header).descriptor & kTgaTopRowFirst) == 0)
        return {};
    return format("%s: warning: stored top row first (its header says so), and the viewer draws rows in file "
                  "order, so it stands upside down; store it bottom row first (ImageMagick: convert %s -flip "
                  "-orient BottomLeft -compress None %s; or %s)",
                  fileName, fileName, fileName, faceMaker().c_str());
}
