/*
 * Stands in for DirectDraw: its objects keep back buffers in memory, draw blits through GDI and
 * return whatever failures a test asks for. DirectDrawCreate hands out the root object, which
 * makes clippers and surfaces. All of them read their orders from one shared control block and
 * write their counters back to it. Each object also enters itself in a registry when built and
 * leaves it at its last Release, so tests can count what is still alive. Nothing here locks the
 * shared state.
 */
#include "tests/render/ddraw/FakeDirectDraw.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Screen.h"
#include "platform/win32/Win32Window.h"

namespace {

// The control block and the registry are separate so that resetting the first does not lose track
// of living objects.
struct State {
    FakeDirectDrawControl control;
    std::set<void*> live;
};

// Built at the first call, so it is ready even for code that runs during static initialization.
State& Fake() {
    static State state;
    return state;
}

class Clipper;
class Surface;
// A second registry that keeps the type: the one in State holds plain addresses, which are enough
// for counting but not for calling Lose or locked.
std::set<Surface*>& Surfaces() {
    static std::set<Surface*> surfaces;
    return surfaces;
}

// The count starts at 1 for the creator, and a surface that is given the clipper adds its own. The
// creator may therefore release it while the surface still uses it. The private destructor leaves
// Release as the only way to end it.
class Clipper final : public IDirectDrawClipper {
public:
    Clipper() { Fake().live.insert(this); }
    void AddRef() { ++refs_; }
    uint32_t Release() override {
        if (--refs_ > 0) return refs_;
        Fake().live.erase(this);
        delete this;
        return 0;
    }
    DDRESULT GetHWnd(HWND* window) override {
        if (!window) return DDERR_INVALIDPARAMS;
        *window = window_;
        // Without a window the caller gets null together with the error.
        return window_ ? DD_OK : DDERR_NOCLIPLIST;
    }
    DDRESULT SetHWnd(uint32_t, HWND window) override {
        window_ = window;
        return DD_OK;
    }
    HWND window() const { return window_; }

private:
    ~Clipper() = default;
    uint32_t refs_ = 1;
    HWND window_ = nullptr;
};

// The width tells the two kinds apart. The primary has width 0 and no pixels, so it can only
// receive blits; a back buffer owns pixels that can be filled, locked or drawn on through a DC.
class Surface final : public IDirectDrawSurface {
public:
    // The primary surface (width 0), or a back buffer in memory.
    Surface(int32_t width, int32_t height) : width_(width), height_(height) {
        Fake().live.insert(this);
        Surfaces().insert(this);
        if (width > 0) MakeMemory();
    }
    uint32_t Release() override {
        if (--refs_ > 0) return refs_;
        Fake().live.erase(this);
        Surfaces().erase(this);
        delete this;
        return 0;
    }
    DDRESULT Blt(RECT* destination, IDirectDrawSurface* source, RECT* sourceRect, uint32_t flags,
                 DDBLTFX* fx) override {
        // The order of the checks decides which error is seen: loss comes before everything, and
        // fills leave before the blit result is looked at, so a forced blit failure does not
        // affect them.
        if (lost_) return DDERR_SURFACELOST;
        if (flags & DDBLT_COLORFILL) return Fill(destination, fx);
        auto* from = static_cast<Surface*>(source);
        // The primary has no bits and so cannot be a source.
        if (!from || !from->bits_ || from->lost_) return DDERR_INVALIDPARAMS;
        FakeDirectDrawControl& control = Fake().control;
        if (control.blitResult != DD_OK) return control.blitResult;
        if (width_ > 0 || !destination) return DDERR_INVALIDPARAMS;  // only onto the primary
        const RECT s = sourceRect ? *sourceRect : RECT{0, 0, from->width_, from->height_};
        // Screen coordinates into the clipper's window (the screen without one).
        HWND window = clipper_ ? clipper_->window() : nullptr;
        POINT corner{destination->left, destination->top};
        // Blit targets are given in screen coordinates. If the window's client area starts at x =
        // 100, a target at 110 is drawn at 10.
        if (window) ScreenToClient(window, &corner);
        // The leading colons reach the Win32 function instead of the member of the same name. A
        // null window gives the DC of the screen.
        HDC dc = ::GetDC(window);
        if (!dc) return DDERR_GENERIC;
        const int32_t drawn =
            StretchDIBits(dc, corner.x, corner.y, destination->right - destination->left,
                          destination->bottom - destination->top, s.left, s.top, s.right - s.left, s.bottom - s.top,
                          from->bits_, reinterpret_cast<const BITMAPINFO*>(&from->info_), DIB_RGB_COLORS, SRCCOPY);
        ::ReleaseDC(window, dc);
        // StretchDIBits answers the number of scan lines, 0 on failure. Only a blit that drew is
        // counted and remembered.
        if (drawn == 0) return DDERR_GENERIC;
        ++control.blits;
        control.lastBlitDestination = *destination;
        return DD_OK;
    }
    DDRESULT GetDC(HDC* dc) override {
        if (!dc) return DDERR_INVALIDPARAMS;
        *dc = nullptr;
        if (Fake().control.getDCResult != DD_OK) return Fake().control.getDCResult;
        if (lost_) return DDERR_SURFACELOST;
        // One DC at a time, and only for pixels held in a DIB section, because GDI needs a bitmap
        // to select.
        if (!section_ || dc_) return DDERR_GENERIC;
        dc_ = CreateCompatibleDC(nullptr);
        if (!dc_) return DDERR_GENERIC;
        // The bitmap that was selected before is kept, since ReleaseDC has to put it back.
        previous_ = SelectObject(dc_, section_);
        *dc = dc_;
        return DD_OK;
    }
    DDRESULT IsLost() override { return lost_ ? DDERR_SURFACELOST : DD_OK; }
    DDRESULT Lock(RECT*, DDSURFACEDESC* description, uint32_t flags, void*) override {
        FakeDirectDrawControl& control = Fake().control;
        // Recorded before any check, so refused attempts appear in the list too.
        control.lockFlags.push_back(flags);
        if (!description || description->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
        if (lost_) return DDERR_SURFACELOST;
        // Reached for the primary, which has no pixels, and for a second lock without an Unlock
        // between.
        if (!bits_ || locked_) return DDERR_SURFACEBUSY;
        // Tested before the countdown below, so a refusal for this flag does not use up one of the
        // failures asked for.
        if (control.failNoSysLock && (flags & DDLOCK_NOSYSLOCK)) return DDERR_SURFACEBUSY;
        // With 2 here the next two attempts that get this far are refused and the third succeeds.
        if (control.failLocks > 0) {
            --control.failLocks;
            return DDERR_SURFACEBUSY;
        }
        description->dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_LPSURFACE;
        description->dwWidth = static_cast<uint32_t>(width_);
        description->dwHeight = static_cast<uint32_t>(height_);
        description->lPitch = pitch_;
        description->lpSurface = bits_;
        description->ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        description->ddpfPixelFormat.dwFlags = DDPF_RGB;
        description->ddpfPixelFormat.dwRGBBitCount = bitCount_;
        description->ddpfPixelFormat.dwRBitMask = masks_[0];
        description->ddpfPixelFormat.dwGBitMask = masks_[1];
        description->ddpfPixelFormat.dwBBitMask = masks_[2];
        locked_ = true;
        ++control.locks;
        return DD_OK;
    }
    DDRESULT ReleaseDC(HDC dc) override {
        // Only the DC handed out by GetDC is accepted, so a second release of it fails.
        if (!dc || dc != dc_) return DDERR_INVALIDPARAMS;
        // The section must be selected out before it is deleted; GDI does not delete a bitmap that
        // is still selected into a DC.
        SelectObject(dc_, previous_);
        DeleteDC(dc_);
        dc_ = nullptr;
        return DD_OK;
    }
    DDRESULT Restore() override {
        // Only the flag changes: the pixels stay as they were. The call is counted even if the
        // surface was not lost.
        lost_ = false;
        ++Fake().control.restores;
        return DD_OK;
    }
    DDRESULT SetClipper(IDirectDrawClipper* clipper) override {
        auto* next = static_cast<Clipper*>(clipper);
        // The new clipper is referenced before the old one is released. If both are the same
        // object with a count of 1, the other order would delete it. Null just detaches the old
        // one.
        if (next) next->AddRef();
        if (clipper_) clipper_->Release();
        clipper_ = next;
        return DD_OK;
    }
    DDRESULT Unlock(void*) override {
        // Loss is not checked, so a surface lost while locked can still be unlocked.
        if (!locked_) return DDERR_GENERIC;
        locked_ = false;
        ++Fake().control.unlocks;
        return DD_OK;
    }
    void Lose() { lost_ = true; }
    bool locked() const { return locked_; }
    bool backBuffer() const { return width_ > 0; }

private:
    // The DC goes before the section, which is selected into it until then.
    ~Surface() {
        if (clipper_) clipper_->Release();
        if (dc_) ReleaseDC(dc_);
        if (section_) DeleteObject(section_);
    }
    // Depth and masks are taken from the control block once, at creation; later changes there
    // affect new surfaces only.
    void MakeMemory() {
        const FakeDirectDrawControl& control = Fake().control;
        bitCount_ = control.bitCount;
        std::copy_n(control.masks, 3, masks_);
        // Rows are rounded up to whole 32-bit words, as DIBs require: 5 pixels of 16 bits are 80
        // bits, (80 + 31) / 32 = 3 words, 12 bytes.
        pitch_ = static_cast<int32_t>(((uint32_t(width_) * bitCount_ + 31) / 32) * 4);
        info_.header.biSize = sizeof(BITMAPINFOHEADER);
        info_.header.biWidth = width_;
        // A negative height makes the DIB top-down, so row y starts at y x pitch, which is what
        // Fill and users of Lock count on.
        info_.header.biHeight = -height_;
        info_.header.biPlanes = 1;
        info_.header.biBitCount = static_cast<uint16_t>(bitCount_);
        // With BI_BITFIELDS, GDI reads the three masks behind the header; with BI_RGB it uses its
        // own fixed layout.
        info_.header.biCompression = bitCount_ == 16 ? BI_BITFIELDS : BI_RGB;
        std::copy_n(masks_, 3, info_.masks);
        void* bits = nullptr;
        section_ = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info_), DIB_RGB_COLORS, &bits,
                                    nullptr, 0);
        if (section_) {
            bits_ = static_cast<uint8_t*>(bits);
        } else {
            // Plain memory takes over when no section can be made. Locks, fills and blits still
            // work, but GetDC then fails.
            memory_.assign(size_t(pitch_) * size_t(height_), 0);
            bits_ = memory_.data();
        }
    }
    DDRESULT Fill(RECT* destination, DDBLTFX* fx) {
        if (!fx || fx->dwSize != sizeof(DDBLTFX) || !bits_) return DDERR_INVALIDPARAMS;
        RECT r = destination ? *destination : RECT{0, 0, width_, height_};
        // The rectangle is cut to the surface before writing: on a width of 64, -4 to 70 becomes 0
        // to 64. An empty result writes nothing but still counts as a fill.
        r.left = std::max(r.left, 0);
        r.top = std::max(r.top, 0);
        r.right = std::min(r.right, width_);
        r.bottom = std::min(r.bottom, height_);
        const uint32_t bytes = bitCount_ / 8;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                std::memcpy(bits_ + int64_t{y} * pitch_ + int64_t{x} * bytes, &fx->dwFillColor, bytes);
        FakeDirectDrawControl& control = Fake().control;
        ++control.fills;
        control.lastFill = fx->dwFillColor;
        // This is the rectangle after cutting, not the one the caller passed.
        control.lastFillRect = r;
        return DD_OK;
    }

