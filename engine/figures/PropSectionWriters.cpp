// Sections of the prop kinds with lines of their own: zones, the curve prop,
// the base prop and the two deformers. Each writes nothing for an untagged
// prop under the tagged write, then its header, the common body, its own
// lines and the closing brace (ActorSectionWriter.h).
#include <cstdint>

#include "engine/actors/ActorSectionWriter.h"
#include "engine/channels/ChannelWriter.h"
#include "engine/channels/DeformerPropChannels.h"
#include "engine/channels/SplineCurve.h"
#include "engine/figures/CurvePropGeometry.h"
#include "engine/figures/DeformerProps.h"
#include "engine/figures/Prop.h"
#include "engine/figures/ZoneProps.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/SceneNumberText.h"

namespace {

// The deformer lines go where the body's groups do in a library file only
// for a deformer of a figure under the deformer set-up option.
bool DeformerLinesPass(const Actor* deformer) {
    const uint32_t options = GetFileIoState().SceneFileOptions;
    return !(options & kWriteLibraryFile) || DeformerException(options, deformer);
}

// Where the deformer lines pass: the targets (the actors of the deformer's
// channels, in list order), the base prop, the zones, then the kind's own
// switch line.
void WriteDeformerLines(const Actor* actor, FileStream* stream, const char* switchKeyword, long switchValue) {
    if (!DeformerLinesPass(actor)) return;
    const auto* deformer = static_cast<const DeformerProp*>(actor);
    for (int32_t i = 1; i <= deformer->ChannelCount(); ++i) {
        const DeformerPropChannel* channel = deformer->ChannelAt(i);
        if (channel && channel->ownerActor) stream->Printf("\tdeformTarget %s\n", channel->ownerActor->internalName);
    }
    if (deformer->baseProp) stream->Printf("\tbaseProp %s\n", deformer->baseProp->internalName);
    for (int32_t i = 1; i <= deformer->ZoneCount(); ++i)
        if (const ZoneProp* zone = deformer->ZoneAt(i)) stream->Printf("\taddZone %s\n", zone->internalName);
    stream->Printf("\t%s %ld\n", switchKeyword, switchValue);
}

}  // namespace

void ZoneProp::WriteFalloffCurves(FileStream* stream) const {
    if (!stream) return;
    stream->Printf("\tnewFalloffCurve\n");
    const int16_t keys = falloffCurve ? falloffCurve->GetKeyCount() : 0;
    for (int16_t i = 1; i <= keys; ++i) {
        float x = 0.0f;
        float y = 0.0f;
        falloffCurve->GetKey(i, &x, &y);
        stream->Printf("\tfalloffCpt %s %s\n", SceneNumber(x).c_str(), SceneNumber(y).c_str());
    }
    stream->Printf("\tendFalloffCurve\n");
    if (!zoneGroupsOn || ZoneGroupCount() == 0) return;
    stream->Printf("\tzoneGroups");
    for (int32_t i = 1; i <= ZoneGroupCount(); ++i)
        if (const char* name = ZoneGroupAt(i)) stream->Printf(" %s", name);
    stream->Printf("\n");
}

int32_t SphereZoneProp::Write(FileStream* stream) {
    if (!PassesTaggedWrite(this)) return 0;
    return WriteActorSection(this, stream, "sphereZoneProp", [](Actor* actor, FileStream* out) {
        out->Printf("\tbuildSphere\n");
        static_cast<const ZoneProp*>(actor)->WriteFalloffCurves(out);
    });
}

int32_t Spheres2ZoneProp::Write(FileStream* stream) {
    if (!PassesTaggedWrite(this)) return 0;
    return WriteActorSection(this, stream, "spheres2ZoneProp");
}

int32_t CurveProp::Write(FileStream* stream) {
    if (!PassesTaggedWrite(this)) return 0;
    return WriteActorSection(this, stream, "curveProp", [](Actor* actor, FileStream* out) {
        const auto* prop = static_cast<const CurveProp*>(actor);
        if (!prop->curve) return;
        const int32_t count = prop->curve->controlPoints.count;
        out->Printf("\tnumControlPts\t\t%ld\n", static_cast<long>(count));
        for (int32_t i = 0; i < count; ++i) {
            float p[3] = {0.0f, 0.0f, 0.0f};
            prop->GetControlPoint(i, p);
            out->Printf("\tpt\t%f %f %f\n", static_cast<double>(p[0]), static_cast<double>(p[1]),
                        static_cast<double>(p[2]));
        }
        out->Printf("\tcalcCurve\t\t\n");
    });
}

int32_t BaseProp::Write(FileStream* stream) {
    if (!PassesTaggedWrite(this)) return 0;
    return WriteActorSection(this, stream, "baseProp", [](Actor* actor, FileStream* out) {
        if (const DeformerProp* magnet = static_cast<const BaseProp*>(actor)->deformerProp)
            out->Printf("\tdeformerProp %s\n", magnet->internalName);
    });
}

int32_t MagnetDeformerProp::Write(FileStream* stream) {
    if (!PassesTaggedWrite(this)) return 0;
    return WriteActorSection(this, stream, "magnetDeformerProp", [](Actor* actor, FileStream* out) {
        WriteDeformerLines(actor, out, "transformPerVertex",
                           static_cast<long>(static_cast<const MagnetDeformerProp*>(actor)->transformPerVertex));
    });
}

int32_t WaveDeformerProp::Write(FileStream* stream) {
    if (!PassesTaggedWrite(this)) return 0;
    return WriteActorSection(this, stream, "waveDeformerProp", [](Actor* actor, FileStream* out) {
        WriteDeformerLines(actor, out, "waveType", static_cast<long>(static_cast<const WaveDeformerProp*>(actor)->waveType));
    });
}
