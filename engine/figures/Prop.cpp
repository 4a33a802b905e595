// The plain prop: its defaults, its own-materials and resource-file rules and
// its parameter-list reading.
#include "engine/figures/Prop.h"

#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/math/MaterialRecord.h"
#include "engine/scene/Scene.h"
#include "platform/toolbox/ToolboxResources.h"

// The buffer must hold kStreamWordBytes. Leading spaces are skipped, but a line end is not, so a
// word read at a line end is empty and returns 0. Reaching the end of the stream returns -1 even
// if characters were stored.
int32_t ReadStreamWord(FileStream* stream, char* buffer) {
    if (!stream || !buffer) return -1;
    buffer[0] = '\0';
    int32_t c = stream->Getc();
    while (c == ' ') c = stream->Getc();
    int32_t stored = 0;
    for (;; c = stream->Getc()) {
        if (c == kStreamEnd) {
            buffer[stored] = '\0';
            return -1;
        }
        if (c == '\0' || c == '\n' || c == '\r' || c == ' ') {
            // The delimiter goes back into the stream, so the next reader still sees the line end.
            stream->Ungetc(c);
            buffer[stored] = '\0';
            return 0;
        }
        // Past 31 characters the word is read on and dropped.
        if (stored < kStreamWordBytes - 1) buffer[stored++] = static_cast<char>(c);
    }
}

bool HelperPropsHidden(const Scene* scene) {
    // No scene means nothing hides the helper props, so callers may pass an actor's scene
    // unchecked.
    if (!scene) return false;
    return scene->display.customRenderedDisplay || scene->propHiding[0] || scene->propHiding[1] ||
           (scene->flags & kSceneGuidePropsHidden) != 0;
}

void Prop::InitDefaults() {
    flags |= kActorCustomMaterial;
    // The records are the prop's own: a list it already had is released, not
    // dropped.
    while (materials) {
        // The next pointer is read first, because the record is gone after the free.
        MaterialRecord* next = materials->next;
        FreeMaterialRecord(materials);
        materials = next;
    }
    materialIndex_.Reset();
    smartParent = 0;
}

void Prop::BuildBoxGeometry(float width, float height, float depth, float centreX, float centreY, float centreZ) {
    Actor::BuildBoxGeometry(width, height, depth, centreX, centreY, centreZ);
}

int32_t Prop::ReadParameterList(FileStream* text) {
    if (!text) return -1;
    char word[kStreamWordBytes];
    // Two words are read and dropped, both into the same buffer, before the base class reads the
    // rest. If either is missing the base reader does not run.
    if (!text->ReadToken(word, sizeof word)) return -1;
    if (ReadStreamWord(text, word) == -1) return -1;
    return Actor::ReadParameterList(text);
}

int16_t Prop::UseResourceFile() {
    int16_t reference = resourceFile;
    // A prop without a resource file of its own falls back to the one the file reader currently
    // has open. If that is missing too, the result is -1 and no file is selected.
    if (reference == kNoResourceFile) reference = GetFileIoState().CurrentResourceFile.reference;
    if (reference == kNoResourceFileRef) return -1;
    ToolboxUseResourceFile(reference);
    return ToolboxResourceError();
}

MaterialRecord* Prop::GetMaterialList() const { return materials; }
