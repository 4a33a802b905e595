// Fixture of the BVH figure tests: the scene-file fixture with the standard
// part names, a figure built in code with the standard body parts (each
// with its transform channels) as the scene's current figure, a 30-frame
// movie, and BVH texts read into motions.
//
// The figure stands y up; its parts' end points span y 0 to 1.75:
//   hip (0.1, 1, 0.2) to (0.1, 1.1, 0.2); abdomen, chest, neck, head up the
//   y axis to 1.75; collars, shoulders, forearms and hands along +x (left)
//   and -x (right) at y 1.4; thighs and shins down to y 0.1; feet forward
//   (+z) at y 0; toes beyond them.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/actors/BodyPartActor.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/figures/Figure.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scenefile/BvhFigureMotion.h"
#include "tests/engine/scene/SceneBuilders.h"
#include "tests/engine/scenefile/SceneFileTestSupport.h"

// List 1031 with the unmapped-joint text the product ships and the reader's
// stop messages.
inline std::vector<std::string> BvhFigureMessages() {
    std::vector<std::string> texts(66);
    texts[62] = "The BVH joint %s drives no part of the figure; its motion is not applied.";
    texts[64] = "m65 %s";
    texts[65] = "m66 %s";
    return texts;
}

inline std::string UnmappedText(const std::string& joint) {
    return "The BVH joint " + joint + " drives no part of the figure; its motion is not applied.";
}

// A file of tests/data/bvh.
inline std::string BvhFixtureText(const char* name) {
    std::ifstream in(std::string(VORIZ_TEST_DATA) + "/bvh/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct BvhPartSpec {
    const char* name;
    const char* parent;  // null: the figure's root
    Vec3 origin;
    Vec3 end;
    const char* display = nullptr;  // null: the name
};

inline const std::vector<BvhPartSpec>& StandardBvhParts() {
    static const std::vector<BvhPartSpec> parts = {
        {"hip", nullptr, {0.1f, 1.0f, 0.2f}, {0.1f, 1.1f, 0.2f}},
        {"abdomen", "hip", {0, 1.1f, 0}, {0, 1.25f, 0}},
        {"chest", "abdomen", {0, 1.25f, 0}, {0, 1.45f, 0}},
        {"neck", "chest", {0, 1.45f, 0}, {0, 1.55f, 0}},
        {"head", "neck", {0, 1.55f, 0}, {0, 1.75f, 0}},
        {"lCollar", "chest", {0.05f, 1.4f, 0}, {0.15f, 1.4f, 0}},
        {"lShldr", "lCollar", {0.15f, 1.4f, 0}, {0.45f, 1.4f, 0}},
        {"lForeArm", "lShldr", {0.45f, 1.4f, 0}, {0.7f, 1.4f, 0}},
        {"lHand", "lForeArm", {0.7f, 1.4f, 0}, {0.8f, 1.4f, 0}},
        {"rCollar", "chest", {-0.05f, 1.4f, 0}, {-0.15f, 1.4f, 0}},
        {"rShldr", "rCollar", {-0.15f, 1.4f, 0}, {-0.45f, 1.4f, 0}},
        {"rForeArm", "rShldr", {-0.45f, 1.4f, 0}, {-0.7f, 1.4f, 0}},
        {"rHand", "rForeArm", {-0.7f, 1.4f, 0}, {-0.8f, 1.4f, 0}},
        {"lThigh", "hip", {0.1f, 1.0f, 0}, {0.1f, 0.55f, 0}},
        {"lShin", "lThigh", {0.1f, 0.55f, 0}, {0.1f, 0.1f, 0}},
        {"lFoot", "lShin", {0.1f, 0.1f, 0}, {0.1f, 0.0f, 0.15f}},
        {"lToe", "lFoot", {0.1f, 0.0f, 0.15f}, {0.1f, 0.0f, 0.2f}},
        {"rThigh", "hip", {-0.1f, 1.0f, 0}, {-0.1f, 0.55f, 0}},
        {"rShin", "rThigh", {-0.1f, 0.55f, 0}, {-0.1f, 0.1f, 0}},
        {"rFoot", "rShin", {-0.1f, 0.1f, 0}, {-0.1f, 0.0f, 0.15f}},
        {"rToe", "rFoot", {-0.1f, 0.0f, 0.15f}, {-0.1f, 0.0f, 0.2f}},
    };
    return parts;
}

// A 30-frame scene whose figure has a "BODY" root and the standard parts
// (StandardBvhParts), each with the rotation channels listed y, z, x and
// the three translations.
inline std::string BvhFigureScene() {
    auto point = [](const Vec3& p) {
        return std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z);
    };
    std::string text =
        "{\nversion\n\t{\n\tnumber 4.2\n\t}\n"
        "movieInfo\n\t{\n\tnumFrames 30\n\tcurrentFrame 0\n\tframesPerSec 30\n\t}\n"
        "actor UNIVERSE\n\t{\n\ton\n\t}\n"
        "actor BODY\n\t{\n\tname BODY\n\ton\n\t}\n";
    std::string figure = "figure\n\t{\n\tname Figure 1\n\troot BODY\n";
    for (const BvhPartSpec& part : StandardBvhParts()) {
        text += std::string("actor ") + part.name + "\n\t{\n\tname " + part.name + "\n\ton\n";
        text += "\torigin " + point(part.origin) + "\n\tendPoint " + point(part.end) + "\n\tchannels\n\t\t{\n";
        for (const char* channel : {"rotateY yrot", "rotateZ zrot", "rotateX xrot", "translateX xtran",
                                    "translateY ytran", "translateZ ztran"})
            text += std::string("\t\t") + channel + "\n\t\t\t{\n\t\t\tinitValue 0\n\t\t\t}\n";
        text += "\t\t}\n\t}\n";
        figure += std::string("\taddChild ") + part.name + "\n\t\t" + (part.parent ? part.parent : "BODY") + "\n";
    }
    return text + figure + "\t}\n}\n";
}

