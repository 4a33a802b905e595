// The preview stage: a scene's frame posed, lit, drawn through the renderer
// and handed back as a picture, as the host's preview window shows it.
//
// RenderScenePreview poses the frame as the host does (the movie's current
// frame, then Scene::UpdateAll), runs the depth pass of every light that
// casts shadows (Light::RenderDepthMap, when shadows are asked for), draws
// every displayed figure's and universe-level actor's mesh through the
// scene's current camera into an offscreen buffer with a renderer, and
// hands back the picture. A caller drawing several frames hands it the
// same PreviewBuffers each time and pays for the buffers once. The image
// maps of the scene's textured actors and figures are loaded once the frame
// is posed (ImageMapLibrary::LoadSceneMaps) and released when the picture is
// drawn; a map file that cannot be read draws in its material's colour and
// is named in unreadMaps.
//
// While it runs, the scene's owner is a relay (PreviewOwner) that answers
// the redraw a depth pass asks for (message 1072): it draws the
// shadow-casting actors depth-only through the shadow camera into a render
// context of the map's side and stores the projected depths in the light's
// map (FillDepthMap). Every other message goes on to the scene's own owner.
//
// While it draws, the random table the shadow lookup's jitter reads is
// drawn from a fixed seed (so a frame is the same picture every time) and
// put back afterwards, with the runtime generator.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Matrix4.h"
#include "engine/math/Vec3.h"
#include "engine/scene/EngineOwner.h"
#include "platform/pictures/Picture.h"

class Camera;
class Light;
struct ImageDescriptor;
class OffscreenWorld;
class RenderDevice;
class Scene;

inline constexpr int32_t kPreviewDefaultWidth = 640;
inline constexpr int32_t kPreviewDefaultHeight = 480;
// The widest and tallest picture: what an offscreen world takes.
inline constexpr int32_t kPreviewMaxSide = 8191;

struct PreviewSettings {
    float frame = 0.0f;  // the file's frame, from 0
    int32_t width = kPreviewDefaultWidth;
    int32_t height = kPreviewDefaultHeight;
    // Run the lights' depth passes; without, every light's map is freed and
    // nothing is in shadow.
    bool shadows = true;
    // A display-mode code for the document (0: the scene's own).
    int32_t displayMode = 0;
};

enum class PreviewStatus : int32_t {
    Ok = 0,
    BadSize = -1,       // width or height outside 1 .. kPreviewMaxSide
    NoCamera = -2,      // the scene has no current camera
    NoBuffer = -3,      // the offscreen buffer or its renderer could not be made
    FrameOutside = -4,  // the frame is not one of the scene's
};

// What a caller that draws several frames keeps between them: the offscreen
// buffer (its pixels, renderer and depth buffer) while the picture's size
// holds, and the depth pass's renderer of each map side the last frame used.
// The buffers belong to the scene they last drew: a frame of another scene
// frees them first. Release (or the end of the object) frees everything;
// the lights keep their own maps (Light::RenderDepthMap).
class PreviewBuffers {
public:
    PreviewBuffers();
    ~PreviewBuffers();
    PreviewBuffers(const PreviewBuffers&) = delete;
    PreviewBuffers& operator=(const PreviewBuffers&) = delete;

    void Release();

    // For the preview pass. A frame of scene starts: buffers of another
    // scene are freed.
    void BeginFrame(const Scene* scene);
    // The offscreen buffer of width x height with its renderer, kept while
    // the size holds; null when it cannot be made.
    OffscreenWorld* WorldOf(int32_t width, int32_t height);
    // The depth pass's renderer of side n (drawing into a colour buffer of
    // its own), one per side; null when it cannot be made.
    RenderDevice* DepthDeviceOf(int32_t n);
    // The frame is drawn: the kept renderers drop the textures they cached
    // (the scene's maps go with the frame), and the depth renderers of sides
    // the frame did not use are freed.
    void EndFrame();

private:
    struct DepthDevice;
    const Scene* scene_ = nullptr;
    std::unique_ptr<OffscreenWorld> world_;
    std::vector<std::unique_ptr<DepthDevice>> depthDevices_;
};

// Draws the scene's frame; picture is left empty unless the result is Ok
// (its storage is reused). unreadMaps (may be null) receives the engine path
// of every map file the drawing wanted but could not read, each once: the
// Windows path it was looked for at (EngineMapFile, MapFileLookup.h), or the
// map's name when it could not be looked for.
// buffers (may be null: made and freed for this frame) are the buffers kept
// across frames; a frame drawn with them is the picture a fresh draw gives.
PreviewStatus RenderScenePreview(Scene* scene, const PreviewSettings& settings, Picture* picture,
                                 std::vector<std::string>* unreadMaps = nullptr, PreviewBuffers* buffers = nullptr);

