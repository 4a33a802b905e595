/*
 * Turns a walk over the engine's scene tree into a flat list of items with parent links and ids,
 * and moves the user's choice between the items' flags and a sorted id list. Scene nodes become
 * short-lived descriptors, which ObjectTreeVisitor copies into items while two stacks track the
 * open items and figures. Begin and end events must therefore nest properly. The id table is
 * emptied when a tree begins, so ids looked up later belong to the latest walk.
 */
#include "host/ObjectEnumeration.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "base/FixedField.h"
#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Figure.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SceneTreeNode.h"
#include "host/EngineBoundary.h"
#include "host/VorizSceneInterface.h"

namespace {

// The largest prime below 65536, so both running sums stay within 16 bits and can be packed into
// one id.
constexpr uint32_t kAdlerModulus = 65521;

// At most the object's 32-byte name fields are copied.
void CopyNames(VorizObjectDescriptor& d, const SceneObject* object) {
    // The descriptor's name fields start out zeroed, so a null object leaves both names empty.
    if (!object) return;
    CopyToField(d.name, sizeof d.name, object->internalName, sizeof object->internalName);
    CopyToField(d.displayName, sizeof d.displayName, object->displayName, sizeof object->displayName);
}

// Gives null for a null node, a node without an object and an object outside the actor family, so
// the downcast happens only after the family check.
Actor* NodeActor(const SceneTreeNode* node) {
    SceneObject* source = node ? node->source : nullptr;
    return source && source->IsKind(kActorFamily) ? static_cast<Actor*>(source) : nullptr;
}

// The kinds whose descriptor is an ActorDescriptor; BeginObject relies on this before it downcasts
// a record.
bool IsActorKind(uint32_t kind) {
    return kind == kObjectKindBodyPart || kind == kObjectKindProp || kind == kObjectKindCamera ||
           kind == kObjectKindLight;
}

// -1 is the "none" value of an item's parent and figure links.
int32_t Top(const std::vector<int32_t>& stack) { return stack.empty() ? -1 : stack.back(); }

}  // namespace

// The sums run on across the three texts with no mark between them. "A" alone gives s1 = 66 and s2
// = 66, so 0x00420042; "AB" gives 132 and 198, so 0x00C60084. "A" followed by "B" gives that same
// value, which is why ActorId compares the names themselves. Three empty texts give 1.
uint32_t ComputeObjectId(const char* t1, const char* t2, const char* t3) {
    uint32_t s1 = 1;
    uint32_t s2 = 0;
    for (const char* text : {t1, t2, t3}) {
        if (!text) continue;
        for (const char* p = text; *p; ++p) {
            // Without the cast, bytes above 127 would count as negative where char is signed, and
            // ids would differ between platforms.
            s1 = (s1 + static_cast<unsigned char>(*p)) % kAdlerModulus;
            s2 = (s2 + s1) % kAdlerModulus;
        }
    }
    return (s2 << 16) | s1;
}

// --- Unique ids ------------------------------------------------------------

// Follows the skip links from id to the first value not held (the table
// never holds every value, so the links end), then points every value
// passed at the one after it: the next search from any of them jumps over
// the whole run at once.
uint32_t ObjectIdTable::Unused(uint32_t id) {
    // The pointers left from the previous search may refer to slots that have moved since, so they
    // are dropped before anything is written through them.
    path_.clear();
    uint32_t free = id;
    // With 5 linked to 6 and 6 linked to 7, a search from 5 passes both and ends at 7. Both links
    // then become 8 and 7 is added with link 8, so the next search from 5 reaches 8 in one step.
    for (uint32_t* link = FindSkip(free); link; link = FindSkip(free)) {
        ++probes_;
        path_.push_back(link);
        free = *link;
    }
    // This value may be held itself. A link only promises that everything before its target is
    // held, and the next search goes on from there.
    const uint32_t after = free + 1;  // wraps past 0xFFFFFFFF
    // Correct only because free becomes held in the next step; until then the links jump over a
    // value that is still unused.
    for (uint32_t* link : path_) *link = after;
    AddSkip(free, after);  // may move the slots: the links are written first
    return free;
}

