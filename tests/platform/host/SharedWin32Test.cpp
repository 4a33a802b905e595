// One Windows stand-in per process: the program, the host library and a
// module that the host library loads see the same windows and global blocks.
// (Were the stand-in linked into each of them, every side would have its own
// windows, and each lookup below would fail.)
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/host/HostModule.h"
#include "platform/host/HostTesting.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32Window.h"
#include "tests/platform/host/HostTestFixture.h"

namespace {

constexpr int32_t kEditId = 1002;
constexpr LRESULT kProgramAnswer = 77;
constexpr LRESULT kModuleWindowAnswer = 0x5EED;  // HostTestModule.cpp

std::vector<WPARAM> gReceived;  // WM_USER arguments that reached the program's procedure

// Records only WM_USER, so other messages sent while windows are made or destroyed do not disturb
// gReceived.
LRESULT ProgramProcedure(HWND, uint32_t message, WPARAM first, LPARAM) {
    if (message != WM_USER) return 0;
    gReceived.push_back(first);
    return kProgramAnswer;
}

// The test module loaded through the host library, and its calls into the
// Windows stand-in.
class SharedWin32Test : public HostTest {
protected:
    // The base fixture comes first. The module must be loaded before dlopen is asked for it, and a
    // failed assertion here keeps the test body from running with null function pointers.
    void SetUp() override {
        HostTest::SetUp();
        gReceived.clear();
        ASSERT_NE(module_.instance(), nullptr) << HostModuleError();
        // RTLD_NOLOAD returns a handle only if the library is already in the process, so the calls
        // go to the copy that the host library loaded. The handle counts as a reference of its
        // own, which TearDown gives back.
        library_ = dlopen(HOST_TEST_MODULE, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(library_, nullptr) << "LoadModule keeps the library open";
        ASSERT_TRUE(Bind(isWindow_, "TestModuleIsWindow"));
        ASSERT_TRUE(Bind(getDlgItem_, "TestModuleGetDlgItem"));
        ASSERT_TRUE(Bind(sendMessage_, "TestModuleSendMessage"));
        ASSERT_TRUE(Bind(makeWindow_, "TestModuleMakeWindow"));
        ASSERT_TRUE(Bind(makeBlock_, "TestModuleMakeBlock"));
    }
    void TearDown() override {
        // SetUp may have stopped before the handle was obtained, hence the check.
        if (library_) dlclose(library_);
        HostTest::TearDown();
    }

    // Looks up an exported function by its C name and takes the type from the member pointer.
    // Nothing compares that type with the real function, so the pointer members below must be kept
    // in step with the signatures in HostTestModule.cpp.
    template <typename Function>
    bool Bind(Function*& function, const char* name) {
        function = reinterpret_cast<Function*>(dlsym(library_, name));
        return function != nullptr;
    }

    // A dialog of the program's class and an edit control in it.
    void MakeDialog() {
        WNDCLASSA windowClass;
        // The edit control uses this class too, so messages sent to it also reach
        // ProgramProcedure.
        windowClass.lpfnWndProc = ProgramProcedure;
        windowClass.lpszClassName = "ProgramDialog";
        ASSERT_NE(RegisterClassA(&windowClass), 0);
        dialog_ = CreateWindowExA(0, "ProgramDialog", "Dialog", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                  nullptr, nullptr);
        ASSERT_NE(dialog_, nullptr);
        // For a child window the menu argument carries the control id, which is what GetDlgItem
        // searches for.
        edit_ = CreateWindowExA(0, "ProgramDialog", "", WS_CHILD, 5, 5, 50, 12, dialog_,
                                reinterpret_cast<HMENU>(intptr_t{kEditId}), nullptr, nullptr);
        ASSERT_NE(edit_, nullptr);
    }

    LoadedTestModule module_;
    void* library_ = nullptr;
    bool (*isWindow_)(HWND) = nullptr;
    HWND (*getDlgItem_)(HWND, int32_t) = nullptr;
    LRESULT (*sendMessage_)(HWND, uint32_t, WPARAM, LPARAM) = nullptr;
    HWND (*makeWindow_)() = nullptr;
    HGLOBAL (*makeBlock_)(size_t, uint8_t) = nullptr;
    HWND dialog_ = nullptr;
    HWND edit_ = nullptr;
};

TEST_F(SharedWin32Test, TheModuleFindsTheProgramsWindowAndControlAndReachesItsProcedure) {
    MakeDialog();
    EXPECT_TRUE(isWindow_(dialog_));
    EXPECT_TRUE(isWindow_(edit_));
    EXPECT_EQ(getDlgItem_(dialog_, kEditId), edit_);
    EXPECT_EQ(getDlgItem_(dialog_, kEditId + 1), nullptr) << "no control has that id";
    EXPECT_EQ(getDlgItem_(edit_, kEditId), nullptr) << "a control is not its own child";

    // A full round trip: the module finds the program's control, its message runs the program's
    // procedure, and the answer 77 returns through the module.
    EXPECT_EQ(sendMessage_(getDlgItem_(dialog_, kEditId), WM_USER, 5, 0), kProgramAnswer);
    EXPECT_EQ(gReceived, std::vector<WPARAM>{5});

    // Only the dialog is destroyed by hand; its child must go with it, as the checks below show.
    ASSERT_TRUE(DestroyWindow(dialog_));
    EXPECT_FALSE(isWindow_(dialog_)) << "the module sees the program destroy it";
    EXPECT_FALSE(isWindow_(edit_));
    EXPECT_EQ(getDlgItem_(dialog_, kEditId), nullptr);
}

TEST_F(SharedWin32Test, AWindowMadeInTheModuleIsValidInTheProgramAndTheHostLibrary) {
    // The same handle is tested from the program, from the host library and by a search for class
    // and caption, so separate window tables would show up.
    const HWND window = makeWindow_();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(HostIsWindowForTesting(window));
    EXPECT_EQ(FindWindowA("TestModuleWindow", "Module window"), window);
    // The module's procedure answers WM_USER with 0x5EED, a value that ProgramProcedure does not
    // return.
    EXPECT_EQ(SendMessageA(window, WM_USER, 0, 0), kModuleWindowAnswer) << "the procedure in the module answers";

    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(isWindow_(window));
    EXPECT_FALSE(HostIsWindowForTesting(window));
}

TEST_F(SharedWin32Test, AGlobalBlockMadeInTheModuleIsValidInTheProgramAndTheHostLibrary) {
    constexpr size_t kBytes = 24;
    const HGLOBAL block = makeBlock_(kBytes, 0xAB);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), kBytes);
    EXPECT_EQ(HostGlobalSizeForTesting(block), kBytes);
    // The block is moveable, so its handle is not the address of the data; GlobalLock supplies
    // that until GlobalUnlock.
    const auto* data = static_cast<const uint8_t*>(GlobalLock(block));
    ASSERT_NE(data, nullptr);
    // The first and the last byte show that the fill covered the whole block.
    EXPECT_EQ(data[0], 0xAB);
    EXPECT_EQ(data[kBytes - 1], 0xAB);
    GlobalUnlock(block);

    // GlobalFree returns null on success and the handle itself on failure.
    EXPECT_EQ(GlobalFree(block), nullptr) << "the program frees what the module allocated";
    EXPECT_EQ(HostGlobalSizeForTesting(block), 0u);
}

}  // namespace
