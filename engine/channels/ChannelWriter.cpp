/*
 * Prints channels as tab-indented keyword lines of the scene text. WriteBlock is the entry point:
 * it asks ChannelBlockWritten, prints the keyword, name and opening brace, then runs the lines
 * before, WriteBody, the lines after and the closing brace. The joint and smooth-scale bodies call
 * Channel::WriteBody first and append their own lines. The option word is not passed down the
 * whole way but read again from the file state by several steps, so it must stay the same while a
 * block is being written.
 */
#include "engine/channels/ChannelWriter.h"

#include <cmath>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorGeometrySource.h"
#include "engine/channels/Channel.h"
#include "engine/channels/DeformerPropChannels.h"
#include "engine/channels/KeyTrack.h"
#include "engine/channels/MaterialChannels.h"
#include "engine/channels/MorphChannel.h"
#include "engine/channels/ValueOperation.h"
#include "engine/channels/ZoneChannel.h"
#include "engine/figures/DeformerProps.h"
#include "engine/figures/ZoneProps.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/SceneNumberText.h"
#include "engine/fileio/StringRes.h"
#include "engine/names/NameTranslation.h"
#include "engine/scene/TypeCode.h"

namespace channel_writer {
namespace {

// The string table whose entries name channels: a display name found there
// is written as a reference to its entry.
constexpr int32_t kChannelNameTable = 1028;
// A translated name: every localised text has at most 95 characters.
constexpr size_t kTranslatedNameBytes = 96;
// Added only to the fourth joint angle when it is written. With an angleBase of 90, a stored
// fourth angle of 100 comes out as 100 - 90 + 360 = 370, while a stored first angle of 100 comes
// out as 10.
constexpr float kJointFullTurn = 360.0f;

uint32_t WriteOptions() { return GetFileIoState().SceneFileOptions; }

// Leaves the owner's figure out of the test: DeformerException adds that condition,
// IsDeformerSetupChannel does not.
bool IsDeformerSetupOwner(const Actor* owner) {
    return owner && (owner->IsKind(kDeformerPropFamily) || owner->IsKind(kZonePropFamily) ||
                     owner->GetTypeCode() == kBasePropCode);
}

// The figure-prop exception, or a deformer-setup channel (which, unlike the
// deformer exception, does not ask for a figure).
bool BodyException(uint32_t options, const Channel& channel) {
    // Only the first test uses the options argument. IsDeformerSetupChannel reads the current
    // option word itself, so callers must pass that same word.
    return FigurePropException(options, channel.ownerActor) || IsDeformerSetupChannel(channel, channel.ownerActor);
}

// The result is a temporary that lives until the end of the statement using it. Its c_str() may be
// passed straight to Printf but must not be kept in a pointer.
SceneNumberText Number(float value) { return SceneNumber(static_cast<double>(value)); }

// Prints the sixteen values four to a line. gapBefore puts an empty line ahead of the first row
// only, which sets a second matrix apart from the one before it.
void WriteMatrixRows(FileStream* stream, const Matrix4& m, bool gapBefore) {
    for (int32_t row = 0; row < 4; ++row) {
        // Four consecutive elements make a row, so row 2 prints m[8] to m[11].
        const float* r = &m.m[row * 4];
        stream->Printf(row == 0 && gapBefore ? "\n\t\t\t%s %s %s %s\n" : "\t\t\t%s %s %s %s\n", Number(r[0]).c_str(),
                       Number(r[1]).c_str(), Number(r[2]).c_str(), Number(r[3]).c_str());
    }
}

// The sphere lines of a zone: the inner and outer spheres while they are in
// force, the null-zone sphere while it is.
void WriteSphereLines(FileStream* stream, const ZoneChannel& zone) {
    if (zone.useSphereMats) {
        stream->Printf("\t\t\tsphereMatsRaw\n");
        // One keyword covers both matrices and neither has a label, so only the order tells them
        // apart: four inner rows, an empty line, four outer rows.
        WriteMatrixRows(stream, zone.innerMatSphere, false);
        WriteMatrixRows(stream, zone.outerMatSphere, true);
    }
    if (zone.useNullSphere) {
        stream->Printf("\t\t\tnullZoneSphereRaw\n");
        WriteMatrixRows(stream, zone.nullMatSphere, false);
    }
}

// A delta component below the smallest delta is written as 0; the channel
// keeps its value.
SceneNumberText DeltaNumber(float value) {
    // Each component is judged alone and by magnitude, so one delta can keep its x and lose its y.
    // A magnitude equal to the smallest delta is kept, because the comparison is strict.
    return SceneNumber(std::fabs(value) < kSmallestMorphDelta ? 0.0 : static_cast<double>(value), kSceneDeltaDigits);
}

void WriteMorphDeltas(FileStream* stream, const TargetGeomChannel& morph, uint32_t options) {
    const bool withheld = (options & (kWriteMorphsOnly | kWriteLibraryFile)) != 0;
    // Under the morphs-only or library bit the deltas appear only if kWriteMorphsOfFigureProps is
    // set and the figure-prop exception holds, which needs kWriteFigureProps as well. Otherwise
    // the block is still written, without its delta lines.
    if (withheld && !((options & kWriteMorphsOfFigureProps) && FigurePropException(options, morph.ownerActor))) return;
    // If either array is absent the count is 0, and the lines below still come out with an empty
    // brace pair. The two counts differ in source: 3 deltas with a vertexCount of 500 give
    // "indexes 3" and "numbDeltas 500".
    const int32_t count = morph.deltas && morph.deltaIndices ? morph.deltaCount : 0;
    stream->Printf("\t\t\tindexes %ld\n", static_cast<long>(count));
    stream->Printf("\t\t\tnumbDeltas %ld\n", static_cast<long>(morph.vertexCount));
    stream->Printf("\t\t\tdeltas \n");
    stream->Printf("\t\t\t\t{ \n");
    for (int32_t i = 0; i < count; ++i) {
        const Vec3& d = morph.deltas[i];
        stream->Printf("\t\t\t\td %ld %s %s %s \n", static_cast<long>(morph.deltaIndices[i]), DeltaNumber(d.x).c_str(),
                       DeltaNumber(d.y).c_str(), DeltaNumber(d.z).c_str());
    }
    stream->Printf("\t\t\t\t} \n");
}

void WriteDeformerZones(FileStream* stream, const DeformerPropChannel& channel) {
    // Records are numbered from 1. Those without a zone are skipped, so there can be fewer addZone
    // lines than records.
    for (int32_t i = 1; i <= channel.ZoneRecordCount(); ++i) {
        const DeformerZoneRecord* record = channel.ZoneRecordAt(i);
        if (record && record->zone)
            stream->Printf("\t\t\taddZone %d %s\n", static_cast<int>(record->zoneMode), record->zone->internalName);
    }
    if (channel.deformerProp) stream->Printf("\t\t\tdeformerProp %s\n", channel.deformerProp->internalName);
}

// The casts here and in WriteLinesAfter are unchecked. They hold only while the class table gives
// an ownLines value solely to rows of the class it is cast to.
void WriteLinesBefore(FileStream* stream, const Channel& channel, ChannelOwnLines lines) {
    if (lines == ChannelOwnLines::MaterialName)
        stream->Printf("\t\t\tmtlName %s\n", static_cast<const MaterialChannel&>(channel).materialName);
    else if (lines == ChannelOwnLines::UniqueInterp)
        stream->Printf("\t\t\tuniqueInterp\n");
}

void WriteLinesAfter(FileStream* stream, const Channel& channel, ChannelOwnLines lines, uint32_t options) {
    switch (lines) {
        case ChannelOwnLines::PointAtTarget:
            if (const Actor* target = static_cast<const PointAtChannel&>(channel).target)
                stream->Printf("\t\t\tpointAtTarget %s\n", target->internalName);
            break;
        case ChannelOwnLines::DeformerZones:
            WriteDeformerZones(stream, static_cast<const DeformerPropChannel&>(channel));
            break;
        case ChannelOwnLines::MorphDeltas:
            WriteMorphDeltas(stream, static_cast<const TargetGeomChannel&>(channel), options);
            break;
        default:
            break;
    }
}

// The axis that picks a smooth-scale channel's keyword; -1 for the others.
int32_t KeywordAxis(const Channel& channel, const ChannelClassInfo& row) {
    // The family is tested before the cast, so axis is read only from smooth-scale channels.
    return row.family == ChannelFamily::SmoothScale ? static_cast<const SmoothScaleChannel&>(channel).axis : -1;
}

}  // namespace
}  // namespace channel_writer

