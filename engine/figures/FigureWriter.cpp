/*
 * Writes a figure to a text scene or library file: declaration blocks for its actors, then a
 * figure block holding the hierarchy, links, welds, materials and settings. The two figure
 * callbacks drive this and turn a -1 result into the shared WriteFailedFlag. The options in the
 * shared file state decide which actors and lines appear, so the same methods serve full scenes
 * and partial library files. FigureBeingWritten, also in that state, must be set before parent
 * lines are written, because the root test depends on it.
 */
#include "engine/figures/FigureWriter.h"

#include <iterator>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorGeometrySource.h"
#include "engine/actors/ActorSectionWriter.h"
#include "engine/actors/MaterialBlockWriter.h"
#include "engine/channels/Channel.h"
#include "engine/channels/ChannelWriter.h"
#include "engine/figures/Figure.h"
#include "engine/figures/InkyChain.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/SceneNumberText.h"
#include "engine/math/MaterialRecord.h"
#include "engine/names/NameTranslation.h"
#include "engine/port/ObjList.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TypeCode.h"

namespace {

// Tables a figure-resource-file name is looked up in, in order.
constexpr int32_t kFigureResFileTables[] = {1032, 1052};
// Room for a name in its canonical form, which may be longer than its field.
constexpr size_t kCanonicalBytes = 512;

// Read afresh from the shared file state on each call, so the options must be set before a writer
// method runs.
uint32_t WriterOptions() { return GetFileIoState().SceneFileOptions; }

// Helpers are deformer props, zone props and the base prop. The base prop is matched by its exact
// type code, the other two by family.
bool IsHelperKind(const Actor* actor) {
    return actor->IsKind(kDeformerPropFamily) || actor->IsKind(kZonePropFamily) || actor->GetTypeCode() == kBasePropCode;
}

// Compares against the figure named in the shared state, not the actor's own figure. With no
// figure set there the answer is false, and any actor that has a parent can then get a parent
// line.
bool IsFigureRoot(const Actor* actor) {
    const Figure* figure = GetFileIoState().FigureBeingWritten;
    return figure && figure->rootActor == actor;
}

// The opening keyword of an actor's declaration block.
const char* DeclarationKeyword(const Actor* actor) {
    // Exact type codes are tested before families, so a magnet deformer gets its own keyword even
    // if it also counts as a prop.
    switch (actor->GetTypeCode()) {
        case kCameraCode: return "camera";
        case kLightCode: return "light";
        case kBasePropCode: return "baseProp";
        case kMagnetDeformerPropCode: return "magnetDeformerProp";
        case kWaveDeformerPropCode: return "waveDeformerProp";
        case kSphereZonePropCode: return "sphereZoneProp";
        case kSpheres2ZonePropCode: return "spheres2ZoneProp";
        default: break;
    }
    // The curve family comes before the general prop family, so an actor in both is written as
    // curveProp.
    if (actor->IsKind(kCurvePropFamily)) return "curveProp";
    if (actor->IsKind(kPropFamily)) return "prop";
    return "actor";
}

// Makes no checks of its own: callers must have ruled out null pointers and unwanted actors. The
// geometry goes between the braces.
void WriteDeclarationBlock(Actor* actor, FileStream* stream) {
    stream->Printf("%s %s\n\t{\n", DeclarationKeyword(actor), actor->internalName);
    actor->WriteGeometry(stream);
    stream->Printf("\n\t}\n");
}

// Each test can only exclude an actor, so one is declared only if it passes them all. For example,
// a helper prop in a library file needs kWriteDeformerSetup, and even then kWriteNoHelperProps
// still drops it.
bool DeclarationSkipped(const Actor* actor, uint32_t options) {
    const bool library = (options & kWriteLibraryFile) != 0;
    const bool helper = IsHelperKind(actor);
    if ((options & kWriteTaggedOnly) && !(actor->flags & kActorIncluded)) return true;
    if (actor->flags & kActorNeverWritten) return true;
    if ((options & kWriteNoHelperProps) && helper) return true;
    if (library && !(options & kWriteDeformerSetup) && helper) return true;
    // Either option lets props through here. Helpers were already settled by the line above, so
    // kWriteFigureProps alone does not bring them back.
    if (library && !(options & (kWriteDeformerSetup | kWriteFigureProps)) && actor->IsKind(kPropFamily))
        return true;
    // A body part that belongs to a figure enters a library file only when custom geometry was
    // asked for and its geometry really is custom. Without a figure it is not held back here.
    if (library && actor->GetTypeCode() == kBodyPartCode && actor->figure &&
        !((options & kWriteCustomGeometry) && actor->geometrySourceKind == kGeometrySourceCustom))
        return true;
    return (options & kWriteSkipBody) && ActorNameMatches(actor, kBodyActorName);
}

// "figureResFile" with the name's canonical form (or its string reference);
// nothing in library files or for an empty name.
bool WriteResFileLine(const Figure& figure, FileStream* stream) {
    // Having nothing to write counts as success, so the result is false only when the print fails.
    if ((WriterOptions() & kWriteLibraryFile) || figure.figureResFile[0] == '\0') return true;
    char canonical[kCanonicalBytes];
    LocalToCanonicalName(figure.figureResFile, canonical, sizeof canonical);
    char written[kCanonicalBytes];
    NameReference(canonical, kFigureResFileTables, std::size(kFigureResFileTables), written, sizeof written);
    return stream->Printf("figureResFile %s\n", written);
}

// The list counts from 1, so the last index equals Count(). A figure without a list gives no
// calls, and empty slots are passed over, so fn never sees null.
template <class Fn>
void ForEachActor(const Figure& figure, Fn&& fn) {
    for (int32_t i = 1; figure.actors && i <= figure.actors->Count(); ++i)
        if (auto* actor = static_cast<Actor*>(figure.actors->GetAt(i))) fn(actor);
}

// A masked flag converts to bool first, so any non-zero bit, such as 8, is written as 1.
const char* Flag(bool on) { return on ? "1" : "0"; }

}  // namespace

