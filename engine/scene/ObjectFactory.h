// CreateObjectByType: the one factory of engine objects (all but the Scene
// itself), from their type code. 105 accepted codes make 103 classes:
// 0xC0000 and 0x1C0000 make the prop (0xC0006) and the curve prop
// (0x1C0036). The factory adds the object to no list; callers do.
#pragma once

#include <span>

#include "engine/scene/SceneObject.h"

using ObjectMaker = SceneObject* (*)(TypeCode code, Scene* scene, EngineOwner* owner);

struct ObjectFactoryRow {
    TypeCode code;
    ObjectMaker make;
};

inline constexpr int32_t kAcceptedTypeCodes = 105;

// The new object, or null for a code not in the table or a failed
// allocation. A null scene means the current scene. ObjectFactoryHook
// (SceneState) is asked first; a null answer falls through to the table.
SceneObject* CreateObjectByType(TypeCode code, Scene* scene, EngineOwner* owner);

// The rows of the codes that are no channel; the 85 channel codes are made
// through the channel class table (engine/channels/ChannelClassTable.h).
std::span<const ObjectFactoryRow> ObjectFactoryTable();
