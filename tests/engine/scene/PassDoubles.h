// Test doubles for the scene passes: actors and figures that record the
// operations the passes call on them (in one shared log) and answer with a
// chosen status, made through ObjectFactoryHook where a test builds through
// the factory.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/figures/Figure.h"
#include "engine/figures/Props.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/SceneState.h"

// A static inside an inline function is one object for the whole program, whichever source file
// calls it. Entries stay until a test clears them.
inline std::vector<std::string>& PassLog() {
    static std::vector<std::string> log;
    return log;
}

template <class Base>
class Recording : public Base {
public:
    // Forwards whatever the base's constructor takes: Prop needs a type code before scene and
    // owner, Light and Camera just those two.
    template <class... Args>
    explicit Recording(Args&&... args) : Base(std::forward<Args>(args)...) {}

    // collect wins over depthOnly in the log entry. A collect call is the one kind that reaches
    // the base.
    int32_t PrepareDraw(const Matrix4* view, bool depthOnly, bool collect, float* nearest, float* farthest) override {
        std::string entry = std::string(this->internalName) + (collect ? ":emit" : depthOnly ? ":depth" : ":prepare");
        PassLog().push_back(entry);
        figureTypes.push_back(GetSceneState().CurrentFigureType);
        // Widens the caller's range and never narrows it: with depths 2 and 8, a range of 5 to 6
        // becomes 2 to 8, while 1 to 9 stays as it is.
        if (depthOnly && nearest && farthest) {
            if (depthNear < *nearest) *nearest = depthNear;
            if (depthFar > *farthest) *farthest = depthFar;
        }
        if (collect) {
            // The base runs even when emitStatus is set, so just the returned status is replaced;
            // an emitStatus of 0 passes the base's own result on.
            const int32_t emitted = Base::PrepareDraw(view, depthOnly, collect, nearest, farthest);
            return emitStatus ? emitStatus : emitted;
        }
        return status;
    }
    // The base is not called here or in the overrides below, so the order of calls is logged
    // without computing transforms or chains.
    void UpdateTransform() override {
        ++transformUpdates;
        PassLog().push_back(std::string(this->internalName) + ":update");
    }
    void ApplyPointAt(bool) override { PassLog().push_back(std::string(this->internalName) + ":pointAt"); }
    void PropagateChange() override { PassLog().push_back(std::string(this->internalName) + ":propagate"); }
    void BeginChainStep() override { Stage("begin"); }
    void SetChainAnchors() override { Stage("anchors"); }
    void ComputeChainDerivative() override { Stage("derivative"); }
    void ApplyChainDerivative() override { Stage("apply"); }
    void Rk4Accumulate() override { Stage("rk4"); }
    void UpdateChainPoints() override { Stage("points"); }
    void CommitChainMotion() override { Stage("commit"); }
    void LinkDynamicsChain() override { Stage("link"); }

    int32_t status = 0;
    int32_t emitStatus = 0;
    float depthNear = 0.0f;
    float depthFar = 0.0f;
    int32_t transformUpdates = 0;
    std::vector<int32_t> figureTypes;

private:
    // Adds the stage at the time of the call: an actor named arm logs arm:begin@2 when
    // ChainStepStage is 2.
    void Stage(const char* what) {
        PassLog().push_back(std::string(this->internalName) + ":" + what + "@" +
                            std::to_string(GetSceneState().ChainStepStage));
    }
};

// Logs under displayName where the actors use internalName, so expected entries must use the
// matching name.
class RecordingFigure : public Figure {
public:
    RecordingFigure(Scene* inScene, EngineOwner* inOwner) : Figure(inScene, inOwner) {}
    void DrawGuides() override { PassLog().push_back(std::string(displayName) + ":guides"); }
    void SolveInkyChains(InkyChain*) override { PassLog().push_back(std::string(displayName) + ":transforms"); }
};

using RecordingProp = Recording<Prop>;
using RecordingPart = Recording<BodyPartActor>;
using RecordingLight = Recording<Light>;
using RecordingCamera = Recording<Camera>;

// ObjectFactoryHook making the recording classes.
inline SceneObject* MakeRecordingObject(TypeCode code, Scene* scene, EngineOwner* owner) {
    // The caller owns the object made. kPropFamily has no case here, so this hook answers it with
    // null.
    switch (code) {
        case kFigureCode: return new RecordingFigure(scene, owner);
        case kBodyPartCode: return new RecordingPart(scene, owner);
        case kPropCode: return new RecordingProp(kPropCode, scene, owner);
        case kLightCode: return new RecordingLight(scene, owner);
        case kCameraCode: return new RecordingCamera(scene, owner);
        default: return nullptr;
    }
}
