// display() on a real 640 x 640 context with six 256 x 256 32-bit faces,
// against the same context doing only clear and swap (the floor), and against
// the same GL calls made inline, as a bare program would make them. A batch
// of frames ends with glFinish so the rasterizer's work is inside the time.
#include "BenchFiles.h"
#include "Viewer.h"

#include <GL/freeglut.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>

namespace {

constexpr int kFramesPerBatch = 20;

void noDisplay() {}

void openWindow() {
    int argc = 1;
    char name[] = "frame-bench";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(kDisplayMode);
    glutInitWindowSize(kWindowSide, kWindowSide);
    glutCreateWindow("frame-bench");
    glutDisplayFunc(noDisplay);
    for (int i = 0; i < 50; ++i)
        glutMainLoopEvent();

    char previous[4096];
    const std::string faces = benchFaceFolder(256);
    if (getcwd(previous, sizeof previous) == nullptr || chdir(faces.c_str()) != 0)
        std::perror("faces");
    init();
    if (chdir(previous) != 0)
        std::perror("chdir");
    reshape(kWindowSide, kWindowSide);
    rotation = Vec3(20.0f, 30.0f, 0.0f); // a turned cube shows five faces
}

void startFrames(bool transparent) {
    if (transparencyOn != static_cast<int>(transparent))
        keyboard('t', 0, 0);
}

void BM_Display(benchmark::State& state) {
    startFrames(state.range(0) != 0);
    for (auto _ : state) {
        for (int i = 0; i < kFramesPerBatch; ++i) {
            idle(); // spinning, as the user sees it
            display();
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kFramesPerBatch);
}

// What a program with no state of its own would send for the same picture.
void bareFrame(bool transparent) {
    static const float corners[6][4][3] = {
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},     {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
        {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}, {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},
        {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},     {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}};
    static const float st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 0, 5, 0, 0, 4, 0, 1, 0);
    glRotatef(rotation[0], 1, 0, 0);
    glRotatef(rotation[1], 0, 1, 0);
    glRotatef(rotation[2], 0, 0, 1);
    glScalef(1.5f, 1.5f, 1.5f);
    auto cube = [] {
        for (int f = 0; f < 6; ++f) {
            glBindTexture(GL_TEXTURE_2D, faceTextures[f]);
            glBegin(GL_QUADS);
            for (int c = 0; c < 4; ++c) {
                glTexCoord2f(st[c][0], st[c][1]);
                glVertex3f(corners[f][c][0], corners[f][c][1], corners[f][c][2]);
            }
            glEnd();
        }
    };
    if (transparent) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        cube();
        glCullFace(GL_BACK);
        cube();
        glDisable(GL_CULL_FACE);
    } else {
        cube();
    }
    glutSwapBuffers();
}

void BM_BareSameWork(benchmark::State& state) {
    const bool transparent = state.range(0) != 0;
    startFrames(transparent);
    for (auto _ : state) {
        for (int i = 0; i < kFramesPerBatch; ++i) {
            for (int a = 0; a < 3; ++a)
                rotation[a] = static_cast<float>(rotation[a] + rotation[a] / 1000.0);
            bareFrame(transparent);
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kFramesPerBatch);
}

void BM_ClearSwap(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < kFramesPerBatch; ++i) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glutSwapBuffers();
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kFramesPerBatch);
}

// The spin grows the angles without bound; every case starts from one view.
void resetView(const benchmark::State&) { rotation = Vec3(20.0f, 30.0f, 0.0f); }

BENCHMARK(BM_ClearSwap)->Setup(resetView)->UseRealTime();
BENCHMARK(BM_Display)->Arg(1)->Arg(0)->Setup(resetView)->UseRealTime();
BENCHMARK(BM_BareSameWork)->Arg(1)->Arg(0)->Setup(resetView)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    openWindow();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
