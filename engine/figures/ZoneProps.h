// Zone props: sphere-shaped props that limit where a deformer prop acts.
// Every vertex of a deformed actor gets a weight from each zone of the
// deformer: the zone's falloff curve at the vertex's distance from the
// zone's centre in zone coordinates (radius 1 at the sphere's surface),
// optionally only on the polygons of named mesh groups.
#pragma once

#include <cstdint>

#include "engine/figures/Prop.h"
#include "engine/figures/StockPropGeometry.h"
#include "engine/math/Vec3.h"

class SplineCurve;

// Display mode of a zone: edges only.
inline constexpr int32_t kDisplayModeEdgesOnly = 2;

inline constexpr char kZoneBallGeometryPath[] = ":Runtime:geometries:props:ball.obj";

class ZoneProp : public Prop {
public:
    ZoneProp(TypeCode code, Scene* inScene, EngineOwner* inOwner) : Prop(code, inScene, inOwner) {}
    // Frees the group names, the list and the falloff curve.
    ~ZoneProp() override;

    // Prop defaults, edges-only display, out of the depth cue, custom
    // materials, dynamics locked, the default falloff, no groups, no shadow.
    virtual void InitZones();
    // The start-up of a new zone is its kind's own; at least the falloff
    // curve and the group list.
    void InitDefaults() override { InitZones(); }
    // Builds the zone's sphere mesh; nothing here.
    virtual void BuildSphere() {}
    // The ten transform channels (scales, rotations y x z, translations).
    using Actor::CreateDefaultChannels;
    virtual void CreateDefaultChannels();
    // One weight per vertex (actor-local positions); nothing here.
    virtual void ComputeZoneWeights(const Vec3* vertices, int32_t count, float* weights, Actor* actor);

    bool HasConformingLink() const override { return true; }

    // Keys (0, 1), (0.2, 0.93), (0.8, 0.07), (1, 0).
    void ResetFalloff();
    // 1 at the centre down to the curve's value at 1; 0 beyond 1; a negative
    // distance counts as 0.
    float FalloffAt(float distance) const;
    // weights = 0, then 1 on every corner vertex of the polygons that belong
    // to a named group the actor's mesh has. Nothing without a mesh or names.
    void MarkGroupVertices(const Actor* actor, float* weights, int32_t count) const;
    // Sizes a new zone to its parent: scale 0.8 x the largest extent of the
    // parent's box, translation at the box centre.
    void FitToParent();
    // Appends a group name (at most 255 characters kept); false when it
    // cannot be stored.
    bool AddZoneGroup(const char* name);
    int32_t ZoneGroupCount() const;
    const char* ZoneGroupAt(int32_t position) const;  // 1-based; null outside
    // The falloff block (every key as "falloffCpt x y"), then, with zone
    // groups on and names in the list, the "zoneGroups" line.
    void WriteFalloffCurves(FileStream* stream) const;

    uint8_t zoneGroupsOn = 0;
    ObjList* zoneGroups = nullptr;      // owned, with its names (DynArrays of char)
    int32_t useCount = 0;               // deformers whose zone list holds the zone
    SplineCurve* falloffCurve = nullptr;  // owned

protected:
    // The two concrete classes: build the sphere when missing, then the
    // drawing rules of zones before the actor's drawing.
    int32_t PrepareZoneDraw(const Matrix4* view, bool depthOnly, bool collect, float* nearest, float* farthest);
};

class SphereZoneProp : public ZoneProp {
public:
    static constexpr TypeCode kCode = kSphereZonePropCode;
    SphereZoneProp(Scene* inScene, EngineOwner* inOwner) : ZoneProp(kCode, inScene, inOwner) {}
    void InitDefaults() override;
    void BuildSphere() override;
    void ComputeZoneWeights(const Vec3* vertices, int32_t count, float* weights, Actor* actor) override;
    // The "sphereZoneProp" section: the body, "buildSphere" and the falloff
    // block; nothing for an untagged zone under the tagged write.
    int32_t Write(FileStream* stream) override;
    void BuildBoxGeometry(float, float, float, float, float, float) override { CopyMeshToTrackingBox(this); }
    int32_t PrepareDraw(const Matrix4* view, bool depthOnly, bool collect, float* nearest, float* farthest) override {
        return PrepareZoneDraw(view, depthOnly, collect, nearest, farthest);
    }
    int32_t ReadParameterList(FileStream*) override { return 0; }
};

// A second sphere kind: its own ball mesh, no weights of its own.
class Spheres2ZoneProp : public ZoneProp {
public:
    static constexpr TypeCode kCode = kSpheres2ZonePropCode;
    Spheres2ZoneProp(Scene* inScene, EngineOwner* inOwner) : ZoneProp(kCode, inScene, inOwner) {}
    void InitDefaults() override;
    void BuildSphere() override;
    // The "spheres2ZoneProp" section: the body alone (the reader makes a
    // body part of it); nothing for an untagged zone under the tagged write.
    int32_t Write(FileStream* stream) override;
    void BuildBoxGeometry(float, float, float, float, float, float) override { CopyMeshToTrackingBox(this); }
    int32_t PrepareDraw(const Matrix4* view, bool depthOnly, bool collect, float* nearest, float* farthest) override {
        return PrepareZoneDraw(view, depthOnly, collect, nearest, farthest);
    }
    int32_t ReadParameterList(FileStream*) override { return 0; }
};

// Gives a plain prop the look of a zone: custom materials, the prop's own
// fields cleared, Kd, Ks and Ka of the first own material (0, 1, 1, 1),
// edges-only display.
void InitZoneLook(Prop* prop);

// The transform channels of a new zone, magnet or base prop, appended to the
// prop: the uniform scale, with axisScales the three axis scales, the
// rotations about y, x and z, the translations.
void AddPropTransformChannels(Actor* prop, bool axisScales);
