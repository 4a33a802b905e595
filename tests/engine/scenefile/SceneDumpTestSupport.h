// The canonical dump of the writers' round-trip tests: everything a scene
// file carries of an actor section (with a camera's and a light's own
// lines and the materials), a figure block, the movie, document and sketch
// settings and the animation sets, walked from the model (never from a
// writer), with numbers at the precision the file carries them ("%g" six
// significant digits, "%f" six decimals where a line is written so). Two
// scenes whose blocks read back alike give equal dumps.
#pragma once

#include <cstdint>
#include <string>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorGeometrySource.h"
#include "engine/channels/AnimSet.h"
#include "engine/channels/Channel.h"
#include "engine/channels/SplineCurve.h"
#include "engine/figures/Camera.h"
#include "engine/figures/CurvePropGeometry.h"
#include "engine/figures/DeformerProps.h"
#include "engine/figures/Figure.h"
#include "engine/figures/InkyChain.h"
#include "engine/figures/Light.h"
#include "engine/figures/Prop.h"
#include "engine/figures/ZoneProps.h"
#include "engine/math/Geometry.h"
#include "engine/math/MaterialRecord.h"
#include "engine/port/ObjList.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "engine/scene/SketchSettings.h"
#include "engine/scene/SoundTrack.h"
#include "engine/scene/TypeCode.h"
#include "tests/engine/scenefile/ChannelDumpTestSupport.h"

// A material block: every colour and value it carries, the three switches
// and the maps. A map index counts the maps in the order a read met them:
// the map's name in the library is what the file carries, and an index
// that names no map there ("textureIndex" beyond the list) goes out as no
// line, which a read leaves at no map.
inline std::string MaterialDump(const MaterialRecord& m) {
    using channel_dump::Add;
    using channel_dump::N;
    std::string out;
    Add(out, "material %s\n", m.name);
    const struct {
        const char* label;
        const float* rgba;
    } colours[] = {{"Kd", m.KdColor}, {"Ka", m.KaColor}, {"Ks", m.KsColor}, {"Texture", m.TextureColor},
                   {"Reflection", m.ReflectionColor}};
    for (const auto& c : colours)
        Add(out, "  %s %s %s %s %s\n", c.label, N(c.rgba[0]).c_str(), N(c.rgba[1]).c_str(), N(c.rgba[2]).c_str(),
            N(c.rgba[3]).c_str());
    Add(out, "  Ns %s tMin %s tMax %s tExpo %s bump %s reflection %s switches %x\n", N(m.NsExponent).c_str(),
        N(m.tMin).c_str(), N(m.tMax).c_str(), N(m.tExpo).c_str(), N(m.bumpStrength).c_str(),
        N(m.reflectionStrength).c_str(),
        m.materialFlags & (kMaterialKsIgnoreTexture | kMaterialReflectThruLights | kMaterialReflectThruKd));
    const ImageMapLibrary* maps = GetSceneState().ImageMaps;
    auto map = [maps](int32_t index, bool bump) {
        const MapEntry* entry = !maps || index < 2 ? nullptr : bump ? maps->GetBump(index) : maps->GetImage(index);
        return entry ? std::string(entry->name) : std::string("NO_MAP");
    };
    Add(out, "  maps %s %s %s %s\n", map(m.textureMap, false).c_str(), map(m.bumpMap, true).c_str(),
        map(m.reflectionMap, false).c_str(), map(m.transparencyMap, false).c_str());
    return out;
}

// A camera's model line; a light's type, depth-map size, shadow camera,
// shadows (as the light casts them: a light that is off, or whose shadow
// strength is 0, is written without) and switch.
inline std::string CameraLightDump(const Actor& a) {
    using channel_dump::Add;
    using channel_dump::NameOf;
    std::string out;
    if (a.GetTypeCode() == kCameraCode) Add(out, "cameraModel %d\n", static_cast<const Camera&>(a).model);
    if (a.GetTypeCode() == kLightCode) {
        const auto& light = static_cast<const Light&>(a);
        Add(out, "lightType %d depthMap %d camera %s shadows %d on %d\n", light.lightType, light.depthMapSize,
            NameOf(light.shadowCamera), light.CastsShadows() ? 1 : 0, light.IsLightOn() ? 1 : 0);
    }
    return out;
}

