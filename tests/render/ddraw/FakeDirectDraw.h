// A fake DirectDraw library for the renderer's tests: a shared library that
// exports "DirectDrawCreate" (Win32DirectDraw.h) and the controls below. The
// tests link it for the controls and name its file as the render state's
// DirectDraw library, so the renderer loads this same copy.
//
// What it provides: one object with a primary surface, back buffers in
// memory (a DIB section of the pixel format the test chose, so GetDC
// works), and clippers bound to a window. A blit onto the primary surface
// draws into the window surface of the headless GDI (screen coordinates,
// through the clipper's window); a colour fill writes the back buffer's
// memory. Failures and lost surfaces come when the test asks for them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/Win32DirectDraw.h"

#define FAKE_DIRECT_DRAW_EXPORT __attribute__((visibility("default")))

struct FakeDirectDrawControl {
    // Pixel format of new back buffers: bit count and masks (0: none).
    uint32_t bitCount = 32;
    uint32_t masks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
    // Results the calls give (DD_OK: they work).
    DDRESULT createResult = DD_OK;
    DDRESULT cooperativeResult = DD_OK;
    DDRESULT primaryResult = DD_OK;
    DDRESULT backBufferResult = DD_OK;
    DDRESULT clipperResult = DD_OK;
    DDRESULT blitResult = DD_OK;     // blits with a source surface
    DDRESULT getDCResult = DD_OK;
    bool failNoSysLock = false;      // a Lock asking DDLOCK_NOSYSLOCK fails
    int32_t failLocks = 0;           // the next this many Locks fail

    // What happened.
    int32_t creates = 0;
    int32_t locks = 0;               // successful Locks
    int32_t unlocks = 0;             // successful Unlocks
    int32_t restores = 0;
    int32_t fills = 0;
    uint32_t lastFill = 0;
    RECT lastFillRect;
    int32_t blits = 0;               // successful blits with a source
    RECT lastBlitDestination;
    std::vector<uint32_t> lockFlags; // of every Lock call
};

FAKE_DIRECT_DRAW_EXPORT FakeDirectDrawControl& FakeDirectDraw();
// Back to the defaults; objects still alive stay alive.
FAKE_DIRECT_DRAW_EXPORT void FakeDirectDrawReset();
// Objects (DirectDraw objects, surfaces, clippers) not yet released.
FAKE_DIRECT_DRAW_EXPORT int32_t FakeDirectDrawLiveObjects();
// Marks every surface alive lost, as a mode switch would (primaryOnly:
// only the primary surfaces).
FAKE_DIRECT_DRAW_EXPORT void FakeDirectDrawLoseSurfaces(bool primaryOnly = false);
// The live back buffer surfaces, and whether one is locked.
FAKE_DIRECT_DRAW_EXPORT int32_t FakeDirectDrawBackBuffers();
FAKE_DIRECT_DRAW_EXPORT bool FakeDirectDrawLocked();
