// A module for the host library's tests: an entry that records its calls in
// the host's profile (section "TestModule"), one registered class, a string
// table with captions and two dialog templates, and calls through which the
// tests reach the Windows stand-in from inside a module (SharedWin32Test).
// Built also with an entry
// that refuses to attach (HOST_TEST_MODULE_REFUSES) and with a table of
// another version (HOST_TEST_MODULE_BAD_TABLE).
#include "platform/host/CWinApp.h"
#include "platform/host/G3D_Importer.h"
#include "platform/host/HostResources.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32Window.h"

namespace {

HINSTANCE gModuleInstance = nullptr;  // filled by the entry, read by the metaclass

constexpr HostStringResource kStrings[] = {
    {1, "Test File...|Test file (*.tst)|*.tst"},
    {8, "Value %d of '%s'"},
    {64500, "TestModule::Importer=(Test Import) TestModule::Other=(Other Caption)"},
};

constexpr HostControlResource kImportControls[] = {
    {HostControlKind::GroupBox, kHostStaticId, "Import options", 0},
    {HostControlKind::Static, kHostStaticId, "Start frame:", 0},
    {HostControlKind::Edit, 1002, nullptr, 0},
    {HostControlKind::Static, kHostStaticId, "End frame:", 0},
    {HostControlKind::Edit, 1003, nullptr, 0},
    {HostControlKind::CheckBox, 1009, "&Rotate model", 0},
    {HostControlKind::Edit, 1004, nullptr, 0},
    {HostControlKind::DefaultPushButton, 1, "&Next >", 0},
    {HostControlKind::PushButton, 2, "&Cancel", 0},
};

constexpr HostControlResource kTreeControls[] = {
    {HostControlKind::GroupBox, kHostStaticId, nullptr, 0},
    {HostControlKind::TreeView, 10026, nullptr, 0x1000},
    {HostControlKind::PushButton, 3, "&All", 0},
    {HostControlKind::PushButton, 4, "&None", 0},
    {HostControlKind::PushButton, 5, "&Invert", 0},
    {HostControlKind::PushButton, 2, "&Cancel", 0},
    {HostControlKind::DefaultPushButton, 1, "&OK", 0},
};

constexpr HostDialogResource kDialogs[] = {
    {14378, "Test Import", "MS Sans Serif", 8, 134, 135, kImportControls, 9},
    {10010, "Test Selection", "MS Sans Serif", 8, 218, 305, kTreeControls, 7},
};

}  // namespace

#ifdef HOST_TEST_MODULE_BAD_TABLE
constexpr uint32_t kTableVersion = kHostResourceVersion + 1;
#else
constexpr uint32_t kTableVersion = kHostResourceVersion;
#endif

extern "C" HOST_EXPORT const HostResourceTable HostModuleResources = {kTableVersion, kStrings, 3, kDialogs, 2};

extern "C" HOST_EXPORT int32_t DllMain(HINSTANCE instance, uint32_t reason, void*) {
    CWinApp* app = AfxGetApp();
    if (reason == DLL_PROCESS_ATTACH) {
        gModuleInstance = instance;
        app->WriteProfileInt("TestModule", "Attached", static_cast<int32_t>(app->GetProfileInt("TestModule", "Attached", 0)) + 1);
#ifdef HOST_TEST_MODULE_REFUSES
        return 0;
#endif
    } else if (reason == DLL_PROCESS_DETACH) {
        app->WriteProfileInt("TestModule", "Detached", static_cast<int32_t>(app->GetProfileInt("TestModule", "Detached", 0)) + 1);
    }
    return 1;
}

namespace TestModule {

class Importer : public G3D_Importer {
    G_RTTI_DECLARE(Importer);

public:
    bool resource_string(GString& text) override { return load_string(text, 1); }
};

G_RTTI_DEFINE(Importer, "TestModule::Importer", &gModuleInstance, G3D_Importer)

}  // namespace TestModule

// The module's own side of the Windows stand-in: what it finds of the
// program's windows, and a window and a block that it makes.
namespace {

constexpr char kModuleWindowClass[] = "TestModuleWindow";
constexpr LRESULT kModuleWindowAnswer = 0x5EED;

LRESULT ModuleWindowProcedure(HWND, uint32_t message, WPARAM, LPARAM) {
    return message == WM_USER ? kModuleWindowAnswer : 0;
}

}  // namespace

extern "C" HOST_EXPORT bool TestModuleIsWindow(HWND window) { return IsWindow(window); }

extern "C" HOST_EXPORT HWND TestModuleGetDlgItem(HWND dialog, int32_t id) { return GetDlgItem(dialog, id); }

extern "C" HOST_EXPORT LRESULT TestModuleSendMessage(HWND window, uint32_t message, WPARAM first, LPARAM second) {
    return SendMessageA(window, message, first, second);
}

// A top-level window whose procedure lives in the module and answers
// WM_USER with 0x5EED; null when it cannot be made.
extern "C" HOST_EXPORT HWND TestModuleMakeWindow() {
    WNDCLASSA windowClass;
    windowClass.lpfnWndProc = ModuleWindowProcedure;
    windowClass.hInstance = gModuleInstance;
    windowClass.lpszClassName = kModuleWindowClass;
    RegisterClassA(&windowClass);  // 0 when a previous call registered it
    return CreateWindowExA(0, kModuleWindowClass, "Module window", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr,
                           nullptr, gModuleInstance, nullptr);
}

// A moveable block of bytes filled with fill.
extern "C" HOST_EXPORT HGLOBAL TestModuleMakeBlock(size_t bytes, uint8_t fill) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (auto* data = static_cast<uint8_t*>(GlobalLock(block))) {
        for (size_t i = 0; i < bytes; ++i) data[i] = fill;
        GlobalUnlock(block);
    }
    return block;
}