namespace {

// Must be a power of two, since the probe masks with size - 1; growth by doubling keeps it so.
constexpr size_t kFirstSkipSlots = 64;

// The slot a value's probe starts from, in a table of a power-of-two size
// (at least 64 slots): each eight consecutive values, which runs of held
// values fill together, share one block of eight slots (a cache line); the
// block is chosen by the top bits of a Fibonacci product of the values'
// block number, which spreads near values and values that differ only in
// their high half alike.
size_t SkipHome(uint32_t value, size_t slots) {
    constexpr int kBlockBits = 3;
    // A table of 64 slots has 8 blocks, so 3 bits choose the block and the product is shifted by
    // 61. With 8 slots the shift would be 64, which is undefined for a 64-bit value.
    const int bits = std::countr_zero(slots) - kBlockBits;
    const auto block = static_cast<size_t>((uint64_t{value >> kBlockBits} * 0x9E3779B97F4A7C15ull) >> (64 - bits));
    // In a table of 64 slots, value 13 has block number 1 and offset 5; the product's top three
    // bits are 4, so its home is slot 4 * 8 + 5 = 37.
    return block << kBlockBits | (value & ((1u << kBlockBits) - 1));
}

// A template because SkipSlot is private to ObjectIdTable and can't be named here, though it can
// be deduced. The value must not be in the table yet and a free slot must exist, or the probe
// would store a duplicate or never end.
template <class Slot>
void PlaceSkip(std::vector<Slot>& slots, const Slot& slot) {
    const size_t mask = slots.size() - 1;
    size_t at = SkipHome(slot.value, slots.size());
    while (slots[at].Held()) at = (at + 1) & mask;
    slots[at] = slot;
}

}  // namespace

uint32_t* ObjectIdTable::FindSkip(uint32_t value) {
    // Nothing is allocated before the first AddSkip, and size - 1 would wrap around for an empty
    // table.
    if (skips_.empty()) return nullptr;
    const size_t mask = skips_.size() - 1;
    for (size_t at = SkipHome(value, skips_.size());; at = (at + 1) & mask) {
        SkipSlot& slot = skips_[at];
        // A free slot proves the value absent because values are never removed one by one; the
        // load limit in AddSkip guarantees that such a slot is met. The pointer returned below
        // stays usable until the table grows.
        if (!slot.Held()) return nullptr;
        if (slot.value == value) return &slot.link;
    }
}

void ObjectIdTable::AddSkip(uint32_t value, uint32_t link) {
    // Tested before the insertion, so the limit holds afterwards: 64 slots take 48 values, and the
    // 49th gives 196 > 192 and doubles the table. The empty table takes this branch too and gets
    // its first 64 slots.
    if (4 * (held_ + 1) > 3 * skips_.size()) {
        std::vector<SkipSlot> grown(std::max(kFirstSkipSlots, 2 * skips_.size()));
        // A slot's home depends on the table size, so the held slots are placed anew rather than
        // copied across.
        for (const SkipSlot& slot : skips_)
            if (slot.Held()) PlaceSkip(grown, slot);
        skips_.swap(grown);
    }
    PlaceSkip(skips_, SkipSlot{value, link});
    ++held_;
}

// Each name is closed by a zero byte, so "AB" with an empty parent and "A" with parent "B" make
// different keys although their checksums agree. The second of them to arrive gets the next free
// id.
uint32_t ObjectIdTable::ActorId(const char* internalName, const char* parentInternalName, const char* figureName) {
    key_.clear();
    for (const char* text : {internalName, parentInternalName, figureName}) {
        if (text) key_ += text;
        key_ += '\0';
    }
    const auto found = actors_.find(key_);
    if (found != actors_.end()) return found->second;
    // Reached only for new names, since each call of Unused takes up another value. Actors whose
    // three names all agree share one id.
    const uint32_t id = Unused(ComputeObjectId(internalName, parentInternalName, figureName));
    actors_.emplace(key_, id);
    return id;
}

