// Props: the plain prop, the curve prop and the mirror actor.
//
// The plain prop (Prop.cpp) is a scene item with its own geometry and its
// own materials, and the base of every prop kind. The curve prop
// (CurveProp.cpp) builds its mesh from a space curve through control points.
#pragma once

#include <cstdint>

#include "engine/actors/Actor.h"

class CurvePropGeometry;
class FileStream;
class Scene;

// ReadStreamWord's buffer: at most 31 characters and the terminator.
inline constexpr int32_t kStreamWordBytes = 32;

// Reads one word into buffer (kStreamWordBytes): leading spaces (32 only)
// are dropped, then characters are stored until NUL, LF, CR or a space,
// which is pushed back (result 0). A tab is part of the word. The end of the
// stream ends the word with result -1. A longer word is cut to 31 characters
// and read on to its end. -1 for a null stream or buffer.
int32_t ReadStreamWord(FileStream* stream, char* buffer);

// True while the scene shows no helper props: the document's custom-rendered
// display style, either prop-hiding byte, or the guide-props-hidden change
// bit. False without a scene.
bool HelperPropsHidden(const Scene* scene);

class Prop : public Actor {
public:
    // The Actor base with the same arguments; the prop defaults come from
    // InitDefaults, which every creator of a plain prop calls.
    Prop(TypeCode code, Scene* inScene, EngineOwner* inOwner) : Actor(code, inScene, inOwner) {}

    // Flag 0x20 (customMaterial) set and the other flags kept, no own
    // materials, smart-parent flag clear.
    void InitDefaults() override;
    // The actor's box with the same arguments.
    void BuildBoxGeometry(float width, float height, float depth, float centreX, float centreY,
                          float centreZ) override;
    // Reads and drops a token (at most 31 characters) and a word
    // (ReadStreamWord), then the actor's parameter list from the same
    // stream (a FileStream). -1 when the token is missing, the word meets
    // the end of the stream or the actor's reader fails.
    int32_t ReadParameterList(FileStream* stream) override;
    // Makes the prop's own resource file current, else the document's
    // default one ("useResFile"); never a figure's. The toolbox's status;
    // -1 (nothing done) when neither is set.
    int16_t UseResourceFile() override;
    // The own material records, whatever the customMaterial flag says.
    MaterialRecord* GetMaterialList() const override;
    bool UsesSmartParent() const override { return smartParent != 0; }
    // The "prop" section: header with the internal name, the body, the
    // closing brace. The header and brace are written under the tagged
    // write even for an untagged prop (whose body is then empty), as files
    // have them (ActorSectionWriter.cpp).
    int32_t Write(FileStream* stream) override;

    // Material values a prop does not have: the setters do nothing, the
    // colour getters store 1.0 into all three outputs and return the first.
    void SetLegacyColor1(float, float, float) {}
    void SetLegacyColor2(float, float, float) {}
    void SetLegacyColor3(float, float, float) {}
    void SetLegacyExponent(float) {}
    void SetLegacyStrength(float) {}
    float* GetLegacyColor1(float* red, float* green, float* blue) const { return AllOnes(red, green, blue); }
    float* GetLegacyColor2(float* red, float* green, float* blue) const { return AllOnes(red, green, blue); }
    float* GetLegacyColor3(float* red, float* green, float* blue) const { return AllOnes(red, green, blue); }
    float GetLegacyExponent() const { return 10.0f; }
    float GetLegacyStrength() const { return 1.0f; }

    int32_t kindWord = 0;     // 13 for a prop made by the 3D import; read by nothing here
    uint8_t smartParent = 0;  // the body writer names the parent on a "smartparent" line
    uint8_t imported = 0;     // 1 for a prop made by the 3D import; read by nothing here

private:
    static float* AllOnes(float* red, float* green, float* blue) {
        *red = *green = *blue = 1.0f;
        return red;
    }
};

class ZoneChannel;

// The curve prop: its mesh is a line through samples of a Catmull-Rom path
// and a point element over the path's control points.
class CurveProp : public Prop {
public:
    static constexpr TypeCode kCode = kCurvePropCode;
    static constexpr int32_t kRefineSamples = 300;

    CurveProp(Scene* inScene, EngineOwner* inOwner) : Prop(kCode, inScene, inOwner) {}
    // Deletes both paths, then the actor's destruction.
    ~CurveProp() override;