// A joint of a BVH text: name, parent (index into the list, -1 for ROOT),
// offset, channel names, and the End Site offset of a joint without
// children.
struct BvhJointSpec {
    std::string name;
    int parent;
    Vec3 offset;
    std::string channels;  // "Xrotation Yrotation ..." or empty
    Vec3 endSite;
};

// The BVH text of joints (parents before children) and frame lines.
inline std::string BvhText(const std::vector<BvhJointSpec>& joints, const std::vector<std::string>& frames,
                           const char* frameTime = "0.033333") {
    std::string text = "HIERARCHY\n";
    auto vec = [](const Vec3& v) {
        return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
    };
    auto countWords = [](const std::string& s) {
        int n = 0;
        bool in = false;
        for (char c : s) {
            if (c != ' ' && !in) ++n;
            in = c != ' ';
        }
        return n;
    };
    // Depth-first from each ROOT; the specs are small.
    std::function<void(int)> emit = [&](int index) {
        const BvhJointSpec& j = joints[static_cast<size_t>(index)];
        text += (j.parent < 0 ? "ROOT " : "JOINT ") + j.name + "\n{\nOFFSET " + vec(j.offset) + "\n";
        text += "CHANNELS " + std::to_string(countWords(j.channels)) + " " + j.channels + "\n";
        bool children = false;
        for (size_t k = 0; k < joints.size(); ++k) {
            if (joints[k].parent == index) {
                children = true;
                emit(static_cast<int>(k));
            }
        }
        if (!children) text += "End Site\n{\nOFFSET " + vec(j.endSite) + "\n}\n";
        text += "}\n";
    };
    for (size_t k = 0; k < joints.size(); ++k)
        if (joints[k].parent < 0) emit(static_cast<int>(k));
    text += "MOTION\nFrames: " + std::to_string(frames.size()) + "\nFrame Time: " + frameTime + "\n";
    for (const std::string& line : frames) text += line + "\n";
    return text;
}

// The scene-file fixture with the BVH messages and the standard names.
class BvhSceneTest : public SceneFileTest {
protected:
    void SetUp() override {
        SceneFileTest::SetUp();
        UseLists({{1031, BvhFigureMessages()}});
        names_ = std::make_unique<StandardNames>();
    }
    void TearDown() override {
        scene_.reset();
        names_.reset();
        SceneFileTest::TearDown();
    }
    // A read stream over a BVH file written with text.
    StreamPtr OpenBvh(const std::string& text) {
        return StreamPtr(OpenStream(PutVoriz("m" + std::to_string(files_++) + ".bvh", text).c_str(), kStreamRead, 0));
    }

    std::unique_ptr<StandardNames> names_;
    int32_t files_ = 0;
};

class BvhFigureTest : public BvhSceneTest {
protected:
    void SetUp() override {
        BvhSceneTest::SetUp();
        figure_ = MakeFigure(new Figure(scene_.get(), nullptr), StandardBvhParts());
        scene_->currentFigure = figure_;
        scene_->movieInfo->SetFrameCount(30, 0, false);
    }

    // Initialises figure with a "BODY" root and the parts, each with its
    // transform channels, and lists it in the scene.
    Figure* MakeFigure(Figure* figure, const std::vector<BvhPartSpec>& parts) {
        figure->Init("Figure 1");
        scene_->figures->Append(figure);
        Actor* root = AddPart(figure, "BODY");
        for (const BvhPartSpec& spec : parts) {
            Actor* parent = spec.parent ? figure->FindActorByInternalName(spec.parent) : root;
            BodyPartActor* part = AddPart(figure, spec.name, spec.display);
            part->SetParent(parent, 0, 0, 0, nullptr, 0, 0);
            part->origin = spec.origin;
            part->endPoint = spec.end;
            part->CreateTransformChannels(nullptr);
        }
        return figure;
    }

    // Reads text into motion; the reader's status.
    int32_t Read(BvhMotion& motion, const std::string& text) {
        StreamPtr stream = OpenBvh(text);
        EXPECT_NE(stream, nullptr);
        return motion.Read(stream.get());
    }

    Actor* Part(const char* name) const { return figure_->FindActorByInternalName(name); }
    Channel* ChannelOf(const char* part, const char* channel) const {
        Actor* a = Part(part);
        return a ? a->FindChannelByName(channel) : nullptr;
    }
    // The mapped actor's internal name of each joint, "-" when unmapped.
    static std::vector<std::string> Mapping(const BvhMotion& motion) {
        std::vector<std::string> out;
        for (const BvhJoint* j = motion.firstJoint; j; j = j->next)
            out.emplace_back(j->mappedActor ? j->mappedActor->internalName : "-");
        return out;
    }

    Figure* figure_ = nullptr;
};