void WriteActorHeader(Actor* actor, FileStream* stream) {
    if (!actor || !stream || DeclarationSkipped(actor, WriterOptions())) return;
    WriteDeclarationBlock(actor, stream);
}

// Writes the actor's name, then its parent's. The figure's root is left out even if it has a
// parent.
void WriteAddChildLine(Actor* actor, FileStream* stream) {
    if (!actor || !stream || IsFigureRoot(actor) || !actor->parent) return;
    const uint32_t options = WriterOptions();
    const bool figureProp = actor->IsKind(kPropFamily) && actor->figure;
    // When both partial options are set, this test alone decides: the helper test below applies
    // only without kWriteFigureProps.
    if ((options & kWriteFigureProps) && !figureProp) return;
    if ((options & kWriteDeformerSetup) && !(options & kWriteFigureProps) && !IsHelperKind(actor)) return;
    stream->Printf("\taddChild    %s \n\t\t\t %s\n", actor->internalName, actor->parent->internalName);
}

// The linked channel's owner and name come second, after those of the channel that follows it.
// Both owners are needed, since a channel is identified by its actor's name plus its own.
void WriteChannelLinkLine(Channel* channel, FileStream* stream) {
    if (!channel || !stream || !channel->linkedChannel) return;
    const Channel* source = channel->linkedChannel;
    if (!channel->ownerActor || !source->ownerActor) return;
    stream->Printf("\tlinkParms    %s\n\t\t\t %s\n\t\t\t %s\n\t\t\t %s\n", channel->ownerActor->internalName,
                   channel->internalName, source->ownerActor->internalName, source->internalName);
}

void WriteActorLinkLines(Actor* actor, FileStream* stream) {
    if (!actor || !actor->channels) return;
    for (int32_t i = 1; i <= actor->channels->Count(); ++i)
        WriteChannelLinkLine(static_cast<Channel*>(actor->channels->GetAt(i)), stream);
}

