// Library-internal: the state of the Windows stand-in. Not for callers.
//
// Two records through ProcessState (base/ProcessState.h):
//   - Win32State: what tests set and what the stand-in remembers (drive
//     roots, the current folder, kept file attributes, folders, clipboard,
//     screen, input, windows, clocks, the system figures). A fresh record
//     comes with ResetAllProcessState.
//   - Win32ObjectState: the kernel objects that live as long as their
//     handles (the handle table, global memory blocks, threads, events, open
//     files) and the objects whose addresses are handles (the executable
//     module, the system cursors). Threads and static destructors may reach
//     them at any time, so ResetAllProcessState keeps this record.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/ProcessState.h"
#include "platform/win32/Win32Handle.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32InputTesting.h"
#include "platform/win32/Win32Mci.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32Screen.h"
#include "platform/win32/Win32ShellTesting.h"
#include "platform/win32/Win32System.h"
#include "platform/win32/Win32Types.h"
#include "platform/win32/Win32Window.h"
#include "platform/win32/Win32WindowTesting.h"

// Objects whose addresses are handles.
struct Win32Module {
    int32_t unused = 0;
    // A library of LoadLibraryA: the loader's handle while loadCount > 0.
    void* library = nullptr;
    int32_t loadCount = 0;
    std::string hostPath;
};
struct Win32Cursor {
    uint16_t id = 0;
};
struct Win32DrawDib {
    int32_t unused = 0;
};
struct Win32Bitmap;
struct Win32DeviceContext {
    HWND window = nullptr;
    // A memory DC (Win32Gdi.h) draws into its bitmap, a window DC into the
    // window's surface.
    bool memory = false;
    Win32Bitmap* bitmap = nullptr;
    int32_t stretchMode = 1;  // BLACKONWHITE
    uint32_t background = 0x00FFFFFF;  // SetBkColor; white
};
struct Win32Window {
    std::string className;
    std::string title;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    RECT rect;
    HWND parent = nullptr;
    HWND owner = nullptr;  // set by a test
    HMENU menu = nullptr;
    HINSTANCE instance = nullptr;
    void* parameter = nullptr;
    CLIENTCREATESTRUCT clientCreate;
    bool visible = false;
    bool iconic = false;
    int32_t lastShowCommand = -1;
    WNDPROC procedure = nullptr;
    bool destroying = false;
    HICON bigIcon = nullptr;  // WM_SETICON
    HICON smallIcon = nullptr;
    WPARAM font = 0;  // WM_SETFONT
    bool fontRedraw = false;
    RECT update;  // client coordinates; empty: nothing to repaint
    bool updateErase = false;
    uint32_t updateCalls = 0;  // UpdateWindow
    HWND lastInsertAfter = nullptr;  // of the last SetWindowPos
    uint32_t lastPositionFlags = 0;
};

struct Win32Timer {
    HWND window = nullptr;
    uintptr_t id = 0;
    uint32_t milliseconds = 0;
    TIMERPROC procedure = nullptr;
};

inline constexpr int kWin32DriveCount = 26;

// ---- Win32State parts

struct Win32PathState {
    std::string roots[kWin32DriveCount];  // "" = default root "/"
    bool rootSet[kWin32DriveCount] = {};
    std::string currentFolder;  // full Windows path; "" until first needed
};

// Attributes without a host equivalent, tied to one host file.
struct Win32KeptAttributes {
    dev_t device = 0;
    ino_t inode = 0;
    uint32_t bits = 0;
};

struct Win32DiskFigures {
    bool set = false;
    uint32_t sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
};

struct Win32FolderState {
    std::string tempPath;    // Windows form; "" = the host's
    std::string moduleName;  // Windows form; "" = the executable
    int32_t driveType[kWin32DriveCount];
    Win32DiskFigures disks[kWin32DriveCount];
    uint32_t nextTempNumber = 0;

    Win32FolderState() { std::fill(std::begin(driveType), std::end(driveType), -1); }
};

struct Win32ClipboardState {
    std::vector<HWND> viewers;  // newest first
    bool open = false;
    bool refuse = false;
    std::map<uint32_t, HGLOBAL> data;
    // CF_BITMAP: a bitmap of the headless GDI. It is deleted when replaced or
    // emptied; at a reset the GDI's own reset frees it.
    Win32Bitmap* bitmap = nullptr;

