// The scene of the scene-tree tests, and an outline of a built tree.
//
// UNIVERSE
//   ball (prop)            child: ballCam (camera)
//   hip (figure A root)    chest (off) -> head -> hat (prop, no figure)
//   hip2 (figure B root)   chest2 -> hand2 (hidden)
//   shy (hidden prop), cam (camera), lite (light), mag (magnet), base (base prop)
// Every actor has the channels xrot (visible), yrot (hidden), scale
// (visible); hip also "morph" (a morph target).
#pragma once

#include <string>

#include "engine/channels/Channel.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/SceneTreeNode.h"
#include "tests/engine/scene/SceneBuilders.h"

inline Channel* AddTreeChannel(Actor* actor, TypeCode code, const char* name, uint32_t flags) {
    auto* channel = static_cast<Channel*>(CreateObjectByType(code, nullptr, nullptr));
    channel->Init(name, 1, 0, actor, flags);
    actor->AddChannel(channel, 0);
    return channel;
}

inline void AddStandardTreeChannels(Actor* actor) {
    AddTreeChannel(actor, kRotateXChannelCode, "xrot", 0);
    AddTreeChannel(actor, kRotateYChannelCode, "yrot", kChannelHidden);
    AddTreeChannel(actor, kScaleChannelCode, "scale", 0);
}

struct TreeScene {
    Scene scene{nullptr, nullptr};
    Actor* universe;
    Prop* ball;
    Camera* ballCam;
    Figure* figureA;
    Figure* figureB;
    BodyPartActor *hip, *chest, *head, *hip2, *chest2, *hand2;
    Prop *hat, *shy;
    Camera* cam;
    Light* lite;
    MagnetDeformerProp* mag;
    BaseProp* base;

    TreeScene() {
        universe = AddUniverseActor(scene, "UNIVERSE");
        scene.rootActor = universe;
        ball = AddUniverseActor(scene, "ball");
        ballCam = AddUniverseActor<Camera>(scene, "ballCam");
        ballCam->SetParent(ball, 0, 0, 0, nullptr, 0, 0);
        figureA = AddFigure(scene, "Figure A");
        hip = AddPart(figureA, "hip");
        chest = AddPart(figureA, "chest");
        head = AddPart(figureA, "head");
        chest->SetParent(hip, 0, 0, 0, nullptr, 0, 0);
        head->SetParent(chest, 0, 0, 0, nullptr, 0, 0);
        chest->flags |= kActorOff;
        hip->flags |= kActorOff;  // a figure root never gets the off mark
        figureB = AddFigure(scene, "Figure B");
        hip2 = AddPart(figureB, "hip2");
        chest2 = AddPart(figureB, "chest2");
        hand2 = AddPart(figureB, "hand2");
        chest2->SetParent(hip2, 0, 0, 0, nullptr, 0, 0);
        hand2->SetParent(chest2, 0, 0, 0, nullptr, 0, 0);
        hand2->flags |= kActorHidden;
        hat = AddUniverseActor(scene, "hat");
        hat->SetParent(head, 0, 0, 0, nullptr, 0, 0);
        shy = AddUniverseActor(scene, "shy");
        shy->flags |= kActorHidden;
        cam = AddUniverseActor<Camera>(scene, "cam");
        lite = AddUniverseActor<Light>(scene, "lite");
        mag = Named(new MagnetDeformerProp(&scene, nullptr), "mag");
        scene.actors->Append(mag);
        base = Named(new BaseProp(&scene, nullptr), "base");
        scene.actors->Append(base);
        for (Actor* a : std::initializer_list<Actor*>{universe, ball, ballCam, hip, chest, head, hip2, chest2, hand2,
                                                      hat, shy, cam, lite, mag, base})
            AddStandardTreeChannels(a);
        AddTreeChannel(hip, kTargetGeomChannelCode, "morph", 0);
    }
};

// name, "~" for flag 0x8, "{channel,...}" for channel nodes, "[child,...]"
// for child nodes.
inline std::string Outline(const SceneTreeNode* node, int depth = 0) {
    if (!node) return "-";
    std::string out = node->internalName;
    if (node->nodeFlags & kNodeActorOff) out += "~";
    if (node->attached) {
        out += "{";
        for (int32_t i = 1; i <= node->attached->Count(); ++i) {
            if (i > 1) out += ",";
            out += static_cast<const SceneTreeNode*>(node->attached->GetAt(i))->internalName;
        }
        out += "}";
    }
    if (node->children && node->children->Count() > 0 && depth < 16) {
        out += "[";
        for (int32_t i = 1; i <= node->children->Count(); ++i) {
            if (i > 1) out += ",";
            out += Outline(static_cast<const SceneTreeNode*>(node->children->GetAt(i)), depth + 1);
        }
        out += "]";
    }
    return out;
}

// The names of the nodes of a list, without their children.
inline std::string NodeNames(const ObjList* list) {
    std::string out;
    for (int32_t i = 1; list && i <= list->Count(); ++i) {
        if (i > 1) out += ",";
        out += static_cast<const SceneTreeNode*>(list->GetAt(i))->internalName;
    }
    return out;
}