namespace cw = channel_writer;

// Besides the block rules, this also decides whether morph deltas and the name to trackingScale
// lines survive library-file mode.
bool FigurePropException(uint32_t options, const Actor* owner) {
    return (options & kWriteFigureProps) && owner && owner->IsKind(kPropFamily) && owner->figure;
}

bool DeformerException(uint32_t options, const Actor* owner) {
    // IsDeformerSetupOwner has already refused a null owner, so owner->figure is reached only with
    // a real one.
    return (options & kWriteDeformerSetup) && cw::IsDeformerSetupOwner(owner) && owner->figure;
}

bool CustomGeometryException(uint32_t options, const Actor* owner) {
    return (options & kWriteCustomGeometry) && owner && owner->geometrySourceKind == kGeometrySourceCustom;
}

// Each exception includes its own option bit, so the rules can simply combine them. With options
// 0x1004 (library file and figure props), Rule1 gives true for a prop of a figure and false for an
// owner that meets no exception.
bool ChannelBlockWritten(ChannelWriteRule rule, uint32_t options, const Actor* owner) {
    const bool library = (options & kWriteLibraryFile) != 0;
    const bool morphsOnly = (options & kWriteMorphsOnly) != 0;
    const bool shapeOnly = (options & kWriteShapeOnly) != 0;
    const bool figureProp = FigurePropException(options, owner);
    const bool deformer = DeformerException(options, owner);
    const bool custom = CustomGeometryException(options, owner);
    const bool camera = owner && owner->GetTypeCode() == kCameraCode;
    switch (rule) {
        case ChannelWriteRule::Never: return false;
        // Rules 1 to 4 each add one way to be written to the rule before: shape-only, custom
        // geometry, then a camera owner. Rule5 is Rule4 without the deformer exception.
        case ChannelWriteRule::Rule1: return !morphsOnly && (figureProp || deformer || !library);
        case ChannelWriteRule::Rule2: return !morphsOnly && (shapeOnly || figureProp || deformer || !library);
        case ChannelWriteRule::Rule3: return !morphsOnly && (shapeOnly || figureProp || deformer || custom || !library);
        case ChannelWriteRule::Rule4:
            return !morphsOnly && (shapeOnly || figureProp || deformer || custom || !library || camera);
        case ChannelWriteRule::Rule5: return !morphsOnly && (shapeOnly || figureProp || custom || !library || camera);
        // Neither Rule6 nor Rule7 looks at library mode or the owner, so these blocks go into
        // library files too.
        case ChannelWriteRule::Rule6: return !(options & (kWriteNoTranslations | kWriteMorphsOnly | kWriteShapeOnly));
        case ChannelWriteRule::Rule7: return !(options & (kWriteMorphsOnly | kWriteShapeOnly));
        case ChannelWriteRule::Rule8: return !morphsOnly && !library;
        case ChannelWriteRule::Rule9: return !morphsOnly;
        case ChannelWriteRule::Rule10: {
            // Unlike figureProp above, this does not require kWriteFigureProps. The depth-map bit
            // narrows the owners to props of figures, and library mode still refuses those.
            const bool figurePropOwner = owner && owner->IsKind(kPropFamily) && owner->figure;
            return !morphsOnly && !((options & kWriteDepthMapsOfFigureProps) && !figurePropOwner) && !library;
        }
        // Looks only at the shape-only bit, so these blocks are written even under morphs-only.
        case ChannelWriteRule::Rule11: return !shapeOnly;
        case ChannelWriteRule::DeformerProp:
            return !(options & (kWriteMorphsOnly | kWriteShapeOnly)) && (!library || (options & kWriteDeformerSetup));
        case ChannelWriteRule::MorphTarget:
            // This bit settles the answer alone. Since figureProp needs 0x1000, setting 0x2000000
            // without it writes no morph target at all.
            if (options & kWriteMorphsOfFigureProps) return figureProp;
            return morphsOnly || figureProp || deformer || !shapeOnly;
    }
    // Reached only by a rule value that has no case above; such a channel is not written.
    return false;
}

