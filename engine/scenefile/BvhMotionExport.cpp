/*
 * Bakes a movie's motion into keys, then writes it as BVH text: a hierarchy of nested joints,
 * followed by the channel values of each movie frame. One depth-first walk over the same set of
 * actors produces both sections, so the values come out in the order in which the hierarchy
 * declared their channels. A shared BvhExportContext carries the output, mode, scale and current
 * depth through the walk, and the mode picks both the channels declared and the matching value
 * writer. BvhExportRun brackets the work: it keys the frames, engages the inky chains, and on any
 * exit releases them and puts the movie back at its frame.
 */
#include "engine/scenefile/BvhMotionExport.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/FixedField.h"
#include "base/ScopedRestore.h"
#include "base/StatusBoundary.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorTreeWalk.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Figure.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/OpenSceneStream.h"
#include "engine/fileio/OpenStream.h"
#include "engine/math/EulerAngles.h"
#include "engine/math/MatrixRotation.h"
#include "engine/port/ObjList.h"
#include "engine/port/PortStrings.h"
#include "engine/port/WritableRoots.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "engine/scenefile/BvhFigureMotion.h"

namespace {

constexpr char kBvhGroundName[] = "GROUND";
constexpr float kBvhFigureHeight = 72.0f;  // the height a figure is scaled to
constexpr int32_t kBvhPathBytes = 512;

// One run of tabs serves every indentation: "%.*s" with a precision of n prints only its first n
// characters, so depth 3 gives three tabs without a loop. The extra byte holds the terminator.
struct BvhTabRun {
    char text[kBvhExportMaxIndent + 1] = {};
};
constexpr BvhTabRun kBvhTabs = [] {
    BvhTabRun run;
    for (int32_t i = 0; i < kBvhExportMaxIndent; ++i) run.text[i] = '\t';
    return run;
}();

// Keeps the precision within the tab run. Joints nested deeper than the limit are still written,
// only without further indentation, since the braces carry the nesting.
int32_t BvhIndent(int32_t depth) { return std::clamp(depth, 0, kBvhExportMaxIndent); }

// A missing channel counts as 0, so the actor still fills its column and later columns do not
// shift.
float BvhChannelValue(Channel* channel) {
    float value = 0.0f;
    if (channel) channel->GetValue(&value);
    return value;
}

// An actor's rotation order (order[k]: the axis of its k-th applied
// rotation) and the current values of its rotation channels by axis.
struct BvhRotations {
    int32_t order[3] = {0, 1, 2};
    float byAxis[3] = {0.0f, 0.0f, 0.0f};

