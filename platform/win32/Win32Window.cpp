/*
 * Answers window calls from lists kept in the state that Windows() returns; a handle is the
 * address of a Win32Window record, and Find proves it by looking for that address. Apart from
 * mdiclient, a class has to be registered before CreateWindowExA, which copies the procedure from
 * the class record, lists the window and then sends WM_CREATE. Sent messages run the procedure
 * inside the call, so the lists may change before SendMessageA returns. Posted messages, default
 * calls and timers are stored until PeekMessageA or a test helper takes or fires them. The list's
 * creation order decides which sibling comes first and which window a point hits.
 */
#include "platform/win32/Win32Window.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "platform/win32/Win32Screen.h"
#include "platform/win32/Win32State.h"
#include "platform/win32/Win32WindowTesting.h"

namespace {

constexpr LRESULT kCreateRefused = -1;
constexpr char kDesktopClass[] = "#32769";

// Goes through DefWindowProcA, so whatever an mdiclient window receives, its WM_CREATE included,
// shows up in Win32TakeDefaultCalls.
LRESULT MdiClientProcedure(HWND window, uint32_t message, WPARAM first, LPARAM second) {
    return DefWindowProcA(window, message, first, second);
}

Win32WindowState& Windows() { return Win32CurrentState().windows; }

// b must not be null, since strlen reads it; FindClass and FindWindowA check before they call.
bool EqualNoCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        // The cast to unsigned char matters: tolower is undefined for a negative char other than
        // EOF, which a byte above 127 may be.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

Win32ClassRecord* FindClass(const char* name) {
    if (!name) return nullptr;
    for (auto& c : Windows().classes)
        if (EqualNoCase(c->name, name)) return c.get();
    return nullptr;
}

// The predefined classes exist from the start.
void EnsureSystemClasses() {
    // Functions that look up or count classes call this on entry, so mdiclient is added at the
    // first need and later calls stop here.
    if (FindClass(kMdiClientClass)) return;
    auto record = std::make_unique<Win32ClassRecord>();
    record->name = kMdiClientClass;
    record->record.lpfnWndProc = MdiClientProcedure;
    record->record.lpszClassName = record->name.c_str();
    record->atom = Windows().nextAtom++;
    Windows().classes.push_back(std::move(record));
}

// Made at the first request and held apart from the window list, so loops over that list
// (FindWindowA, WindowFromPoint, Win32WindowCount) do not meet it.
Win32Window* Desktop() {
    if (!Windows().desktop) {
        Windows().desktop = std::make_unique<Win32Window>();
        Windows().desktop->className = kDesktopClass;
        Windows().desktop->visible = true;
    }
    // The desktop follows the screen's figures.
    Windows().desktop->rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return Windows().desktop.get();
}

// Compares addresses without reading through the handle, so a handle whose record is gone gives
// null instead of touching freed memory. The desktop goes through Desktop(), which refreshes its
// rectangle.
Win32Window* Find(HWND window) {
    if (!window) return nullptr;
    if (Windows().desktop && window == Windows().desktop.get()) return Desktop();
    for (auto& w : Windows().windows)
        if (w.get() == window) return w.get();
    return nullptr;
}

// The thick frame wins over the thin one when a style has both. If the border metrics were 1 and
// the caption 18, WS_CAPTION alone would give left 1, right 1, top 19 and bottom 1.
void FrameInsetsOf(uint32_t style, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    int32_t fx = 0, fy = 0;
    if (style & WS_THICKFRAME) {
        fx = GetSystemMetrics(SM_CXFRAME);
        fy = GetSystemMetrics(SM_CYFRAME);
    } else if (style & (WS_BORDER | WS_DLGFRAME)) {
        fx = GetSystemMetrics(SM_CXBORDER);
        fy = GetSystemMetrics(SM_CYBORDER);
    }
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set; a plain non-zero
    // test would give a caption to a window that has just a border.
    const int32_t caption = (style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
    *left = fx;
    *right = fx;
    *top = fy + caption;
    *bottom = fy;
}

void FrameInsets(const Win32Window& w, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    FrameInsetsOf(w.style, left, top, right, bottom);
}

bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Computed from the outer size at each call, so a changed style or size shows at once. With insets
// 1, 19, 1, 1 a window of 200 by 100 has a client area of 198 by 80; a window smaller than its
// frame gets 0, not a negative size.
RECT ClientBounds(const Win32Window& w) {
    int32_t left, top, right, bottom;
    FrameInsets(w, &left, &top, &right, &bottom);
    return RECT{0, 0, std::max(0, w.rect.right - w.rect.left - left - right),
                std::max(0, w.rect.bottom - w.rect.top - top - bottom)};
}

// Screen position of the window's outer top-left corner.
POINT OuterOrigin(const Win32Window& w);

// ClientOrigin and OuterOrigin call each other up the parent chain until a window has no parent.
POINT ClientOrigin(const Win32Window& w) {
    POINT origin = OuterOrigin(w);
    int32_t left, top, right, bottom;
    FrameInsets(w, &left, &top, &right, &bottom);
    origin.x += left;
    origin.y += top;
    return origin;
}

// For a child at (10, 20) whose parent stands at (100, 100) with insets left 1 and top 19, the
// parent's client origin is (101, 119) and the child's outer corner (111, 139).
POINT OuterOrigin(const Win32Window& w) {
    POINT origin{w.rect.left, w.rect.top};
    if (Win32Window* parent = Find(w.parent)) {
        POINT base = ClientOrigin(*parent);
        origin.x += base.x;
        origin.y += base.y;
    }
    return origin;
}

// Lists a window ahead of its descendants, each branch to its end: for A with children B and C,
// and D inside B, the order is A, B, D, C. DestroyWindow sends WM_DESTROY in this order.
void CollectTree(Win32Window* root, std::vector<Win32Window*>* out) {
    out->push_back(root);
    for (auto& w : Windows().windows)
        if (w->parent == root) CollectTree(w.get(), out);
}

}  // namespace

bool SetMessageQueue(int32_t size) {
    // A negative queueLimit means no limit. With a limit of 10, size 10 is accepted and 11
    // refused. The size is just recorded: PostMessageA does not consult it.
    if (size < 1 || (Windows().queueLimit >= 0 && size > Windows().queueLimit)) return false;
    Windows().queueSize = size;
    return true;
}

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    EnsureSystemClasses();
    if (!windowClass || !windowClass->lpfnWndProc || !windowClass->lpszClassName) return 0;
    // Stands after the check for an incomplete record, so such a call does not use up a failure a
    // test has ordered; a duplicate name does, since it is checked later.
    if (Windows().failRegistrations > 0) {
        --Windows().failRegistrations;
        return 0;
    }
    if (FindClass(windowClass->lpszClassName)) return 0;
    auto record = std::make_unique<Win32ClassRecord>();
    record->record = *windowClass;
    record->name.assign(windowClass->lpszClassName,
                        strnlen(windowClass->lpszClassName, kWin32ClassNameChars));
    // The record must point at its own copies, because the caller's strings may go away after the
    // call. The copies stay put when the list grows, since the list holds pointers to the class
    // records.
    record->record.lpszClassName = record->name.c_str();
    // A menu name can also be an integer id packed into the pointer. That is no string to copy, so
    // it is kept as it came.
    if (windowClass->lpszMenuName && !IsIntResource(windowClass->lpszMenuName)) {
        record->menuName = windowClass->lpszMenuName;
        record->record.lpszMenuName = record->menuName.c_str();
    }
    record->atom = Windows().nextAtom++;
    Windows().classes.push_back(std::move(record));
    return Windows().classes.back()->atom;
}

