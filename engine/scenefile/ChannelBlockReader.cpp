/*
 * Turns one brace block of a scene file into settings on a channel of the section's actor.
 * ReadChannelBlock picks or makes the channel and installs it as the current object of a
 * sub-reader; the sub-reader then runs each line's handler from one shared keyword table, and the
 * handlers get the channel back through ReaderChannel. Class-specific fix-ups come last, because
 * they work on the keys and deltas the lines have just filled in. The global FileIoState steers
 * the choice of channel and takes back results such as the made-by-block bit and the rotation
 * order. A refused block is skipped whole, which keeps the outer reader in step.
 */
#include "engine/scenefile/ChannelBlockReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/FixedField.h"
#include "engine/actors/Actor.h"
#include "engine/channels/ChannelClassTable.h"
#include "engine/channels/ChannelClasses.h"
#include "engine/channels/KeyTrack.h"
#include "engine/channels/ValueOperation.h"
#include "engine/channels/ZoneChannel.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/names/NameTranslation.h"
#include "engine/port/DynArray.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TypeCode.h"
#include "engine/scenefile/ActorSectionReader.h"
#include "engine/scenefile/ChannelSubKeywords.h"
#include "engine/scenefile/KeysBlockReader.h"
#include "engine/scenefile/NestedBlockReader.h"
#include "engine/scenefile/NestedReader.h"

namespace channel_block {
namespace {

constexpr TypeCode kFocalChannelCode = 0x80010;
// Lower end of a run of codes that FixUpAfterBlock tests as a range, so 0x8001F between the two
// constants is hidden as well.
constexpr TypeCode kXOffsetChannelCode = 0x8001E;
constexpr TypeCode kZOffsetChannelCode = 0x80020;
constexpr TypeCode kValueOpDeltaAddTypeCode = 0x4000056;

// Joint set-up: the four zone angles and the two values the set-up takes
// with zone points (none are given here).
constexpr float kJointAngles[4] = {270.0f, 180.0f, 90.0f, 0.0f};
constexpr float kJointZoneStart = 0.0f;
constexpr float kJointZoneEnd = 0.1f;

// Morph-target tracking scale: kMorphScaleReach over the largest delta
// component, kMorphScaleWithoutDeltas when every component is 0.
constexpr double kMorphScaleReach = 5e-05;
// The same scale that a largest component of 0.0025 would give, since 5e-05 / 0.0025 = 0.02.
constexpr float kMorphScaleWithoutDeltas = 0.02f;

uint32_t Options() { return GetFileIoState().SceneFileOptions; }

// Changes the global option word, so the bit keeps its value after the block until something sets
// it again.
void SetOption(uint32_t bit, bool on) {
    uint32_t& options = GetFileIoState().SceneFileOptions;
    options = on ? (options | bit) : (options & ~bit);
}

bool IsFocal(const Channel* channel) { return channel->GetTypeCode() == kFocalChannelCode; }

// Reads a rest-of-line value into buffer (empty when the line gives nothing).
void ReadLine(FileStream* stream, char (&buffer)[kRestOfLineBytes]) {
    buffer[0] = '\0';
    // Emptied a second time because a failed read may have left part of a line in the buffer.
    if (stream->ReadRestOfLine(buffer, kRestOfLineBytes) < 0) buffer[0] = '\0';
}

// --- the common lines ---

template <void (*Apply)(Channel*, int32_t)>
void* IntegerLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    // The setter is a template argument, so each instance is a plain function that fits the
    // keyword table. A line without a number leaves the channel untouched, and the number is
    // consumed even when there is no channel to take it.
    int32_t value = 0;
    if (!stream->ReadLong(&value)) return nullptr;
    if (Channel* channel = ReaderChannel(reader)) Apply(channel, value);
    return nullptr;
}

template <void (*Apply)(Channel*, float)>
void* FloatLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    float value = 0.0f;
    if (!stream->ReadFloat(&value)) return nullptr;
    if (Channel* channel = ReaderChannel(reader)) Apply(channel, value);
    return nullptr;
}

