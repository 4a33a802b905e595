/*
 * Forwards a read to the handler that SceneState holds at that moment, looked up anew on every
 * call.
 */
#include "engine/scene/ReadSceneFile.h"

#include "engine/scene/SceneState.h"

int32_t ReadSceneFile(Scene* scene, const char* path, uint8_t flag, DualPathSpec* file, int32_t extra) {
    ReadSceneFileFn reader = GetSceneState().ReadSceneFileHandler;
    return reader ? reader(scene, path, flag, file, extra) : kNoSceneFileReader;
}
