/*
 * Checks the screen devices, the rectangle and point helpers, and the state of the drawing port.
 * The device list normally mirrors the size set on the Win32 side, until a test supplies its own
 * list. Screen size, device list and port settings are process-wide, so the fixture resets them on
 * both sides of a test, and the checks on default values depend on that.
 */
#include "platform/toolbox/ToolboxScreen.h"

#include <gtest/gtest.h>

#include "base/ProcessState.h"
#include "platform/toolbox/ToolboxScreenTesting.h"
#include "platform/win32/Win32Screen.h"
#include "platform/win32/Win32ScreenTesting.h"

namespace {

class ToolboxScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAllProcessState();
    }
    void TearDown() override {
        ResetAllProcessState();
    }
};

// Turns bit numbers into a mask: bits 1 and 3 would give 2 + 8 = 10. Numbers must be 0 to 15; bit
// 16 would be lost in the cast to 16 bits.
uint16_t Attributes(std::initializer_list<int32_t> bits) {
    uint16_t value = 0;
    for (int32_t bit : bits) value |= static_cast<uint16_t>(1u << bit);
    return value;
}

TEST_F(ToolboxScreenTest, TheWindowsScreenIsTheOneMainDevice) {
    ToolboxDevice* main = ToolboxMainDevice();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(ToolboxFirstDevice(), main);
    EXPECT_EQ(ToolboxNextDevice(main), nullptr);
    EXPECT_EQ(main->rect.bottom, 768);
    EXPECT_EQ(main->rect.right, 1024);
    for (int32_t attribute : {kDeviceAttributeMainScreen, kDeviceAttributeScreen, kDeviceAttributeActive})
        EXPECT_TRUE(ToolboxTestDeviceAttribute(main, attribute)) << attribute;
    // Bit 0 is not set for this device, bit 16 lies outside the 16-bit mask, and a null device has
    // no attributes. All three answer false.
    EXPECT_FALSE(ToolboxTestDeviceAttribute(main, 0));
    EXPECT_FALSE(ToolboxTestDeviceAttribute(main, 16));
    EXPECT_FALSE(ToolboxTestDeviceAttribute(nullptr, kDeviceAttributeScreen));
    Win32SetScreenSize(800, 600);
    EXPECT_EQ(ToolboxMainDevice()->rect.right, 800) << "the device follows the screen";
    // Rectangle sides are 16-bit, so 70000 must stop at 32767. A plain cast would wrap it to 4464.
    Win32SetScreenSize(70000, 600);
    EXPECT_EQ(ToolboxMainDevice()->rect.right, INT16_MAX) << "clamped to 16 bits";
}

TEST_F(ToolboxScreenTest, TestsCanDescribeSeveralScreens) {
    // Sides run top, left, bottom, right. The second screen starts where the first ends, at 800,
    // and is 1824 - 800 = 1024 wide.
    const ToolboxDeviceFacts devices[] = {
        {{0, 0, 600, 800}, Attributes({kDeviceAttributeScreen, kDeviceAttributeActive})},
        {{0, 800, 768, 1824},
         Attributes({kDeviceAttributeMainScreen, kDeviceAttributeScreen, kDeviceAttributeActive})},
    };
    ToolboxSetScreenDevices(devices, 2);
    ToolboxDevice* first = ToolboxFirstDevice();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(ToolboxNextDevice(first), nullptr);
    // The main device is found by its attribute, not its place in the list: here it is the second
    // one.
    EXPECT_EQ(ToolboxMainDevice(), ToolboxNextDevice(first));
    EXPECT_EQ(ToolboxNextDevice(ToolboxNextDevice(first)), nullptr);
    ToolboxSetScreenDevices(nullptr, 0);
    EXPECT_EQ(ToolboxMainDevice()->rect.right, 1024) << "back to the Windows screen";
}