void ApplyHidden(Channel* c, int32_t v) { c->SetHidden(v != 0); }
// A focal channel always forces its limits.
void ApplyForceLimits(Channel* c, int32_t v) { c->SetForceLimits(v != 0 || IsFocal(c)); }
void ApplyInitValue(Channel* c, float v) { c->SetInitValue(v); }
void ApplyStaticValue(Channel* c, float v) { c->staticValue = v; }
// A focal channel forces its limits and keeps 0 as its minimum.
void ApplyMin(Channel* c, float v) {
    // The file's minimum is ignored for a focal channel: a line "min 5" still gives 0, and limits
    // are forced even if "forceLimits 0" came earlier in the block.
    if (IsFocal(c)) {
        c->SetForceLimits(true);
        c->SetMin(0.0f);
    } else {
        c->SetMin(v);
    }
}
void ApplyMax(Channel* c, float v) { c->SetMax(v); }
void ApplyTrackingScale(Channel* c, float v) { c->SetTrackingScale(v); }
void ApplyInterpStyleLocked(Channel* c, int32_t v) {
    // The lock is a flag of the key track, so a channel without one ignores the line. Zero and
    // negative values both clear the flag.
    if (!c->keyTrack) return;
    if (v > 0)
        c->keyTrack->flags |= kTrackInterpStyleLocked;
    else
        c->keyTrack->flags &= ~kTrackInterpStyleLocked;
}
// Applies to the last operation in the channel's list, so the line has to come after the
// "valueOpDeltaAdd" it belongs to. It is ignored when the list is missing or empty, or when its
// last operation is of another type.
void ApplyDeltaAddDelta(Channel* c, float v) {
    ObjList* ops = c->valueOps;
    const int32_t count = ops ? ops->Count() : 0;
    // The list counts from 1, so GetAt(count) is its last entry.
    auto* last = count > 0 ? static_cast<ValueOperation*>(ops->GetAt(count)) : nullptr;
    if (last && last->GetTypeCode() == kValueOpDeltaAddTypeCode) static_cast<ValueOpDeltaAdd*>(last)->delta = v;
}

void* NameLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    char name[kRestOfLineBytes];
    ReadLine(stream, name);
    // Translated in place before it is handed over, so the channel receives the local form. A line
    // with no text gives an empty name instead of keeping the old one.
    CanonicalToLocalName(name, sizeof name);
    if (Channel* channel = ReaderChannel(reader)) channel->SetName(name);
    return nullptr;
}

void* MaterialNameLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    char name[kRestOfLineBytes];
    // Read before the channel is checked, so the line is consumed for channels of other classes
    // too. An empty line keeps the material name already there.
    ReadLine(stream, name);
    Channel* channel = ReaderChannel(reader);
    // Only the material classes have the field (the smooth-scale code also
    // holds every bit of the material family).
    if (name[0] == '\0' || !channel || !IsMaterialChannelCode(channel->GetTypeCode())) return nullptr;
    CopyToField(static_cast<MaterialChannel*>(channel)->materialName, name);
    return nullptr;
}

// Reads nothing, so whatever follows the keyword on its line is left to the block reader. That
// suits only a keyword whose value cannot be mistaken for a sub-keyword; the others need
// DroppedLine.
void* NoEffect(FileStream*, KeywordReader*, const char*, const char*, void*) { return nullptr; }

// "addZone" and "deformerProp": the whole line goes, so a zone or prop name
// that happens to be a sub-keyword is not run as one.
void* DroppedLine(FileStream* stream, KeywordReader*, const char*, const char*, void*) {
    char line[kRestOfLineBytes];
    ReadLine(stream, line);
    return nullptr;
}

// --- the sub-keyword table ---

enum class SubSource : uint8_t { Common, Zone, MorphTarget };

struct SubKeyword {
    const char* keyword;
    SubSource source;
    BlockHandler handler;  // Common only; the others come from their sources
};