HWND CreateWindowExA(uint32_t exStyle, const char* className, const char* windowName, uint32_t style, int32_t x,
                     int32_t y, int32_t width, int32_t height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* parameter) {
    EnsureSystemClasses();
    Win32ClassRecord* windowClass = FindClass(className);
    if (!windowClass) return nullptr;
    if (parent && !Find(parent)) return nullptr;
    if ((style & WS_CHILD) && !parent) return nullptr;
    // Counts only calls that passed the class and parent checks. After Win32FailWindowCreations(1,
    // 2), two such calls go on, the third returns null and the fourth goes on again.
    if (Windows().failCreations > 0) {
        if (Windows().creationsBeforeFailing > 0) {
            --Windows().creationsBeforeFailing;
        } else {
            --Windows().failCreations;
            return nullptr;
        }
    }
    auto window = std::make_unique<Win32Window>();
    // Takes the registered spelling, not the caller's: a window made as "MDICLIENT" is stored as
    // "mdiclient", which lets the exact comparison for clientCreate below work.
    window->className = windowClass->name;
    window->title = windowName ? windowName : "";
    window->style = style;
    window->exStyle = exStyle;
    // A negative width or height becomes 0 here, while WM_CREATE still carries the values the
    // caller gave.
    window->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    window->parent = parent;
    window->menu = menu;
    window->instance = instance;
    window->parameter = parameter;
    if (parameter && window->className == kMdiClientClass)
        window->clientCreate = *static_cast<const CLIENTCREATESTRUCT*>(parameter);
    window->visible = (style & WS_VISIBLE) != 0;
    window->iconic = (style & WS_MINIMIZE) != 0;
    window->procedure = windowClass->record.lpfnWndProc;
    HWND handle = window.get();
    // The window has to be listed before WM_CREATE goes out: SendMessageA finds it through the
    // list, and the procedure may already use the handle, for instance to create children.
    Windows().windows.push_back(std::move(window));

    CREATESTRUCTA create;
    create.lpCreateParams = parameter;
    create.hInstance = instance;
    create.hMenu = menu;
    create.hwndParent = parent;
    create.cx = width;
    create.cy = height;
    create.x = x;
    create.y = y;
    create.style = style;
    create.lpszName = windowName;
    create.lpszClass = className;
    create.dwExStyle = exStyle;
    if (SendMessageA(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == kCreateRefused) {
        // A refused window is taken down by the ordinary path, so it gets WM_DESTROY as well, and
        // children made during WM_CREATE go with it.
        DestroyWindow(handle);
        return nullptr;
    }
    return handle;
}

bool DestroyWindow(HWND window) {
    Win32Window* w = Find(window);
    // The destroying flag stops a WM_DESTROY procedure from destroying the same window again: the
    // nested call returns false.
    if (!w || w == Windows().desktop.get() || w->destroying) return false;
    std::vector<Win32Window*> tree;
    CollectTree(w, &tree);
    // The whole tree is marked before the first message, so a procedure that destroys one of its
    // own children cannot free a record this loop still has to visit.
    for (Win32Window* node : tree) node->destroying = true;
    // Find is asked again for each node because a procedure may destroy a parent outside this
    // tree, which frees these records too. The loop after this one just compares addresses, so it
    // copes with nodes already gone.
    for (Win32Window* node : tree)
        if (Find(node)) SendMessageA(node, WM_DESTROY, 0, 0);
    // Clears what refers to the node (active, foreground, focus, timers) before freeing its
    // record, so that GetFocus and the like do not hand out a dead handle.
    for (Win32Window* node : tree) {
        if (Windows().active == node) Windows().active = nullptr;
        if (Windows().foreground == node) Windows().foreground = nullptr;
        if (Windows().focus == node) Windows().focus = nullptr;
        std::erase_if(Windows().timers, [node](const Win32Timer& t) { return t.window == node; });
        std::erase_if(Windows().windows, [node](const auto& p) { return p.get() == node; });
    }
    return true;
}

bool IsWindow(HWND window) { return Find(window) != nullptr; }

bool ShowWindow(HWND window, int32_t command) {
    Win32Window* w = Find(window);
    if (!w) return false;
    const bool wasVisible = w->visible;
    w->lastShowCommand = command;
    // Minimizing keeps the window visible and marks it iconic. Maximizing clears iconic and leaves
    // the rectangle as it is. The default branch, which SW_SHOW, SW_SHOWNA and SW_SHOWNOACTIVATE
    // take, leaves a minimized window minimized.
    switch (command) {
        case SW_HIDE: w->visible = false; break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            w->visible = true;
            w->iconic = true;
            break;
        case SW_SHOWNORMAL:
        case SW_SHOWMAXIMIZED:
        case SW_RESTORE:
            w->visible = true;
            w->iconic = false;
            break;
        default: w->visible = true; break;
    }
    return wasVisible;
}

bool IsWindowVisible(HWND window) {
    Win32Window* w = Find(window);
    return w && w->visible;
}

bool IsIconic(HWND window) {
    Win32Window* w = Find(window);
    return w && w->iconic;
}

bool GetClientRect(HWND window, RECT* rect) {
    Win32Window* w = Find(window);
    if (!w || !rect) return false;
    *rect = ClientBounds(*w);
    return true;
}

bool GetWindowRect(HWND window, RECT* rect) {
    Win32Window* w = Find(window);
    if (!w || !rect) return false;
    POINT origin = OuterOrigin(*w);
    *rect = RECT{origin.x, origin.y, origin.x + (w->rect.right - w->rect.left),
                 origin.y + (w->rect.bottom - w->rect.top)};
    return true;
}

bool ClientToScreen(HWND window, POINT* point) {
    Win32Window* w = Find(window);
    if (!w || !point) return false;
    POINT origin = ClientOrigin(*w);
    point->x += origin.x;
    point->y += origin.y;
    return true;
}

bool ScreenToClient(HWND window, POINT* point) {
    Win32Window* w = Find(window);
    if (!w || !point) return false;
    POINT origin = ClientOrigin(*w);
    point->x -= origin.x;
    point->y -= origin.y;
    return true;
}

bool SetWindowPos(HWND window, HWND insertAfter, int32_t x, int32_t y, int32_t width, int32_t height,
                  uint32_t flags) {
    Win32Window* w = Find(window);
    if (!w || w == Windows().desktop.get()) return false;
    w->lastInsertAfter = insertAfter;
    w->lastPositionFlags = flags;
    // Read before the move, because the size is derived from the corners. Moving {10, 10, 110, 60}
    // to (30, 40) with SWP_NOSIZE keeps 100 by 50 and gives {30, 40, 130, 90}.
    const int32_t oldWidth = w->rect.right - w->rect.left;
    const int32_t oldHeight = w->rect.bottom - w->rect.top;
    if (!(flags & SWP_NOMOVE)) {
        w->rect.left = x;
        w->rect.top = y;
    }
    const int32_t newWidth = (flags & SWP_NOSIZE) ? oldWidth : std::max(0, width);
    const int32_t newHeight = (flags & SWP_NOSIZE) ? oldHeight : std::max(0, height);
    w->rect.right = w->rect.left + newWidth;
    w->rect.bottom = w->rect.top + newHeight;
    // With both flags set, hiding wins, as it is applied last. No WM_SIZE or WM_MOVE is sent.
    if (flags & SWP_SHOWWINDOW) w->visible = true;
    if (flags & SWP_HIDEWINDOW) w->visible = false;
    return true;
}

// Checks the handle and leaves the list order alone, so WindowFromPoint answers as before.
bool BringWindowToTop(HWND window) { return Find(window) != nullptr; }

// Null means either that no window was active or that the handle was refused.
HWND SetActiveWindow(HWND window) {
    if (!Find(window)) return nullptr;
    HWND previous = Windows().active;
    Windows().active = window;
    return previous;
}

HWND GetActiveWindow() { return Windows().active; }

// Makes the window active too, whereas SetActiveWindow leaves the foreground window unchanged.
bool SetForegroundWindow(HWND window) {
    if (!Find(window)) return false;
    Windows().foreground = window;
    Windows().active = window;
    return true;
}

HWND GetForegroundWindow() { return Windows().foreground; }

HWND GetDesktopWindow() { return Desktop(); }

HWND FindWindowA(const char* className, const char* windowName) {
    for (auto& w : Windows().windows) {
        // Windows with a parent are passed over, and so are those whose WM_DESTROY is under way.
        if (w->parent || w->destroying) continue;
        if (className && !EqualNoCase(w->className, className)) continue;
        // Titles must match exactly, case included, unlike class names.
        if (windowName && w->title != windowName) continue;
        return w.get();
    }
    return nullptr;
}

HWND GetDlgItem(HWND dialog, int32_t id) {
    if (!Find(dialog)) return nullptr;
    // A child's id travels in its menu handle.
    const HMENU childId = reinterpret_cast<HMENU>(static_cast<intptr_t>(id));
    for (auto& w : Windows().windows)
        if (w->parent == dialog && (w->style & WS_CHILD) && w->menu == childId) return w.get();
    return nullptr;
}

LRESULT SendMessageA(HWND window, uint32_t message, WPARAM first, LPARAM second) {
    Win32Window* w = Find(window);
    if (!w) return 0;
    // Stored before the procedure runs, since the procedure may destroy the window and w would
    // then dangle. Any value of first other than ICON_BIG counts as the small icon.
    if (message == WM_SETICON) {
        HICON icon = reinterpret_cast<HICON>(second);
        (first == ICON_BIG ? w->bigIcon : w->smallIcon) = icon;
    } else if (message == WM_SETFONT) {
        w->font = first;
        w->fontRedraw = second != 0;
    }
    if (!w->procedure) return 0;
    return w->procedure(window, message, first, second);
}

bool PostMessageA(HWND window, uint32_t message, WPARAM first, LPARAM second) {
    if (window && !Find(window)) return false;
    Windows().posted.push_back(Win32PostedMessage{window, message, first, second});
    return true;
}

bool PeekMessageA(MSG* message, HWND window, uint32_t first, uint32_t last, uint32_t flags) {
    if (!message) return false;
    // Both bounds 0 switch the number filter off. A range of WM_KEYDOWN to WM_KEYLAST (0x0100 to
    // 0x0108) takes a WM_CHAR and passes over a WM_COMMAND (0x0111), which keeps its place in the
    // queue.
    const bool anyNumber = first == 0 && last == 0;
    auto& queue = Windows().posted;
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (window && it->window != window) continue;
        if (!anyNumber && (it->message < first || it->message > last)) continue;
        *message = MSG{.hwnd = it->window, .message = it->message, .wParam = it->first, .lParam = it->second, .time = 0, .pt = POINT{}};
        // Erasing invalidates the iterator, so the loop must end here. Without PM_REMOVE the next
        // call finds the same message again.
        if (flags & PM_REMOVE) queue.erase(it);
        return true;
    }
    return false;
}

