// Fixture of the scene model tests: fresh port, scene, actor and file-I/O
// state records, no message sink, and helpers for owners and sinks that
// record what they are told.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/actors/ActorState.h"
#include "engine/fileio/FileIoStateTesting.h"
#include "engine/port/MessageSink.h"
#include "engine/port/PortStateTesting.h"
#include "engine/scene/EngineOwner.h"
#include "engine/scene/SceneState.h"

// Records the scene, figure and object notifications it receives.
class RecordingOwner : public EngineOwner {
public:
    int32_t FigureNotify(Figure* figure, int32_t message) override {
        figureMessages.emplace_back(figure, message);
        return answer;
    }
    int32_t SceneNotify(Scene* scene, int32_t message) override {
        sceneMessages.emplace_back(scene, message);
        if (onSceneMessage) onSceneMessage(message);
        return answer;
    }
    int32_t ObjectNotify(SceneObject* object, int32_t message, int32_t argument) override {
        objectMessages.push_back({object, message, argument});
        return answer;
    }
    struct ObjectMessage {
        SceneObject* object;
        int32_t message;
        int32_t argument;
    };
    std::vector<std::pair<Figure*, int32_t>> figureMessages;
    std::vector<std::pair<Scene*, int32_t>> sceneMessages;
    std::vector<ObjectMessage> objectMessages;
    void (*onSceneMessage)(int32_t message) = nullptr;
    int32_t answer = 7;

    std::vector<int32_t> SceneMessageNumbers() const {
        std::vector<int32_t> numbers;
        for (const auto& m : sceneMessages) numbers.push_back(m.second);
        return numbers;
    }
};

// A message sink that answers every alert with a fixed button and records
// the alerts.
class AnsweringSink : public MessageSink {
public:
    explicit AnsweringSink(int32_t button) : button_(button) {}
    int32_t Alert(int16_t kind, int16_t alertId, int16_t listId, int16_t index) override {
        alerts.push_back({kind, alertId, listId, index});
        return button_;
    }
    int32_t AlertText(int16_t, int16_t, const char*) override { return button_; }
    int32_t Ask(int16_t, int16_t) override { return button_; }
    int32_t Request(int32_t, int32_t) override { return 0; }
    void Notify(int16_t, int16_t) override {}
    struct AlertCall {
        int16_t kind, alertId, listId, index;
    };
    std::vector<AlertCall> alerts;

private:
    int32_t button_;
};

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override { RemoveMessageSink(); }
    void TearDown() override { RemoveMessageSink(); }

    PortStateScope port_;
    SceneStateScope sceneState_;
    ActorStateScope actorState_;
    FileIoStateScope fileIo_;
};

// Allocator slots that refuse every allocation, for the out-of-memory paths.
inline void* RefuseAlloc(size_t) { return nullptr; }
inline void* RefuseCalloc(size_t, size_t) { return nullptr; }
inline void* RefuseRealloc(void*, size_t) { return nullptr; }

// Installs a refusing DynArray allocator (keeping Free) for the scope.
class RefusingArrays {
public:
    RefusingArrays() {
        SetArrayAllocator(nullptr, &saved_);
        ArrayAllocator refusing = saved_;
        refusing.Alloc = RefuseAlloc;
        refusing.Calloc = RefuseCalloc;
        refusing.Realloc = RefuseRealloc;
        SetArrayAllocator(&refusing, nullptr);
    }
    ~RefusingArrays() {
        SetArrayAllocator(&saved_, nullptr);
        OutOfMemoryFlag() = 0;
    }

private:
    ArrayAllocator saved_;
};

#ifdef VORIZ_PORT_RESOURCE_FILE
#include "platform/toolbox/ToolboxResources.h"
#include "platform/toolbox/ToolboxStringList.h"

// Opens the port resource file built from data/ for the scope.
class PortResourceFileScope {
public:
    PortResourceFileScope() { opened_ = ToolboxSetPortResourceFileAtHostPath(VORIZ_PORT_RESOURCE_FILE) >= 0; }
    ~PortResourceFileScope() {
        ToolboxSetPortResourceFileAtHostPath(nullptr);
    }
    bool Opened() const { return opened_; }

private:
    bool opened_ = false;
};
#endif

// Runs fn on a thread of its own with a stack of the given size: a walk
// over a hierarchy a file sets may not spend stack per level.
inline void RunWithStack(size_t bytes, const std::function<void()>& fn) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
    pthread_t thread;
    auto body = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, body, const_cast<std::function<void()>*>(&fn)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}
inline constexpr size_t kEightMegabyteStack = size_t{8} << 20;