    // The masks must directly follow the header, since the structure is passed to GDI as a
    // BITMAPINFO, whose colour table starts there.
    struct Info {
        BITMAPINFOHEADER header;
        uint32_t masks[3] = {};
    };
    uint32_t refs_ = 1;
    int32_t width_ = 0, height_ = 0, pitch_ = 0;
    uint32_t bitCount_ = 0;
    uint32_t masks_[3] = {};
    Info info_;
    HBITMAP section_ = nullptr;
    std::vector<uint8_t> memory_;
    uint8_t* bits_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    Clipper* clipper_ = nullptr;
    bool lost_ = false;
    bool locked_ = false;
};

class DirectDraw final : public IDirectDraw {
public:
    DirectDraw() { Fake().live.insert(this); }
    uint32_t Release() override {
        if (--refs_ > 0) return refs_;
        Fake().live.erase(this);
        delete this;
        return 0;
    }
    DDRESULT CreateClipper(uint32_t, IDirectDrawClipper** clipper, void*) override {
        if (!clipper) return DDERR_INVALIDPARAMS;
        *clipper = nullptr;
        if (Fake().control.clipperResult != DD_OK) return Fake().control.clipperResult;
        *clipper = new Clipper;
        return DD_OK;
    }
    DDRESULT CreateSurface(DDSURFACEDESC* description, IDirectDrawSurface** surface, void*) override {
        if (!surface) return DDERR_INVALIDPARAMS;
        *surface = nullptr;
        if (!description || description->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
        const FakeDirectDrawControl& control = Fake().control;
        // The primary takes no size, so this branch comes before the size checks.
        if (description->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) {
            if (control.primaryResult != DD_OK) return control.primaryResult;
            *surface = new Surface(0, 0);
            return DD_OK;
        }
        if (control.backBufferResult != DD_OK) return control.backBufferResult;
        const uint32_t needed = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        // A back buffer must state its caps, width and height, with both sides from 1 to 8192; the
        // limit also keeps the pitch and size sums small.
        if ((description->dwFlags & needed) != needed || description->dwWidth == 0 || description->dwHeight == 0 ||
            description->dwWidth > 8192 || description->dwHeight > 8192)
            return DDERR_INVALIDPARAMS;
        *surface = new Surface(static_cast<int32_t>(description->dwWidth), static_cast<int32_t>(description->dwHeight));
        return DD_OK;
    }
    DDRESULT SetCooperativeLevel(HWND, uint32_t flags) override {
        // Only the normal, windowed level is accepted; any other flags are an error whatever
        // result the test has set.
        if (flags != DDSCL_NORMAL) return DDERR_INVALIDPARAMS;
        return Fake().control.cooperativeResult;
    }

private:
    ~DirectDraw() = default;
    uint32_t refs_ = 1;
};

}  // namespace

