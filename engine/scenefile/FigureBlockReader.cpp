/*
 * Reads a figure block by registering a table of keyword handlers on a nested reader whose current
 * object is the figure being filled. ChooseFigure picks or makes that figure, and the handlers
 * then change it line by line, so line order matters: a parent must be in the figure before a
 * child can hang from it, and both sides of a weld must be there too. Lines that break the
 * ownership rules go to Refuse, which keeps the first for a single message after the block. Chains
 * and materials are handed to nested block readers.
 */
#include "engine/scenefile/FigureBlockReader.h"

#include <cstring>
#include <memory>
#include <string>

#include "base/FixedField.h"
#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Figure.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/fileio/ListMessage.h"
#include "engine/math/MaterialRecord.h"
#include "engine/names/LocalizedNames.h"
#include "engine/port/DynArray.h"
#include "engine/port/FileSpec.h"
#include "engine/port/MacPath.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scenefile/ActorSectionReader.h"
#include "engine/scenefile/InkyChainBlockReader.h"
#include "engine/scenefile/MaterialBlockReader.h"
#include "engine/scenefile/NestedReader.h"
#include "engine/scenefile/NestedBlockReader.h"

namespace {

constexpr char kFigureWord[] = "Figure";
constexpr int16_t kFigureWordList = 1030;
constexpr int16_t kFigureWordIndex = 1;
constexpr int32_t kDisplayModeTokenBytes = 32;  // at most 31 characters

// Asked anew at each use, so the handlers follow the global options as they stand at that moment.
uint32_t FigureReadOptions() { return GetFileIoState().SceneFileOptions; }

// The reader of one figure block: it remembers the first line it refused,
// reported once when the block ends.
class FigureReader : public KeywordReader {
public:
    // Empty means that nothing has been refused; Refuse and ReadFigureBlock both use that as the
    // test.
    std::string refusedLine;
};

// Notes a refused line "keyword first second" (the first one only).
void Refuse(KeywordReader* reader, const char* keyword, const Actor* first, const Actor* second) {
    // The cast holds because the handlers that call this are registered by ReadFigureBlock, which
    // makes its reader a FigureReader.
    std::string& line = static_cast<FigureReader*>(reader)->refusedLine;
    if (!line.empty()) return;
    line = keyword;
    // A null actor is skipped, so a root line gives "root" and one name, while an addChild line
    // gives the keyword, the child and the parent.
    for (const Actor* actor : {first, second})
        if (actor) line += std::string(" ") + actor->internalName;
}

// True when the actor belongs to a figure other than this one.
bool OfAnotherFigure(const Figure* figure, const Actor* actor) { return actor->figure && actor->figure != figure; }

// The current object is stored as a SceneObject pointer turned into void*, so it has to come back
// through SceneObject before the cast down to Figure. Going straight from void* to Figure could
// give a wrong address.
Figure* BlockFigure(const KeywordReader* reader) {
    return reader ? static_cast<Figure*>(static_cast<SceneObject*>(reader->currentObject)) : nullptr;
}

Scene* FigureReaderScene(const KeywordReader* reader) { return reader ? reader->scene : nullptr; }

// The actor joins the figure. A figure owns its actors, so the actor
// leaves the scene's universe list, and another figure that held it.
void MoveIntoFigure(Scene* scene, Figure* figure, Actor* actor) {
    // The former figure lets go first, so that two figures do not list the same actor.
    if (actor->figure && actor->figure != figure) actor->figure->RemoveActor(actor);
    // For the scene's current figure the add goes through the scene; any other figure is added to
    // directly.
    if (scene && figure == scene->currentFigure)
        scene->AddActorLast(actor, 1, true);
    else
        figure->AddActor(actor);
    // Success is judged by looking the actor up afterwards, not by a result of the add, so one
    // test covers both branches above.
    if (!figure->actorNames.Holds(figure->actors, actor)) {
        // The list could not grow: the actor stays where the scene keeps it.
        actor->SetFigure(nullptr);
        if (scene) scene->AddActorLast(actor, 1, false);
        return;
    }
    actor->SetFigure(figure);
    // The universe list gives the actor up only after the figure is known to hold it; removing it
    // earlier could leave it in neither list when the add fails.
    if (scene && scene->actorNames.Holds(scene->actors, actor)) {
        // The list counts from 1 and an index of 0 means absent, which is why the index itself
        // serves as the condition.
        if (const int32_t at = scene->actors->IndexOf(actor)) {
            scene->actors->RemoveAt(at);
            // The name index is kept beside the list and has to be told of the removal, or its
            // lookups would no longer match the list.
            scene->actorNames.NoteRemoved(scene->actors, actor);
        }
    }
}

// Adds the actor unless an actor of its name is in the figure already.
void JoinFigure(const KeywordReader* reader, Figure* figure, Actor* actor) {
    // The name test also covers an actor that is already a part of this figure, so naming the same
    // one in both a root and an addChild line does not add it twice.
    if (!figure->FindActorByInternalName(actor->internalName)) MoveIntoFigure(FigureReaderScene(reader), figure, actor);
}

void SetFigureFlag(Figure* figure, uint32_t bit, bool on) {
    if (on)
        figure->figureFlags |= bit;
    else
        figure->figureFlags &= ~bit;
}

// --- the keyword handlers ---

void* FigureOnOff(FileStream*, KeywordReader* reader, const char* keyword, const char*, void*) {
    // One handler serves both words, and the keyword itself is the value: "on" gives true, "off"
    // gives false.
    if (Figure* figure = BlockFigure(reader)) figure->SetDisplayOn(std::strcmp(keyword, "on") == 0);
    return nullptr;
}

void* FigureName(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    // The rest of the line is read before the tests below, so the stream moves past the name even
    // when it is not used.
    char line[kRestOfLineBytes] = {};
    stream->ReadRestOfLine(line, sizeof line);
    Figure* figure = BlockFigure(reader);
    // During a library read the figure keeps the name it has.
    if (!figure || (FigureReadOptions() & kOptionLibraryRead)) return nullptr;
    // "Figure n": the localised figure word in place of "Figure"; the
    // result is cut to the name field by SetName.
    char name[kLocalizedNameBytes + kRestOfLineBytes];
    const size_t wordLength = std::strlen(kFigureWord);
    // A blank must follow the word: "Figure 2" is translated, while "Figures" or a bare "Figure"
    // is kept as written.
    if (std::strncmp(line, kFigureWord, wordLength) == 0 && (line[wordLength] == ' ' || line[wordLength] == '\t')) {
        const char* word = LocalizedName(kFigureWordList, kFigureWordIndex);
        const size_t localLength = std::strlen(word);  // at most 95 characters
        std::memcpy(name, word, localLength);
        // Copying starts at the blank after the word, so "Figure 2" becomes the local word
        // followed by " 2".
        CopyToField(name + localLength, sizeof name - localLength, line + wordLength);
    } else {
        CopyToField(name, line);
    }
    figure->SetName(name, false);
    return nullptr;
}

// An actor of another figure stays there: taking it would leave its
// children in the other figure below a part of this one. Outside library
// reads a figure keeps its first root: another would leave the first one,
// and what hangs below it, in the figure with no line to join them.
void* FigureRoot(FileStream* stream, KeywordReader* reader, const char* keyword, const char*, void*) {
    Actor* actor = ReadDeclaredActor(reader, stream);
    Figure* figure = BlockFigure(reader);
    if (!actor || !figure) return nullptr;
    // Naming the present root again is not a re-root, and neither is the first root line of a
    // figure without one. In a library read the new root simply replaces the old.
    const bool reRoot = figure->rootActor && figure->rootActor != actor && !(FigureReadOptions() & kOptionLibraryRead);
    if (OfAnotherFigure(figure, actor) || reRoot) {
        Refuse(reader, keyword, actor, nullptr);
        return nullptr;
    }
    // The actor joins before it becomes the root, so later addChild lines can name it as a parent.
    JoinFigure(reader, figure, actor);
    figure->rootActor = actor;
    return nullptr;
}

// The parent must be a part of this figure and the child no part of another;
// a link that would close a parent cycle (or one the hierarchy refuses
// otherwise) is dropped whole.
void* FigureAddChild(FileStream* stream, KeywordReader* reader, const char* keyword, const char*, void*) {
    // The child is named first and the parent second, each on a line of its own.
    Actor* child = ReadDeclaredActor(reader, stream);
    Actor* parent = ReadDeclaredActor(reader, stream);
    Figure* figure = BlockFigure(reader);
    if (!child || !parent || !figure) return nullptr;
    // The parent's figure is tested first, so lines have to run from the root downwards. After
    // "root" names A, a child B under A is accepted, then C under B; C under B before B has joined
    // is refused. SetParent comes last in the condition, so a line that fails an ownership test
    // does not touch the hierarchy.
    if (parent->figure != figure || OfAnotherFigure(figure, child) ||
        child->SetParent(parent, 0, 0, 0, nullptr, 0, 0) == kParentRefused) {
        Refuse(reader, keyword, child, parent);
        return nullptr;
    }
    // The child joins only once the link has been accepted, so a refused line does not bring a
    // stray part into the figure.
    JoinFigure(reader, figure, child);
    return nullptr;
}

// Seams join two parts of this figure.
void* FigureWeld(FileStream* stream, KeywordReader* reader, const char* keyword, const char*, void*) {
    Actor* first = ReadDeclaredActor(reader, stream);
    Actor* second = ReadDeclaredActor(reader, stream);
    const Figure* figure = BlockFigure(reader);
    if (!first || !second || !figure) return nullptr;
    // Unlike a child, neither side may be a loose actor here: both must have joined through
    // earlier lines.
    if (first->figure != figure || second->figure != figure)
        Refuse(reader, keyword, first, second);
    else
        first->BuildWeldMap(second);
    return nullptr;
}

void* FigureDefaultPick(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    char name[kRestOfLineBytes] = {};
    stream->ReadRestOfLine(name, sizeof name);
    Figure* figure = BlockFigure(reader);
    const Scene* scene = FigureReaderScene(reader);
    if (!figure || !scene || !scene->keywordReader) return nullptr;
    // The name is looked up in the cache of the scene's own keyword reader. A name it does not
    // know leaves the default pick as it was.
    if (void* found = scene->keywordReader->LookupCache("actor", name))
        figure->defaultPick = static_cast<Actor*>(static_cast<SceneObject*>(found));
    return nullptr;
}

// The handler signature has no place for a flag bit, so the bit is a template argument and each
// flag keyword gets its own instance.
template <uint32_t Bit>
void* FigureFlagLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    int32_t value = 0;
    if (!stream->ReadLong(&value)) return nullptr;
    // Zero clears the bit and any other number sets it, so a line can also turn off a flag the
    // figure already had.
    if (Figure* figure = BlockFigure(reader)) SetFigureFlag(figure, Bit, value != 0);
    return nullptr;
}