// Zone and morph-target rows carry a null handler here because theirs are looked up by keyword
// when the table is built. The six value-operation keywords share one handler, which tells them
// apart by the keyword it is passed.
constexpr SubKeyword kSubKeywords[] = {
    {"hidden", SubSource::Common, IntegerLine<ApplyHidden>},
    {"forceLimits", SubSource::Common, IntegerLine<ApplyForceLimits>},
    {"name", SubSource::Common, NameLine},
    {"initValue", SubSource::Common, FloatLine<ApplyInitValue>},
    {"staticValue", SubSource::Common, FloatLine<ApplyStaticValue>},
    {"min", SubSource::Common, FloatLine<ApplyMin>},
    {"max", SubSource::Common, FloatLine<ApplyMax>},
    {"trackingScale", SubSource::Common, FloatLine<ApplyTrackingScale>},
    {"keys", SubSource::Common, ReadKeysBlock},
    {"uniqueInterp", SubSource::Common, NoEffect},
    {"interpStyleLocked", SubSource::Common, IntegerLine<ApplyInterpStyleLocked>},
    {"startVertex", SubSource::Zone, nullptr},
    {"endVertex", SubSource::Zone, nullptr},
    {"centerVertex", SubSource::Zone, nullptr},
    {"otherActor", SubSource::Zone, nullptr},
    {"angles", SubSource::Zone, nullptr},
    {"calcWeights", SubSource::Zone, nullptr},
    {"flipped", SubSource::Zone, nullptr},
    {"smoothZones", SubSource::Zone, nullptr},
    {"sphereFactors", SubSource::Zone, nullptr},
    {"nullZoneSphere", SubSource::Zone, nullptr},
    {"nullZoneSphereRaw", SubSource::Zone, nullptr},
    {"sphereMatsRaw", SubSource::Zone, nullptr},
    {"startPt", SubSource::Zone, nullptr},
    {"endPt", SubSource::Zone, nullptr},
    {"center", SubSource::Zone, nullptr},
    {"posBulgeLeft", SubSource::Zone, nullptr},
    {"posBulgeRight", SubSource::Zone, nullptr},
    {"negBulgeLeft", SubSource::Zone, nullptr},
    {"negBulgeRight", SubSource::Zone, nullptr},
    {"jointMult", SubSource::Zone, nullptr},
    {"doBulge", SubSource::Zone, nullptr},
    {"matrixActor", SubSource::Zone, nullptr},
    {"sourceGeom", SubSource::MorphTarget, nullptr},
    {"destGeom", SubSource::MorphTarget, nullptr},
    {"sourceObjFile", SubSource::MorphTarget, nullptr},
    {"destObjFile", SubSource::MorphTarget, nullptr},
    {"deltas", SubSource::MorphTarget, nullptr},
    {"numbDeltas", SubSource::MorphTarget, nullptr},
    {"indexes", SubSource::MorphTarget, nullptr},
    {"addZone", SubSource::Common, DroppedLine},
    {"deformerProp", SubSource::Common, DroppedLine},
    {"valueOpPlus", SubSource::Common, ReadValueOperation},
    {"valueOpMinus", SubSource::Common, ReadValueOperation},
    {"valueOpTimes", SubSource::Common, ReadValueOperation},
    {"valueOpDivideBy", SubSource::Common, ReadValueOperation},
    {"valueOpDivideInto", SubSource::Common, ReadValueOperation},
    {"valueOpDeltaAdd", SubSource::Common, ReadValueOperation},
    {"deltaAddDelta", SubSource::Common, FloatLine<ApplyDeltaAddDelta>},
    {"pointAtTarget", SubSource::Zone, nullptr},
    {"mtlName", SubSource::Common, MaterialNameLine},
};
// MakeSubKeywordTable fills an array of kChannelSubKeywordCount rows without checking bounds, so a
// row added above without raising the constant must not compile.
static_assert(std::size(kSubKeywords) == kChannelSubKeywordCount);

// The sub-keywords with their handlers, resolved once (a zone or
// morph-target line whose source has no handler is not registered).
KeywordTable MakeSubKeywordTable() {
    KeywordRegistration rows[kChannelSubKeywordCount];
    int32_t n = 0;
    for (const SubKeyword& k : kSubKeywords) {
        BlockHandler handler = nullptr;
        switch (k.source) {
            case SubSource::Common: handler = k.handler; break;
            case SubSource::Zone: handler = ZoneSubKeywordHandler(k.keyword); break;
            case SubSource::MorphTarget: handler = MorphTargetSubKeywordHandler(k.keyword); break;
        }
        // The index moves only for rows that are kept, so the registered rows stay contiguous and
        // n is their true number, at most kChannelSubKeywordCount.
        if (handler) rows[n++] = {k.keyword, handler, 0};
    }
    return KeywordTable(rows, n);
}