    explicit BvhRotations(const Actor* actor) {
        Channel* channels[3] = {nullptr, nullptr, nullptr};
        actor->GetRotationOrder(order, &channels[0], &channels[1], &channels[2]);
        // The entries index byAxis and kNames, so an axis outside 0 to 2 is replaced by 0 before
        // anything uses it.
        for (int32_t& axis : order)
            if (axis < 0 || axis > 2) axis = 0;
        for (int32_t axis = 0; axis < 3; ++axis) byAxis[axis] = BvhChannelValue(channels[axis]);
    }
    // The BVH channel name of the k-th applied rotation.
    const char* Name(int32_t k) const {
        static constexpr const char* kNames[3] = {"Xrotation", "Yrotation", "Zrotation"};
        return kNames[order[k]];
    }
};

// The joint name of actor in the context's mode.
void BvhJointName(const Actor* actor, const BvhExportContext& context, char* out, size_t size) {
    // Scene mode keeps the whole name with its spaces replaced; the other modes drop what follows
    // the last colon, so "hip:1" is written as "hip".
    if (context.mode == kBvhExportScene) {
        CopyToField(out, size, actor->internalName);
        SpacesToUnderscores(out);
    } else {
        CopyNameWithoutSuffix(actor->internalName, out, size);
    }
}

Vec3 BvhOrigin(const Actor* actor) {
    Vec3 origin;
    actor->GetOrigin(&origin);
    return origin;
}

void WriteJointHeader(Actor* actor, BvhExportContext& context) {
    FileStream* out = context.output;
    char name[kObjectNameBytes];
    BvhJointName(actor, context, name, sizeof name);
    const BvhRotations r(actor);
    const Vec3 origin = BvhOrigin(actor);
    const float s = context.scale;
    // Depth 0 opens a ROOT. Scene export starts its walk at depth 1 instead, below the WORLD_ROOT
    // that ExportBvh writes itself.
    if (context.depth == 0) {
        out->Printf("ROOT %s\n{\n", name);
        if (context.mode == kBvhExportScene)
            out->Printf("\tOFFSET\t%f %f %f\n", double{origin.x * s}, double{origin.y * s}, double{origin.z * s});
        else
            out->Printf("\tOFFSET\t0.00  0.00  0.00 \n");
        // Rotations are declared last applied first: order {0, 1, 2} gives Zrotation Yrotation
        // Xrotation. The value writers print a[2], a[1], a[0] to match, so the two must change
        // together.
        if (context.mode == kBvhExportRotations)
            out->Printf("\tCHANNELS 6 Xposition Yposition Zposition %s %s %s\n", r.Name(2), r.Name(1), r.Name(0));
        else
            out->Printf("\tCHANNELS 9 Xposition Yposition Zposition %s %s %s Xscale Yscale Zscale\n", r.Name(2),
                        r.Name(1), r.Name(0));
        return;
    }
    const int32_t n = BvhIndent(context.depth);
    const char* tabs = kBvhTabs.text;
    // A joint's offset runs from its parent's origin to its own, then is scaled: with y origins of
    // 0.5 and 0.4 and a scale of 90, the y offset is 9. Without a parent the base is zero.
    const Vec3 base = actor->parent ? BvhOrigin(actor->parent) : Vec3{};
    out->Printf("%.*sJOINT %s\n%.*s{\n", n, tabs, name, n, tabs);
    out->Printf("%.*s\tOFFSET\t%f %f %f\n", n, tabs, double{(origin.x - base.x) * s}, double{(origin.y - base.y) * s},
                double{(origin.z - base.z) * s});
    if (context.mode == kBvhExportRotations)
        out->Printf("%.*s\tCHANNELS 3 %s %s %s\n", n, tabs, r.Name(2), r.Name(1), r.Name(0));
    else
        out->Printf("%.*s\tCHANNELS 9 Xposition Yposition Zposition %s %s %s Xscale Yscale Zscale\n", n, tabs,
                    r.Name(2), r.Name(1), r.Name(0));
}

void WriteJointEnd(Actor* actor, BvhExportContext& context) {
    FileStream* out = context.output;
    const int32_t n = BvhIndent(context.depth);
    const char* tabs = kBvhTabs.text;
    // A leaf has no child joint whose offset would show its length, so an End Site gives its end
    // point relative to its own origin, in the same scale as the joints.
    if (!actor->children || actor->children->Count() == 0) {
        Vec3 end;
        actor->GetEndPoint(&end);
        const Vec3 origin = BvhOrigin(actor);
        const float s = context.scale;
        out->Printf("%.*s\tEnd Site\n%.*s\t{\n", n, tabs, n, tabs);
        out->Printf("%.*s\t\tOFFSET %f %f %f\n", n, tabs, double{(end.x - origin.x) * s},
                    double{(end.y - origin.y) * s}, double{(end.z - origin.z) * s});
        out->Printf("%.*s\t}\n", n, tabs);
    }
    if (context.depth == 0)
        out->Printf("}\n");
    else
        out->Printf("%.*s}\n", n, tabs);
}

// Rotations only: the channel angles, carried through the actor's
// orientation when it has one; a ROOT writes its position first.
void WriteRotationValues(Actor* actor, BvhExportContext& context) {
    const BvhRotations r(actor);
    // a[k] is the angle of the k-th applied rotation, not of axis k: with order {2, 0, 1}, a[0] is
    // the Z angle.
    float a[3] = {r.byAxis[r.order[0]], r.byAxis[r.order[1]], r.byAxis[r.order[2]]};
    if (actor->flags & kActorOrientation) {
        Matrix4 m;
        // The channel angles are in degrees and are converted for the matrix. Multiplying by the
        // orientation matrix on one side and its inverse on the other expresses the same turn in
        // different axes, from which the angles are then extracted again in the actor's own order.
        // MatMultiply must allow its result to be one of its operands, as it is here.
        MatRotateEulerOrder(r.byAxis[0] * kDegToRad, r.byAxis[1] * kDegToRad, r.byAxis[2] * kDegToRad, r.order, m);
        MatMultiply(actor->orientationMatrix, m, m);
        MatMultiply(m, actor->inverseOrientationMatrix, m);
        MatToEulerOrder(m, a, r.order, r.byAxis[0], r.byAxis[1], r.byAxis[2]);
    }
    FileStream* out = context.output;
    if (context.depth == 0) {
        const Vec3 origin = BvhOrigin(actor);
        const float s = context.scale;
        const float x = (BvhChannelValue(actor->FindChannelByName("xtran")) + origin.x) * s;
        // Subtracting the lowest end point height puts that point at y = 0. With a lowest height
        // of 0.1, a scale of 90, an origin at 0.5 and no translation, y is (0.5 - 0.1) * 90 = 36.
        const float y = (BvhChannelValue(actor->FindChannelByName("ytran")) + origin.y - context.lowestHeight) * s;
        const float z = (BvhChannelValue(actor->FindChannelByName("ztran")) + origin.z) * s;
        out->Printf("%f %f %f %f %f %f ", double{x}, double{y}, double{z}, double{a[2]}, double{a[1]}, double{a[0]});
    } else {
        out->Printf("%f %f %f ", double{a[2]}, double{a[1]}, double{a[0]});
    }
}

// Full transforms: the actor's transform relative to its parent, expressed
// about its origin, as translation, rotations and scale.
void WriteTransformValues(Actor* actor, BvhExportContext& context) {
    Matrix4 world;
    actor->GetWorldTransform(world);
    Matrix4 m = world;
    // Removes the parent's transform, leaving only the actor's own part. Without a parent the
    // world transform is used as it is.
    if (actor->parent) {
        Matrix4 parentWorld;
        actor->parent->GetWorldTransform(parentWorld);
        Matrix4 inverse;
        MatInvert(4, parentWorld.m, inverse.m);
        MatMultiplyAffine(world, inverse, m);
    }
    // Moves the transform's reference point to the actor's origin. For an identity transform the
    // product's translation equals the origin, and the subtraction brings it back to 0, so an
    // unmoved joint writes a zero translation.
    const Vec3 origin = BvhOrigin(actor);
    Matrix4 about;
    MatTranslate(origin.x, origin.y, origin.z, about);
    MatMultiply(about, m, m);
    m[12] -= origin.x;
    m[13] -= origin.y;
    m[14] -= origin.z;

    float sx = 1.0f, sy = 1.0f, sz = 1.0f, rx = 0.0f, ry = 0.0f, rz = 0.0f, tx = 0.0f, ty = 0.0f, tz = 0.0f;
    // Only the scale and translation from this call are written. The angles come from
    // MatToEulerOrder below, because they must follow the actor's own rotation order, which the
    // CHANNELS line declares.
    MatDecomposeSigned(m, &sx, &sy, &sz, &rx, &ry, &rz, &tx, &ty, &tz);
    const BvhRotations r(actor);
    float a[3] = {0.0f, 0.0f, 0.0f};
    MatToEulerOrder(m, a, r.order, r.byAxis[0], r.byAxis[1], r.byAxis[2]);
    // Joints below a ROOT are written with five significant digits, so 123.456 becomes 123.46.
    if (context.depth == 0)
        context.output->Printf("%f %f %f %f %f %f %f %f %f ", double{tx}, double{ty}, double{tz}, double{a[2]},
                               double{a[1]}, double{a[0]}, double{sx}, double{sy}, double{sz});
    else
        context.output->Printf("%.5g %.5g %.5g %.5g %.5g %.5g %.5g %.5g %.5g ", double{tx}, double{ty}, double{tz},
                               double{a[2]}, double{a[1]}, double{a[0]}, double{sx}, double{sy}, double{sz});
}

// Walks actor's exported subtree, depth first, with enter before and leave
// after each actor's children; context->depth is the level of the actor
// entered or left. Stops descending once the output has failed.
template <class Enter, class Leave>
bool WalkExported(Actor* actor, BvhExportContext* context, Enter&& enter, Leave&& leave) {
    if (!context || !context->output) return false;
    // An actor that is not exported writes nothing and counts as success, so callers can pass
    // every child without testing it first.
    if (!IsBvhExportedActor(actor)) return !context->output->HasWriteError();
    const int32_t top = context->depth;
    WalkActorTree(
        actor, IsBvhExportedActor,
        [&](Actor* a) {
            // The depth rises after enter and falls before leave, so both see the same level for
            // an actor: 0 for a ROOT, 1 for its children. WriteJointEnd needs this to align its
            // brace with the header's.
            enter(a, *context);
            ++context->depth;
            return !context->output->HasWriteError();
        },
        [&](Actor* a) {
            --context->depth;
            leave(a, *context);
        });
    // Restores the starting level however the walk ended, because the next sibling and the later
    // frame lines reuse the same context.
    context->depth = top;
    return !context->output->HasWriteError();
}

}  // namespace