// The dump of the round trips: the channels (channel_dump; left out on
// request, display names as carried on request) grown by every field a
// section carries, walked from the model.
inline std::string SectionDump(const Actor& a, bool withChannels = true, bool carriedNames = false) {
    using channel_dump::Add;
    using channel_dump::N;
    using channel_dump::NameOf;
    using channel_dump::F;
    std::string out = withChannels ? channel_dump::Dump(a, carriedNames) : std::string("actor ") + a.internalName + "\n";
    constexpr uint32_t kWrittenFlags = kActorOff | kActorHidden | kActorBend | kActorCustomMaterial | kActorLocked |
                                       kActorCastsShadow;
    Add(out, "type %x name %s flags %x lock %d cue %d originShown %d mode %d\n", a.GetTypeCode(), a.displayName,
        a.flags & kWrittenFlags, a.dynamicsLock, a.includeInDepthCue, a.displayOrigin, a.displayMode);
    Add(out, "parent %s smart %d inky %s nonInky %s conform %s\n", NameOf(a.parent), a.UsesSmartParent() ? 1 : 0,
        NameOf(a.inkyParent), NameOf(a.nonInkyParent), NameOf(a.conformTarget));
    // The storage offset goes with a geometry source's lines: an actor
    // without one takes the handler offset in force when it is made.
    for (const Vec3* v : {&a.endPoint, &a.origin, &a.orientation, &a.storageOffset}) {
        if (v == &a.storageOffset && a.geometrySourceKind == kGeometrySourceNone) continue;
        Add(out, "  %s %s %s\n", N(v->x).c_str(), N(v->y).c_str(), N(v->z).c_str());
    }
    Add(out, "source %d %d %d %d %s %s default %s\n", a.geometrySourceKind, a.geometrySourceId,
        a.geometrySourceVolume, a.geometrySourceFolder, a.geometrySourceName, a.geometrySourcePath, a.defaultGeomName);
    for (int32_t i = 1; i <= a.AlternateGeomCount(); ++i) {
        const auto* alt = static_cast<const AlternateGeom*>(a.alternateGeoms->GetAt(i));
        Add(out, "alternate %s %s %s %d\n", alt->blockName, alt->name, alt->path, alt->number);
    }
    // Materials as written: a prop's, or a body part's own.
    for (const MaterialRecord* m = a.materials; m && (a.IsKind(kPropFamily) || (a.flags & kActorCustomMaterial));
         m = m->next)
        out += MaterialDump(*m);
    out += CameraLightDump(a);
    if (a.geometry) Add(out, "mesh %d %d\n", a.geometry->vertexCount, a.geometry->polygonCount);
    // A two-sphere zone's section writes no falloff curve and no groups.
    if (a.GetTypeCode() == kSphereZonePropCode) {
        const auto& zone = static_cast<const ZoneProp&>(a);
        for (int16_t k = 1; zone.falloffCurve && k <= zone.falloffCurve->GetKeyCount(); ++k) {
            float x = 0.0f;
            float y = 0.0f;
            zone.falloffCurve->GetKey(k, &x, &y);
            Add(out, "falloff %s %s\n", N(x).c_str(), N(y).c_str());
        }
        // The "zoneGroups" line goes out only with names to carry.
        Add(out, "groups %d", zone.zoneGroupsOn && zone.ZoneGroupCount() > 0 ? 1 : 0);
        for (int32_t g = 1; g <= zone.ZoneGroupCount(); ++g) Add(out, " %s", zone.ZoneGroupAt(g));
        out += "\n";
    }
    if (a.GetTypeCode() == kCurvePropCode) {
        const auto& curve = static_cast<const CurveProp&>(a);
        for (int32_t i = 0; curve.curve && i < curve.curve->controlPoints.count; ++i) {
            float p[3] = {0.0f, 0.0f, 0.0f};
            curve.GetControlPoint(i, p);
            Add(out, "pt %s %s %s\n", F(p[0]).c_str(), F(p[1]).c_str(), F(p[2]).c_str());
        }
    }
    if (a.GetTypeCode() == kBasePropCode)
        Add(out, "magnet %s\n", NameOf(static_cast<const BaseProp&>(a).deformerProp));
    if (a.IsKind(kDeformerPropFamily)) {
        const auto& d = static_cast<const DeformerProp&>(a);
        for (int32_t i = 1; i <= d.ChannelCount(); ++i) Add(out, "target %s\n", NameOf(d.ChannelAt(i)->ownerActor));
        Add(out, "base %s\n", NameOf(d.baseProp));
        for (int32_t i = 1; i <= d.ZoneCount(); ++i) Add(out, "zone %s\n", NameOf(d.ZoneAt(i)));
    }
    if (a.GetTypeCode() == kMagnetDeformerPropCode)
        Add(out, "perVertex %d\n", static_cast<const MagnetDeformerProp&>(a).transformPerVertex);
    if (a.GetTypeCode() == kWaveDeformerPropCode) Add(out, "waveType %d\n", static_cast<const WaveDeformerProp&>(a).waveType);
    return out;
}