const KeywordTable& SubKeywordTable() {
    // Built on the first call and shared by the readers of all later blocks, which saves resolving
    // every handler again for each channel.
    static const KeywordTable kTable = MakeSubKeywordTable();
    return kTable;
}

// --- choosing the channel ---

// Under the current-figure option only props and the current figure's
// actors take channel blocks.
bool OutsideCurrentFigure(const Actor* actor) {
    if (!(Options() & kOptionCurrentFigureChannelsOnly) || !actor->scene || actor->IsKind(kPropFamily)) return false;
    // An actor without a figure is outside. When the scene has no current figure, every actor that
    // gets this far is outside too, since its own figure is not null.
    return !actor->figure || actor->figure != actor->scene->currentFigure;
}

// Library reads: may the missing channel of the keyword be made?
bool LibraryMayMake(const Actor* actor, bool deformerPropChannel) {
    // The tests run from widest to narrowest: the option for every channel, then a deformer prop
    // channel on any actor, then new channels on props alone when either new-prop bit is set.
    const uint32_t options = Options();
    if (options & kOptionLibraryMakesEveryChannel) return true;
    if (deformerPropChannel) return true;
    return (options & (kOptionLibraryNewProps | kOptionLibraryNewHelperProps)) && actor->IsKind(kPropFamily);
}

// The channel's set-up by its keyword entry; false when it failed.
bool SetUpChannel(Channel* channel, const ChannelKeyword& entry, const char* name, Actor* actor) {
    // Init and InitWithGeometry report their own success. The joint, smooth-scale and curve
    // set-ups have no result used here, so they break out of the switch and are judged by whether
    // the channel ended up with a key track.
    const int32_t kind = entry.CreatedKind();
    const uint32_t flags = entry.initialFlags;
    Geometry* mesh = actor->geometry;
    switch (entry.setUp) {
        case ChannelSetUp::Init:
        case ChannelSetUp::KeyZeroConstant:
        case ChannelSetUp::PointAtLink:
            return channel->Init(name, kReadChannelAttribute, kind, actor, flags);
        case ChannelSetUp::Joint:
            static_cast<JointChannel*>(channel)->InitJoint(nullptr, name, kReadChannelAttribute, kind, actor, flags, mesh,
                                                           nullptr, kJointAngles[0], kJointAngles[1], kJointAngles[2],
                                                           kJointAngles[3], kJointZoneStart, kJointZoneEnd);
            break;
        case ChannelSetUp::SmoothScale:
            static_cast<SmoothScaleChannel*>(channel)->InitSmoothScale(nullptr, name, kReadChannelAttribute, kind, actor,
                                                                       flags, mesh, nullptr, entry.axis, 0.0f, 0.0f,
                                                                       0.0f, 0.0f);
            break;
        case ChannelSetUp::Curve:
            static_cast<CurveChannel*>(channel)->InitCurve(nullptr, name, kReadChannelAttribute, kind, actor, flags, mesh);
            break;
        case ChannelSetUp::MorphTarget:
            return static_cast<TargetGeomChannel*>(channel)->InitWithGeometry(name, kReadChannelAttribute, kind, actor,
                                                                              flags, nullptr);
    }
    return channel->keyTrack != nullptr;
}

// Runs only after a successful set-up, because the first case changes key 0 of the track that the
// set-up provides. The point-at case links both ways: the channel refers to the actor, and the
// actor records the channel.
void RunExtraStep(Channel* channel, const ChannelKeyword& entry, Actor* actor) {
    if (entry.setUp == ChannelSetUp::KeyZeroConstant) {
        if (channel->keyTrack) channel->keyTrack->SetKeyInterp(0, kKeyConstant);
    } else if (entry.setUp == ChannelSetUp::PointAtLink) {
        channel->AddReference(actor);
        actor->SetPointAtChannel(channel);
    }
}