void WriteWeldLines(Actor* actor, FileStream* stream) {
    if (!actor || !stream) return;
    // The kMaxWelds bound keeps the index inside the partner array even if weldCount is larger.
    // Empty partner slots are skipped.
    for (int32_t w = 0; w < actor->weldCount && w < kMaxWelds; ++w)
        if (const Actor* partner = actor->weldPartners[w])
            stream->Printf("\tweld    %s  \n\t\t\t %s\n", actor->internalName, partner->internalName);
}

void WriteAddChildPropLine(Actor* actor, FileStream* stream) {
    if (!actor || !stream || !actor->IsKind(kPropFamily) || IsFigureRoot(actor) || !actor->parent) return;
    stream->Printf("\taddChildProp   %s \n\t\t\t %s\n", actor->internalName, actor->parent->internalName);
}

void WriteDeformerAddChildLine(Actor* actor, FileStream* stream) {
    if (!actor || !stream || !IsHelperKind(actor) || IsFigureRoot(actor) || !actor->parent) return;
    stream->Printf("\taddChild    %s \n\t\t\t %s\n", actor->internalName, actor->parent->internalName);
}

// Unlike WriteActorHeader, this ignores the write options: only the never-written flag and the
// helper test can stop a declaration.
void WriteDeformerPropHeader(Actor* actor, FileStream* stream) {
    if (!actor || !stream || (actor->flags & kActorNeverWritten) || !IsHelperKind(actor)) return;
    WriteDeclarationBlock(actor, stream);
}

// A figure with no actors writes nothing at all, not even its resource file line.
void WriteFigureDeclarationsCallback(Figure* figure, FileStream* stream) {
    if (!figure || !figure->actors || figure->actors->Count() == 0) return;
    if (figure->WriteDeclarations(stream) == -1) GetFileIoState().WriteFailedFlag = 1;
}

void WriteFigureDataCallback(Figure* figure, FileStream* stream) {
    if (!figure || !figure->actors || figure->actors->Count() == 0) return;
    if (figure->WriteFigureBlock(stream) == -1) GetFileIoState().WriteFailedFlag = 1;
}

int32_t Figure::WriteDeclarations(FileStream* stream) {
    if (!stream) return 0;
    WriteResFileLine(*this, stream);
    const uint32_t options = WriterOptions();
    // A library file with none of these three options gets no declarations. Otherwise every actor
    // is offered, and WriteActorHeader filters them one by one.
    if ((options & (kWriteCustomGeometry | kWriteFigureProps | kWriteDeformerSetup)) ||
        !(options & kWriteLibraryFile))
        ForEachActor(*this, [&](Actor* actor) { WriteActorHeader(actor, stream); });
    return 0;
}

