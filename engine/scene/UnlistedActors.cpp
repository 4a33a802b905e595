#include "engine/scene/UnlistedActors.h"

#include <algorithm>
#include <functional>

#include "engine/actors/Actor.h"
#include "engine/figures/Figure.h"
#include "engine/port/DynArray.h"
#include "engine/scene/Scene.h"

namespace {

int32_t CountOf(const ObjList* list) { return list ? list->Count() : 0; }

// The actors of the scene's universe list and of every figure, sorted by
// address (a DynArray the caller frees); null when it cannot be made.
const Actor** SortedListedActors(const Scene& scene, int32_t* count) {
    int32_t total = CountOf(scene.actors);
    for (int32_t i = 1; i <= CountOf(scene.figures); ++i)
        if (const auto* figure = static_cast<const Figure*>(scene.figures->GetAt(i))) total += CountOf(figure->actors);
    auto** listed = DynArray::CreateOf<const Actor*>(total, 0);
    if (!listed) return nullptr;
    int32_t at = 0;
    auto take = [&](const ObjList* list) {
        for (int32_t i = 1; i <= CountOf(list); ++i) listed[at++] = static_cast<const Actor*>(list->GetAt(i));
    };
    take(scene.actors);
    for (int32_t i = 1; i <= CountOf(scene.figures); ++i)
        if (const auto* figure = static_cast<const Figure*>(scene.figures->GetAt(i))) take(figure->actors);
    std::sort(listed, listed + at, std::less<const Actor*>());
    *count = at;
    return listed;
}

}  // namespace

bool UnlistedActors::Keep(Actor* actor) {
    if (!actor) return false;
    const int32_t before = held_.Count();
    return held_.Append(actor) != before;
}

Actor* UnlistedActors::At(int32_t position) const {
    return position >= 1 && position <= held_.Count() ? static_cast<Actor*>(held_.GetAt(position)) : nullptr;
}

bool UnlistedActors::Holds(const Actor* actor) const { return actor && held_.Contains(actor); }

bool UnlistedActors::Settle(const Scene& scene, bool detach) {
    if (held_.Count() == 0) return true;
    int32_t listedCount = 0;
    const Actor** listed = SortedListedActors(scene, &listedCount);
    if (!listed) return false;
    // The unlisted ones move to the front in their order; the rest is cut.
    int32_t kept = 0;
    for (int32_t i = 1; i <= held_.Count(); ++i) {
        auto* actor = static_cast<Actor*>(held_.GetAt(i));
        if (!actor || std::binary_search(listed, listed + listedCount, actor, std::less<const Actor*>())) continue;
        held_.SetAt(actor, ++kept);
        if (detach && actor->parent) actor->SetParent(nullptr, 0, 0, 0, nullptr, 0, 0);
    }
    while (held_.Count() > kept) held_.PopBack();
    DynArray::Free(listed);
    return true;
}

void UnlistedActors::FreeAll() {
    while (held_.Count() > 0) delete static_cast<Actor*>(held_.PopBack());
}