namespace {

// A top-level window (no WS_CHILD), or a child of parent.
bool SiblingOf(const Win32Window& w, HWND parent, bool topLevel) {
    // For top-level windows the parent is ignored, so they form one chain whatever their parents
    // are.
    if (topLevel) return (w.style & WS_CHILD) == 0;
    return (w.style & WS_CHILD) != 0 && w.parent == parent;
}

}  // namespace

HWND GetParent(HWND window) {
    Win32Window* w = Find(window);
    return w ? w->parent : nullptr;
}

HWND GetWindow(HWND window, uint32_t relation) {
    Win32Window* w = Find(window);
    if (!w) return nullptr;
    auto& all = Windows().windows;
    switch (relation) {
        case GW_OWNER:
            // An owner set by Win32SetWindowOwner comes before the parent; a child without one has
            // no owner.
            if (w->owner) return w->owner;
            return (w->style & WS_CHILD) ? nullptr : w->parent;
        case GW_CHILD:
            // The desktop's children are the top-level windows.
            for (auto& c : all)
                if (!c->destroying && SiblingOf(*c, w == Desktop() ? nullptr : window, w == Desktop()))
                    return c.get();
            return nullptr;
        case GW_HWNDNEXT: {
            auto it = std::find_if(all.begin(), all.end(), [&](const auto& c) { return c.get() == window; });
            // Reached for the desktop, which is a live handle but not in the list.
            if (it == all.end()) return nullptr;
            const bool topLevel = (w->style & WS_CHILD) == 0;
            for (++it; it != all.end(); ++it)
                if (!(*it)->destroying && SiblingOf(**it, w->parent, topLevel)) return it->get();
            return nullptr;
        }
        default: return nullptr;
    }
}

