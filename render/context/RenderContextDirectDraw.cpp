// DirectDraw presentation: the library loaded at run time from the path
// the render state names, a primary surface, an off-screen back buffer the
// rasterisers draw into while it is described as the colour target, and a
// clipper bound to the output window. Every failure falls back to the DIB.
#include "engine/port/PortScreen.h"
#include "platform/win32/Win32Library.h"
#include "render/context/PixelFormat16.h"
#include "render/context/RenderContext.h"
#include "render/context/RenderState.h"

namespace {

// LockSurface can describe surfaces of these two depths only, so a screen of another depth, such
// as 24 bits, goes straight to the DIB.
bool ScreenSuitsDirectDraw() {
    const int32_t bits = GetScreenBitsPerPixel();
    return bits == 32 || bits == 16;
}

// Takes the pointer by reference and nulls it, so releasing twice does nothing and the null tests
// elsewhere stay truthful.
template <typename T>
void ReleaseObject(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

// The masks identify a layout, the bit counts go to Set16BitPixelFormat, and the code is stored in
// the colour target as its pixel format.
struct Masks16 {
    uint32_t red, green, blue;
    uint32_t redBits, greenBits, blueBits;
    int32_t code;
};

// The two 16-bit layouts a back buffer may have.
constexpr Masks16 kBackBufferLayouts[] = {
    {0x7C00, 0x03E0, 0x001F, 5, 5, 5, 9},
    {0xF800, 0x07E0, 0x001F, 5, 6, 5, 12},
};

}  // namespace

// With reopen set, everything is closed and the library and DirectDraw object are made anew;
// without it the object is kept and only the primary surface is replaced. SetFrameBuffer asks for
// a reopen when there is no object yet. A failure at any step closes everything.
bool RenderContext::OpenDirectDraw(HWND window, bool reopen) {
    if (!ScreenSuitsDirectDraw()) {
        CloseDirectDraw();
        return false;
    }
    if (reopen) {
        CloseDirectDraw();
        const std::string& path = CurrentRenderState().directDrawLibrary;
        // An empty path loads nothing, which leaves the entry point null and fails the test below.
        present.directDrawModule = path.empty() ? nullptr : LoadLibraryA(path.c_str());
        const auto create = present.directDrawModule ? reinterpret_cast<DirectDrawCreateFunction>(GetProcAddress(
                                                           present.directDrawModule, kDirectDrawCreateName))
                                                     : nullptr;
        if (!create || create(nullptr, &present.directDraw, nullptr) != DD_OK || !present.directDraw) {
            // Nulled first so that CloseDirectDraw does not release whatever a failed call left in
            // the pointer.
            present.directDraw = nullptr;
            CloseDirectDraw();
            return false;
        }
    } else {
        // The surface lets go of its clipper before it is released.
        if (present.primarySurface) present.primarySurface->SetClipper(nullptr);
        ReleaseObject(present.primarySurface);
    }
    // DirectDraw wants the cooperative level set before any surface is created; the normal level
    // shares the screen with other windows.
    if (present.directDraw && present.directDraw->SetCooperativeLevel(window, DDSCL_NORMAL) == DD_OK) {
        DDSURFACEDESC description;
        // DirectDraw checks dwSize and rejects a description without it. A primary surface takes
        // its size from the display mode, so only the capabilities are given.
        description.dwSize = sizeof description;
        description.dwFlags = DDSD_CAPS;
        description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        if (present.directDraw->CreateSurface(&description, &present.primarySurface, nullptr) == DD_OK &&
            present.primarySurface)
            return true;
        present.primarySurface = nullptr;
    }
    CloseDirectDraw();
    return false;
}

// The order matters: surfaces and clipper go before the object that made them, and the library is
// freed last because the Release code lives in it.
void RenderContext::CloseDirectDraw() {
    if (present.primarySurface) present.primarySurface->SetClipper(nullptr);
    ReleaseObject(present.primarySurface);
    ReleaseObject(present.backBuffer);
    ReleaseObject(present.clipper);
    ReleaseObject(present.directDraw);
    if (present.directDrawModule) FreeLibrary(present.directDrawModule);
    present.directDrawModule = nullptr;
}

// The DirectDraw object and the primary surface survive, which lets the next OpenDirectDraw run
// without reloading the library.
void RenderContext::ReleaseSurfaces() {
    if (present.primarySurface) present.primarySurface->SetClipper(nullptr);
    ReleaseObject(present.clipper);
    ReleaseObject(present.backBuffer);
}

// Makes the surface and then locks it once as a trial, so a surface the rasterisers cannot use is
// found here and not in the middle of a frame.
bool RenderContext::CreateBackBuffer(int32_t width, int32_t height) {
    ReleaseSurfaces();
    if (ScreenSuitsDirectDraw() && present.directDraw) {
        DDSURFACEDESC description;
        description.dwSize = sizeof description;
        description.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
        description.dwHeight = static_cast<uint32_t>(height);
        description.dwWidth = static_cast<uint32_t>(width);
        // Only video memory is accepted. If the surface cannot be had there, creation fails and
        // SetFrameBuffer goes on to a DIB.
        description.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
        if (present.directDraw->CreateSurface(&description, &present.backBuffer, nullptr) == DD_OK &&
            present.backBuffer) {
            // Address and pitch are known only from a lock, so LockSurface fills the colour target
            // and SetColorTarget then takes it up while the lock is held.
            if (LockSurface()) {
                SetColorTarget(GetColorTarget());
                UnlockSurface();
                // A failed lock may have given the back buffer up.
                return present.backBuffer != nullptr;
            }
        } else {
            present.backBuffer = nullptr;
        }
    }
    ReleaseSurfaces();
    return false;
}

// A null window drops the clipper and counts as success. The primary surface must exist, since the
// clipper is set on it.
bool RenderContext::AttachClipper(HWND window) {
    if (!present.primarySurface) return false;
    if (!window) {
        ReleaseObject(present.clipper);
        return true;
    }
    if (present.clipper) {
        HWND bound = nullptr;
        // A clipper that cannot be queried or bound to the new window is released, and the code
        // below makes a fresh one.
        if (present.clipper->GetHWnd(&bound) != DD_OK ||
            (bound != window && present.clipper->SetHWnd(0, window) != DD_OK))
            ReleaseObject(present.clipper);
        if (present.clipper) return true;
    }
    if (present.directDraw && present.directDraw->CreateClipper(0, &present.clipper, nullptr) == DD_OK &&
        present.clipper && present.clipper->SetHWnd(0, window) == DD_OK &&
        present.primarySurface->SetClipper(present.clipper) == DD_OK)
        return true;
    // A half-prepared clipper must not stay, or the next call would find it and report success.
    if (present.clipper) present.clipper->Release();
    present.clipper = nullptr;
    return false;
}

// IsLost answers DD_OK while the surface still has its memory. Restore brings back the memory but
// not the picture.
void RenderContext::RestoreLostSurfaces() {
    for (IDirectDrawSurface* surface : {present.backBuffer, present.primarySurface})
        if (surface && surface->IsLost() != DD_OK) surface->Restore();
}

// Locks nest: only the first call locks the back buffer and later ones just count. Without a back
// buffer only the count moves, so callers can pair the calls in DIB mode too.
bool RenderContext::LockSurface() {
    if (present.backBuffer && present.lockCount == 0) {
        RestoreLostSurfaces();
        DDSURFACEDESC description;
        description.dwSize = sizeof description;
        // The first try asks not to hold the system-wide lock; if that is refused, a plain lock is
        // tried.
        bool locked = present.backBuffer->Lock(nullptr, &description, DDLOCK_WAIT | DDLOCK_NOSYSLOCK, nullptr) == DD_OK;
        if (!locked) {
            // The failed call may have changed the description, so it starts clean again.
            description = DDSURFACEDESC{};
            description.dwSize = sizeof description;
            locked = present.backBuffer->Lock(nullptr, &description, DDLOCK_WAIT, nullptr) == DD_OK;
        }
        bool described = false;
        if (locked) {
            const uint32_t bits = description.ddpfPixelFormat.dwRGBBitCount;
            const DDPIXELFORMAT& format = description.ddpfPixelFormat;
            const Masks16* layout = nullptr;
            for (const Masks16& m : kBackBufferLayouts)
                if (format.dwRBitMask == m.red && format.dwGBitMask == m.green && format.dwBBitMask == m.blue)
                    layout = &m;
            const int32_t height = static_cast<int32_t>(description.dwHeight);
            // A 32-bit surface passes whatever its masks, while a 16-bit one must match a listed
            // layout, because layout is dereferenced below.
            if ((bits == 32 || (bits == 16 && layout)) && description.lpSurface && height != 0) {
                const ImageDescriptor before = buffers.colorTarget;
                const int32_t depth = static_cast<int32_t>(bits);
                buffers.colorTarget.Init(static_cast<uint8_t*>(description.lpSurface), description.lPitch,
                                         static_cast<int32_t>(description.dwWidth), height < 0 ? -height : height,
                                         depth, depth, depth / 8, 1, bits == 16 ? layout->code : 0);
                // The packing routines must follow the layout of this surface: green has five bits
                // in one and six in the other.
                if (bits == 16) Set16BitPixelFormat(layout->redBits, layout->greenBits, layout->blueBits);
                described = true;
                // A surface that moved must not stay with the rasterisers.
                if (before.valid &&
                    (before.pixels != buffers.colorTarget.pixels || before.pitch != buffers.colorTarget.pitch))
                    UpdateTargets();
            }
        }
        if (!described) {
            // The surface is unlocked before GiveUpDirectDraw releases it. If the change to a DIB
            // succeeds, the lock still counts and the caller draws into the new frame.
            if (locked) present.backBuffer->Unlock(nullptr);
            if (!GiveUpDirectDraw()) return false;
        }
    }
    ++present.lockCount;
    return true;
}

// A call without a matching lock is ignored. The back buffer may have been given up while locks
// were counted, hence the second test.
void RenderContext::UnlockSurface() {
    if (present.lockCount == 0) return;
    if (--present.lockCount == 0 && present.backBuffer) present.backBuffer->Unlock(nullptr);
}
