// Fixture of the actor tests: fresh model state (scene, actor, file-I/O,
// math tables, channels), one scene, and helpers that make actors and
// channels and compare matrices.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/channels/ChannelState.h"
#include "engine/math/MathStateTesting.h"
#include "engine/math/Matrix4.h"
#include "engine/port/MessageSink.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "tests/engine/math/MathTestSupport.h"
#include "tests/engine/scene/SceneTestSupport.h"

// Records the texts it is shown.
class RecordingTextSink : public MessageSink {
public:
    int32_t Alert(int16_t, int16_t, int16_t, int16_t) override { return 0; }
    int32_t AlertText(int16_t, int16_t, const char* text) override {
        texts.emplace_back(text ? text : "");
        return 0;
    }
    int32_t Ask(int16_t, int16_t) override { return 0; }
    int32_t Request(int32_t, int32_t) override { return 0; }
    void Notify(int16_t, int16_t) override {}
    std::vector<std::string> texts;
};

class ActorModelTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        scene_ = std::make_unique<Scene>(nullptr, nullptr);
        scene_->movieInfo->SetFrameCount(30, 0, false);
    }
    void TearDown() override {
        scene_.reset();
        ModelTest::TearDown();
    }
    // An actor of the scene's universe list.
    Actor* NewActor(const char* name, TypeCode code = kBodyPartCode) {
        auto* a = static_cast<Actor*>(CreateObjectByType(code, scene_.get(), nullptr));
        a->SetInternalName(name, 0);
        a->SetDisplayName(name, 0);
        scene_->actors->Append(a);
        // Reported as the scene's own insertions are, so the name index
        // follows in place instead of being built again on every lookup.
        scene_->actorNames.NoteInserted(scene_->actors, scene_->actors->Count());
        return a;
    }
    // A channel of that class on the actor, appended (plain) with its value.
    Channel* AddChannelTo(Actor* actor, TypeCode code, const char* name, int32_t kind, float value) {
        auto* c = static_cast<Channel*>(CreateObjectByType(code, scene_.get(), nullptr));
        c->Init(name, 1, kind, actor, 0);
        actor->AddChannel(c, 1);
        c->SetValue(value);
        return c;
    }

    MathStateScope mathState_;  // the sine table of the rotations
    ChannelStateScope channelState_;
    std::unique_ptr<Scene> scene_;
};

// Matrices built by hand for the expectations (row vectors: p x M).
inline Matrix4 Translation(float x, float y, float z) {
    Matrix4 m;
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

inline Matrix4 Scaling(float s) {
    Matrix4 m;
    m[0] = m[5] = m[10] = s;
    m[15] = 1.0f;
    return m;
}

// A quarter turn: about z takes x to y; about x takes y to z; about y takes
// z to x.
inline Matrix4 QuarterTurn(char axis) {
    Matrix4 m;
    m[15] = 1.0f;
    if (axis == 'z') {
        m[1] = 1.0f;
        m[4] = -1.0f;
        m[10] = 1.0f;
    } else if (axis == 'x') {
        m[0] = 1.0f;
        m[6] = 1.0f;
        m[9] = -1.0f;
    } else {
        m[2] = -1.0f;
        m[5] = 1.0f;
        m[8] = 1.0f;
    }
    return m;
}

// a x b in double precision, independent of MatMultiply.
inline Matrix4 Product(const Matrix4& a, const Matrix4& b) {
    Matrix4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += static_cast<double>(a[r * 4 + k]) * b[k * 4 + c];
            out[r * 4 + c] = static_cast<float>(sum);
        }
    return out;
}

template <class... Rest>
Matrix4 Product(const Matrix4& a, const Matrix4& b, const Rest&... rest) {
    return Product(Product(a, b), rest...);
}

// MatricesNear: tests/engine/math/MathTestSupport.h.