intptr_t GetWindowLongPtrA(HWND window, int32_t index) {
    Win32Window* w = Find(window);
    if (!w) return 0;
    // The cast to a signed 32-bit value makes a style with WS_POPUP (0x80000000) come back
    // negative, also where intptr_t has 64 bits.
    if (index == GWL_STYLE) return static_cast<int32_t>(w->style);
    if (index == GWL_EXSTYLE) return static_cast<int32_t>(w->exStyle);
    if (index == GWLP_HINSTANCE) return reinterpret_cast<intptr_t>(w->instance);
    return 0;
}

int32_t GetWindowLongA(HWND window, int32_t index) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uintptr_t>(GetWindowLongPtrA(window, index))));
}

int32_t SetWindowLongA(HWND window, int32_t index, int32_t value) {
    Win32Window* w = Find(window);
    if (!w) return 0;
    // Frame bits changed here alter the client area from the next query on. WS_VISIBLE does not
    // show or hide the window, because visibility is kept in a field of its own that is read from
    // the style at creation.
    uint32_t* field = index == GWL_STYLE ? &w->style : index == GWL_EXSTYLE ? &w->exStyle : nullptr;
    if (!field) return 0;
    const auto previous = static_cast<int32_t>(*field);
    *field = static_cast<uint32_t>(value);
    return previous;
}