// Keeps no record of the names, so a second call with the same texts returns a different id.
uint32_t ObjectIdTable::ItemId(const char* t1, const char* t2, const char* t3) {
    return Unused(ComputeObjectId(t1, t2, t3));
}

void ObjectIdTable::Clear() {
    actors_.clear();
    // A default slot has link equal to value, which marks it free. Filling instead of clearing
    // keeps the table's size for the next walk.
    std::fill(skips_.begin(), skips_.end(), SkipSlot{});
    held_ = 0;
    probes_ = 0;
}

// --- Descriptors --------------------------------------------------------

uint32_t ObjectKindOfActor(const Actor* actor) {
    if (!actor) return 0;
    const TypeCode code = actor->GetTypeCode();
    if (code == kBodyPartCode) return kObjectKindBodyPart;
    // Props match by family, so derived prop types count as props; the other three kinds need the
    // exact type code.
    if (IsKindOf(code, kPropFamily)) return kObjectKindProp;
    if (code == kCameraCode) return kObjectKindCamera;
    if (code == kLightCode) return kObjectKindLight;
    return 0;
}

FigureDescriptor::FigureDescriptor(Figure* source) : figure(source) {
    kind = kObjectKindFigure;
    CopyNames(*this, source);
}

ChannelDescriptor::ChannelDescriptor(Channel* source) : channel(source) {
    kind = kObjectKindChannel;
    CopyNames(*this, source);
}

ActorDescriptor::ActorDescriptor(Actor* source, uint32_t descriptorKind) : actor(source) {
    kind = descriptorKind;
    if (kind == kObjectKindOfActor) {
        // A null or unrecognised actor leaves the kind at kObjectKindOfActor instead of turning it
        // into 0.
        if (const uint32_t own = ObjectKindOfActor(source)) kind = own;
    }
    CopyNames(*this, source);
    // Without an actor the counts, values and pointers keep their defaults; the channel events can
    // get here with null.
    if (!source) return;
    childCount = source->children ? source->children->Count() : 0;
    mesh = source->geometry;
    values[0] = source->flags;
    values[1] = static_cast<uint32_t>(source->displayMode);
    values[2] = static_cast<uint32_t>(source->intSetting);
    matrices[0] = source->localMatrix;
    matrices[1] = source->geometryMatrix;
    matrices[2] = source->worldMatrix;
    matrices[3] = source->vertexWorldMatrix;
    matrices[4] = source->inverseVertexWorldMatrix;
    parent = source->parent;
}

// An actor with 11 weld partners reports 8. The two accessors below check their index against this
// count, which also covers a null actor.
int32_t ActorDescriptor::LinkedCount() const { return actor ? std::min(actor->weldCount, kMaxLinkedObjects) : 0; }

const char* ActorDescriptor::LinkedName(int32_t index) const {
    if (index < 0 || index >= LinkedCount()) return nullptr;
    const Actor* partner = actor->weldPartners[index];
    return partner ? partner->internalName : nullptr;
}

const void* ActorDescriptor::LinkedValue(int32_t index) const {
    if (index < 0 || index >= LinkedCount()) return nullptr;
    return actor->weldMaps[index];
}

// --- The engine-side walker ----------------------------------------------

int32_t VorizObjectEnumerator::BeginTree(SceneTreeNode* tree) {
    // The later events use visitor_ without a test, so the walk must not go on after this refusal.
    if (!tree || !sceneInterface_ || !visitor_) return kHostRefused;
    return Forward(visitor_->BeginTree(sceneInterface_));
}

int32_t VorizObjectEnumerator::EndTree(SceneTreeNode*) { return Forward(visitor_->EndTree(sceneInterface_)); }

// The descriptor lives only for this call, so a visitor has to copy what it wants to keep. The
// node's object is cast unchecked and must be a figure.
int32_t VorizObjectEnumerator::BeginFigure(SceneTreeNode* figureNode) {
    FigureDescriptor d(static_cast<Figure*>(figureNode->source));
    return Forward(visitor_->BeginFigure(&d));
}

