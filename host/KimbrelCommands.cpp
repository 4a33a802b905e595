#include "host/KimbrelCommands.h"

#include <cstdint>
#include <map>
#include <vector>

#include "host/KimbrelCommandsTesting.h"
#include "host/EngineBoundary.h"
#include "host/KimbrelMesh.h"
#include "host/ModuleInstance.h"
#include "host/ModuleResources.h"
#include "platform/host/ContextManager.h"
#include "platform/host/HostUi.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Image.h"
#include "platform/win32/Win32ModuleTesting.h"

namespace Voriz {

// The module's classes register when it loads, in this order: the two mesh
// commands, the creation command and the creator, before the importer.
G_RTTI_DEFINE(SetKimbrelCommand, "Voriz::SetKimbrelCommand", &gVorizModuleInstance, GeneralCommand)
G_RTTI_DEFINE(SetSelectionListCommand, "Voriz::SetSelectionListCommand", &gVorizModuleInstance, GeneralCommand)
G_RTTI_DEFINE(CreateVorizCommand, "Voriz::CreateVorizCommand", &gVorizModuleInstance, CreateObjectCommand)
G_RTTI_DEFINE(VorizCreator, "Voriz::VorizCreator", &gVorizModuleInstance, G3D_Creator)

namespace {

// One class's action texts, made on first use from one start text.
struct ActionTexts {
    bool made = false;
    GString tooltip, defaultTooltip, menu, status, defaultStatus, description;

    void Make(const GString& start) {
        if (made) return;
        tooltip = defaultTooltip = menu = status = defaultStatus = description = start;
        made = true;
    }
    GString Tooltip(const char* text, bool wantDefault) {
        if (text) tooltip = text;
        return wantDefault ? defaultTooltip : tooltip;
    }
    // singleStatus: the status-bar text has no separate default.
    GString Status(const char* text, bool wantDefault, bool singleStatus) {
        if (text) status = text;
        return wantDefault && !singleStatus ? defaultStatus : status;
    }
    static GString Replace(GString& kept, const char* text) {
        if (text) kept = text;
        return kept;
    }
};

// The per-class data of the module's commands: their texts and the
// creation command's icon, which goes with the record. It is the module's
// own, as its metaclasses are, and goes when the module unloads: a process
// record would outlive the module's code and leak.
struct VorizCommandState {
    std::map<const GMetaClass*, ActionTexts> meshCommands;  // by command class
    ActionTexts create;
    HBITMAP icon = nullptr;

