// EngineOwner: the interface through which engine objects notify whoever
// hosts a scene. Seven operations in their fixed order; each returns a 32-bit
// result that the notifying object hands back to its caller. The defaults
// answer 0, so an owner implements only what it listens to.
//
// OwnerRelay forwards every operation to a target owner (0 without one).
#pragma once

#include <cstdint>

class Figure;
class Scene;
class SceneObject;

class EngineOwner {
public:
    virtual ~EngineOwner() = default;
    // Four operations whose meaning belongs to the host.
    virtual int32_t Reserved1(void* first, int32_t second);
    virtual int32_t Reserved2(void* first, int32_t second);
    virtual int32_t Reserved3(void* first, int32_t second, int32_t third);
    virtual int32_t Reserved4(void* first, int32_t second);
    virtual int32_t FigureNotify(Figure* figure, int32_t message);
    virtual int32_t SceneNotify(Scene* scene, int32_t message);
    virtual int32_t ObjectNotify(SceneObject* object, int32_t message, int32_t argument);
};

class OwnerRelay : public EngineOwner {
public:
    explicit OwnerRelay(EngineOwner* target = nullptr) : target_(target) {}
    EngineOwner* Target() const { return target_; }
    void SetTarget(EngineOwner* target) { target_ = target; }

    int32_t Reserved1(void* first, int32_t second) override;
    int32_t Reserved2(void* first, int32_t second) override;
    // The third argument is not forwarded: the target receives 0.
    int32_t Reserved3(void* first, int32_t second, int32_t third) override;
    int32_t Reserved4(void* first, int32_t second) override;
    int32_t FigureNotify(Figure* figure, int32_t message) override;
    int32_t SceneNotify(Scene* scene, int32_t message) override;
    int32_t ObjectNotify(SceneObject* object, int32_t message, int32_t argument) override;

private:
    EngineOwner* target_;
};