// As with the flag lines, the target field is a template argument, so one body serves several
// integer keywords.
template <int32_t Figure::*Field>
void* FigureIntegerLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    int32_t value = 0;
    if (!stream->ReadLong(&value)) return nullptr;
    if (Figure* figure = BlockFigure(reader)) figure->*Field = value;
    return nullptr;
}

void* FigureDisplayOn(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    int32_t value = 0;
    if (!stream->ReadLong(&value)) return nullptr;
    // Only the low byte is kept: 1 stays 1, 256 becomes 0 and -1 becomes 255.
    if (Figure* figure = BlockFigure(reader)) figure->displayOn = static_cast<uint8_t>(value & 0xFF);
    return nullptr;
}

void* FigureCanonType(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    float value = 0.0f;
    if (!stream->ReadFloat(&value)) return nullptr;
    Figure* figure = BlockFigure(reader);
    if (!figure) return nullptr;
    // Stored before the two builds below, so that they run with the new value already in the
    // figure.
    figure->canonType = value;
    figure->BuildHeadGuides();
    figure->BuildGuideBox();
    return nullptr;
}

// The figure's own material: colours, values, indices and ksIgnoreTexture.
void* FigureColor(FileStream* stream, KeywordReader* reader, const char* keyword, const char*, void*) {
    float rgba[4];
    // All four components are read before anything is stored, so a line that fails to read leaves
    // the colour unchanged.
    if (!ReadMaterialColorValues(stream, rgba)) return nullptr;
    Figure* figure = BlockFigure(reader);
    if (!figure) return nullptr;
    // The keyword selects the colour inside the material, which lets the four colour words share
    // this handler.
    if (float* colour = MaterialColorOf(&figure->defaultMaterial, keyword)) std::memcpy(colour, rgba, sizeof rgba);
    return nullptr;
}