int32_t VorizObjectEnumerator::EndFigure(SceneTreeNode* figureNode) {
    FigureDescriptor d(static_cast<Figure*>(figureNode->source));
    return Forward(visitor_->EndFigure(&d));
}

int32_t VorizObjectEnumerator::ForwardActor(SceneTreeNode* node, bool begin) {
    Actor* actor = NodeActor(node);
    const uint32_t kind = ObjectKindOfActor(actor);
    // Covers a missing node or object as well as an unknown actor type. The refusal is returned
    // directly and doesn't pass through Forward, so LastStatus still holds the host visitor's last
    // answer.
    if (kind == 0) return kHostRefused;
    ActorDescriptor d(actor, kind);
    switch (kind) {
        case kObjectKindBodyPart: return Forward(begin ? visitor_->BeginBodyPart(&d) : visitor_->EndBodyPart(&d));
        case kObjectKindProp: return Forward(begin ? visitor_->BeginProp(&d) : visitor_->EndProp(&d));
        case kObjectKindCamera: return Forward(begin ? visitor_->BeginCamera(&d) : visitor_->EndCamera(&d));
        // Can only be a light, since kind 0 has been refused above.
        default: return Forward(begin ? visitor_->BeginLight(&d) : visitor_->EndLight(&d));
    }
}

int32_t VorizObjectEnumerator::BeginNode(SceneTreeNode* node) { return ForwardActor(node, true); }
int32_t VorizObjectEnumerator::EndNode(SceneTreeNode* node) { return ForwardActor(node, false); }

int32_t VorizObjectEnumerator::BeginChannels(SceneTreeNode* node) {
    // Unlike ForwardActor, a node without an actor isn't refused here: the visitor gets a
    // descriptor with a null actor and empty names.
    ActorDescriptor d(NodeActor(node), kObjectKindOfActor);
    return Forward(visitor_->BeginChannelList(&d));
}

int32_t VorizObjectEnumerator::ChannelNode(SceneTreeNode* node) {
    SceneObject* source = node ? node->source : nullptr;
    // An object that isn't a channel is passed on as a null channel with empty names.
    ChannelDescriptor d(source && IsChannelCode(source->GetTypeCode()) ? static_cast<Channel*>(source) : nullptr);
    return Forward(visitor_->ChannelItem(&d));
}

int32_t VorizObjectEnumerator::EndChannels(SceneTreeNode* node) {
    ActorDescriptor d(NodeActor(node), kObjectKindOfActor);
    return Forward(visitor_->EndChannelList(&d));
}

// --- The item list -------------------------------------------------------

ObjectTreeVisitor::ObjectTreeVisitor(VorizSceneInterface* sceneInterface, ObjectTreeItemList* items, uint32_t options,
                                     ObjectIdTable* ids)
    : sceneInterface_(sceneInterface), items_(items), options_(options), ids_(ids ? ids : &ownIds_) {
    if (items_) items_->remove_all();
}

int32_t ObjectTreeVisitor::Walk() {
    if (items_) items_->remove_all();
    // A walk that stopped early leaves its open items behind, and their indices would be wrong for
    // the emptied list.
    openItems_.clear();
    openFigures_.clear();
    if (!sceneInterface_) return kEngineExceptionStatus;
    return CatchEngineExceptions([&] { return sceneInterface_->EnumerateObjects(this); });
}

int32_t ObjectTreeVisitor::BeginTree(VorizSceneInterface*) {
    if (!items_) return kHostRefused;
    openItems_.clear();
    openFigures_.clear();
    // Must come before the root's id is taken. With the table empty the root gets its plain
    // checksum, 0x0B2B0272 for "UNIVERSE".
    ids_->Clear();
    ObjectTreeItem root;
    CopyToField(root.name, kRootItemName);
    CopyToField(root.displayName, kRootItemName);
    root.id = ids_->ItemId(kRootItemName, "", "");
    // The root is never popped by a matching end event, so objects without another kept ancestor
    // get it as their parent.
    openItems_.push_back(static_cast<int32_t>(items_->add(root)));
    return 0;
}

