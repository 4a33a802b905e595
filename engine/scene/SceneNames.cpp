// Unique names, new figures and the current figure.
#include <charconv>
#include <cstring>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Props.h"
#include "engine/names/LocalizedNames.h"
#include "engine/port/IndexedString.h"
#include "engine/port/MessageSink.h"
#include "engine/scene/FixedText.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Leading decimal number as a 32-bit long reads it (sign, digits); 0 for none.
int32_t LeadingNumber(const char* text) {
    const char* p = text;
    if (*p == '+') ++p;
    int64_t value = 0;
    auto [end, ec] = std::from_chars(p, p + std::strlen(p), value);
    if (ec == std::errc::result_out_of_range) return *p == '-' ? INT32_MIN : INT32_MAX;
    if (ec != std::errc() || end == p) return 0;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Writes the decimal text of value (at most 20 characters) at out; returns
// its length.
size_t PutNumber(char* out, int64_t value) {
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    const size_t n = result.ec == std::errc() ? static_cast<size_t>(result.ptr - text) : 0;
    std::memcpy(out, text, n);
    return n;
}

template <class Fn>
void ForEachIn(const ObjList* list, Fn&& fn) {
    if (!list) return;
    for (int32_t i = 1; i <= list->Count(); ++i)
        if (auto* object = static_cast<SceneObject*>(list->GetAt(i))) fn(object);
}

void ShowRenamedMessage() {
    char text[kIndexedStringBytes] = {};
    const int32_t length = GetIndexedString(text, kSceneMessageList, kRenamedMessageEntry);
    unsigned char pascal[kIndexedStringBytes] = {};
    const int32_t n = length > 255 ? 255 : length;
    pascal[0] = static_cast<unsigned char>(n);
    std::memcpy(pascal + 1, text, static_cast<size_t>(n));
    ShowPStrMessage(pascal);
}

// Clears the runs when a name index forgot a name since they were last in
// step.
template <class Runs>
void KeepRunsInStep(Runs& runs) {
    const uint64_t forgotten = ActorNameIndex::ForgottenNames();
    if (runs.forgotten == forgotten) return;
    for (auto& ends : runs.ends) ends.clear();
    runs.forgotten = forgotten;
}

// Settles name (display or internal) at the first name of its
// BumpNameSuffix sequence that held does not hold. With runs, a held name
// resumes where the last sequence from it ended, and this one's end is
// kept. Whether the name changed.
template <class Runs, class Held>
bool SettleName(Runs* runs, bool byDisplay, char* name, Held&& held) {
    char start[kObjectNameBytes];
    std::memcpy(start, name, sizeof start);
    auto* ends = runs ? &runs->ends[byDisplay ? 0 : 1] : nullptr;
    if (ends && held(name)) {
        if (const auto end = ends->find(std::string_view(start)); end != ends->end())
            CopyFixedText(name, static_cast<size_t>(kObjectNameBytes), end->second.c_str());
    }
    char before[kObjectNameBytes];
    while (held(name)) {
        std::memcpy(before, name, sizeof before);
        BumpNameSuffix(name, static_cast<size_t>(kObjectNameBytes));
        if (std::strcmp(before, name) == 0) break;
    }
    if (ends) ends->insert_or_assign(std::string(start), std::string(name));
    return std::strcmp(start, name) != 0;
}

// Localised standard part names (list 1024).
constexpr int16_t kStandardPartEntries[] = {12, 9, 11, 8, 10, 7, 6, 5, 4, 3, 2, 16, 13, 17, 14, 18, 15};

}  // namespace