bool ChannelBlockWritten(const Channel& channel) {
    const uint32_t options = cw::WriteOptions();
    if ((options & kWriteTaggedOnly) && !channel.IsTagged()) return false;
    const ChannelClassInfo* row = FindChannelClass(channel.GetTypeCode());
    // A type code without a row in the class table counts as not written.
    return row && ChannelBlockWritten(row->writeRule, options, channel.ownerActor);
}

bool IsDeformerSetupChannel(const Channel& channel, const Actor* owner) {
    if (!(cw::WriteOptions() & kWriteDeformerSetup)) return false;
    // The type code is tested first, so a deformer-prop channel qualifies even with a null owner.
    return channel.GetTypeCode() == kDeformerPropChannelCode || cw::IsDeformerSetupOwner(owner);
}

void Channel::WriteBlock(FileStream* stream) {
    const ChannelClassInfo* row = FindChannelClass(GetTypeCode());
    // All tests, the keyword lookup included, come before the first Printf, so a refused channel
    // leaves no half-written block.
    if (!stream || !row || !ChannelBlockWritten(*this)) return;
    const char* keyword = ChannelBlockKeyword(*row, kind, cw::KeywordAxis(*this, *row));
    if (!keyword) return;  // a kind outside its class's keywords
    const uint32_t options = cw::WriteOptions();
    // The internal name goes out as it is; only the display name in WriteBody is translated.
    stream->Printf("\t\t%s %s\n\t\t\t{\n", keyword, internalName);
    cw::WriteLinesBefore(stream, *this, row->ownLines);
    WriteBody(stream);
    cw::WriteLinesAfter(stream, *this, row->ownLines, options);
    stream->Printf("\t\t\t}\n");
}

