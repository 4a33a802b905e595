/*
 * Fills the renderer defaults and the new-window size and resolution from one nested keyword
 * block. ReadRenderSettings opens the block with a keyword table, and the nested reader calls a
 * handler by keyword for the float, integer or word that follows. The float and integer handlers
 * then look the same keyword up in a setter table. Results go straight into the shared
 * RenderSettings, SceneState and FileIoState, which is why the block is given no object and the
 * handlers return null.
 */
#include "engine/scenefile/RenderSettingsBlock.h"

#include <cstring>

#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/scene/SceneState.h"
#include "engine/scenefile/NestedBlockReader.h"
#include "platform/toolbox/ToolboxNumberFormat.h"

namespace {

// A keyword is dispatched by this table and then matched again by name in its handler. A new float
// or switch setting therefore needs an entry here and one in its setter table: with this one alone
// its value would be read and dropped.
constexpr KeywordRegistration kRenderKeywords[] = {
    {"Kd", ReadRenderValue},
    {"Ks", ReadRenderValue},
    {"Ns", ReadRenderValue},
    {"textureStrength", ReadRenderValue},
    {"bumpStrength", ReadRenderValue},
    {"antialiasing", ReadRenderSwitch},
    {"useTexture", ReadRenderSwitch},
    {"useBump", ReadRenderSwitch},
    {"castShadows", ReadRenderSwitch},
    {"renderOver", ReadRenderOver},
    {"toNewWindow", ReadRenderSwitch},
    {"newWinWidth", ReadRenderSwitch},
    {"newWinHeight", ReadRenderSwitch},
    {"newWinDPI", ReadRenderValue},
};
static_assert(std::size(kRenderKeywords) == 14);

struct ValueSetter {
    const char* keyword;
    void (RenderSettings::*set)(float);
};
constexpr ValueSetter kValueSetters[] = {
    {"Kd", &RenderSettings::SetKd},
    {"Ks", &RenderSettings::SetKs},
    {"Ns", &RenderSettings::SetNs},
    {"textureStrength", &RenderSettings::SetTextureStrength},
    {"bumpStrength", &RenderSettings::SetBumpStrength},
};

struct SwitchSetter {
    const char* keyword;
    void (*set)(RenderSettings&, uint8_t);
};
constexpr SwitchSetter kSwitchSetters[] = {
    {"antialiasing", [](RenderSettings& r, uint8_t v) { r.SetAntialiasing(v); }},
    {"useTexture", [](RenderSettings& r, uint8_t v) { r.SetUseTexture(v); }},
    {"useBump", [](RenderSettings& r, uint8_t v) { r.SetUseBump(v); }},
    {"castShadows", [](RenderSettings& r, uint8_t v) { r.castShadows = v; }},
    {"toNewWindow", [](RenderSettings& r, uint8_t v) { r.toNewWindow = v; }},
};

}  // namespace

void* ReadRenderSettings(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    const NestedBlock mode = GetFileIoState().KeepSceneSettings ? NestedBlock::kSkip : NestedBlock::kRead;
    ReadNestedBlock(stream, reader, nullptr, kRenderKeywords, mode);
    return nullptr;
}

void* ReadRenderValue(FileStream* stream, KeywordReader*, const char* keyword, const char*, void*) {
    float value = 0.0f;
    if (!stream->ReadFloat(&value)) return nullptr;
    // The resolution is kept in the file state as a fixed-point number, not in RenderSettings, so
    // the setter table is passed by.
    if (IsKeyword(keyword, "newWinDPI")) {
        GetFileIoState().NewWindowResolution = ToolboxDoubleToFixed(static_cast<double>(value));
        return nullptr;
    }
    RenderSettings& settings = GetRenderSettings();
    for (const ValueSetter& s : kValueSetters)
        if (IsKeyword(keyword, s.keyword)) (settings.*s.set)(value);
    return nullptr;
}

void* ReadRenderSwitch(FileStream* stream, KeywordReader*, const char* keyword, const char*, void*) {
    int32_t n = 0;
    if (!stream->ReadLong(&n)) return nullptr;
    SceneState& scene = GetSceneState();
    // Sizes keep the whole integer, switches only its low byte. For "newWinWidth 640" both width
    // fields get 640; the low byte, 128, matches no setter and goes nowhere. A switch given as 256
    // becomes 0.
    if (IsKeyword(keyword, "newWinWidth")) {
        scene.RenderWindowWidth = n;
        scene.RenderBaseWidth = n;
    } else if (IsKeyword(keyword, "newWinHeight")) {
        scene.RenderWindowHeight = n;
        scene.RenderBaseHeight = n;
    }
    const uint8_t lowByte = LowByteOf(n);
    for (const SwitchSetter& s : kSwitchSetters)
        if (IsKeyword(keyword, s.keyword)) s.set(GetRenderSettings(), lowByte);
    return nullptr;
}

void* ReadRenderOver(FileStream* stream, KeywordReader*, const char*, const char*, void*) {
    RenderSettings& settings = GetRenderSettings();
    // Clearing all three first keeps at most one choice set, also when an earlier line chose
    // another.
    settings.renderOverBlack = 0;
    settings.renderOverColor = 0;
    settings.renderOverPicture = 0;
    char word[kRenderOverWordBytes];
    if (!ReadWordOnLine(stream, word, sizeof word)) return nullptr;
    if (std::strcmp(word, "bgpic") == 0) {
        settings.renderOverPicture = 1;
    } else if (std::strcmp(word, "black") == 0) {
        settings.renderOverBlack = 1;
    } else {
        settings.renderOverColor = 1;
    }
    return nullptr;
}