void BumpNameSuffix(char* name, size_t size) {
    if (!name || size < 2) return;
    char work[kIndexedStringBytes] = {};
    CopyFixedText(work, name);

    bool hasInstance = false;
    int32_t instance = 0;
    if (char* colon = std::strrchr(work, ':')) {
        hasInstance = true;
        instance = LeadingNumber(colon + 1);
        *colon = '\0';
    }
    const size_t length = std::strlen(work);
    char separator = ' ';
    size_t suffixAt = length;
    for (size_t i = length >= 2 ? length - 1 : 0; i-- > 0;) {
        if (work[i] == '_' || work[i] == ' ') {
            separator = work[i];
            suffixAt = i + 1;
            break;
        }
    }
    size_t stem = length;
    int64_t number = 1;
    if (suffixAt < length) {
        bool digits = true;
        for (size_t i = suffixAt; i < length; ++i) digits = digits && IsDigit(work[i]);
        int64_t value = 0;
        const auto [end, ec] = std::from_chars(work + suffixAt, work + length, value);
        // A number that does not fit 32 bits counts as text, so the result
        // still gets a fresh " 1".
        if (digits && ec == std::errc() && end == work + length && value < INT32_MAX) {
            number = value + 1;
            stem = suffixAt - 1;
        }
    }

    char tail[48] = {};
    size_t tailLength = 0;
    tail[tailLength++] = separator;
    tailLength += PutNumber(tail + tailLength, number);
    if (hasInstance) {
        tail[tailLength++] = ':';
        tailLength += PutNumber(tail + tailLength, instance);
    }
    const size_t room = size - 1;
    if (tailLength > room) {
        // Cannot happen for the 32-byte fields (the tail is at most 23).
        CopyFixedText(name, size, tail + (tailLength - room));
        return;
    }
    if (stem + tailLength > room) stem = room - tailLength;
    std::memcpy(name, work, stem);
    std::memcpy(name + stem, tail, tailLength);
    name[stem + tailLength] = '\0';
}

bool IsNotStandardPartName(const char* name) {
    if (!name) return true;
    const char* colon = std::strchr(name, ':');
    const size_t n = colon ? static_cast<size_t>(colon - name) : std::strlen(name);
    for (int16_t entry : kStandardPartEntries) {
        const char* part = LocalizedName(1024, entry);
        if (std::strlen(part) == n && std::memcmp(part, name, n) == 0) return false;
    }
    return true;
}

void Scene::NoteActorRenamed(const Actor* actor) {
    actorNames.NoteRenamed(actor);
    // Only the figures' indexes that hold the actor follow a rename.
    for (const void* holder : figureActorNames.OwnersOf(actor))
        static_cast<Figure*>(const_cast<void*>(holder))->actorNames.NoteRenamed(actor);
}

void Scene::NoteActorFigureSet(const Actor* actor) {
    for (const void* holder : figureActorNames.OwnersOf(actor))
        static_cast<Figure*>(const_cast<void*>(holder))->actorNames.NoteFigureSet(actor);
}

void Scene::NoteFigureGone(const Figure* figure) {
    // The indexes holding actors that name it are put in step first: the
    // census then lists only actors their lists hold now.
    for (const NameCensus::Holder& namer : figureActorNames.NamersOf(figure)) {
        auto* holder = static_cast<Figure*>(const_cast<void*>(namer.first));
        if (holder->actors) holder->actorNames.Sync(holder->actors);
    }
    for (const NameCensus::Holder& namer : figureActorNames.NamersOf(figure)) {
        auto* actor = static_cast<Actor*>(const_cast<void*>(namer.second));
        if (actor->figure == figure) actor->SetFigure(nullptr);
    }
}