void Channel::WriteBody(FileStream* stream) {
    if (!stream) return;
    const uint32_t options = cw::WriteOptions();
    const bool library = (options & kWriteLibraryFile) != 0;
    // In library mode without an exception, the lines from name to trackingScale are dropped, but
    // the keys and static value below are still written.
    if (!library || cw::BodyException(options, *this)) {
        // The canonical form goes into a copy of its own: it may be longer
        // than the name field, and the field keeps the name as it is.
        char canonical[cw::kTranslatedNameBytes];
        LocalToCanonicalName(displayName, canonical, sizeof canonical);
        // Only an index above 0 counts as found. Entry 7 gives "name GetStringRes(1028,7)";
        // otherwise the canonical text itself is written.
        const int32_t entry = FindStringResIndex(canonical, cw::kChannelNameTable);
        if (entry > 0)
            stream->Printf("\t\t\tname GetStringRes(%ld,%ld)\n", static_cast<long>(cw::kChannelNameTable),
                           static_cast<long>(entry));
        else
            stream->Printf("\t\t\tname %s\n", canonical);
        stream->Printf("\t\t\tinitValue %s\n", cw::Number(initValue).c_str());
        stream->Printf("\t\t\thidden %ld\n", static_cast<long>(IsHidden() ? 1 : 0));
        // The flag's own value, 4, as files carry it.
        stream->Printf("\t\t\tforceLimits %ld\n", static_cast<long>(flags & kChannelForceLimits));
        stream->Printf("\t\t\tmin %s\n", cw::Number(minValue).c_str());
        stream->Printf("\t\t\tmax %s\n", cw::Number(maxValue).c_str());
        stream->Printf("\t\t\ttrackingScale %s\n", cw::Number(trackingScale).c_str());
    }
    WriteKeysBlock(stream, *this);
    if (!library) {
        // A channel without a key track is written as not locked.
        const bool locked = keyTrack && (keyTrack->flags & kTrackInterpStyleLocked);
        stream->Printf("\t\t\tinterpStyleLocked %ld\n", static_cast<long>(locked ? 1 : 0));
    }
    if (keyTrack && keyTrack->GetFlag0()) stream->Printf("\t\t\tstaticValue %s\n", cw::Number(staticValue).c_str());
    // Value operations never go into library mode, even when an exception let the name lines
    // through.
    if (library || !valueOps) return;
    for (int32_t i = 1; i <= valueOps->Count(); ++i)
        if (auto* op = static_cast<ValueOperation*>(valueOps->GetAt(i))) op->Write(stream);
}

