// A 100,000-triangle lit sphere drawn per frame into a 640 x 480 32-bit
// frame with a depth buffer (clear, transform, shading, culling and fill)
// in the Gouraud (0), flat (3) and outline (7) modes, against, in the same
// run: memset of the frame, the plain transform loop of the vertex-transform
// benchmark over the mesh's vertices, and, when Mesa's off-screen library
// is found, the same triangles drawn by it with softpipe and with
// single-threaded llvmpipe (smooth, flat and line polygons). Times are ms
// per frame.
//
// Mesa picks its driver once a process: each Mesa frame is drawn in a child
// process (one warm-up frame, then the timed one), whose frame time is the
// iteration's manual time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/BenchPerVertex.h"
#include "bench/BenchSphereFrame.h"
#include "render/context/RenderContext.h"
#include "render/image/DibImage.h"

#if defined(VORIZ_HAVE_OSMESA)
#include <GL/osmesa.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#endif

namespace {

using namespace bench_sphere;

void Gouraud(benchmark::State& state) { DrawFrame(state, 0); }
void Flat(benchmark::State& state) { DrawFrame(state, 3); }
void Outline(benchmark::State& state) { DrawFrame(state, 7); }
BENCHMARK(Gouraud)->Unit(benchmark::kMillisecond);
BENCHMARK(Flat)->Unit(benchmark::kMillisecond);
BENCHMARK(Outline)->Unit(benchmark::kMillisecond);

// References in the same run.
void MemsetFrame(benchmark::State& state) {
    std::vector<uint8_t> frame(static_cast<size_t>(kWidth) * kHeight * 4);
    for (auto _ : state) {
        std::memset(frame.data(), 0x40, frame.size());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(MemsetFrame)->Unit(benchmark::kMillisecond);

void PlainTransformOfTheMesh(benchmark::State& state) {
    const SphereMesh& m = Sphere();
    std::vector<float> out(m.positions.size());
    const float view[16] = {kFocal, 0, 0, 0, 0, -kFocal, 0, 0, 0, 0, 0, 1, 320 * kDistance, 240 * kDistance, 0,
                            kDistance};
    for (auto _ : state) {
        PlainRowVectorTransformLoop(m.positions.data(), m.positions.size(), view, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    ReportPerVertex(state, static_cast<int64_t>(m.positions.size() / 3));
}
BENCHMARK(PlainTransformOfTheMesh)->Unit(benchmark::kMillisecond);

#if defined(VORIZ_HAVE_OSMESA)

enum class GlStyle { Smooth, Flat, Lines };

// One frame in the child: clear, lighting, the sphere as GL triangles.
void DrawGlFrame(const SphereMesh& m) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLfloat light[4] = {-0.48f, 0.64f, 0.6f, 0.0f};  // GL looks down -z
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    glTranslatef(0.0f, 0.0f, -kDistance);
    glScalef(1.0f, 1.0f, -1.0f);  // the context's depth grows with z
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m.triangles.size()), GL_UNSIGNED_INT, m.triangles.data());
    glFinish();
}

// In a child process: the driver, a context, one warm-up frame and the
// timed one; the seconds go back through the pipe (negative: failed).
[[noreturn]] void GlChild(int fd, const char* driver, GlStyle style) {
    setenv("GALLIUM_DRIVER", driver, 1);
    setenv("LP_NUM_THREADS", "0", 1);
    double seconds = -1.0;
    const SphereMesh& m = Sphere();
    std::vector<uint8_t> frame(static_cast<size_t>(kWidth) * kHeight * 4);
    OSMesaContext gl = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    if (gl && OSMesaMakeCurrent(gl, frame.data(), GL_UNSIGNED_BYTE, kWidth, kHeight)) {
        glViewport(0, 0, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        const double near = 0.5;
        glFrustum(-near * 320 / kFocal, near * 320 / kFocal, -near * 240 / kFocal, near * 240 / kFocal, near, 10.0);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_COLOR_MATERIAL);
        glColor3f(0.9f, 0.55f, 0.2f);
        const GLfloat ambient[4] = {0.15f, 0.15f, 0.15f, 1.0f};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        glShadeModel(style == GlStyle::Flat ? GL_FLAT : GL_SMOOTH);
        glPolygonMode(GL_FRONT_AND_BACK, style == GlStyle::Lines ? GL_LINE : GL_FILL);
        glClearColor(0.0f, 0.0f, 0.25f, 1.0f);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, m.positions.data());
        glNormalPointer(GL_FLOAT, 0, m.normals.data());
        DrawGlFrame(m);
        const auto start = std::chrono::steady_clock::now();
        DrawGlFrame(m);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const size_t centre = 4 * (static_cast<size_t>(kWidth) * (kHeight / 2) + kWidth / 2);
        if (std::memcmp(&frame[centre], &frame[0], 3) == 0) seconds = -1.0;  // nothing drawn there
    }
    if (gl) OSMesaDestroyContext(gl);
    const ssize_t written = write(fd, &seconds, sizeof seconds);
    _exit(written == sizeof seconds ? 0 : 1);
}

void MesaFrame(benchmark::State& state, const char* driver, GlStyle style) {
    Sphere();  // built before the fork, outside the timing
    for (auto _ : state) {
        int fds[2];
        double seconds = -1.0;
        if (pipe(fds) == 0) {
            const pid_t child = fork();
            if (child == 0) {
                close(fds[0]);
                GlChild(fds[1], driver, style);
            }
            close(fds[1]);
            if (child > 0) {
                if (read(fds[0], &seconds, sizeof seconds) != sizeof seconds) seconds = -1.0;
                waitpid(child, nullptr, 0);
            }
            close(fds[0]);
        }
        if (seconds < 0.0) {
            state.SkipWithError("Mesa's off-screen context failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
    ReportFrames(state);
}

void SoftpipeSmooth(benchmark::State& state) { MesaFrame(state, "softpipe", GlStyle::Smooth); }
void SoftpipeFlat(benchmark::State& state) { MesaFrame(state, "softpipe", GlStyle::Flat); }
void SoftpipeLines(benchmark::State& state) { MesaFrame(state, "softpipe", GlStyle::Lines); }
void LlvmpipeSmooth(benchmark::State& state) { MesaFrame(state, "llvmpipe", GlStyle::Smooth); }
void LlvmpipeFlat(benchmark::State& state) { MesaFrame(state, "llvmpipe", GlStyle::Flat); }
void LlvmpipeLines(benchmark::State& state) { MesaFrame(state, "llvmpipe", GlStyle::Lines); }
BENCHMARK(SoftpipeSmooth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(SoftpipeFlat)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(SoftpipeLines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(LlvmpipeSmooth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(LlvmpipeFlat)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(LlvmpipeLines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

#endif

}  // namespace