// Decides which actors appear in both sections. Its answer for an actor must not change during an
// export, or the frame values would no longer line up with the declared channels.
bool IsBvhExportedActor(const Actor* actor) {
    if (!actor) return false;
    const TypeCode code = actor->GetTypeCode();
    return (code == kBodyPartCode || code == kPropCode) && !ActorNameMatches(actor, kBvhGroundName);
}

// Cuts at the last colon only, so "a:b:1" becomes "a:b". The copy comes first, so only a colon
// that fits in the buffer is found. A null name gives an empty string.
void CopyNameWithoutSuffix(const char* name, char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    CopyToField(buffer, size, name ? name : "");
    if (char* colon = std::strrchr(buffer, ':')) *colon = '\0';
}

bool WriteBvhHierarchy(Actor* actor, BvhExportContext* context) {
    return WalkExported(actor, context, WriteJointHeader, WriteJointEnd);
}

bool WriteBvhMotion(Actor* actor, BvhExportContext* context) {
    return WalkExported(
        actor, context,
        [](Actor* a, BvhExportContext& c) {
            if (c.mode == kBvhExportRotations)
                WriteRotationValues(a, c);
            else
                WriteTransformValues(a, c);
        },
        [](Actor*, BvhExportContext& c) {
            // Leaving a ROOT ends its line of values. In scene mode the walk never gets back to
            // depth 0, so ExportBvh ends the line there.
            if (c.depth == 0) c.output->Printf("\n");
        });
}

