// A canonical dump of an actor's channels for round-trip tests: every field
// a channel block carries, walked from the model (not from any writer), with
// numbers at the precision the file carries them (morph deltas 7 significant
// digits, everything else 6). Two actors whose channels read back alike give
// equal dumps.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/channels/ChannelClassTable.h"
#include "engine/channels/ChannelClasses.h"
#include "engine/channels/DeformerPropChannels.h"
#include "engine/channels/KeyTrack.h"
#include "engine/channels/MaterialChannels.h"
#include "engine/channels/MorphChannel.h"
#include "engine/channels/ValueOperation.h"
#include "engine/channels/ZoneChannel.h"
#include "engine/fileio/StringRes.h"
#include "engine/figures/DeformerProps.h"
#include "engine/figures/ZoneProps.h"
#include "engine/scene/TypeCode.h"

namespace channel_dump {

inline void Add(std::string& out, const char* format, ...) __attribute__((format(__printf__, 2, 3)));
inline void Add(std::string& out, const char* format, ...) {
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    out += line;
}

// 6 significant digits; -0 and 0 alike.
inline std::string N(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v == 0.0f ? 0.0 : static_cast<double>(v));
    return text;
}
inline std::string N7(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", v == 0.0f ? 0.0 : static_cast<double>(v));
    return text;
}
// Six decimals, as the "%f" lines carry them; -0 and 0 alike.
inline std::string F(float v) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", v == 0.0f ? 0.0 : static_cast<double>(v));
    return text;
}
inline const char* NameOf(const SceneObject* object) { return object ? object->internalName : "-"; }

inline void Matrix(std::string& out, const char* label, const Matrix4& m) {
    out += label;
    for (float e : m.m) out += " " + N(e);
    out += "\n";
}

inline void Zone(std::string& out, const ZoneChannel& zone, bool withCenter) {
    Add(out, "  other %s flipped %d\n", NameOf(zone.otherActor), zone.IsFlipped() ? 1 : 0);
    if (withCenter) Add(out, "  center %s %s %s\n", N(zone.center.x).c_str(), N(zone.center.y).c_str(), N(zone.center.z).c_str());
    Add(out, "  spheres %d null %d\n", zone.useSphereMats, zone.useNullSphere);
    if (zone.useSphereMats) {
        Matrix(out, "  inner", zone.innerMatSphere);
        Matrix(out, "  outer", zone.outerMatSphere);
    }
    if (zone.useNullSphere) Matrix(out, "  nullSphere", zone.nullMatSphere);
}

// A display name as a file gives it back: one that the channel name table
// holds, found there ignoring case, is written as a reference to its entry
// and comes back spelled as the entry is.
inline std::string CarriedName(const char* name) {
    constexpr int32_t kChannelNameTable = 1028;
    const int32_t index = FindStringResIndex(name, kChannelNameTable);
    unsigned char entry[kStringResBytes] = {};
    if (index < 1 || LoadStringRes(entry, kChannelNameTable, index) != 0) return name;
    return std::string(reinterpret_cast<const char*>(entry + 1), entry[0]);
}