namespace {

// Copies at most size - 1 characters of text and a NUL; the number copied
// (0 for a null buffer or size below 1).
int32_t CopyCut(const std::string& text, char* out, int32_t size) {
    if (!out || size < 1) return 0;
    // One place is kept for the NUL: "mdiclient" with size 4 gives "mdi" and the answer 3, and
    // size 1 gives an empty string and 0.
    const size_t length = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
    return static_cast<int32_t>(length);
}

}  // namespace

int32_t GetClassNameA(HWND window, char* name, int32_t size) {
    Win32Window* w = Find(window);
    return w ? CopyCut(w->className, name, size) : 0;
}

LRESULT DefWindowProcA(HWND window, uint32_t message, WPARAM first, LPARAM second) {
    Windows().defaults.push_back(Win32DefaultCall{"DefWindowProcA", window, message, first, second});
    return 0;
}

LRESULT DefFrameProcA(HWND window, HWND, uint32_t message, WPARAM first, LPARAM second) {
    Windows().defaults.push_back(Win32DefaultCall{"DefFrameProcA", window, message, first, second});
    return 0;
}

LRESULT DefMDIChildProcA(HWND window, uint32_t message, WPARAM first, LPARAM second) {
    Windows().defaults.push_back(Win32DefaultCall{"DefMDIChildProcA", window, message, first, second});
    return 0;
}