// A chain: its names, state, links (actor, weight) and goal.
inline std::string ChainDump(const InkyChain& chain) {
    using channel_dump::Add;
    using channel_dump::N;
    using channel_dump::NameOf;
    std::string out;
    Add(out, "chain %s '%s' on %d goal %s\n", chain.internalName, chain.name, chain.IsOn() ? 1 : 0,
        NameOf(chain.Goal()));
    for (int32_t i = 0; i < chain.LinkCount(); ++i)
        Add(out, "  link %s weight %s parent %d\n", NameOf(chain.LinkActor(i)), N(chain.Link(i)->weight).c_str(),
            chain.Link(i)->parentIndex);
    return out;
}

// A figure block: names, root, the actors with their parents and welds, the
// chains, settings, linked channels, start-up script, resource file and
// materials.
inline std::string FigureDump(const Figure& f) {
    using channel_dump::Add;
    using channel_dump::N;
    using channel_dump::NameOf;
    std::string out;
    Add(out, "figure '%s' root %s pick %s on %d flags %x types %d %d canon %s mode %d\n", f.displayName,
        NameOf(f.rootActor), NameOf(f.defaultPick), f.displayOn, f.figureFlags & 0xBu, f.figureType, f.origFigureType,
        N(f.canonType).c_str(), f.displayMode);
    // An empty resource file name is not written; a figure block read
    // without its line takes "none".
    Add(out, "script %d %d '%s' resource '%s'\n", f.startupVolume, f.startupFolderId, f.startupScriptPath,
        f.figureResFile[0] ? f.figureResFile : "none");
    for (int32_t i = 1; f.actors && i <= f.actors->Count(); ++i) {
        const auto* a = static_cast<const Actor*>(f.actors->GetAt(i));
        Add(out, "  member %s parent %s\n", a->internalName, NameOf(a->parent));
        for (int32_t w = 0; w < a->weldCount && w < kMaxWelds; ++w) Add(out, "    weld %s\n", NameOf(a->weldPartners[w]));
        for (int32_t c = 1; a->channels && c <= a->channels->Count(); ++c) {
            const auto* channel = static_cast<const Channel*>(a->channels->GetAt(c));
            if (channel->linkedChannel)
                Add(out, "    linked %s -> %s/%s\n", channel->internalName, NameOf(channel->linkedChannel->ownerActor),
                    channel->linkedChannel->internalName);
        }
    }
    for (int32_t i = 0; i < f.InkyChainCount(); ++i) out += ChainDump(*f.GetInkyChain(i));
    for (const MaterialRecord* m = f.materials; m; m = m->next) out += MaterialDump(*m);
    return out;
}

// Every setting of the movie block and its flash block, as the block
// carries it: the current frame truncated, motion blur only outside render
// style 2, its amount with six decimals, a background movie only while one
// is open.
inline std::string MovieDump(const MovieInfo& m) {
    using channel_dump::Add;
    using channel_dump::F;
    using channel_dump::N;
    std::string out;
    Add(out, "frames %d loop %d %d current %d fps %d out %d %d %d..%d custom %d style %d type %d res %s\n",
        m.frameCount, m.loopStart, m.loopEnd, static_cast<int32_t>(m.currentFrame), m.framesPerSecond,
        m.outputFramesPerSecond, m.outputWidth, m.outputStartFrame, m.outputEndFrame, m.useCustomRate,
        m.renderStyle, m.outputType, N(m.resolution).c_str());
    Add(out, "size %d x %d name '%.*s' bg %d aa %d blur %d %s\n", m.outputWidth, m.outputHeight, m.movieName[0],
        reinterpret_cast<const char*>(m.movieName + 1), m.bgMovieOn, m.antiAlias,
        m.renderStyle != 2 && m.motionBlur ? 1 : 0, F(m.motionBlurAmount).c_str());
    if (m.movieHandle) Add(out, "movie %s %d %d\n", m.movieFile, m.movieVolume, m.movieFolder);
    if (const SoundTrack* s = m.soundTrack)
        Add(out, "sound %s mute %d frames %d..%d\n", s->file.winPath, s->mute, s->StartFrame(), s->EndFrame());
    const FlashInfo& f = m.flash;
    Add(out, "flash %d %d %d %d %d %d %s %d\n", f.numColors, f.quantOptions, f.quantFrame, f.overlapColors,
        f.outerLines, f.innerLines, N(f.lineWidth).c_str(), f.autoPlay);
    return out;
}