template <float MaterialRecord::*Field>
void* FigureMaterialValue(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    float value = 0.0f;
    if (!stream->ReadFloat(&value)) return nullptr;
    if (Figure* figure = BlockFigure(reader)) figure->defaultMaterial.*Field = value;
    return nullptr;
}

template <int32_t MaterialRecord::*Field>
void* FigureMaterialIndex(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    int32_t value = 0;
    if (!stream->ReadLong(&value)) return nullptr;
    // Stored as read; every use goes through the library's checked lookups.
    if (Figure* figure = BlockFigure(reader)) figure->defaultMaterial.*Field = value;
    return nullptr;
}

void* FigureKsIgnoreTexture(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    int32_t value = 0;
    if (!stream->ReadLong(&value)) return nullptr;
    Figure* figure = BlockFigure(reader);
    // This line can set the flag but not clear it: a value of 0 leaves the flag as it is, unlike
    // the figure flag lines.
    if (figure && value != 0) figure->defaultMaterial.materialFlags |= kMaterialKsIgnoreTexture;
    return nullptr;
}

// The number is read and dropped, so the reader goes on at the next keyword and does not take the
// value for one.
void* FigureIgnoredInteger(FileStream* stream, KeywordReader*, const char*, const char*, void*) {
    int32_t value = 0;
    stream->ReadLong(&value);
    return nullptr;
}