// The scene owner during a preview pass.
class PreviewOwner : public OwnerRelay {
public:
    explicit PreviewOwner(EngineOwner* target, PreviewBuffers* buffers = nullptr)
        : OwnerRelay(target), buffers_(buffers) {}
    // 1072 during a light's depth pass: fills that light's map (drawn with
    // the buffers' depth renderer when there are buffers); anything else
    // goes to the target.
    int32_t SceneNotify(Scene* scene, int32_t message) override;

private:
    PreviewBuffers* buffers_;
};

// Draws every displayed figure's and universe-level actor's mesh through the
// scene's current camera with the renderer in use. During a depth pass the
// actors that cast no shadow draw nothing, and the picture is drawn half a
// pixel to the right and down (map element c holds the depth at pixel
// coordinate c), with a parallel camera's depths squeezed (see
// FillDepthMap). screen, when given, receives the camera's screen matrix
// (world to pixels) as the camera made it, before any actor's drawing
// changed the scene's copy.
void DrawSceneActors(Scene* scene, Matrix4* screen = nullptr);

// The renderer's lights become the scene's lights that are on, in world
// space (actors draw with the identity light transform): a light's +z axis
// (the direction from a lit surface towards it), its colour times its
// intensity as diffuse and specular colour, and for a spot light its
// position and cone, without fall-off unless it sets a distance range. A
// scene without a light that is on keeps the renderer's lights as they are.
void LoadSceneLights(Scene* scene, RenderDevice* renderer);

// The world point seen at pixel (x, y) (its centre) whose stored depth is
// stored, for a camera of focal length focal (0: parallel) whose screen
// matrix has the inverse inverseScreen, drawn with depth base and depth
// scale as the preview draws: the pixel and its projected depth
// (ProjectedDepthOf, with parallelOffset) carried back through
// inverseScreen. False where nothing was drawn or the point is not finite.
bool WorldPointAtPixel(const Matrix4& inverseScreen, float focal, int32_t stored, int32_t base, float depthScale,
                       float parallelOffset, int32_t x, int32_t y, Vec3* world);

// Darkens each drawn pixel of picture by the shadows of the scene's lights:
// its channels are multiplied by the product, over the lights that cast
// shadows and have a depth map, of Light::ShadowAt at the world point the
// pixel shows (depth: the preview's depth buffer, picture's size).
void ApplySceneShadows(Scene* scene, const ImageDescriptor& depth, int32_t base, float depthScale,
                       const Matrix4& screen, Picture* picture);

// The depth pass's drawing: the shadow-casting actors through the shadow
// camera (the scene's current camera, whose parent is light), depth only,
// into a render context of the map's side (depthMapSide), then the light's
// map filled from its depth buffer. Nothing without a map, nor when
// depthMapSize is no longer the map's side (the camera maps the picture to
// depthMapSize; the depth pass then refuses the map). Through a parallel
// camera the depths are drawn squeezed and stretched back when stored
// (kParallelDepthSqueeze). buffers (may be null: a renderer made for this
// pass) give the renderer of the map's side.
void FillDepthMap(Scene* scene, Light* light, PreviewBuffers* buffers = nullptr);

// The conversion of one stored depth into the shadow camera's projected
// depth (larger is nearer). The preview hands the renderer the screen matrix
// M of the camera (camera space to pixels through the projection of focal f)
// with a depth scale s, and the renderer keeps per pixel base + 2^27 q, q the
// reciprocal of its vertex depth:
// - perspective (f not 0): the vertex depth is -w / s with w = z / f (z the
//   camera-space z, negative in front), so q = f s / d for d = -z; the
//   projected depth f (z - 1) / z = f (1 + 1 / d) is then f + q / s;
// - parallel (f 0): the preview puts -10 in place of M's element 14 (the
//   camera-space z of the world's origin, m14), so the vertex depth is
//   (m14 + 10 - z) / s; the projected depth z is then m14 + 10 - s / q, and
//   parallelOffset is m14 + 10.
// A value at or below base was not drawn: 0.
float ProjectedDepthOf(int32_t stored, int32_t base, float depthScale, float focal, float parallelOffset);
// Fills map (rows of n floats) from a depth buffer of n x n values (rows
// of n).
void StoreProjectedDepths(const int32_t* depths, int32_t n, int32_t base, float depthScale, float focal,
                          float parallelOffset, float* map);

// The software renderer drawing into colour, n x n 32-bit pixels (rows of
// n, top first), with a depth buffer of that size and clip; one reference
// held by the caller (RenderDevice::Release). Null when it cannot be made.
RenderDevice* MakeSquareRenderDevice(int32_t n, uint32_t* colour);
// The renderer of an offscreen buffer (null without one).
RenderDevice* RendererOf(OffscreenWorld& world);
// A renderer kept for the next frame (made by one of the above) drops the
// textures it cached.
void ForgetCachedTextures(RenderDevice* renderer);
