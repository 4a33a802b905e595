// DirectDraw as the renderer uses it: declarations only. The library is
// loaded at run time (LoadLibraryA, GetProcAddress "DirectDrawCreate"); the
// stand-in provides no implementation of its own, so a process without a
// DirectDraw library takes the GDI path.
//
// The interfaces carry the operations the renderer calls, in a table of our
// own (not the COM order): any library that hands out these objects is built
// against this header. Every call answers DD_OK (0) or a failure code.
//
// Records keep their fields with native pointer sizes: the surface
// description is 108 bytes and the blit effects record 100 bytes in a 32-bit
// process, 120 and 128 here; dwSize always holds sizeof of the record.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Types.h"

using DDRESULT = int32_t;

inline constexpr DDRESULT DD_OK = 0;
inline constexpr DDRESULT DDERR_GENERIC = static_cast<DDRESULT>(0x80004005u);
inline constexpr DDRESULT DDERR_INVALIDPARAMS = static_cast<DDRESULT>(0x80070057u);
inline constexpr DDRESULT DDERR_SURFACELOST = static_cast<DDRESULT>(0x887601C2u);
inline constexpr DDRESULT DDERR_SURFACEBUSY = static_cast<DDRESULT>(0x887601AEu);
inline constexpr DDRESULT DDERR_NOCLIPLIST = static_cast<DDRESULT>(0x887600CDu);

// SetCooperativeLevel.
inline constexpr uint32_t DDSCL_NORMAL = 0x8;
// Surface description flags.
inline constexpr uint32_t DDSD_CAPS = 0x1;
inline constexpr uint32_t DDSD_HEIGHT = 0x2;
inline constexpr uint32_t DDSD_WIDTH = 0x4;
inline constexpr uint32_t DDSD_PITCH = 0x8;
inline constexpr uint32_t DDSD_PIXELFORMAT = 0x1000;
inline constexpr uint32_t DDSD_LPSURFACE = 0x800;
// Capabilities.
inline constexpr uint32_t DDSCAPS_OFFSCREENPLAIN = 0x40;
inline constexpr uint32_t DDSCAPS_PRIMARYSURFACE = 0x200;
inline constexpr uint32_t DDSCAPS_VIDEOMEMORY = 0x4000;
// Pixel format flags.
inline constexpr uint32_t DDPF_RGB = 0x40;
// Lock.
inline constexpr uint32_t DDLOCK_WAIT = 0x1;
inline constexpr uint32_t DDLOCK_NOSYSLOCK = 0x800;
// Blt.
inline constexpr uint32_t DDBLT_COLORFILL = 0x400;
inline constexpr uint32_t DDBLT_WAIT = 0x1000000;

struct DDCOLORKEY {
    uint32_t dwColorSpaceLowValue = 0;
    uint32_t dwColorSpaceHighValue = 0;
};

struct DDPIXELFORMAT {
    uint32_t dwSize = 0;
    uint32_t dwFlags = 0;
    uint32_t dwFourCC = 0;
    uint32_t dwRGBBitCount = 0;
    uint32_t dwRBitMask = 0;
    uint32_t dwGBitMask = 0;
    uint32_t dwBBitMask = 0;
    uint32_t dwRGBAlphaBitMask = 0;
};
static_assert(sizeof(DDPIXELFORMAT) == 32);

struct DDSCAPS {
    uint32_t dwCaps = 0;
};

struct DDSURFACEDESC {
    uint32_t dwSize = 0;
    uint32_t dwFlags = 0;
    uint32_t dwHeight = 0;
    uint32_t dwWidth = 0;
    int32_t lPitch = 0;
    uint32_t dwBackBufferCount = 0;
    uint32_t dwRefreshRate = 0;
    uint32_t dwAlphaBitDepth = 0;
    uint32_t dwReserved = 0;
    void* lpSurface = nullptr;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
};
static_assert(sizeof(DDSURFACEDESC) == (sizeof(void*) == 4 ? 108 : 120));

