/*
 * Checks where dialogs land on the screen, from bare rectangles through stored templates to
 * dialogs that are really created. The tests first set the screen state, meaning devices, top
 * margin, current point or screen size, then call a placement function and compare the resulting
 * bounds. Rectangles and templates are centred across and raised by a third of the centring
 * distance, while NewPlacedDialog takes the height as a percentage of the free room. The screen
 * settings are shared process state, so a case must set or reset what it depends on before placing
 * anything.
 */
#include "engine/port/DialogPlacement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ProcessState.h"
#include "engine/port/PortScreen.h"
#include "engine/port/PortStartup.h"
#include "base/ResourceFork.h"
#include "platform/toolbox/ToolboxResources.h"
#include "platform/toolbox/ToolboxScreen.h"
#include "platform/toolbox/ToolboxScreenTesting.h"
#include "platform/win32/Win32ScreenTesting.h"
#include "tests/engine/port/PortPlatformFixture.h"
#include "tests/engine/port/PortToolboxFixture.h"
#include "tests/platform/toolbox/TempFolder.h"

namespace {

using DialogPlacementTest = PortPlatformTest;

// Prints the values in the order top, left, bottom, right, so a failed comparison shows both
// rectangles in readable form.
std::string Text(const ShortRect& r) {
    return "(" + std::to_string(r.v[0]) + "," + std::to_string(r.v[1]) + "," + std::to_string(r.v[2]) + "," +
           std::to_string(r.v[3]) + ")";
}

// Both bits are needed for a device to be considered by GetActiveScreenBounds; a screen bit alone
// is not enough.
uint16_t ActiveScreen() {
    return static_cast<uint16_t>(1u << kDeviceAttributeScreen | 1u << kDeviceAttributeActive);
}

TEST_F(DialogPlacementTest, RectanglesSitCentredAndRaisedByAThird) {
    struct Case {
        const char* label;
        int16_t margin;
        bool leftScreen;  // a screen left of and above the origin holds the point
        ShortRect rect;   // top, left, bottom, right
        ShortRect expected;
    };
    // For 1024 x 768, left is (1024 - 200) / 2 = 412 and top is (768 - 100) / 2 = 334 less 334 / 3
    // = 111, giving 223. A margin of 20 gives (20 + 768 - 100) / 2 = 344 less 324 / 3 = 108,
    // giving 236. On the negative screen, (-768 - 101) / 2 is cut to -434, less 111 gives -545,
    // and (-1024 - 201) / 2 is cut to -612. The starting position of the rectangle plays no part,
    // just its size.
    const Case cases[] = {
        {"1024 x 768", 0, false, {{0, 0, 100, 200}}, {{223, 412, 323, 612}}},
        {"below a top margin", 20, false, {{0, 0, 100, 200}}, {{236, 412, 336, 612}}},
        {"already placed elsewhere", 0, false, {{500, 900, 600, 1100}}, {{223, 412, 323, 612}}},
        {"negative coordinates truncate toward zero", 0, true, {{0, 0, 101, 201}}, {{-545, -612, -444, -411}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Without this, the margin, devices and point of one row would carry over into the next.
        ResetAllProcessState();
        ToolboxSetScreenTopMargin(c.margin);
        if (c.leftScreen) {
            const ToolboxDeviceFacts devices[] = {{{-768, -1024, 0, 0}, ActiveScreen()}};
            ToolboxSetScreenDevices(devices, 1);
            ToolboxSetCurrentPoint(ToolboxPoint{-10, -10});
        }
        ShortRect rect = c.rect;
        CenterRectOnScreen(&rect);
        EXPECT_EQ(Text(rect), Text(c.expected));
    }
    CenterRectOnScreen(nullptr);
}

TEST_F(DialogPlacementTest, TheActiveScreenHoldsTheCurrentPoint) {
    // These bounds match none of the devices below, so the fallback can be told apart from a
    // device that was chosen.
    GetPortStartupState().screenBounds = ToolboxRect{0, 0, 600, 800};
    const ToolboxDeviceFacts devices[] = {
        {{0, 0, 768, 1024}, ActiveScreen()},
        {{0, 1024, 768, 2048}, static_cast<uint16_t>(1u << kDeviceAttributeScreen)},  // not active
        {{0, 512, 768, 1536}, ActiveScreen()},
    };
    ToolboxSetScreenDevices(devices, 3);
    struct Case {
        const char* label;
        ToolboxPoint point;  // v, h
        std::string bounds;
    };
    // Column 600 lies in both 0 to 1024 and 512 to 1536. Column 1600 lies in the inactive device
    // alone, so it ends at the fallback.
    const Case cases[] = {
        {"only the first", {10, 10}, "(0,0,768,1024)"},
        {"two hold it: the last wins", {10, 600}, "(0,512,768,1536)"},
        {"an inactive screen does not count", {10, 1600}, "(0,0,600,800)"},
        {"none: the bound main screen", {-5, -5}, "(0,0,600,800)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ToolboxSetCurrentPoint(c.point);
        EXPECT_EQ(Text(GetActiveScreenBounds()), c.bounds);
    }
}

// Builds one resource of a fork. The type is compared as a std::string to match its text and not
// its address, and anything other than "ALRT" becomes a "DLOG".
ResourceEntry Template(const char* type, int16_t id, std::vector<uint8_t> bytes) {
    ResourceEntry entry;
    entry.type = MakeFourCharCode(type == std::string("ALRT") ? "ALRT" : "DLOG");
    entry.id = id;
    entry.data = std::move(bytes);
    return entry;
}

// Bounds (0, 0, 100, 200) big-endian, then a byte of the template's rest.
const std::vector<uint8_t> kBounds = {0, 0, 0, 0, 0, 100, 0, 200, 0x7F};

// Writes a small resource file and opens it, so that templates are found by type and id as they
// would be in the program. Dialog 5 has four bytes, fewer than the eight that bounds take, and
// serves as the malformed template. The odd byte after the bounds in the others shows whether a
// write runs past them.
class TemplatePlacementTest : public PortPlatformTest {
protected:
    void SetUp() override {
        PortPlatformTest::SetUp();
        ResourceFork fork;
        fork.entries = {Template("ALRT", 128, kBounds), Template("DLOG", 128, kBounds),
                        Template("DLOG", kDialogTemplate3999, kBounds), Template("DLOG", kDialogTemplate4000, kBounds),
                        Template("DLOG", 5, {0, 1, 0, 2})};
        std::vector<uint8_t> bytes;
        ASSERT_EQ(SerializeResourceFork(fork, bytes), ResourceForkStatus::Ok);
        TempFolder::Write(folder_.Path("dialogs.rsr"), bytes);
        ASSERT_GE(ToolboxOpenResourceFile(LengthPrefixedName(folder_.Path("dialogs.rsr"))), 0);
    }

    // Copies the block out, because a handle points to the block's pointer and comparing handles
    // would not compare contents.
    static std::vector<uint8_t> Bytes(ToolboxHandle handle) {
        return std::vector<uint8_t>(*handle, *handle + ToolboxGetHandleSize(handle));
    }

    TempFolder folder_;
};

TEST_F(TemplatePlacementTest, ResourcesAreCentredInPlace) {
    // The words are big-endian: 412 is 1 x 256 + 156, 323 is 1 x 256 + 67 and 612 is 2 x 256 +
    // 100.
    const std::vector<uint8_t> centred = {0, 223, 1, 156, 1, 67, 2, 100, 0x7F};  // (223, 412, 323, 612)
    EXPECT_EQ(CenterAlertResource(128), 128);
    ToolboxHandle alert = ToolboxGetResource(kAlertTemplateType, 128);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(Bytes(alert), centred) << "the loaded template keeps the new bounds";
    EXPECT_EQ(CenterDialogResource(128), 128);
    EXPECT_EQ(Bytes(ToolboxGetResource(kDialogTemplateType, 128)), centred);
    EXPECT_EQ(CenterDialogResource(77), 77) << "absent: nothing happens";
    EXPECT_EQ(CenterAlertResource(5), 5);
    EXPECT_EQ(Bytes(ToolboxGetResource(kDialogTemplateType, 5)), (std::vector<uint8_t>{0, 1, 0, 2}))
        << "too short to hold bounds: left alone";
}

TEST_F(TemplatePlacementTest, TemplateCornersComeFromACentredCopy) {
    // The corner is packed into one 32-bit value, with top in the low half and left in the high
    // half.
    const int32_t corner = 223 | (412 << 16);
    EXPECT_EQ(CenterDialogTemplate(128), corner);
    EXPECT_EQ(CenterDialogTemplate3999(), corner);
    EXPECT_EQ(CenterDialogTemplate4000(), corner);
    EXPECT_EQ(Bytes(ToolboxGetResource(kDialogTemplateType, 128)), kBounds) << "the template itself is unchanged";
    // A missing template and one too short for bounds both give 0, which is also what a corner at
    // the origin would give.
    EXPECT_EQ(CenterDialogTemplate(77), 0);
    EXPECT_EQ(CenterDialogTemplate(5), 0);
    ToolboxSetScreenDevices(nullptr, 0);
    Win32SetScreenSize(100, 50);  // smaller than the dialog
    // Negative corners keep their 16 bits apart: top in the low half.
    const int32_t negative = CenterDialogTemplate(128);
    // Top is (50 - 100) / 2 = -25, less -25 / 3 = -8, giving -17; left is (100 - 200) / 2 = -50.
    // Packing has to mask the low half, or the sign bits of -17 would overwrite left.
    EXPECT_EQ(static_cast<int16_t>(negative & 0xFFFF), -17);
    EXPECT_EQ(static_cast<int16_t>(negative >> 16), -50);
}

using PlacedDialogTest = PortToolboxTest;

TEST_F(PlacedDialogTest, NewDialogsSitAtAPercentOfTheRoom) {
    // Dialog 99 is 280 wide and 80 high.
    const uint16_t main = 1u << kDeviceAttributeMainScreen | 1u << kDeviceAttributeScreen;
    struct Case {
        const char* label;
        ToolboxRect screen;
        int16_t margin, percent;
        int16_t left, top;
    };
    // In the last row the screen's own origin is added: 2000 + (1024 - 280) / 2 = 2372 and 100 +
    // (768 - 80) x 50 / 100 = 444.
    const Case cases[] = {
        // (1023 - 280) / 2 = 371 (371.5 cut); 521 x 25 / 100 = 130 (130.25 cut).
        {"odd sizes truncate", {0, 0, 601, 1023}, 0, 25, 371, 130},
        // 21 + (601 - 21 - 80) x 25 / 100 = 21 + 125.
        {"below a top margin", {0, 0, 601, 1023}, 21, 25, 371, 146},
        // (101 - 280) / 2 = -89 and (50 - 80) x 25 / 100 = -7: toward zero.
        {"a screen smaller than the dialog", {0, 0, 50, 101}, 0, 25, -89, -7},
        {"a screen away from the origin", {100, 2000, 868, 3024}, 0, 50, 2372, 444},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ToolboxDeviceFacts device{c.screen, main};
        ToolboxSetScreenDevices(&device, 1);
        ToolboxSetScreenTopMargin(c.margin);
        ToolboxDialog* dialog = NewPlacedDialog(99, nullptr, nullptr, c.percent);
        ASSERT_NE(dialog, nullptr);
        ToolboxRect bounds;
        ASSERT_TRUE(ToolboxDialogBounds(dialog, &bounds));
        EXPECT_EQ(bounds.left, c.left);
        EXPECT_EQ(bounds.top, c.top);
        EXPECT_EQ(bounds.right - bounds.left, 280) << "the size is kept";
        EXPECT_EQ(bounds.bottom - bounds.top, 80);
        ToolboxDisposeDialog(dialog);
    }
    EXPECT_EQ(NewPlacedDialog(4321, nullptr, nullptr, 25), nullptr) << "no template";
}

}  // namespace