void Win32SetMessageQueueLimit(int32_t largest) { Windows().queueLimit = largest; }

int32_t Win32MessageQueueSize() { return Windows().queueSize; }

void Win32FailClassRegistrations(uint32_t count) { Windows().failRegistrations = count; }

void Win32FailWindowCreations(uint32_t count, uint32_t succeeding) {
    Windows().failCreations = count;
    Windows().creationsBeforeFailing = succeeding;
}

// Points into the stored record, not to a copy; its class name and any copied menu name belong to
// that record.
const WNDCLASSA* Win32FindWindowClass(const char* name) {
    EnsureSystemClasses();
    Win32ClassRecord* record = FindClass(name);
    return record ? &record->record : nullptr;
}

// The predefined mdiclient counts too, so one class registered by a program makes 2.
int32_t Win32WindowClassCount() {
    EnsureSystemClasses();
    return static_cast<int32_t>(Windows().classes.size());
}

bool Win32GetWindowFacts(HWND window, Win32WindowFacts* facts) {
    Win32Window* w = Find(window);
    if (!w || !facts) return false;
    facts->className = w->className;
    facts->title = w->title;
    facts->style = w->style;
    facts->exStyle = w->exStyle;
    facts->rect = w->rect;
    facts->parent = w->parent;
    facts->menu = w->menu;
    facts->instance = w->instance;
    facts->parameter = w->parameter;
    facts->clientCreate = w->clientCreate;
    facts->visible = w->visible;
    facts->iconic = w->iconic;
    facts->lastShowCommand = w->lastShowCommand;
    facts->bigIcon = w->bigIcon;
    facts->smallIcon = w->smallIcon;
    facts->font = w->font;
    facts->fontRedraw = w->fontRedraw;
    facts->update = w->update;
    facts->updateErase = w->updateErase;
    facts->updateCalls = w->updateCalls;
    facts->lastInsertAfter = w->lastInsertAfter;
    facts->lastPositionFlags = w->lastPositionFlags;
    return true;
}

int32_t Win32WindowCount() { return static_cast<int32_t>(Windows().windows.size()); }

// Empties the queue, so PeekMessageA no longer finds these messages and a second call returns
// nothing new.
std::vector<Win32PostedMessage> Win32TakePostedMessages() {
    std::vector<Win32PostedMessage> taken(Windows().posted.begin(), Windows().posted.end());
    Windows().posted.clear();
    return taken;
}

std::vector<Win32DefaultCall> Win32TakeDefaultCalls() {
    std::vector<Win32DefaultCall> taken;
    taken.swap(Windows().defaults);
    return taken;
}