// Actor sections come before the figure block, outside its braces. The block then takes one of
// three shapes: parent lines only for prop or deformer setups, the full set for a scene, or an
// empty pair of braces for any other library file.
int32_t Figure::WriteFigureBlock(FileStream* stream) {
    if (!stream) return -1;
    WriteResFileLine(*this, stream);
    ForEachActor(*this, [&](Actor* actor) { WriteActorSectionCallback(actor, stream); });
    stream->Printf("\nfigure \n\t{\n");
    const uint32_t options = WriterOptions();
    if (options & (kWriteFigureProps | kWriteDeformerSetup)) {
        // Must precede the parent lines, or the root test would compare against whatever figure
        // was set before.
        GetFileIoState().FigureBeingWritten = this;
        ForEachActor(*this, [&](Actor* actor) { WriteAddChildLine(actor, stream); });
    } else if (!(options & kWriteLibraryFile)) {
        // Each step checks its lines: a failed one ends the block at once.
        if (!stream->Printf("\tname    %s\n", displayName) ||
            !stream->Printf("\troot    %s\n", rootActor ? rootActor->internalName : ""))
            return -1;
        GetFileIoState().FigureBeingWritten = this;
        ForEachActor(*this, [&](Actor* actor) { WriteAddChildLine(actor, stream); });
        // The parent-line method returns nothing, so the stream itself is asked whether any of its
        // prints failed.
        if (stream->HasWriteError()) return -1;
        for (int32_t i = 0; i < InkyChainCount(); ++i)
            if (InkyChain* chain = GetInkyChain(i)) chain->WriteInkyChain(stream);
        // A figure without a default pick leaves the line out and carries on. Only a failed print
        // ends the block.
        if (defaultPick && !stream->Printf("\tdefaultPick %s \n", defaultPick->internalName)) return -1;
        if (!stream->Printf("\tdisplayOn %ld \n", static_cast<long>(displayOn))) return -1;
        ForEachActor(*this, [&](Actor* actor) { WriteActorLinkLines(actor, stream); });
        ForEachActor(*this, [&](Actor* actor) { WriteWeldLines(actor, stream); });
        // Link and weld lines report no result either, so one check here covers both passes.
        if (stream->HasWriteError()) return -1;
        if (!stream->Printf("\tallowsBending %s \n", Flag(figureFlags & kFigureAllowsBending)) ||
            !stream->Printf("\tfigureType %ld \n", static_cast<long>(figureType)) ||
            !stream->Printf("\torigFigureType %ld \n", static_cast<long>(origFigureType)) ||
            !stream->Printf("\tcanonType %s \n", SceneNumber(canonType).c_str()) ||
            !stream->Printf("\tconforming %s\n", Flag(figureFlags & kFigureConforming)))
            return -1;
        if (startupScriptPath[0] != '\0' &&
            !WriteStartupScriptLine(stream, startupVolume, startupFolderId, startupScriptPath,
                                    StartupScriptQuotes::kAlways))
            return -1;
        // Printf reports failure as false but WriteMaterialBlock as -1, hence the mixed tests.
        // Evaluation stops at the first failure, so nothing more of that material is written.
        for (const MaterialRecord* m = materials; m; m = m->next)
            if (!stream->Printf("\tmaterial %s\n\t\t{\n", m->name) || WriteMaterialBlock(stream, m) == -1 ||
                !stream->Printf("\t\t}\n"))
                return -1;
        WriteDisplayMode(stream, displayMode);
        if (stream->HasWriteError() || !stream->Printf("\tlocked %s\n", Flag(figureFlags & kFigureLocked)))
            return -1;
    }
    // Shared closing brace for all three shapes. An early -1 return skips it and leaves the block
    // open.
    stream->Printf("\t}\n");
    return 0;
}

void InkyChain::WriteInkyChain(FileStream* stream) {
    if (!stream) return;
    stream->Printf("\tinkyChain     %s  \n\t\t{\n", internalName);
    stream->Printf(IsOn() ? "\t\ton\n" : "\t\toff\n");
    // The canonical form goes into a copy, which may be longer than the
    // name field; the chain keeps its name as it is.
    char canonical[kCanonicalBytes];
    LocalToCanonicalName(name, canonical, sizeof canonical);
    stream->Printf("\t\tname %s\n", canonical);
    const int32_t count = LinkCount();
    // Only links that have an actor are listed, in chain order; the weight loop below must skip
    // the same ones.
    for (int32_t i = 0; i < count; ++i)
        if (const Actor* actor = LinkActor(i)) stream->Printf("\t\taddLink %s\n", actor->internalName);
    if (const Actor* target = Goal()) stream->Printf("\t\tgoal %s\n", target->internalName);
    // A link without an actor is not written, so the weights are numbered
    // among the links that are: the reader numbers its links the same way.
    int32_t written = 0;
    // With three links of which the middle one has no actor, links 0 and 2 are written as weights
    // 0 and 1. A link without a record gets the weight 1.
    for (int32_t i = 0; i < count; ++i) {
        if (!LinkActor(i)) continue;
        const InkyLink* link = Link(i);
        stream->Printf("\t\tlinkWeight %ld %s\n", static_cast<long>(written++),
                       SceneNumber(link ? link->weight : 1.0f).c_str());
    }
    stream->Printf("\t\t}\n");
}