// With carriedNames, display names as CarriedName gives them.
inline std::string Dump(const Channel& c, bool carriedNames = false) {
    std::string out;
    Add(out, "%s code %#x kind %d name '%s'\n", c.internalName, c.GetTypeCode(), c.kind,
        carriedNames ? CarriedName(c.displayName).c_str() : c.displayName);
    Add(out, "  init %s hidden %d force %d min %s max %s scale %s\n", N(c.initValue).c_str(), c.IsHidden() ? 1 : 0,
        c.ForcesLimits() ? 1 : 0, N(c.minValue).c_str(), N(c.maxValue).c_str(), N(c.trackingScale).c_str());
    if (const KeyTrack* track = c.keyTrack) {
        Add(out, "  track static %d locked-interp %d\n", track->IsStatic() ? 1 : 0,
            (track->flags & kTrackInterpStyleLocked) ? 1 : 0);
        for (int32_t i = 0; i < track->count; ++i) {
            const KeyFrame& k = track->keys[i];
            Add(out, "  k %d %s flags %u sl %s\n", k.frame, N(k.value).c_str(), k.flags, N(k.sl).c_str());
        }
        if (track->IsStatic()) Add(out, "  static value %s\n", N(c.staticValue).c_str());
    }
    for (int32_t i = 1; c.valueOps && i <= c.valueOps->Count(); ++i) {
        const auto* op = static_cast<const ValueOperation*>(c.valueOps->GetAt(i));
        Add(out, "  op %#x source %s/%s/%s\n", op->GetTypeCode(), op->sourceFigureName, op->sourceActorName,
            op->sourceParmName);
        if (op->GetTypeCode() == kValueOpDeltaAddCode)
            Add(out, "  delta %s\n", N(static_cast<const ValueOpDeltaAdd*>(op)->delta).c_str());
    }
    const TypeCode code = c.GetTypeCode();
    if (IsMaterialChannelCode(code)) Add(out, "  material %s\n", static_cast<const MaterialChannel&>(c).materialName);
    if (code == kPointAtChannelCode) Add(out, "  target %s\n", NameOf(static_cast<const PointAtChannel&>(c).target));
    if (code == kJointChannelCode) {
        const auto& j = static_cast<const JointChannel&>(c);
        float a[4];
        j.GetAngles(&a[0], &a[1], &a[2], &a[3]);
        Add(out, "  angles %s %s %s %s matrixActor %s\n", N(a[0]).c_str(), N(a[1]).c_str(), N(a[2]).c_str(),
            N(a[3]).c_str(), NameOf(j.matrixActor));
        if (j.IsTwist()) Add(out, "  twist %s %s\n", N(j.twistStart).c_str(), N(j.twistEnd).c_str());
        else
            Add(out, "  bulge %d %s %s %s %s mult %s\n", j.doBulge, N(j.posBulgeLeft).c_str(), N(j.posBulgeRight).c_str(),
                N(j.negBulgeLeft).c_str(), N(j.negBulgeRight).c_str(), N(j.jointMult).c_str());
        Zone(out, j, true);
    }
    if (code == kSmoothScaleChannelCode) {
        const auto& s = static_cast<const SmoothScaleChannel&>(c);
        Add(out, "  axis %d zones %s %s %s %s\n", s.axis, N(s.bandStart).c_str(), N(s.bandFull).c_str(),
            N(s.bandFullEnd).c_str(), N(s.bandEnd).c_str());
        Zone(out, s, false);
    }
    if (code == kTargetGeomChannelCode) {
        const auto& m = static_cast<const TargetGeomChannel&>(c);
        Add(out, "  deltas %d of %d\n", m.deltaCount, m.vertexCount);
        for (int32_t i = 0; i < m.deltaCount; ++i)
            Add(out, "  d %d %s %s %s\n", m.deltaIndices[i], N7(m.deltas[i].x).c_str(), N7(m.deltas[i].y).c_str(),
                N7(m.deltas[i].z).c_str());
    }
    if (code == kDeformerPropChannelCode) {
        const auto& d = static_cast<const DeformerPropChannel&>(c);
        for (int32_t i = 1; i <= d.ZoneRecordCount(); ++i)
            Add(out, "  zone %d %s\n", d.ZoneRecordAt(i)->zoneMode, NameOf(d.ZoneRecordAt(i)->zone));
        Add(out, "  deformer %s\n", NameOf(d.deformerProp));
    }
    return out;
}

// Channels of a class without keyword are never written nor read: a
// camera's aspect, aperture and yon channels (its set-up makes them) and
// runtime link channels.
inline std::string Dump(const Actor& actor, bool carriedNames = false) {
    std::string out = std::string("actor ") + actor.internalName + "\n";
    for (int32_t i = 1; actor.channels && i <= actor.channels->Count(); ++i) {
        const auto* channel = static_cast<const Channel*>(actor.channels->GetAt(i));
        const ChannelClassInfo* row = FindChannelClass(channel->GetTypeCode());
        if (row && row->keywordCount > 0) out += Dump(*channel, carriedNames);
    }
    return out;
}

}  // namespace channel_dump