    Win32ClipboardState() = default;
    Win32ClipboardState(const Win32ClipboardState&) = delete;
    Win32ClipboardState& operator=(const Win32ClipboardState&) = delete;
    ~Win32ClipboardState() {
        for (auto& [format, block] : data) GlobalFree(block);
    }
};

struct Win32DrawDibState {
    std::vector<std::unique_ptr<Win32DrawDib>> open;
    uint32_t failOpens = 0;
};

struct Win32KeyRecord {
    bool down = false;
    bool pressed = false;
    bool toggled = false;
};

// Input a test scripted for a moment of the millisecond clock.
struct Win32TimedInputRecord {
    uint32_t time = 0;
    Win32TimedInput input;
};

struct Win32InputState {
    std::deque<Win32TimedInputRecord> scripted;  // by time, then as queued
    Win32KeyRecord keys[kWin32VirtualKeyCount];
    POINT cursor;
    int32_t displayCount = 0;
    HCURSOR current = nullptr;
};

struct Win32ModuleState {
    std::map<uint32_t, std::string> strings;
};

struct Win32ScreenState {
    int32_t width = kWin32DefaultScreenWidth;
    int32_t height = kWin32DefaultScreenHeight;
    int32_t bits = kWin32DefaultScreenBits;
    bool workAreaSet = false;
    RECT workArea;
    int32_t metricOverride[kWin32SystemMetricCount];  // -1: not set
    bool dcAvailable = true;
    std::vector<std::unique_ptr<Win32DeviceContext>> contexts;

    Win32ScreenState() { std::fill(std::begin(metricOverride), std::end(metricOverride), -1); }
};

struct Win32SystemState {
    uint32_t version = kWin32VersionNT4;
    uint32_t processors = 0;  // 0: the host's
    LPTOP_LEVEL_EXCEPTION_FILTER filter = nullptr;
    int64_t calendarSeconds = -1;  // < 0: the host's clock
    std::atomic<uint64_t> slept{0};  // threads may sleep too
};

struct Win32TimeState {
    uint32_t step = 0;  // added to the pinned figure after every read
    bool started = false;
    std::chrono::steady_clock::time_point start{};
    int64_t figure = -1;  // < 0: the running clock
};

struct Win32ClassRecord {
    WNDCLASSA record;
    std::string name;
    std::string menuName;  // when the menu is named by a text
    ATOM atom = 0;
};

inline constexpr ATOM kWin32FirstAtom = 0xC000;

struct Win32WindowState {
    int32_t queueLimit = -1;
    int32_t queueSize = 0;
    uint32_t failRegistrations = 0;
    uint32_t failCreations = 0;
    uint32_t creationsBeforeFailing = 0;
    ATOM nextAtom = kWin32FirstAtom;
    std::vector<std::unique_ptr<Win32ClassRecord>> classes;
    std::vector<std::unique_ptr<Win32Window>> windows;
    std::unique_ptr<Win32Window> desktop;
    HWND active = nullptr;
    HWND foreground = nullptr;
    std::deque<Win32PostedMessage> posted;  // the thread's queue, oldest first
    std::vector<Win32DefaultCall> defaults;  // messages of the default procedures
    HWND focus = nullptr;
    std::vector<Win32Timer> timers;
    uintptr_t nextThreadTimer = 1;  // ids of timers without a window
};

// Where the last DragQueryFileA stopped in a drop, so that reading the
// names in order walks the block once.
struct Win32DropCursor {
    HGLOBAL drop = nullptr;
    uint64_t serial = 0;  // of the block the cursor belongs to
    uint32_t index = 0;   // the name that starts at offset
    size_t offset = 0;    // from the start of the names
};

struct Win32ShellState {
    std::vector<Win32ShellCall> calls;
    std::set<HWND> accepting;  // windows that take dropped files
    Win32DropCursor cursor;
};

// An open "waveaudio" device: the element's format and where it stands.
struct Win32WaveDevice {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint32_t samplesPerSecond = 0;
    uint32_t averageBytesPerSecond = 0;
    uint32_t totalSamples = 0;
    uint32_t timeFormat = MCI_FORMAT_MILLISECONDS;
    uint32_t mode = MCI_MODE_STOP;
    uint32_t positionSample = 0;
};