// The fix-ups after a block, by the channel's class.
void FixUpAfterBlock(Channel* channel) {
    const TypeCode code = channel->GetTypeCode();
    // rotateX keys are not negated. The range is limited to the frames being read, so keys that an
    // existing channel holds outside ReadFrameLow to ReadFrameHigh keep their sign.
    if ((Options() & kOptionNegateRotationKeys) && (code == kRotateYChannelCode || code == kRotateZChannelCode)) {
        const FileIoState& io = GetFileIoState();
        channel->NegateKeysInRange(static_cast<float>(io.ReadFrameLow), static_cast<float>(io.ReadFrameHigh));
    }
    if (code == kTargetGeomChannelCode) {
        const auto* morph = static_cast<const TargetGeomChannel*>(channel);
        double largest = 0.0;
        // The null test is part of the loop condition, so a morph target without deltas leaves
        // largest at 0 and gets the fallback scale.
        for (int32_t i = 0; morph->deltas && i < morph->deltaCount; ++i) {
            const Vec3& d = morph->deltas[i];
            largest = std::max({largest, std::fabs(static_cast<double>(d.x)), std::fabs(static_cast<double>(d.y)),
                                std::fabs(static_cast<double>(d.z))});
        }
        // Larger morphs get a finer scale: a largest component of 0.01 gives 5e-05 / 0.01 = 0.005.
        // Zero is handled apart to avoid dividing by it. This replaces the value of a
        // "trackingScale" line in the same block.
        channel->SetTrackingScale(largest == 0.0 ? kMorphScaleWithoutDeltas
                                                 : static_cast<float>(kMorphScaleReach / largest));
    }
    // Done after the block, so a "hidden 0" line in the file cannot bring an offset channel into
    // view.
    if (code >= kXOffsetChannelCode && code <= kZOffsetChannelCode) channel->SetHidden(true);
}

// Notes the rotation axes in the order their blocks appear, with rotateX stored as 0. Found and
// cached channels count as well as new ones, and nothing here resets the count.
void RecordRotationAxis(const Channel* channel) {
    FileIoState& io = GetFileIoState();
    // The limit of three also keeps the index inside LoadedRotationOrder; further rotation blocks
    // are not recorded.
    if (io.LoadedRotationCount < 3 && channel->kind >= kKindRotateX && channel->kind <= kKindRotateZ)
        io.LoadedRotationOrder[io.LoadedRotationCount++] = channel->kind - kKindRotateX;
}

// A new channel of the keyword's row, set up as the row's keyword entry says
// (name, kind, actor as owner, initial flags, the set-up's extra step), its
// internal name set and appended to the actor's channel list. Null when it
// cannot be made or added (nothing is then left behind).
Channel* MakeChannel(const ChannelClassInfo& row, const ChannelKeyword& entry, const char* name, Actor* actor) {
    if (!actor) return nullptr;
    // Freed (which unlinks a point-at reference as well) unless the actor
    // takes it.
    std::unique_ptr<Channel> channel(static_cast<Channel*>(CreateObjectByType(row.code, nullptr, nullptr)));
    // The order of the tests matters: set-up needs a channel that was really created, and a failed
    // set-up returns before the extra step links anything to the actor.
    if (!channel || !SetUpChannel(channel.get(), entry, name, actor)) return nullptr;
    RunExtraStep(channel.get(), entry, actor);
    channel->SetInternalName(name);
    if (!actor->AddChannel(channel.get(), 1)) return nullptr;
    // Ownership is given up only once the actor has accepted the channel; on each earlier return
    // the unique_ptr frees it.
    return channel.release();
}

}  // namespace