// Changes just what GW_OWNER answers; GetParent and the tree that DestroyWindow collects go by the
// parent.
void Win32SetWindowOwner(HWND window, HWND owner) {
    if (Win32Window* w = Find(window)) w->owner = owner;
}

bool AdjustWindowRectEx(RECT* rect, uint32_t style, bool menu, uint32_t) {
    if (!rect) return false;
    int32_t left, top, right, bottom;
    // Uses the same insets as ClientBounds, so the two undo each other when there is no menu. With
    // insets 1, 19, 1, 1 a client of {0, 0, 640, 480} becomes {-1, -19, 641, 481}, and a window of
    // that size, 642 by 500, has a client area of 640 by 480 again.
    FrameInsetsOf(style, &left, &top, &right, &bottom);
    if (menu) top += GetSystemMetrics(SM_CYMENU);
    rect->left -= left;
    rect->top -= top;
    rect->right += right;
    rect->bottom += bottom;
    return true;
}

bool MoveWindow(HWND window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
    if (!SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER)) return false;
    // Comes after the resize, because InvalidateRect takes the client area from the current
    // rectangle.
    if (repaint) InvalidateRect(window, nullptr, true);
    return true;
}

bool EnableWindow(HWND window, bool enable) {
    Win32Window* w = Find(window);
    if (!w) return false;
    const bool wasDisabled = (w->style & WS_DISABLED) != 0;
    w->style = enable ? (w->style & ~WS_DISABLED) : (w->style | WS_DISABLED);
    return wasDisabled;
}

bool IsWindowEnabled(HWND window) {
    Win32Window* w = Find(window);
    return w && (w->style & WS_DISABLED) == 0;
}

HMENU GetMenu(HWND window) {
    Win32Window* w = Find(window);
    return w && !(w->style & WS_CHILD) ? w->menu : nullptr;
}

HWND SetFocus(HWND window) {
    if (window && !Find(window)) return nullptr;
    HWND previous = Windows().focus;
    Windows().focus = window;
    return previous;
}

HWND GetFocus() { return Windows().focus; }

bool UpdateWindow(HWND window) {
    Win32Window* w = Find(window);
    if (!w) return false;
    ++w->updateCalls;
    return true;
}

int32_t GetWindowTextA(HWND window, char* text, int32_t size) {
    Win32Window* w = Find(window);
    return w ? CopyCut(w->title, text, size) : 0;
}

int32_t GetWindowTextLengthA(HWND window) {
    Win32Window* w = Find(window);
    // Capped so that the conversion to int32_t cannot turn a huge length negative.
    return w ? static_cast<int32_t>(std::min<size_t>(w->title.size(), INT32_MAX)) : 0;
}

bool SetWindowTextA(HWND window, const char* text) {
    Win32Window* w = Find(window);
    if (!w) return false;
    w->title = text ? text : "";
    return true;
}

HWND WindowFromPoint(POINT point) {
    auto& all = Windows().windows;
    // Walks from the newest window to the oldest, so of two overlapping windows the one made last
    // is found.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        const Win32Window& w = **it;
        if (w.destroying || !w.visible || (w.style & WS_CHILD)) continue;
        if (point.x >= w.rect.left && point.x < w.rect.right && point.y >= w.rect.top && point.y < w.rect.bottom)
            return it->get();
    }
    return nullptr;
}

uintptr_t SetTimer(HWND window, uintptr_t id, uint32_t milliseconds, TIMERPROC procedure) {
    if (window && !Find(window)) return 0;
    // Without a window the given id is ignored and a fresh one is drawn; the caller needs the
    // returned id for KillTimer.
    if (!window) id = Windows().nextThreadTimer++;
    auto& timers = Windows().timers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const Win32Timer& t) { return t.window == window && t.id == id; });
    const Win32Timer timer{window, id, milliseconds, procedure};
    // Setting id 5 of a window to 100 and then to 250 milliseconds leaves one timer, at 250.
    if (it != timers.end())
        *it = timer;
    else
        timers.push_back(timer);
    return id;
}