TEST_F(ToolboxScreenTest, PointsAndRectangles) {
    const ToolboxRect rect{10, 20, 30, 40};  // top, left, bottom, right
    struct Case {
        int16_t v, h;
        bool inside;
    };
    // Top and left belong to the rectangle, bottom and right do not. So 29,39 is the last point
    // inside, while 30,20 and 10,40 are just outside.
    const Case cases[] = {{10, 20, true}, {29, 39, true}, {30, 20, false}, {10, 40, false}, {9, 25, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << "," << c.h);
        EXPECT_EQ(ToolboxPointInRect(ToolboxPoint{c.v, c.h}, &rect), c.inside);
    }
    EXPECT_FALSE(ToolboxPointInRect(ToolboxPoint{}, nullptr));
    ToolboxRect moved{10, 20, 30, INT16_MAX};
    // The horizontal offset comes first: left goes from 20 to 21 and top from 10 to 5. The right
    // side passes 32767 and becomes -32768.
    ToolboxOffsetRect(&moved, 1, -5);
    EXPECT_EQ(moved.top, 5);
    EXPECT_EQ(moved.left, 21);
    EXPECT_EQ(moved.right, INT16_MIN) << "wraps at 16 bits";
    // Starts away from zero, so the check below proves that the call wrote the default position.
    ToolboxPoint point{1, 1};
    ToolboxCurrentPoint(&point);
    EXPECT_EQ(point.v, 0);
    ToolboxSetCurrentPoint(ToolboxPoint{5, 6});
    ToolboxCurrentPoint(&point);
    EXPECT_EQ(point.h, 6);
    EXPECT_EQ(ToolboxScreenTopMargin(), 0);
}

}  // namespace

namespace {

TEST_F(ToolboxScreenTest, ThePortKeepsItsClipAndForegroundColour) {
    ToolboxRect clip;
    ToolboxGetClip(&clip);
    // The clip is empty until one is set. The sides are compared as vectors so that a failure
    // prints all four.
    EXPECT_EQ((std::vector<int16_t>{clip.top, clip.left, clip.bottom, clip.right}), (std::vector<int16_t>{0, 0, 0, 0}));
    const ToolboxRect set{10, 20, 30, 40};
    ToolboxClipRect(&set);
    ToolboxClipRect(nullptr);  // ignored
    ToolboxGetClip(&clip);
    EXPECT_EQ((std::vector<int16_t>{clip.top, clip.left, clip.bottom, clip.right}),
              (std::vector<int16_t>{10, 20, 30, 40}));
    ToolboxForeColor(1, 2, 65535);
    uint16_t rgb[3];
    ToolboxGetForeColor(rgb);
    EXPECT_EQ((std::vector<uint16_t>{rgb[0], rgb[1], rgb[2]}), (std::vector<uint16_t>{1, 2, 65535}));
}

TEST_F(ToolboxScreenTest, ThePortKeepsItsBackgroundColourAndPixelMap) {
    uint16_t rgb[3];
    ToolboxGetBackColor(rgb);
    // The background starts white and the foreground black. Setting one must leave the other
    // alone, which the last colour check confirms.
    EXPECT_EQ((std::vector<uint16_t>{rgb[0], rgb[1], rgb[2]}), (std::vector<uint16_t>{65535, 65535, 65535}));
    ToolboxBackColor(7, 0, 9);
    ToolboxGetBackColor(rgb);
    EXPECT_EQ((std::vector<uint16_t>{rgb[0], rgb[1], rgb[2]}), (std::vector<uint16_t>{7, 0, 9}));
    ToolboxGetForeColor(rgb);
    EXPECT_EQ((std::vector<uint16_t>{rgb[0], rgb[1], rgb[2]}), (std::vector<uint16_t>{0, 0, 0})) << "apart";

    EXPECT_EQ(ToolboxPortPixelMap().baseAddress, nullptr);
    uint32_t pixels[4] = {};
    const uint32_t table = 0;
    ToolboxPixelMap map;
    map.baseAddress = pixels;
    // Two pixels of 4 bytes each make a row of 8 bytes, matching the 2 by 2 bounds.
    map.rowBytes = 8;
    map.bounds = ToolboxRect{0, 0, 2, 2};
    map.direct = true;
    map.table = &table;
    ToolboxSetPortPixelMap(&map);
    map.rowBytes = 99;  // the port keeps its own copy
    EXPECT_EQ(ToolboxPortPixelMap().baseAddress, pixels);
    EXPECT_EQ(ToolboxPortPixelMap().rowBytes, 8);
    EXPECT_EQ(ToolboxPortPixelMap().bounds.right, 2);
    EXPECT_TRUE(ToolboxPortPixelMap().direct);
    // The same address comes back, so the port copies the map but not the table or pixels it
    // points to. Both must stay alive while the map is set.
    EXPECT_EQ(ToolboxPortPixelMap().table, &table);
    // Null clears the whole map, not just its address, as the direct flag shows.
    ToolboxSetPortPixelMap(nullptr);
    EXPECT_EQ(ToolboxPortPixelMap().baseAddress, nullptr);
    EXPECT_FALSE(ToolboxPortPixelMap().direct);
}

}  // namespace