void* ReadChannelBlock(FileStream* stream, KeywordReader* outer, const char* keyword, const char* name, void* cached) {
    KeywordReader block(SubKeywordTable());
    if (!block.IsValid()) return nullptr;
    KeywordReader* reader = &block;
    reader->scene = outer ? outer->scene : nullptr;
    // Every refusal after this point goes through here, so the braces and their contents are
    // consumed and the outer reader continues with the next keyword.
    auto skip = [&]() -> void* {
        SkipBlock(stream);
        return nullptr;
    };
    Actor* actor = SectionActor(outer);
    if (!actor || OutsideCurrentFigure(actor)) return skip();

    reader->SetName(name && name[0] != '\0' ? name : kChannelWithNoName);
    char channelName[kObjectNameBytes];  // the name as the channel holds it
    // Lookup and creation both use this cut form. Two names in a file that agree in their first 31
    // characters therefore describe the same channel, and the second block adds to what the first
    // one set.
    CopyToField(channelName, reader->name);

    // The untyped pointer was stored as a SceneObject, so it has to return through that type
    // before it becomes a Channel. A cached channel leaves the made-by-block bit as the earlier
    // block set it.
    Channel* channel = cached ? static_cast<Channel*>(static_cast<SceneObject*>(cached)) : nullptr;
    if (!channel) {
        channel = actor->FindChannelByName(channelName);
        if (channel) SetOption(kOptionChannelMadeByBlock, false);
    }
    const uint32_t options = Options();
    // Reached only when the name matched nothing. Both library bits are needed; an ordinary scene
    // read goes straight on to making the channel.
    if (!channel && (options & kOptionLibraryRead) && (options & kOptionLibraryFile)) {
        const bool deformerPropChannel =
            (options & kOptionLibraryNewHelperProps) && IsKeyword(keyword, "deformerPropChan");
        // A deformer prop channel is not matched by kind, as that could hand it the channel of
        // another deformer. It goes on to be made new under its own name.
        if (!deformerPropChannel) {
            channel = actor->FindChannelByKind(ChannelKindForKeyword(keyword));
            if (channel) SetOption(kOptionChannelMadeByBlock, false);
        }
        if (!channel && !LibraryMayMake(actor, deformerPropChannel)) {
            // The flag only records that something was missing; reading continues with the next
            // block.
            if (!IsKeyword(name, kSilentMissingChannel)) GetFileIoState().ChannelWarningFlag = 1;
            return skip();
        }
    }
    if (!channel) {
        const ChannelClassInfo* row = nullptr;
        const ChannelKeyword* entry = FindChannelKeyword(keyword, &row);
        // A keyword without a row in the channel class table cannot be made into a channel, so its
        // block is dropped.
        if (!entry) return skip();
        SetOption(kOptionChannelMadeByBlock, true);
        channel = MakeChannel(*row, *entry, channelName, actor);
        if (!channel) return skip();
    }

    // Has to come before ReadBlock, because the line handlers find their channel only through the
    // reader's current object.
    reader->SetCurrentObject(static_cast<SceneObject*>(channel));
    RecordRotationAxis(channel);
    reader->ReadBlock(stream);
    FixUpAfterBlock(channel);
    return static_cast<SceneObject*>(channel);
}

// Consumes the keyword line and all three source lines before anything can be refused. Returning
// earlier would leave the names to be read as sub-keywords of the channel block.
void ReadOperation(FileStream* stream, KeywordReader* reader, const char* keyword) {
    char line[kRestOfLineBytes];
    ReadLine(stream, line);  // the rest of the keyword line
    // The three source names, each cut once to its field.
    char figure[kObjectNameBytes];
    char actorName[kObjectNameBytes];
    char parm[kObjectNameBytes];
    ReadLine(stream, line);
    CopyToField(figure, line);
    ReadLine(stream, line);
    CopyToField(actorName, line);
    ReadLine(stream, line);
    CopyToField(parm, line);

    Channel* channel = ReaderChannel(reader);
    const TypeCode code = ValueOperationCodeForKeyword(keyword);
    // An unknown operation keyword has code 0 and adds nothing.
    if (!channel || !code) return;
    Scene* scene = reader->scene;
    SceneObject* declared = FindSceneObjectByName(scene, actorName);
    std::unique_ptr<ValueOperation> op(static_cast<ValueOperation*>(CreateObjectByType(code, scene, nullptr)));
    if (!op) return;
    // The placeholder word for "no figure" is turned into a null pointer here, so it is not looked
    // up as the name of a figure.
    op->ResolveSource(std::strcmp(figure, kNoFigureName) == 0 ? nullptr : figure, actorName, parm);
    op->SetDeclaredActor(static_cast<Actor*>(declared));
    // The channel owns the operation only if it accepted it. Otherwise op still holds it and frees
    // it on return.
    if (channel->AddValueOperation(op.get())) op.release();
}

}  // namespace channel_block

Channel* ReaderChannel(const KeywordReader* reader) {
    // The current object is kept untyped as a SceneObject, hence the two casts. Nothing checks the
    // class, so this may be called only on readers whose current object is a channel.
    return reader ? static_cast<Channel*>(static_cast<SceneObject*>(reader->currentObject)) : nullptr;
}

void* ReadChannel(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached) {
    return channel_block::ReadChannelBlock(stream, reader, keyword, name, cached);
}

void* ReadValueOperation(FileStream* stream, KeywordReader* reader, const char* keyword, const char*, void*) {
    channel_block::ReadOperation(stream, reader, keyword);
    return nullptr;
}