void JointChannel::WriteBody(FileStream* stream) {
    // Tests Rule1 for itself, so a direct call obeys the option word too. The tagged-only bit is
    // tested only on the way through WriteBlock.
    if (!stream || !ChannelBlockWritten(ChannelWriteRule::Rule1, cw::WriteOptions(), ownerActor)) return;
    Channel::WriteBody(stream);
    // The range test needs the joint kinds to stay consecutive from X to Z. Other kinds get no
    // angles, bulge or jointMult lines.
    const bool joint = kind >= kKindJointX && kind <= kKindJointZ;
    if (joint) {
        // The stored form relative to the reference angle: the fourth comes
        // back as read, the others within 360 below it.
        stream->Printf("\t\t\tangles %s %s %s %s\n", cw::Number(angles[0] - angleBase).c_str(),
                       cw::Number(angles[1] - angleBase).c_str(), cw::Number(angles[2] - angleBase).c_str(),
                       cw::Number(angles[3] - angleBase + cw::kJointFullTurn).c_str());
    }
    if (otherActor) stream->Printf("\t\t\totherActor %s\n", otherActor->internalName);
    // A missing matrixActor is written out as NULL, whereas a missing otherActor simply has no
    // line.
    if (matrixActor)
        stream->Printf("\t\t\tmatrixActor %s\n", matrixActor->internalName);
    else
        stream->Printf("\t\t\tmatrixActor NULL\n");
    stream->Printf("\t\t\tcenter %s %s %s\n", cw::Number(center.x).c_str(), cw::Number(center.y).c_str(),
                   cw::Number(center.z).c_str());
    if (IsTwist()) {
        stream->Printf("\t\t\tstartPt %s\n", cw::Number(twistStart).c_str());
        stream->Printf("\t\t\tendPt %s\n", cw::Number(twistEnd).c_str());
    }
    // A bare keyword: its presence is the value, and an unflipped channel has no line.
    if (IsFlipped()) stream->Printf("\t\t\tflipped\n");
    cw::WriteSphereLines(stream, *this);
    if (joint) {
        stream->Printf("\t\t\tdoBulge %ld\n", static_cast<long>(doBulge));
        // The doBulge line is written either way; the four amounts follow only when it is not
        // zero.
        if (doBulge) {
            stream->Printf("\t\t\tposBulgeLeft %s\n", cw::Number(posBulgeLeft).c_str());
            stream->Printf("\t\t\tposBulgeRight %s\n", cw::Number(posBulgeRight).c_str());
            stream->Printf("\t\t\tnegBulgeLeft %s\n", cw::Number(negBulgeLeft).c_str());
            stream->Printf("\t\t\tnegBulgeRight %s\n", cw::Number(negBulgeRight).c_str());
        }
        stream->Printf("\t\t\tjointMult %s\n", cw::Number(jointMult).c_str());
    }
    stream->Printf("\t\t\tcalcWeights\n");
}

void SmoothScaleChannel::WriteBody(FileStream* stream) {
    if (!stream || !ChannelBlockWritten(ChannelWriteRule::Rule1, cw::WriteOptions(), ownerActor)) return;
    Channel::WriteBody(stream);
    // The four numbers have no labels, so their order carries the meaning: start, full, end of
    // full, end.
    stream->Printf("\t\t\tsmoothZones %s %s %s %s\n", cw::Number(bandStart).c_str(), cw::Number(bandFull).c_str(),
                   cw::Number(bandFullEnd).c_str(), cw::Number(bandEnd).c_str());
    if (otherActor) stream->Printf("\t\t\totherActor %s\n", otherActor->internalName);
    if (IsFlipped()) stream->Printf("\t\t\tflipped\n");
    cw::WriteSphereLines(stream, *this);
    stream->Printf("\t\t\tcalcWeights\n");
}
