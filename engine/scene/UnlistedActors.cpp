#include "engine/scene/UnlistedActors.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <new>

#include "engine/actors/Actor.h"
#include "engine/figures/Figure.h"
#include "engine/scene/Scene.h"

namespace {

int32_t CountOf(const ObjList* list) { return list ? list->Count() : 0; }

template <typename Fn>
void ForEachListed(const Scene& scene, Fn fn) {
    auto walk = [&](const ObjList* list) {
        for (int32_t i = 1; i <= CountOf(list); ++i) fn(static_cast<const Actor*>(list->GetAt(i)));
    };
    walk(scene.actors);
    for (int32_t i = 1; i <= CountOf(scene.figures); ++i)
        if (const auto* figure = static_cast<const Figure*>(scene.figures->GetAt(i))) walk(figure->actors);
}

// Whether one of the scene's lists (the universe list, a figure's actors)
// holds an actor: a binary search over the listed actors sorted by address.
// When that index cannot be made (no memory), each question walks the
// lists, which is slower but never frees a listed object as unlisted.
class ListedIndex {
public:
    explicit ListedIndex(const Scene& scene) : scene_(scene) {
        int32_t total = 0;
        ForEachListed(scene, [&](const Actor*) { ++total; });
        sorted_.reset(new (std::nothrow) const Actor*[static_cast<size_t>(total)]);
        if (!sorted_) return;
        ForEachListed(scene, [&](const Actor* actor) { sorted_[static_cast<size_t>(count_++)] = actor; });
        std::sort(sorted_.get(), sorted_.get() + count_, std::less<const Actor*>());
    }
    bool Holds(const Actor* actor) const {
        if (sorted_) return std::binary_search(sorted_.get(), sorted_.get() + count_, actor, std::less<const Actor*>());
        bool found = false;
        ForEachListed(scene_, [&](const Actor* listed) { found = found || listed == actor; });
        return found;
    }

private:
    const Scene& scene_;
    std::unique_ptr<const Actor*[]> sorted_;
    int32_t count_ = 0;
};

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

void UnlistedActors::Settle(const Scene& scene, bool detach) {
    if (held_.Count() == 0) return;
    const ListedIndex listed(scene);
    // The unlisted ones move to the front in their order; the rest is cut.
    int32_t kept = 0;
    for (int32_t i = 1; i <= held_.Count(); ++i) {
        auto* actor = static_cast<Actor*>(held_.GetAt(i));
        if (!actor || listed.Holds(actor)) continue;
        held_.SetAt(actor, ++kept);
        if (detach && actor->parent) actor->SetParent(nullptr, 0, 0, 0, nullptr, 0, 0);
    }
    while (held_.Count() > kept) held_.PopBack();
}

void UnlistedActors::FreeAll() {
    while (held_.Count() > 0) delete static_cast<Actor*>(held_.PopBack());
}
