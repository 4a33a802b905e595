// A fixture for the render context's frame tests: a fresh context on fresh
// process state, windows of a given client size, caller-owned targets, and
// window surfaces checked against filled rectangles.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "base/ProcessState.h"
#include "platform/win32/Win32GdiTesting.h"
#include "platform/win32/Win32ScreenTesting.h"
#include "platform/win32/Win32Window.h"
#include "render/context/RenderContext.h"

class RenderContextFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAllProcessState();
        context = new RenderContext;
        ASSERT_NE(context, nullptr);
    }
    void TearDown() override {
        if (context) context->Release();
        EXPECT_EQ(Win32OpenDCCount(), 0) << "every DC was given back";
        ResetAllProcessState();
    }

    // A plain top-level window whose client area is width x height.
    static HWND Window(int32_t width, int32_t height) {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "RenderContextTest";
        RegisterClassA(&windowClass);
        return CreateWindowExA(0, "RenderContextTest", "", 0, 0, 0, width, height, nullptr, nullptr, nullptr,
                               nullptr);
    }
    static void ClearWindow(HWND window, int32_t width, int32_t height) {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) Win32SetSurfacePixel(window, x, y, 0);
    }
    // Every pixel of the window is the colour (0xRRGGBB) of the first
    // rectangle that holds it, black outside them all.
    static void ExpectWindow(HWND window, int32_t width, int32_t height,
                             std::initializer_list<std::pair<PortRect, uint32_t>> filled) {
        int32_t wrong = 0;
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                uint32_t expected = 0;
                for (const auto& [rect, colour] : filled) {
                    if (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom) {
                        expected = colour;
                        break;
                    }
                }
                const uint32_t actual = Win32SurfacePixel(window, x, y) & 0xFFFFFF;
                if (actual != expected && ++wrong <= 3)
                    ADD_FAILURE() << "window pixel " << x << "," << y << ": " << std::hex << actual << " not "
                                  << expected;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    // A target of the given size over pixels the test owns (top-down).
    ImageDescriptor Target(int32_t w, int32_t h, int32_t depth = 32, int32_t format = 0) {
        const int32_t bytes = depth / 8;
        pixels.assign(static_cast<size_t>(w * h * bytes), 0);
        ImageDescriptor d;
        d.Init(pixels.data(), w * bytes, w, h, depth, depth, bytes, 1, format);
        return d;
    }
    // The 16- or 32-bit pixel at (x, y) of a target.
    static uint32_t PixelOf(const ImageDescriptor& d, int32_t x, int32_t y) {
        const uint8_t* p = d.PixelAddress(x, y);
        if (d.depth == 16) {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }

    RenderContext* context = nullptr;
    std::vector<uint8_t> pixels;
};