class IDirectDrawSurface;

// The effects of a blit; the renderer sets only the fill colour.
struct DDBLTFX {
    uint32_t dwSize = 0;
    uint32_t dwDDFX = 0;
    uint32_t dwROP = 0;
    uint32_t dwDDROP = 0;
    uint32_t dwRotationAngle = 0;
    uint32_t dwZBufferOpCode = 0;
    uint32_t dwZBufferLow = 0;
    uint32_t dwZBufferHigh = 0;
    uint32_t dwZBufferBaseDest = 0;
    uint32_t dwZDestConstBitDepth = 0;
    IDirectDrawSurface* lpDDSZBufferDest = nullptr;  // or the destination depth constant
    uint32_t dwZSrcConstBitDepth = 0;
    IDirectDrawSurface* lpDDSZBufferSrc = nullptr;  // or the source depth constant
    uint32_t dwAlphaEdgeBlendBitDepth = 0;
    uint32_t dwAlphaEdgeBlend = 0;
    uint32_t dwReserved = 0;
    uint32_t dwAlphaDestConstBitDepth = 0;
    IDirectDrawSurface* lpDDSAlphaDest = nullptr;  // or the destination alpha constant
    uint32_t dwAlphaSrcConstBitDepth = 0;
    IDirectDrawSurface* lpDDSAlphaSrc = nullptr;  // or the source alpha constant
    union {
        uint32_t dwFillColor;
        IDirectDrawSurface* lpDDSPattern;
    };
    DDCOLORKEY ddckDestColorkey;
    DDCOLORKEY ddckSrcColorkey;

    DDBLTFX() : lpDDSPattern(nullptr) {}
};
static_assert(sizeof(DDBLTFX) == (sizeof(void*) == 4 ? 100 : 128));

class IDirectDrawClipper {
public:
    virtual uint32_t Release() = 0;
    virtual DDRESULT GetHWnd(HWND* window) = 0;
    virtual DDRESULT SetHWnd(uint32_t flags, HWND window) = 0;

protected:
    ~IDirectDrawClipper() = default;
};

class IDirectDrawSurface {
public:
    virtual uint32_t Release() = 0;
    // Blits source's rectangle (null: all) onto this surface's (null: all)
    // in screen coordinates for the primary surface; DDBLT_COLORFILL fills
    // with fx->dwFillColor instead.
    virtual DDRESULT Blt(RECT* destination, IDirectDrawSurface* source, RECT* sourceRect, uint32_t flags,
                         DDBLTFX* fx) = 0;
    virtual DDRESULT GetDC(HDC* dc) = 0;
    virtual DDRESULT IsLost() = 0;
    virtual DDRESULT Lock(RECT* rect, DDSURFACEDESC* description, uint32_t flags, void* event) = 0;
    virtual DDRESULT ReleaseDC(HDC dc) = 0;
    virtual DDRESULT Restore() = 0;
    virtual DDRESULT SetClipper(IDirectDrawClipper* clipper) = 0;
    virtual DDRESULT Unlock(void* rect) = 0;

protected:
    ~IDirectDrawSurface() = default;
};

class IDirectDraw {
public:
    virtual uint32_t Release() = 0;
    virtual DDRESULT CreateClipper(uint32_t flags, IDirectDrawClipper** clipper, void* outer) = 0;
    virtual DDRESULT CreateSurface(DDSURFACEDESC* description, IDirectDrawSurface** surface, void* outer) = 0;
    virtual DDRESULT SetCooperativeLevel(HWND window, uint32_t flags) = 0;

protected:
    ~IDirectDraw() = default;
};

// The library's entry point "DirectDrawCreate" (driver GUID, out object,
// aggregating object).
using DirectDrawCreateFunction = DDRESULT (*)(void* driver, IDirectDraw** object, void* outer);

inline constexpr const char* kDirectDrawLibraryName = "DDRAW.DLL";
inline constexpr const char* kDirectDrawCreateName = "DirectDrawCreate";