// The repeated clash passes (every figure's actors, then the universe-level
// actors, until a pass changes nothing) leave each name at the first name
// of its BumpNameSuffix sequence that no other actor the clash test
// compares with holds, since the others keep their names meanwhile. The
// indexes answer "does another such actor hold it" at once: a prop, camera
// or light clashes with the actors of every figure (the census), a body
// part with those of its own figure (its index) and with the census's
// holders kept apart. A body part naming no figure clashes with the actors
// of any figure that name none either: those figures are walked.
void Scene::MakeActorNameUnique(Actor* actor, bool showMessage) {
    if (!actor || actor->internalName[0] == '\0') return;
    const bool loose = IsLooseActor(actor);
    auto compared = [actor, loose](const Actor* other) {
        return other->internalName[0] != '\0' && (loose || IsLooseActor(other) || other->figure == actor->figure);
    };
    Figure* own = actor->figure;
    if (own && (!figures || !own->actors || !figureNames.Holds(figures, own))) own = nullptr;
    auto held = [&](bool byDisplay, const char* name) {
        if (actorNames.HasOther(actors, byDisplay, name, actor, compared)) return true;
        if (loose) return FigureActorHolds(byDisplay, name, actor, false);
        if (!actor->figure) {
            bool found = false;
            ForEachIn(figures, [&](SceneObject* f) {
                auto* figure = static_cast<Figure*>(f);
                if (!found && figure->actors)
                    found = figure->actorNames.HasOther(figure->actors, byDisplay, name, actor, compared);
            });
            return found;
        }
        return (own && own->actorNames.HasOther(own->actors, byDisplay, name, actor, compared)) ||
               FigureActorHolds(byDisplay, name, actor, true);
    };
    // Props, cameras and lights clash with every actor alike: their
    // sequences resume where the last one from the same name ended.
    NameRuns* runs = nullptr;
    if (loose) {
        if (actors) actorNames.Sync(actors);
        KeepRunsInStep(looseActorNameRuns_);
        runs = &looseActorNameRuns_;
    }
    const bool displayChanged =
        actor->displayName[0] != '\0' &&
        SettleName(runs, true, actor->displayName, [&](const char* n) { return held(true, n); });
    const bool internalChanged =
        SettleName(runs, false, actor->internalName, [&](const char* n) { return held(false, n); });
    if (displayChanged || internalChanged) {
        // The names given up are still held by those the actor clashed
        // with: runs in step before stay so.
        const uint64_t before = ActorNameIndex::ForgottenNames();
        NoteActorRenamed(actor);
        for (NameRuns* kept : {&figureNameRuns_, &looseActorNameRuns_})
            if (kept->forgotten == before) kept->forgotten = ActorNameIndex::ForgottenNames();
    }
    if (displayChanged && showMessage) ShowRenamedMessage();
}

void Scene::MakeAllActorNamesUnique() {
    // The census answers for the figures' indexes in step.
    ForEachIn(figures, [](SceneObject* f) {
        auto* figure = static_cast<Figure*>(f);
        if (figure->actors) figure->actorNames.Sync(figure->actors);
    });
    ForEachIn(actors, [&](SceneObject* o) { MakeActorNameUnique(static_cast<Actor*>(o), false); });
    ForEachIn(figures, [&](SceneObject* f) {
        ForEachIn(static_cast<Figure*>(f)->actors, [&](SceneObject* o) { MakeActorNameUnique(static_cast<Actor*>(o), false); });
    });
}

bool Scene::FigureActorHolds(bool byDisplay, const char* name, const Actor* self, bool apartOnly) {
    // The census may hold actors that have since left a figure unreported or
    // whose figure is not listed: each holder is checked. A holder found gone
    // from its figure's list leaves the census when that index catches up,
    // so the walk starts again after it.
    for (bool again = true; again;) {
        again = false;
        const NameCensus::Holders* holders =
            figureActorNames.Find(byDisplay ? kDisplayName : kInternalName, name, apartOnly);
        if (!holders) return false;
        Figure* holder = nullptr;
        const Actor* actor = nullptr;
        for (const auto& [figure, object] : *holders) {
            auto* f = static_cast<Figure*>(const_cast<void*>(figure));
            auto* a = static_cast<const Actor*>(object);
            if (a == self || a->internalName[0] == '\0' ||
                std::strcmp(byDisplay ? a->displayName : a->internalName, name) != 0)
                continue;
            if (apartOnly && !IsLooseActor(a) && a->figure != self->figure) continue;
            if (!figures || !f->actors || !figureNames.Holds(figures, f)) continue;
            holder = f;
            actor = a;
            break;
        }
        if (!holder) return false;
        if (holder->actorNames.Holds(holder->actors, actor)) return true;
        again = true;
    }
    return false;
}