int32_t ObjectTreeVisitor::ChannelItem(ChannelDescriptor* d) {
    // A channel has no end event of its own, so its item is opened and closed at once.
    if (const int32_t status = BeginObject(kObjectKindChannel, d)) return status;
    return EndObject(kObjectKindChannel);
}

int32_t ObjectTreeVisitor::BeginObject(uint32_t kind, const VorizObjectDescriptor* record) {
    // EndObject makes the same test, so pushes and pops stay paired and a left-out kind doesn't
    // disturb the stacks.
    if (!(options_ & kind)) return 0;
    if (!items_) return kHostRefused;
    ObjectTreeItem item;
    item.kind = kind;
    item.parent = Top(openItems_);
    item.figure = Top(openFigures_);
    if (record) {
        CopyToField(item.name, record->name);
        CopyToField(item.displayName, record->displayName);
    }
    // The kind decides whether the downcast is valid. A channel list also arrives with an
    // ActorDescriptor, but under the channel kind, so it is named like a plain item.
    const Actor* actor = IsActorKind(kind) && record ? static_cast<const ActorDescriptor*>(record)->actor : nullptr;
    if (actor) {
        // The names the actor's posed mesh brings to the collector.
        item.id = ids_->ActorId(actor->internalName, actor->parent ? actor->parent->internalName : nullptr,
                                actor->figure ? actor->figure->displayName : nullptr);
    } else {
        // These pointers reach into the list, so they are used up by ItemId before the new item is
        // added.
        const char* parentName = item.parent >= 0 ? (*items_)[item.parent].name : "";
        const char* figureName = item.figure >= 0 ? (*items_)[item.figure].displayName : "";
        item.id = ids_->ItemId(item.name, parentName, figureName);
    }
    const int32_t index = static_cast<int32_t>(items_->add(item));
    openItems_.push_back(index);
    // Pushed after the item was filled in, so a figure's own figure link names the enclosing
    // figure, not itself.
    if (kind == kObjectKindFigure) openFigures_.push_back(index);
    return 0;
}

int32_t ObjectTreeVisitor::EndObject(uint32_t kind) {
    if (!(options_ & kind)) return 0;
    if (!openItems_.empty()) openItems_.pop_back();
    if (kind == kObjectKindFigure && !openFigures_.empty()) openFigures_.pop_back();
    return 0;
}

// --- Selection ------------------------------------------------------------

bool ObjectIdList::Insert(uint32_t id) {
    // The search gives both the duplicate check and the place that keeps the list ascending.
    const auto at = std::lower_bound(ids_.begin(), ids_.end(), id);
    if (at != ids_.end() && *at == id) return false;
    ids_.insert(at, id);
    return true;
}

void ObjectIdList::Assign(std::vector<uint32_t> ids) {
    std::sort(ids.begin(), ids.end());
    // unique drops only neighbouring duplicates, hence the sort first: 7, 3, 7 becomes 3, 7.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    ids_ = std::move(ids);
}

bool ObjectIdList::Find(uint32_t id, int32_t* position) const {
    const auto at = std::lower_bound(ids_.begin(), ids_.end(), id);
    // In the list 3, 7 a search for 5 gives position 1 and false; a search for 9 gives position 2,
    // one past the end.
    if (position) *position = static_cast<int32_t>(at - ids_.begin());
    return at != ids_.end() && *at == id;
}

// The ids are gathered, then sorted once: inserting them one by one into
// the sorted list would move its tail for each.
void ApplySelection(const ObjectTreeItemList& items, ObjectIdList& ids) {
    std::vector<uint32_t> selected;
    for (long i = 0; i < items.count(); ++i)
        if (items[i].selected) selected.push_back(items[i].id);
    // Replaces the previous content, so with nothing selected the list ends up empty.
    ids.Assign(std::move(selected));
}

// Flags are overwritten in both directions, and listed ids that match no item have no effect.
void SetSelectedFlags(ObjectTreeItemList& items, const ObjectIdList& ids) {
    for (long i = 0; i < items.count(); ++i) items[i].selected = ids.Find(items[i].id) ? 1 : 0;
}
