/*
 * Answers each notification with 0 unless an owner overrides it, and lets a relay hand its
 * notifications on to another owner. The relay looks at its target on each call, so a change
 * through SetTarget takes effect with the next notification.
 */
#include "engine/scene/EngineOwner.h"

int32_t EngineOwner::Reserved1(void*, int32_t) { return 0; }
int32_t EngineOwner::Reserved2(void*, int32_t) { return 0; }
int32_t EngineOwner::Reserved3(void*, int32_t, int32_t) { return 0; }
int32_t EngineOwner::Reserved4(void*, int32_t) { return 0; }
int32_t EngineOwner::FigureNotify(Figure*, int32_t) { return 0; }
int32_t EngineOwner::SceneNotify(Scene*, int32_t) { return 0; }
int32_t EngineOwner::ObjectNotify(SceneObject*, int32_t, int32_t) { return 0; }

// The relay does not own target_ and its destructor leaves it alone. Clear it with
// SetTarget(nullptr) before the target is destroyed, and do not let a chain of relays lead back to
// itself.
int32_t OwnerRelay::Reserved1(void* first, int32_t second) { return target_ ? target_->Reserved1(first, second) : 0; }
int32_t OwnerRelay::Reserved2(void* first, int32_t second) { return target_ ? target_->Reserved2(first, second) : 0; }
int32_t OwnerRelay::Reserved3(void* first, int32_t second, int32_t) {
    return target_ ? target_->Reserved3(first, second, 0) : 0;
}
int32_t OwnerRelay::Reserved4(void* first, int32_t second) { return target_ ? target_->Reserved4(first, second) : 0; }
int32_t OwnerRelay::FigureNotify(Figure* figure, int32_t message) {
    return target_ ? target_->FigureNotify(figure, message) : 0;
}
int32_t OwnerRelay::SceneNotify(Scene* scene, int32_t message) {
    return target_ ? target_->SceneNotify(scene, message) : 0;
}
int32_t OwnerRelay::ObjectNotify(SceneObject* object, int32_t message, int32_t argument) {
    return target_ ? target_->ObjectNotify(object, message, argument) : 0;
}