void* FigureLinkParms(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    char channelA[kRestOfLineBytes] = {};
    char channelB[kRestOfLineBytes] = {};
    // Four lines follow in a fixed order: actor, channel, actor, channel. All are read before any
    // test, so an unknown name does not leave the remaining ones to be taken for keywords.
    Actor* actorA = ReadDeclaredActor(reader, stream);
    stream->ReadRestOfLine(channelA, sizeof channelA);
    Actor* actorB = ReadDeclaredActor(reader, stream);
    stream->ReadRestOfLine(channelB, sizeof channelB);
    if (!actorA || !actorB || !BlockFigure(reader)) return nullptr;
    Channel* a = actorA->FindChannelByName(channelA);
    Channel* b = actorB->FindChannelByName(channelB);
    // A channel named twice would become its own partner, so such a line is ignored, as is one
    // with an unknown channel.
    if (!a || !b || a == b) return nullptr;
    // The link is kept on both channels, so either one leads to the other.
    a->SetLinkedChannel(b);
    b->SetLinkedChannel(a);
    return nullptr;
}

void* FigureDisplayMode(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    char token[kDisplayModeTokenBytes];
    if (!stream->ReadToken(token, sizeof token)) return nullptr;
    if (Figure* figure = BlockFigure(reader)) figure->displayMode = DisplayModeOfWord(token);
    return nullptr;
}

void* FigureStartupScript(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    char path[kStartupScriptLineBytes];
    int16_t volume = 0;
    int32_t folder = 0;
    // The limit passed is the size of the figure's path field, not of the local buffer, because
    // the path has to fit there in the end.
    const bool usable = ReadStartupScriptLine(stream, path, sizeof Figure::startupScriptPath, &volume, &folder);
    Figure* figure = BlockFigure(reader);
    if (figure && usable) figure->SetStartupScript(0, 0, false, volume, folder, path);
    return nullptr;
}