    // The prop defaults, the six default control points (as given), the
    // refined path and display mode 3 (SILHOUETTE).
    void InitDefaults() override;
    // Rotate y, scale, scale x, scale z, translate x and translate z, each
    // with its standard localised name.
    using Actor::CreateDefaultChannels;
    void CreateDefaultChannels();
    // Reads nothing.
    int32_t ReadParameterList(FileStream*) override { return 0; }
    // The "curveProp" section: the body, then the control points (six
    // decimals) and a bare "calcCurve", so a read-back curve builds its mesh
    // on first draw; nothing for an untagged curve under the tagged write.
    int32_t Write(FileStream* stream) override;
    // Builds the mesh when there is none; nothing while helper props are
    // hidden; else the actor's preparation.
    int32_t PrepareDraw(const Matrix4* view, bool depthOnly, bool collect, float* nearest,
                        float* farthest) override;

    // Appends a control point ("pt"); the first one after a clear starts a
    // new path.
    void AddControlPoint(float x, float y, float z);
    // Deletes the path ("numControlPts").
    void ClearControlPoints();
    // Rebuilds the mesh from the refined path ("calcCurve"): S samples then
    // the C control points as vertices, a line over the samples and a point
    // element over the control points, the tracking box, the centre and the
    // working copies. A path without samples leaves no mesh.
    void CalcCurve();
    // The path resampled with kRefineSamples samples.
    void Refine();
    // Control point i as floats; nothing for an index outside the list.
    void GetControlPoint(int32_t index, float out[3]) const;
    void SetControlPoint(int32_t index, const float point[3]);
    // The path with its control points carried to world space by
    // vertexWorldMatrix, refined; null without a path (or when it cannot be
    // made).
    CurvePropGeometry* BuildWorldCurve();

    CurvePropGeometry* curve = nullptr;       // owned
    CurvePropGeometry* worldCurve = nullptr;  // owned

private:
    void FreeMesh();
};

// The mirror actor (MirrorActor.cpp): stands in the scene for one sphere of
// a zone channel. It hangs below the channel's actor, takes its shape and
// place from one of the channel's sphere matrices, and is shown only while
// the channel uses its sphere matrices. It is never written or read.
class MirrorActor : public Actor {
public:
    static constexpr TypeCode kCode = kMirrorActorCode;
    // Made without an owner.
    explicit MirrorActor(Scene* inScene) : Actor(kCode, inScene, nullptr) { MatIdentity(ownMatrix); }

    // Follows channel (null: none). With a channel the actor hangs below the
    // channel's actor (a prop's zone channels dropped) and is switched on;
    // without one the parent and the on-state stay.
    virtual void SetMirrored(ZoneChannel* channel);
    // Takes matrix as the source matrix (kept by address) and poses the
    // actor by it: propagating scales 1 and |sx|, |sy|, |sz|, the rotations
    // and the translations through the channels of their localised standard
    // names (missing channels are skipped); then the hierarchy update and
    // the joint points saved.
    virtual void SetFromMatrix(const Matrix4& matrix);
    // False without a channel or while off; else the channel's useSphereMats.
    virtual bool IsShown() const;
    // With a channel, a source matrix and a channel actor: the own matrix
    // becomes the source matrix and the actor is marked for update.
    virtual void UpdateFromSource();
    virtual int32_t GetPlainDisplayMode() const { return GetDisplayMode(false); }

    // The tracking box is a copy of the mesh (the sizes are not read).
    void BuildBoxGeometry(float, float, float, float, float, float) override;
    // Nothing while helper props are hidden; else the actor's pass.
    int32_t PrepareDraw(const Matrix4* view, bool depthOnly, bool emit, float* minDepth, float* maxDepth) override;
    // The actor's preview drawing, arguments unchanged.
    void DrawPreview(Geometry* drawn, GeometryWorkingCopy* workingCopy, uint8_t linesOnly) override {
        Actor::DrawPreview(drawn, workingCopy, linesOnly);
    }
    // The actor's update, then ownMatrix = geometryMatrix x localMatrix and
    // the actor marked for update.
    void UpdateWorldTransform() override;
    // Never part of a file: nothing written, nothing reported.
    int32_t Write(FileStream*) override { return 0; }
    int32_t WriteRib(FileStream*) override { return 0; }
    bool CanTranslate() override { return false; }
    // The followed channel going away is forgotten.
    void UnlinkReference(ListOwnerBase* object) override;

    ZoneChannel* followedChannel = nullptr;  // not owned
    const Matrix4* sourceMatrix = nullptr;   // a sphere matrix of the followed channel
    Matrix4 ownMatrix;                       // identity at first
};