// The repeated clash passes (the figures, the universe-level actors, then
// every figure's actors, until a pass changes nothing) leave each name of
// the figure at the first name of its BumpNameSuffix sequence that no other
// object they compare with holds. The indexes answer "does another hold it"
// at once. A figure not yet listed starts its sequence where the last one
// from the same name ended, unless an index has forgotten a name since.
void Scene::MakeFigureNameUnique(Figure* figure, bool showMessage) {
    if (!figure) return;
    if (figure->internalName[0] == '\0') {
        figureNames.NoteRenamed(figure);
        return;
    }
    auto named = [](const SceneObject* other) { return other->internalName[0] != '\0'; };
    if (figures) figureNames.Sync(figures);
    if (actors) actorNames.Sync(actors);
    const bool listed = figures && figureNames.Holds(figures, figure);
    KeepRunsInStep(figureNameRuns_);
    auto held = [&](bool byDisplay, const char* name) {
        return (figures && figureNames.HasOther(figures, byDisplay, name, figure, named)) ||
               (actors && actorNames.HasOther(actors, byDisplay, name, nullptr, named)) ||
               FigureActorHolds(byDisplay, name, nullptr, false);
    };
    NameRuns* runs = listed ? nullptr : &figureNameRuns_;
    const bool displayChanged =
        figure->displayName[0] != '\0' &&
        SettleName(runs, true, figure->displayName, [&](const char* n) { return held(true, n); });
    SettleName(runs, false, figure->internalName, [&](const char* n) { return held(false, n); });
    figureNames.NoteRenamed(figure);
    if (displayChanged && showMessage) ShowRenamedMessage();
}

int16_t Scene::NewFigure() {
    ++figureCounter;
    // The localised word may be 95 characters: the name is built in a
    // buffer of its own and cut to the field.
    char name[kLocalizedNameBytes + 16];
    const char* word = LocalizedName(1030, 1);
    const size_t wordLength = std::strlen(word);
    std::memcpy(name, word, wordLength);
    char* end = name + wordLength;
    *end++ = ' ';
    end = std::to_chars(end, name + sizeof name - 1, figureCounter).ptr;
    *end = '\0';

    SceneObject* made = CreateObjectByType(kFigureCode, this, owner);
    if (!made) return 0;
    auto* figure = static_cast<Figure*>(made);
    figure->Init(name);
    figure->number = figureCounter;
    const int32_t type = GetSceneState().CurrentFigureType;
    figure->SetFigureType(type);
    figure->setting = kNewFigureSetting;
    figure->origFigureType = type;
    if (figures) figures->Append(figure);
    SetCurrentFigure(figure);
    return 1;
}

Figure* Scene::FindFigureByDisplayName(const char* name) const {
    return figures && name ? figureNames.FindByDisplayName(figures, name) : nullptr;
}

Figure* Scene::FindFigureByIdentifier(const char* name) const {
    return figures && name ? figureNames.FindByInternalName(figures, name) : nullptr;
}

void Scene::SetCurrentFigure(Figure* figure) {
    if (figure == currentFigure) return;
    currentFigure = figure;
    if (figure) {
        GetSceneState().CurrentFigureSetting = figure->setting;
        GetSceneState().CurrentFigureType = figure->figureType;
    }
    Camera* camera = currentCamera;
    if (!camera) return;
    const char* partName = nullptr;
    if (camera == cameras[kPosingCamera])
        partName = "hip";
    else if (camera == cameras[kFaceCamera])
        partName = "head";
    else if (camera == cameras[kRightHandCamera])
        partName = "rHand";
    else if (camera == cameras[kLeftHandCamera])
        partName = "lHand";
    if (!partName) return;
    Actor* part = FindActorByName(partName);
    if (currentFigure && part) {
        camera->SetParent(part, 0, 0, 0, nullptr, 1, 0);
        camera->target = part;
        camera->UpdateHierarchy();
        NotifyOwner(kFrameMessage, 0);
    } else {
        camera->SetParent(nullptr, 0, 0, 0, nullptr, 1, 0);
        camera->target = nullptr;
    }
}
