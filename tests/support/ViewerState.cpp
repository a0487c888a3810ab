#include "ViewerState.h"

#include "Child.h"
#include "Viewer.h"

#include <GL/freeglut.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <stdexcept>
#include <tuple>

namespace {

// Every state variable but faceTextures, by reference, as Viewer.h lists them.
auto stateVariables() {
    return std::tie(windowWidth, windowHeight, windowTitle, transparencyOn, orthographicOn, clockwiseFront, spinOn,
                    objectScale, zoomFactor, orthoHalfExtent, eye, target, cameraHeading, rotation, lastMouseX,
                    lastMouseY, dragState);
}

template <typename... T>
std::tuple<std::decay_t<T>...> valuesOf(const std::tuple<T&...>& variables) {
    return variables;
}

// The viewer's state is constant-initialised, so it holds its initial values
// before this snapshot is taken during dynamic initialisation.
const auto kInitialState = valuesOf(stateVariables());
const auto kInitialTextures = [] {
    std::array<unsigned int, 6> names{};
    std::copy(std::begin(faceTextures), std::end(faceTextures), names.begin());
    return names;
}();

} // namespace

void resetViewerState() {
    stateVariables() = kInitialState;
    std::copy(kInitialTextures.begin(), kInitialTextures.end(), faceTextures);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glBlendFunc(GL_ONE, GL_ZERO);
    glFrontFace(GL_CCW);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glLineWidth(1.0f);
    glutIdleFunc(nullptr);
}

std::string initIn(const std::string& dir) {
    char previous[4096];
    if (getcwd(previous, sizeof previous) == nullptr || chdir(dir.c_str()) != 0)
        throw std::runtime_error("cannot enter " + dir);
    const std::string out = capturedStdout(init);
    if (chdir(previous) != 0)
        throw std::runtime_error("cannot go back to the working directory");
    return out;
}

std::string startViewerIn(const std::string& dir) {
    resetViewerState();
    const std::string out = initIn(dir);
    reshape(windowWidth, windowHeight);
    return out;
}