namespace {

// One export: the figures it bakes and writes, and what it puts back
// however it ends (the chains released, the movie at its frame).
class BvhExportRun {
public:
    // The movie must not be null, as its current frame is read here, before baking moves it.
    BvhExportRun(Scene* scene, MovieInfo* movie, int32_t mode)
        : scene_(scene), movie_(movie), mode_(mode), remembered_(static_cast<int32_t>(movie->GetCurrentFrame())) {}
    // Also runs when an exception unwinds the export. The chains are released only if EngageChains
    // completed.
    ~BvhExportRun() {
        if (engaged_)
            ForEachFigure([this](Figure* f) { f->ReleaseAllInkyChains(0, movie_->GetLastFrame(), false, false); });
        GoTo(remembered_);
    }
    BvhExportRun(const BvhExportRun&) = delete;
    BvhExportRun& operator=(const BvhExportRun&) = delete;

    // Every figure in the scene mode, else the current figure.
    template <class Fn>
    void ForEachFigure(Fn&& fn) const {
        if (mode_ != kBvhExportScene) {
            if (scene_->currentFigure) fn(scene_->currentFigure);
            return;
        }
        // Object lists count from 1, and null entries are skipped.
        for (int32_t i = 1; scene_->figures && i <= scene_->figures->Count(); ++i)
            if (auto* figure = static_cast<Figure*>(scene_->figures->GetAt(i))) fn(figure);
    }

    void GoTo(int32_t frame) { movie_->SetCurrentFrame(static_cast<float>(frame), 0, false); }

    // Keys every frame of the movie on the exported figures' actors with
    // their evaluated values.
    void BakeFrames() {
        for (int32_t f = 0; f < movie_->GetFrameCount(); ++f) {
            GoTo(f);
            // The loop below makes each figure current in turn while its actors are keyed. The
            // guard puts the original back after every frame, even if keying throws; the
            // destructor and the figure modes rely on it, since ForEachFigure reads currentFigure.
            const ScopedRestore<Figure*> current(scene_->currentFigure);
            ForEachFigure([this](Figure* figure) {
                scene_->currentFigure = figure;
                movie_->EvaluateActorKeys(figure->rootActor, true);
            });
        }
        // The hierarchy is written before the frame loop starts, so its offsets and the height
        // range are taken at the frame the movie was on, not at the last one baked.
        GoTo(remembered_);
    }

    void EngageChains() {
        const int32_t link = mode_ == kBvhExportScene ? 1 : 0;
        ForEachFigure(
            [this, link](Figure* f) { f->EngageAllInkyChains(0, movie_->GetLastFrame(), false, link, false); });
        engaged_ = true;
    }

