/*
 * Reads an inverse-kinematics chain block inside a figure block. ReadInkyChain finds or makes the
 * chain on the enclosing figure and makes it the nested reader's current object, and the handlers
 * then fill it. The order of lines matters: addLink lines build the chain one link after another,
 * and a goal line makes references from the links present at that point.
 */
#include "engine/scenefile/InkyChainBlockReader.h"

#include <cstring>
#include <memory>

#include "engine/actors/Actor.h"
#include "engine/figures/Figure.h"
#include "engine/figures/InkyChain.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/names/NameTranslation.h"
#include "engine/port/DynArray.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeCode.h"
#include "engine/scenefile/FigureBlockReader.h"
#include "engine/scenefile/NestedBlockReader.h"
#include "engine/scenefile/NestedReader.h"

namespace {

InkyChain* ReaderChain(const KeywordReader* reader) {
    // The object is stored as an InkyChain pointer, so it is cast straight back, without the step
    // through SceneObject that figures need.
    return reader ? static_cast<InkyChain*>(reader->currentObject) : nullptr;
}

void* ChainOnOff(FileStream*, KeywordReader* reader, const char* keyword, const char*, void*) {
    InkyChain* chain = ReaderChain(reader);
    if (!chain) return nullptr;
    if (std::strcmp(keyword, "off") == 0)
        chain->SetOn(0);
    else if (std::strcmp(keyword, "on") == 0)
        chain->SetOn(1);
    return nullptr;
}

void* ChainName(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    char name[kRestOfLineBytes] = {};
    stream->ReadRestOfLine(name, sizeof name);
    InkyChain* chain = ReaderChain(reader);
    if (!chain) return nullptr;
    // The name is translated in place before it is set, so the chain shows the local form; its
    // internal name is not touched here.
    CanonicalToLocalName(name, sizeof name);
    chain->SetName(name);  // kept cut to 31 characters
    return nullptr;
}

void* ChainAddLink(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    Actor* actor = ReadDeclaredActor(reader, stream);
    InkyChain* chain = ReaderChain(reader);
    if (!actor || !chain) return nullptr;
    const int32_t i = AddLinkIfAbsent(chain, actor);
    if (i < 0) return nullptr;  // no link could be made: nothing is bound
    actor->ikChain = chain;
    // Each link hangs from the one before it, so the order of the addLink lines sets the shape:
    // with three links, 1 gets parent 0 and 2 gets parent 1. Link 0 has no predecessor and is left
    // alone.
    if (i != 0) chain->SetLinkParentDirect(i, i - 1, 1);
    return nullptr;
}

void* ChainGoal(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    Actor* goal = ReadDeclaredActor(reader, stream);
    InkyChain* chain = ReaderChain(reader);
    if (!goal || !chain) return nullptr;
    chain->SetGoal(goal);
    goal->ikChain2 = chain;
    goal->chainFlags |= 1u;
    const int32_t n = chain->LinkCount();
    // With fewer than two links no references are made, not even from the goal to a single link.
    if (n < 2) return nullptr;
    // Each link actor refers to every link actor before it; the goal to all.
    for (int32_t k = 1; k < n; ++k) {
        Actor* later = chain->LinkActor(k);
        for (int32_t j = 0; j < k; ++j) {
            Actor* earlier = chain->LinkActor(j);
            if (!earlier) continue;
            if (later) later->AddReference(earlier);
            goal->AddReference(earlier);
        }
    }
    // The loop stops short of the last link as an earlier one, so the goal's reference to it is
    // added here.
    if (Actor* last = chain->LinkActor(n - 1)) goal->AddReference(last);
    return nullptr;
}

void* ChainLinkWeight(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    int32_t index = 0;
    float weight = 0.0f;
    // Both numbers must be read before the chain changes; if the index fails, the weight is not
    // read.
    if (!stream->ReadInt(&index) || !stream->ReadFloat(&weight)) return nullptr;
    // An index outside the chain's links is ignored by the chain.
    if (InkyChain* chain = ReaderChain(reader)) chain->SetLinkWeight(index, weight);
    return nullptr;
}

constexpr KeywordRegistration kChainKeywords[] = {
    {"off", ChainOnOff},          {"on", ChainOnOff},  {"name", ChainName},
    {"addLink", ChainAddLink},    {"goal", ChainGoal}, {"linkWeight", ChainLinkWeight},
};

}  // namespace

void* ReadInkyChain(FileStream* stream, KeywordReader* outer, const char*, const char* name, void* cached) {
    const std::unique_ptr<KeywordReader> reader = NewNestedReader(outer);
    if (!reader) return nullptr;
    const char* given = name && name[0] != '\0' ? name : kInkyWithNoName;
    reader->SetName(given);

    auto* owner = outer ? static_cast<SceneObject*>(outer->currentObject) : nullptr;
    // The enclosing object is cast to Figure only after its kind is checked; with any other owner,
    // no chain is looked up or made.
    Figure* figure = owner && owner->IsKind(kFigureFamily) ? static_cast<Figure*>(owner) : nullptr;
    auto* chain = static_cast<InkyChain*>(cached);
    // A cached chain comes first, then one of the same name in the figure, and only then a new
    // one, so a repeated block refills the existing chain.
    if (!chain && figure) chain = figure->FindInkyChain(given);
    if (!chain && figure) {
        chain = figure->GetInkyChain(figure->AddInkyChain());
        if (chain) {
            // Both names start from the block's name; a name line inside the block later replaces
            // only the shown one.
            chain->SetInternalName(reader->name);
            chain->SetName(reader->name);
        }
    }

    // The chain may be null here; the block is still read to its end, and the handlers then change
    // nothing.
    reader->SetCurrentObject(chain);
    for (const KeywordRegistration& k : kChainKeywords) reader->AddKeyword(k.keyword, k.handler, k.named);
    reader->ReadBlock(stream);
    // Returned as an InkyChain pointer, matching the cast applied to the cached pointer above.
    return chain;
}