// The sketch settings' numbers go out with six decimals.
inline std::string StrokeDump(const char* label, const StrokeSettings& p) {
    using channel_dump::Add;
    using channel_dump::F;
    std::string out;
    Add(out, "%s %s %d %s %s %s %s %s %s %s %s %d %d %d %d %d %d\n", label, F(p.density).c_str(), p.lineLength,
        F(p.minRadius).c_str(), F(p.maxRadius).c_str(), F(p.lineRandomness).c_str(), F(p.strokeHeadLength).c_str(),
        F(p.strokeTailLength).c_str(), F(p.colorRandom).c_str(), F(p.crossHatch).c_str(), F(p.opacity).c_str(),
        p.britenessSegCutOff, p.britenessLoSegCutOff, p.totalNormCutOff, p.colorSegCutOff, p.coloredLines,
        p.brushStyle);
    return out;
}

inline std::string SketchDump(const SketchSettings& s) {
    using channel_dump::Add;
    using channel_dump::F;
    std::string out = StrokeDump("fg", s.foreground) + StrokeDump("bg", s.background) + StrokeDump("edge", s.edge);
    Add(out, "switches %d %d %d %d %d %d cut %d style %d values %s %s %s %s %s\n", s.combineGradient,
        s.thresholdGradient, s.combineColor, s.overBlack, s.autoDensity, s.useUVspace, s.normalSegCutOff, s.bgStyle,
        F(s.autoSpacing).c_str(), F(s.colorBlend).c_str(), F(s.liteFactor1).c_str(), F(s.liteFactor2).c_str(),
        F(s.liteFactor3).c_str());
    return out;
}

// The document block as a read gives it back: the display mode (after the
// custom-rendered line a read leaves wireframe), the options and scene
// bytes it writes, the colours (each 16-bit component goes out as a number
// that reads back as it), the root actor, the camera roles, the camera in
// use, the layout regions' cameras, the background file (written only with
// a drawing buffer) and the startup script.
inline std::string DocDump(const Scene& scene) {
    using channel_dump::Add;
    using channel_dump::NameOf;
    const EngineDocumentOptions& o = GetSceneState().options;
    std::string out;
    Add(out, "doc mode %d custom %d hand %d loop %d\n", o.customRenderedDisplay ? 1 : scene.displayMode,
        o.customRenderedDisplay, scene.display.handLockOn, scene.display.loopInterpolation);
    Add(out, "options %d %d %d %d %d %d %d %d %d %d %d %d %d %d\n", o.useLimits, o.headGuides, o.horizon,
        o.vanishingLines, o.hipShoulder, o.groundDisplay, o.depthCue, o.boxesAlways, o.backgroundPicture,
        o.quatInterpolation, o.doBalance, o.fastTracking, o.groundShadows, o.bendBodies);
    for (const uint16_t* c : {o.defaultColor, o.bgColor, o.shadowColor}) Add(out, "colour %u %u %u\n", c[0], c[1], c[2]);
    Add(out, "root %s use %s roles", NameOf(scene.rootActor), NameOf(scene.currentCamera));
    for (const Camera* camera : scene.cameras) Add(out, " %s", NameOf(camera));
    out += "\nregions";
    for (const ViewRegion& region : scene.layoutRegions) Add(out, " %s", NameOf(region.camera));
    out += "\n";
    if (scene.drawingBuffer) Add(out, "background '%s'\n", scene.backgroundFile);
    const StartupScript& script = scene.startupScript;
    Add(out, "script %d %d '%s'\n", script.volume, script.directory, script.path);
    return out;
}

inline std::string AnimSetsDump(const Scene& scene) {
    using channel_dump::Add;
    std::string out;
    for (int32_t i = 0; i < scene.AnimSetCount(); ++i) {
        const AnimSet* set = scene.AnimSetAt(i);
        Add(out, "set %s\n", set->name);
        for (int32_t k = 1; k <= set->AttributeCount(); ++k)
            Add(out, "  attrib %s = %s\n", set->GetAttributeAt(k)->name.CString(), set->GetAttributeAt(k)->value.CString());
        for (int32_t k = 1; k <= set->EntryCount(); ++k) {
            const AnimSetEntry* e = set->GetEntryAt(k);
            Add(out, "  entry %s/%s %d..%d bound %d\n", e->actorName, e->objectName, e->first, e->last,
                e->object ? 1 : 0);
        }
    }
    return out;
}
