// Fixture of the tests of channel-block lines: the scene-file fixture with
// the channel and math state, a top-level reader of the scene's read (so that
// "vertex", "matrix" and actor blocks can be looked up by name), actors with
// meshes, and a block reader that holds the lines under test with a channel
// as its current object.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/channels/ChannelState.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/math/Geometry.h"
#include "engine/math/MathStateTesting.h"
#include "engine/port/DynArray.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/TypeCode.h"
#include "engine/scenefile/MatrixVertexBlocks.h"
#include "tests/engine/scenefile/SceneFileTestSupport.h"

class ChannelLinesTest : public SceneFileTest {
protected:
    void SetUp() override {
        SceneFileTest::SetUp();
        top_.scene = scene_.get();
        top_.AddKeyword(kMatrixKeyword, ReadMatrixBlock, 1);
        top_.AddKeyword(kVertexKeyword, ReadVertexBlock, 1);
        top_.AddKeyword("actor", nullptr, 1);
        top_.AddKeyword("prop", nullptr, 1);
        scene_->keywordReader = &top_;
    }
    void TearDown() override {
        scene_->keywordReader = nullptr;
        SceneFileTest::TearDown();
    }

    // Reads "{ text }" into the top-level reader (vertex and matrix blocks).
    void ReadTop(const std::string& text) {
        StreamPtr stream = Over("{\n" + text + "\n}\n");
        top_.ReadBlock(stream.get());
    }
    // An actor of the scene; when remembered, the top-level reader holds it
    // under "actor" as if its section had been read.
    Actor* NewActor(const char* name, bool remembered = true, TypeCode code = kBodyPartCode) {
        auto* a = static_cast<Actor*>(CreateObjectByType(code, scene_.get(), nullptr));
        a->SetInternalName(name, 0);
        a->SetDisplayName(name, 0);
        scene_->actors->Append(a);
        if (remembered) top_.AddCacheEntry(top_.FindKeyword(IsKindOf(code, kPropFamily) ? "prop" : "actor"), name, a);
        return a;
    }
    // A new mesh of the points (the caller hands it to an actor or frees it).
    static Geometry* Mesh(const std::vector<Vec3>& points) {
        Geometry* g = NewDefaultGeometry();
        const auto n = static_cast<int32_t>(points.size());
        g->vertices = static_cast<Vec3*>(DynArray::Resize(g->vertices, n));
        for (int32_t i = 0; i < n; ++i) g->vertices[i] = points[static_cast<size_t>(i)];
        g->vertexCount = n;
        return g;
    }
    // n points along the x axis from 0 to n - 1.
    static std::vector<Vec3> Row(int32_t n) {
        std::vector<Vec3> points;
        for (int32_t i = 0; i < n; ++i) points.push_back(Vec3{static_cast<float>(i), 0.0f, 0.0f});
        return points;
    }
    // Reads "{ text }" with a reader of the given keywords (each with the
    // handler lookup gives) into channel; with during, that array allocator
    // serves the read itself (the engine's failure flag is cleared after).
    void ReadLines(Channel* channel, const std::string& text, std::initializer_list<const char*> keywords,
                   BlockHandler (*lookup)(const char*), const ArrayAllocator* during = nullptr) {
        KeywordReader reader;
        reader.scene = scene_.get();
        reader.SetCurrentObject(channel);
        for (const char* keyword : keywords) {
            BlockHandler handler = lookup(keyword);
            ASSERT_NE(handler, nullptr) << keyword;
            reader.AddKeyword(keyword, handler, 0);
        }
        StreamPtr stream = Over("{\n" + text + "\n}\n");
        ArrayAllocator saved;
        if (during) SetArrayAllocator(during, &saved);
        reader.ReadBlock(stream.get());
        if (during) {
            SetArrayAllocator(&saved, nullptr);
            OutOfMemoryFlag() = 0;
        }
    }

    MathStateScope mathState_;  // the sine table of the rotations
    ChannelStateScope channelState_;
    KeywordReader top_;
};