    // Brings the scene's transforms to the current frame.
    void UpdateTransforms() {
        // The order matters: the frame's changes are propagated first, the chains are then solved
        // on the result, and pointing is applied last.
        scene_->PropagateChanges(true, true, true);
        ForEachFigure([](Figure* f) { f->SolveInkyChains(nullptr); });
        if (scene_->rootActor) scene_->rootActor->ApplyPointAt(false);
    }

private:
    Scene* scene_;
    MovieInfo* movie_;
    int32_t mode_;
    int32_t remembered_;
    bool engaged_ = false;
};

// A null actor or one without a child list calls write for nothing, so a missing root actor leaves
// the section empty.
template <class Write>
void ForEachBvhChild(Actor* actor, Write&& write) {
    if (!actor || !actor->children) return;
    for (int32_t i = 1; i <= actor->children->Count(); ++i) write(static_cast<Actor*>(actor->children->GetAt(i)));
}

int32_t ExportBvh(Scene* scene, FileStream* stream, int32_t mode) {
    if (!scene || (mode != kBvhExportScene && !scene->currentFigure)) return kBvhExportNoFigure;
    MovieInfo* movie = CurrentMovieInfo();
    if (!movie) return kBvhExportNoMovie;

    BvhExportRun run(scene, movie, mode);
    run.BakeFrames();
    run.EngageChains();

    BvhExportContext context;
    context.output = stream;
    context.mode = mode;
    Actor* top = nullptr;  // the actor whose children are written
    stream->Printf("HIERARCHY\n");
    if (mode == kBvhExportScene) {
        top = scene->rootActor;
        stream->Printf("ROOT WORLD_ROOT\n{\n\tOFFSET\t0 0 0\n\tCHANNELS 3 Xposition Yposition Zposition\n");
        // The level stays 1 for the motion section too, which makes the scene root's children
        // JOINTs rather than ROOTs in both sections.
        context.depth = 1;
        ForEachBvhChild(top, [&context](Actor* a) { WriteBvhHierarchy(a, &context); });
        stream->Printf("}\n");
    } else {
        top = scene->currentFigure->rootActor;
        context.scale = kBvhExportDefaultScale;
        if (top) {
            BvhHeightRange range;
            ForEachBvhChild(top, [&range](Actor* a) { WidenEndPointHeightRange(a, &range); });
            context.lowestHeight = range.lowest;
            context.highestHeight = range.highest;
            // Scales the figure to the fixed height: end points from 0.1 to 0.9 give 72 / 0.8 =
            // 90. A flat range keeps the default scale, avoiding a division by zero.
            if (range.highest != range.lowest) context.scale = kBvhFigureHeight / (range.highest - range.lowest);
        }
        ForEachBvhChild(top, [&context](Actor* a) { WriteBvhHierarchy(a, &context); });
    }

    const int32_t rate = movie->framesPerSecond;
    // A frame rate of zero or less falls back to 30 frames per second.
    const float frameTime = rate > 0 ? 1.0f / static_cast<float>(rate) : 1.0f / 30.0f;
    stream->Printf("MOTION\nFrames:     %d\nFrame Time: %f\n", movie->GetFrameCount(), double{frameTime});

    // Rotations are read from the channels; the other modes read the
    // transforms, which follow the frame only once the scene is updated.
    for (int32_t f = 0; f < movie->GetFrameCount() && !stream->HasWriteError(); ++f) {
        run.GoTo(f);
        if (mode != kBvhExportRotations) run.UpdateTransforms();
        // Fills the three position channels declared for WORLD_ROOT, which is no actor and so is
        // not reached by the walk.
        if (mode == kBvhExportScene) stream->Printf("0 0 0 ");
        ForEachBvhChild(top, [&context](Actor* a) { WriteBvhMotion(a, &context); });
        if (mode == kBvhExportScene) stream->Printf("\n");
    }
    return stream->HasWriteError() ? kBvhExportWriteFailed : kBvhExportOk;
}

}  // namespace

// Ends the use of an open stream either way: abandoned on failure, closed on success. Close can
// still fail, so its result decides the final status. The stream object itself stays with the
// caller.
int32_t ExportBvhMotionToStream(Scene* scene, FileStream* stream, int32_t mode) {
    if (!stream || !stream->IsOpen()) return kBvhExportNotOpened;
    const int32_t status = CatchAsStatus(kBvhExportNoMemory, [&] { return ExportBvh(scene, stream, mode); });
    if (status != kBvhExportOk) {
        stream->Abandon();
        return status;
    }
    return stream->Close() ? kBvhExportOk : kBvhExportWriteFailed;
}

int32_t ExportBvhMotion(Scene* scene, const char* path, int32_t mode) {
    return CatchAsStatus(kBvhExportNoMemory, [&]() -> int32_t {
        // Tested before the file is opened, although ExportBvh tests it again, so that an export
        // with no figure never touches the target file.
        if (!scene || (mode != kBvhExportScene && !scene->currentFigure)) return kBvhExportNoFigure;
        char windows[kBvhPathBytes] = {};
        if (!path || !SceneStreamWindowsPath(path, true, windows, sizeof windows) || !PortIsWritablePath(windows))
            return kBvhExportNotOpened;
        const std::unique_ptr<FileStream> stream(OpenStream(windows, kStreamWrite, 0));
        if (!stream) return kBvhExportNotOpened;
        return ExportBvhMotionToStream(scene, stream.get(), mode);
    });
}