struct Win32MultimediaState {
    std::map<MCIDEVICEID, Win32WaveDevice> devices;
    MCIDEVICEID nextDevice = 1;
    std::vector<Win32MciEvent> events;
    uint32_t waveOutDevices = 1;
    uint32_t mmioOpens = 0;
    uint32_t aviUsers = 0;      // AVIFileInit calls not yet ended
    uint32_t aviOpenFiles = 0;  // AVI files open now
};

struct Win32State {
    Win32PathState paths;
    std::map<std::string, Win32KeptAttributes> fileAttributes;  // by canonical host path
    Win32FolderState folders;
    Win32ClipboardState clipboard;
    Win32DrawDibState drawDib;
    Win32InputState input;
    Win32ModuleState module;
    Win32ScreenState screen;
    Win32ShellState shell;
    Win32SystemState system;
    Win32TimeState time;
    Win32WindowState windows;
    Win32MultimediaState multimedia;
};

inline Win32State& Win32CurrentState() { return ProcessState<Win32State>::Current(); }

// Applies the scripted input whose time the clock has reached (now).
void Win32ApplyDueInput(uint32_t now);
// The serial of a global block (Win32GlobalBlock); 0 for a non-block.
uint64_t Win32GlobalSerial(HGLOBAL block);

// ---- Win32ObjectState parts

struct Win32HandleTable {
    std::mutex mutex;
    std::unordered_map<HANDLE, std::unique_ptr<Win32Object>> open;
};

struct Win32GlobalBlock {
    void* data = nullptr;
    size_t size = 0;
    uint32_t flags = 0;
    uint32_t locks = 0;
    bool moveable = false;
    uint64_t serial = 0;  // new for every allocation and every move
};

// Figures reported while no test has set its own.
inline constexpr uint64_t kWin32GiB = 1024ull * 1024 * 1024;
inline constexpr Win32MemoryStatus kWin32DefaultMemoryStatus{
    .memoryLoad = 50,
    .totalPhysical = 4 * kWin32GiB,
    .availablePhysical = 2 * kWin32GiB,
    .totalPageFile = 8 * kWin32GiB,
    .availablePageFile = 6 * kWin32GiB,
    .totalVirtual = 2 * kWin32GiB,
    .availableVirtual = 3 * kWin32GiB / 2,
};

struct Win32MemoryTable {
    std::mutex mutex;
    // Key: the handle value. A fixed block's handle is its data address; a
    // moveable block's handle is the address of its record.
    std::unordered_map<uintptr_t, Win32GlobalBlock*> byHandle;
    // Data address -> handle, for moveable blocks only.
    std::unordered_map<uintptr_t, uintptr_t> moveableByData;
    Win32MemoryStatus status = kWin32DefaultMemoryStatus;
    uint32_t failCount = 0;
    uint32_t succeedFirst = 0;  // granted before the failures begin
    uint64_t nextSerial = 1;
};

struct Win32SyncCounters {
    std::atomic<uint32_t> failCreations{0};
    std::atomic<uint32_t> openEvents{0};
};

struct Win32ThreadRecord {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
};

struct Win32ThreadTable {
    std::mutex mutex;
    std::map<uintptr_t, std::shared_ptr<Win32ThreadRecord>> threads;
    uintptr_t nextHandle = 1;
    std::atomic<uint32_t> failStarts{0};
};

struct Win32FileObject;

inline constexpr int kWin32SystemCursorCount = 4;

struct Win32ObjectState {
    static constexpr bool kKeptByStateReset = true;

    Win32HandleTable handles;
    Win32MemoryTable memory;
    Win32SyncCounters sync;
    Win32ThreadTable threads;
    std::vector<Win32FileObject*> openFiles;
    Win32Module executable;
    // One record per library file ever loaded (by host path), kept for the
    // process so that its handle stays the same across loads.
    std::map<std::string, std::unique_ptr<Win32Module>> libraries;
    std::unordered_map<const Win32Module*, Win32Module*> libraryHandles;
    std::string lastLoaderMessage;  // of the last load that failed
    Win32Cursor systemCursors[kWin32SystemCursorCount] = {{IDC_ARROW_ID}, {IDC_IBEAM_ID}, {IDC_WAIT_ID}, {IDC_CROSS_ID}};
};

inline Win32ObjectState& Win32Objects() { return ProcessState<Win32ObjectState>::Current(); }