// C linkage keeps the exported name undecorated, so it can be looked up under the name of the real
// function. Each call with a valid pointer is counted, including those that are then made to fail.
extern "C" FAKE_DIRECT_DRAW_EXPORT DDRESULT DirectDrawCreate(void*, IDirectDraw** object, void*) {
    if (!object) return DDERR_INVALIDPARAMS;
    *object = nullptr;
    ++Fake().control.creates;
    if (Fake().control.createResult != DD_OK) return Fake().control.createResult;
    *object = new DirectDraw;
    return DD_OK;
}

// The reference stays good across a reset, which assigns to the same object.
FakeDirectDrawControl& FakeDirectDraw() { return Fake().control; }

// Counters and forced results return to their defaults; living objects stay registered, so a leak
// from before the reset still shows.
void FakeDirectDrawReset() { Fake().control = FakeDirectDrawControl{}; }

int32_t FakeDirectDrawLiveObjects() { return static_cast<int32_t>(Fake().live.size()); }

void FakeDirectDrawLoseSurfaces(bool primaryOnly) {
    // With a primary and one back buffer, passing true loses only the primary; passing false loses
    // both.
    for (Surface* s : Surfaces())
        if (!primaryOnly || !s->backBuffer()) s->Lose();
}

int32_t FakeDirectDrawBackBuffers() {
    return static_cast<int32_t>(std::count_if(Surfaces().begin(), Surfaces().end(), [](Surface* s) { return s->backBuffer(); }));
}

bool FakeDirectDrawLocked() {
    // Holds while at least one surface has been locked and not yet unlocked.
    return std::any_of(Surfaces().begin(), Surfaces().end(), [](Surface* s) { return s->locked(); });
}