namespace {

// A timer is known by window and id together, so two windows can both use id 1. The iterator is
// good only until the timer list changes.
std::vector<Win32Timer>::iterator FindTimer(HWND window, uintptr_t id) {
    auto& timers = Windows().timers;
    return std::find_if(timers.begin(), timers.end(),
                        [&](const Win32Timer& t) { return t.window == window && t.id == id; });
}

// The bounds of what is left of r after taking away cut.
RECT BoundsOfRemainder(const RECT& r, const RECT& cut) {
    const RECT overlap{std::max(r.left, cut.left), std::max(r.top, cut.top), std::min(r.right, cut.right),
                       std::min(r.bottom, cut.bottom)};
    // Nothing is cut when the two do not meet.
    if (IsEmptyRect(overlap)) return r;
    const bool spansWidth = overlap.left == r.left && overlap.right == r.right;
    const bool spansHeight = overlap.top == r.top && overlap.bottom == r.bottom;
    if (spansWidth && spansHeight) return RECT{};
    // Starts as all of r and shrinks only where the cut spans r fully in one direction and touches
    // an edge. From {0, 0, 100, 50}, cutting {0, 0, 30, 50} leaves {30, 0, 100, 50}; cutting a
    // corner or a middle band leaves r unchanged, since the bounds of the rest are still r.
    RECT left = r;
    if (spansHeight) {  // a vertical band: what remains lies left and right of it
        if (overlap.left == r.left) left.left = overlap.right;
        if (overlap.right == r.right) left.right = overlap.left;
    } else if (spansWidth) {
        if (overlap.top == r.top) left.top = overlap.bottom;
        if (overlap.bottom == r.bottom) left.bottom = overlap.top;
    }
    return left;
}

}  // namespace

bool KillTimer(HWND window, uintptr_t id) {
    auto it = FindTimer(window, id);
    if (it == Windows().timers.end()) return false;
    Windows().timers.erase(it);
    return true;
}

bool ValidateRect(HWND window, const RECT* rect) {
    Win32Window* w = Find(window);
    if (!w) return false;
    w->update = rect ? BoundsOfRemainder(w->update, *rect) : RECT{};
    // Any empty result is brought to the all-zero rectangle, and the erase mark goes with it, as
    // nothing is left to erase.
    if (IsEmptyRect(w->update)) {
        w->update = RECT{};
        w->updateErase = false;
    }
    return true;
}

bool InvalidateRect(HWND window, const RECT* rect, bool erase) {
    Win32Window* w = Find(window);
    if (!w) return false;
    const RECT client = ClientBounds(*w);
    RECT added = rect ? *rect : client;
    added = RECT{std::max(added.left, client.left), std::max(added.top, client.top),
                 std::min(added.right, client.right), std::min(added.bottom, client.bottom)};
    // A rectangle wholly outside the client area adds nothing, not even the erase mark, yet the
    // call succeeds.
    if (IsEmptyRect(added)) return true;
    // An empty update must be replaced, not joined: joining {50, 50, 60, 60} with the zero
    // rectangle would give {0, 0, 60, 60}.
    if (IsEmptyRect(w->update))
        w->update = added;
    else
        w->update = RECT{std::min(w->update.left, added.left), std::min(w->update.top, added.top),
                         std::max(w->update.right, added.right), std::max(w->update.bottom, added.bottom)};
    // Once set, the mark stays through later calls with erase false, until ValidateRect empties
    // the update rectangle.
    w->updateErase = w->updateErase || erase;
    return true;
}

bool Win32FindTimer(HWND window, uintptr_t id, uint32_t* milliseconds, TIMERPROC* procedure) {
    auto it = FindTimer(window, id);
    if (it == Windows().timers.end()) return false;
    // Either output may be null when the caller does not want it.
    if (milliseconds) *milliseconds = it->milliseconds;
    if (procedure) *procedure = it->procedure;
    return true;
}

bool Win32FireTimer(HWND window, uintptr_t id) {
    auto it = FindTimer(window, id);
    if (it == Windows().timers.end()) return false;
    // Copied because the procedure may set or kill timers, which would invalidate the iterator.
    // The timer itself stays in the list and can be fired again.
    const Win32Timer timer = *it;
    // A timer with its own procedure calls that and sends no WM_TIMER to the window; the time
    // argument is 0.
    if (timer.procedure)
        timer.procedure(timer.window, WM_TIMER, timer.id, 0);
    else
        SendMessageA(timer.window, WM_TIMER, timer.id, 0);
    return true;
}