    VorizCommandState() = default;
    VorizCommandState(const VorizCommandState&) = delete;
    VorizCommandState& operator=(const VorizCommandState&) = delete;
    ~VorizCommandState() {
        if (icon) DeleteObject(icon);
    }
};

VorizCommandState& TheCommandState() {
    static VorizCommandState state;
    return state;
}

const GHelpObject kCreateHelp(&gVorizModuleInstance, kCreateVorizHelpId);

// The texts of a mesh command's class, made from the class's caption.
ActionTexts& MeshCommandTexts(const AbstractAction& action) {
    ActionTexts& texts = TheCommandState().meshCommands[action.getMetaClass()];
    texts.Make(action.get_name(0));
    return texts;
}

ActionTexts& CreateTexts() {
    ActionTexts& texts = TheCommandState().create;
    texts.Make(GString(gVorizModuleInstance, kStringMeshName));
    return texts;
}

// Bitmap 108: 16 x 16 pixels, 24 bits, bottom-up; a dark unit box outline
// on a light ground.
std::vector<uint8_t> CommandBitmapBytes() {
    constexpr int32_t kSide = 16;
    constexpr uint32_t kRowBytes = kSide * 3;  // a multiple of 4
    std::vector<uint8_t> bytes;
    auto put = [&](uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    put(40, 4);                      // header size
    put(kSide, 4);                   // width
    put(kSide, 4);                   // height
    put(1, 2);                       // planes
    put(24, 2);                      // bits per pixel
    put(0, 4);                       // BI_RGB
    put(kRowBytes * kSide, 4);       // image bytes
    put(0, 4), put(0, 4);            // resolution
    put(0, 4), put(0, 4);            // colours used, important
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            const bool edge = x == 2 || x == 13 || y == 2 || y == 13;
            const bool inside = x >= 2 && x <= 13 && y >= 2 && y <= 13;
            const uint8_t shade = edge && inside ? 0x40 : 0xE0;
            for (int c = 0; c < 3; ++c) bytes.push_back(shade);
        }
    return bytes;
}

}  // namespace

// --- Both mesh commands ---------------------------------------------------------

KimbrelMesh* MeshCommand::mesh() const { return OfClass<KimbrelMesh>(mesh_.object); }

void MeshCommand::Link(KimbrelMesh* target) {
    mesh_.remove_from_list();
    mesh_.object = target ? OfClass<GRTTIObject>(target) : nullptr;
    mesh_.link_object();
}

void MeshCommand::ShowError(const KimbrelMesh& target) { GMessageBox(1, target.errorText.str); }

bool MeshCommand::RestoreSelection(KimbrelMesh& target, const ObjectIdList& ids, float frame) {
    target.collector.selection = ids;
    if (!target.sceneInterface) return true;
    if (target.Rebuild(frame, true)) return true;
    ShowError(target);
    return false;
}

// The texts and the icon do no engine work: they run inside the boundary
// without the out-of-memory recovery, which would make the engine's process
// records in a module that may be unloaded before any engine work is done.
GString MeshCommand::ai_tooltip(const char* text, bool wantDefault) {
    return CatchEngineAnswer(GString(), [&] { return MeshCommandTexts(*this).Tooltip(text, wantDefault); });
}

void MeshCommand::ai_tooltip_reset() {
    CatchEngineExceptions([&] {
        ActionTexts& texts = MeshCommandTexts(*this);
        texts.tooltip = texts.defaultTooltip;
    });
}

GString MeshCommand::ai_menuitem(const char* text) {
    return CatchEngineAnswer(GString(), [&] { return ActionTexts::Replace(MeshCommandTexts(*this).menu, text); });
}

GString MeshCommand::ai_statusbar(const char* text, bool wantDefault) {
    return CatchEngineAnswer(GString(), [&] { return MeshCommandTexts(*this).Status(text, wantDefault, false); });
}

void MeshCommand::ai_statusbar_reset() {
    CatchEngineExceptions([&] {
        ActionTexts& texts = MeshCommandTexts(*this);
        texts.status = texts.defaultStatus;
    });
}

// --- Set Voriz File --------------------------------------------------------------

SetKimbrelCommand::SetKimbrelCommand(KimbrelMesh* target) {
    set_mask(kVorizCommandMask);
    if (!target) return;
    Link(target);
    fileBefore = target->vorizFile;
    selectionBefore = target->collector.selection;
}

SetKimbrelCommand::~SetKimbrelCommand() = default;

bool SetKimbrelCommand::execute_command() {
    return HostEntryAnswer(false, [&] {
        KimbrelMesh* target = mesh();
        if (!target) return false;
        fileAfter = target->vorizFile;
        selectionAfter = target->collector.selection;
        return true;
    });
}

bool SetKimbrelCommand::Undo() {
    return HostEntryAnswer(false, [&] { return Apply(fileBefore, selectionBefore); });
}

bool SetKimbrelCommand::Redo() {
    return HostEntryAnswer(false, [&] { return Apply(fileAfter, selectionAfter); });
}

bool SetKimbrelCommand::Apply(const GFile& file, const ObjectIdList& selection) {
    KimbrelMesh* target = mesh();
    if (!target) return false;
    const float frame = target->vorizFrame;
    if (!target->SetFile(file.str, true)) {
        // The mesh holds the saved state without a scene: the selection
        // goes back with the file, so that a save keeps both.
        target->collector.selection = selection;
        ShowError(*target);
        return false;
    }
    return RestoreSelection(*target, selection, frame);
}

// --- Set Voriz Selection ---------------------------------------------------------

SetSelectionListCommand::SetSelectionListCommand(KimbrelMesh* target) {
    set_mask(kVorizCommandMask);
    if (!target) return;
    Link(target);
    selectionBefore = target->collector.selection;
}

SetSelectionListCommand::~SetSelectionListCommand() = default;

bool SetSelectionListCommand::execute_command() {
    return HostEntryAnswer(false, [&] {
        KimbrelMesh* target = mesh();
        if (!target) return false;
        selectionAfter = target->collector.selection;
        return true;
    });
}

bool SetSelectionListCommand::Undo() {
    return HostEntryAnswer(false, [&] { return Apply(selectionBefore); });
}

bool SetSelectionListCommand::Redo() {
    return HostEntryAnswer(false, [&] { return Apply(selectionAfter); });
}

bool SetSelectionListCommand::Apply(const ObjectIdList& selection) {
    KimbrelMesh* target = mesh();
    if (!target) return false;
    return RestoreSelection(*target, selection, target->vorizFrame);
}

// --- The creation command --------------------------------------------------------

CreateVorizCommand::CreateVorizCommand() = default;

CreateVorizCommand::~CreateVorizCommand() = default;

long CreateVorizCommand::GetHelpID() const { return kCreateHelp.GetHelpID(); }

HBITMAP CreateVorizCommand::ai_icon(HBITMAP bitmap) {
    return CatchEngineAnswer<HBITMAP>(nullptr, [&] {
        VorizCommandState& state = TheCommandState();
        if (bitmap && bitmap != state.icon) {
            if (state.icon) DeleteObject(state.icon);
            state.icon = bitmap;
        } else if (!state.icon) {
            state.icon = static_cast<HBITMAP>(LoadImageA(gVorizModuleInstance, MakeIntResource(kCreateVorizBitmap),
                                                         IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS));
        }
        return state.icon;
    });
}

GString CreateVorizCommand::ai_tooltip(const char* text, bool wantDefault) {
    return CatchEngineAnswer(GString(), [&] { return CreateTexts().Tooltip(text, wantDefault); });
}

void CreateVorizCommand::ai_tooltip_reset() {
    CatchEngineExceptions([&] {
        ActionTexts& texts = CreateTexts();
        texts.tooltip = texts.defaultTooltip;
    });
}

GString CreateVorizCommand::ai_menuitem(const char* text) {
    return CatchEngineAnswer(GString(), [&] { return ActionTexts::Replace(CreateTexts().menu, text); });
}

GString CreateVorizCommand::ai_statusbar(const char* text, bool wantDefault) {
    return CatchEngineAnswer(GString(), [&] { return CreateTexts().Status(text, wantDefault, true); });
}

void CreateVorizCommand::ai_statusbar_reset() {
    CatchEngineExceptions([&] {
        ActionTexts& texts = CreateTexts();
        texts.status = texts.defaultStatus;
    });
}

GString CreateVorizCommand::ai_description(const char* text) {
    return CatchEngineAnswer(GString(), [&] { return ActionTexts::Replace(CreateTexts().description, text); });
}

bool CreateVorizCommand::create_object() {
    return HostEntryAnswer(false, [&] {
        auto* made = new KimbrelMesh;
        created = made;  // the base deletes it should labelling fail
        G3D_Creator::SetUniqueLabel(*made, nullptr);
        return true;
    });
}

// --- The creator -----------------------------------------------------------------

VorizCreator::VorizCreator() = default;

VorizCreator::~VorizCreator() = default;

long VorizCreator::getObjectType() const { return kVorizCreatorObjectType; }

bool VorizCreator::do_create(void*) {
    return HostEntryAnswer(false, [] { return (new CreateVorizCommand)->Do(); });
}

const char* VorizCreator::command_class_name() const { return CreateVorizCommand::gTypeInfo_.name(); }

void ResetCommandStateForTesting() {
    VorizCommandState& state = TheCommandState();
    if (state.icon) DeleteObject(state.icon);
    state.icon = nullptr;
    state.meshCommands.clear();
    state.create = ActionTexts();
}

// --- Bitmap 108 ------------------------------------------------------------------

void AddCommandBitmap(HINSTANCE instance) {
    const std::vector<uint8_t> bytes = CommandBitmapBytes();
    Win32SetModuleResource(instance, RT_BITMAP, MakeIntResource(kCreateVorizBitmap), bytes.data(),
                           static_cast<uint32_t>(bytes.size()));
}

void RemoveCommandBitmap(HINSTANCE instance) {
    VorizCommandState& state = TheCommandState();
    if (state.icon) DeleteObject(state.icon);
    state.icon = nullptr;
    Win32SetModuleResource(instance, RT_BITMAP, MakeIntResource(kCreateVorizBitmap), nullptr, 0);
}

}  // namespace Voriz