// The figure block's keywords, in registration order.
constexpr KeywordRegistration kFigureKeywords[] = {
    {"off", FigureOnOff, 0},
    {"on", FigureOnOff, 0},
    {"name", FigureName, 0},
    {"root", FigureRoot, 0},
    {"addChild", FigureAddChild, 0},
    {"addChildProp", FigureAddChild, 0},
    {"weld", FigureWeld, 0},
    {"defaultPick", FigureDefaultPick, 0},
    {"allowsBending", FigureFlagLine<kFigureAllowsBending>, 0},
    {"conforming", FigureFlagLine<kFigureConforming>, 0},
    {"locked", FigureFlagLine<kFigureLocked>, 0},
    {"figureType", FigureIntegerLine<&Figure::figureType>, 0},
    {"origFigureType", FigureIntegerLine<&Figure::origFigureType>, 0},
    {"displayOn", FigureDisplayOn, 0},
    {"canonType", FigureCanonType, 0},
    {"KdColor", FigureColor, 0},
    {"KsColor", FigureColor, 0},
    {"TextureColor", FigureColor, 0},
    {"KaColor", FigureColor, 0},
    {"NsExponent", FigureMaterialValue<&MaterialRecord::NsExponent>, 0},
    {"bumpStrength", FigureMaterialValue<&MaterialRecord::bumpStrength>, 0},
    {"textureIndex", FigureMaterialIndex<&MaterialRecord::textureMap>, 0},
    {"bumpIndex", FigureMaterialIndex<&MaterialRecord::bumpMap>, 0},
    {"ksIgnoreTexture", FigureKsIgnoreTexture, 0},
    {"leftHandType", FigureIgnoredInteger, 0},
    {"rightHandType", FigureIgnoredInteger, 0},
    {"linkParms", FigureLinkParms, 0},
    {"displayMode", FigureDisplayMode, 0},
    {"pythonStartupScript", FigureStartupScript, 0},
    {"inkyChain", ReadInkyChain, 1},
    {"material", ReadMaterialBlock, 1},
    {"presetMaterial", SkipPresetMaterial, 1},
};
// Adding or removing a keyword means changing this count as well.
static_assert(std::size(kFigureKeywords) == 32);

// The figure the block fills; null without a scene or when a new one
// cannot be made.
Figure* ChooseFigure(Scene* scene, void* cached) {
    // The cached pointer is taken as a SceneObject, the same form ReadFigureBlock returns.
    if (cached) return static_cast<Figure*>(static_cast<SceneObject*>(cached));
    if (!scene) return nullptr;
    const uint32_t options = FigureReadOptions();
    if ((options & kOptionLibraryRead) && scene->currentFigure) return scene->currentFigure;
    if (!scene->NewFigure()) return nullptr;
    // The new figure is picked up through the scene's current figure, which also makes later adds
    // in MoveIntoFigure go through the scene.
    Figure* figure = scene->currentFigure;
    const ResourceFileName& resource = GetFileIoState().FigureResourceFile;
    // Only a figure made here outside a library read records the resource file, and only when one
    // was named; a cached figure has returned above and keeps its own.
    if (figure && !(options & kOptionLibraryRead) && resource.path[0] != '\0') {
        CopyToField(figure->figureResFile, resource.path);
        figure->figureResId = resource.reference;
    }
    return figure;
}

}  // namespace

Actor* ReadDeclaredActor(const KeywordReader* reader, FileStream* stream) {
    char name[kRestOfLineBytes] = {};
    stream->ReadRestOfLine(name, sizeof name);
    // An empty line gives null without a lookup, so the callers treat it like an unknown name.
    if (name[0] == '\0') return nullptr;
    return static_cast<Actor*>(FindSceneObjectByName(FigureReaderScene(reader), name));
}

void* ReadFigureBlock(FileStream* stream, KeywordReader* outer, const char*, const char*, void* cached) {
    const std::unique_ptr<FigureReader> reader = NewNestedReader<FigureReader>(outer);
    if (!reader) return nullptr;
    Scene* scene = outer ? outer->scene : nullptr;
    // May be null. The block is read all the same, to bring the stream to its end; the handlers
    // above take their values first and then test for a figure.
    Figure* figure = ChooseFigure(scene, cached);
    // Converted to SceneObject before it becomes void*, which is the form BlockFigure expects.
    reader->SetCurrentObject(static_cast<SceneObject*>(figure));
    for (const KeywordRegistration& k : kFigureKeywords) reader->AddKeyword(k.keyword, k.handler, k.named);
    reader->ReadBlock(stream);
    // Reported after the whole block has been read, so several refused lines lead to one message
    // that shows the first.
    if (!reader->refusedLine.empty())
        ShowListMessage(kReaderMessageList, kFigureLineRefusedMessage, reader->refusedLine.c_str());

    if (scene) {
        // The updates wait for the end of the block, when the parts and chains are in place. They
        // go to the scene's current figure, which need not be the cached figure this block filled.
        if (Figure* current = scene->currentFigure) {
            if (current->rootActor) current->UpdateBoundingBox();
            current->UpdateInkyGoalChannels();
        }
        // The owner is told even when no figure could be had.
        scene->NotifyOwner(kFigureBlockReadMessage, 0);
    }
    return static_cast<SceneObject*>(figure);
}
