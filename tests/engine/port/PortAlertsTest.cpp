/*
 * Checks the alert routines against a scripted toolbox that records each alert run instead of
 * showing it. A script supplies the events and the answer for a run; the tests then read the
 * recorded texts, item numbers, filter and highlights, or read the alert template back to see
 * where it was centred. Muting replaces the alerts with beeps but leaves dialog placement working.
 * Screens, top margin and resource file are shared process state, so a test sets what it needs
 * before the call.
 */
#include "engine/port/PortAlerts.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/port/DialogPlacement.h"
#include "platform/toolbox/ToolboxDialogsTesting.h"
#include "platform/toolbox/ToolboxResources.h"
#include "platform/toolbox/ToolboxScreenTesting.h"
#include "platform/win32/Win32MessageBoxTesting.h"
#include "tests/engine/port/PortToolboxFixture.h"

namespace {

using PortAlertsTest = PortToolboxTest;

constexpr uint32_t kParm = 0x5041524D;  // 'PARM'
constexpr uint32_t kNam = 0x4E414D3F;   // 'NAM?'

// The values come out in the order top, left, bottom, right, which is how the expected strings
// have to be read: "40,40,160,400" is 120 high and 360 wide.
std::string AlertRectText(const ShortRect& r) {
    return std::to_string(r.v[0]) + "," + std::to_string(r.v[1]) + "," + std::to_string(r.v[2]) + "," +
           std::to_string(r.v[3]);
}

std::string AlertBounds(int16_t id) {
    ShortRect bounds;
    if (!ReadTemplateBounds(ToolboxGetResource(kAlertTemplateType, id), &bounds)) return "<none>";
    return AlertRectText(bounds);
}

// The character lies in the low byte of the message, so Return arrives as 0x240D. The filter has
// to separate it from the key code before comparing.
ToolboxEventRecord AlertKey(uint8_t character, uint16_t what = kToolboxKeyDown) {
    ToolboxEventRecord event;
    event.what = what;
    event.message = 0x2400u | character;  // a key code above the character
    return event;
}

TEST_F(PortAlertsTest, MutedAlertsBeepAndAnswerOne) {
    // The value that was set comes back, not the earlier one: the call with 0 at the end answers 0
    // although 1 was in force.
    EXPECT_EQ(SetAlertsMuted(1), 1u);
    EXPECT_EQ(AlertsMutedValue(), 1u);
    ToolboxScriptAlert({{}, 2});  // would answer 2 if an alert ran
    EXPECT_EQ(ShowCodeAlert(1, kParm, "x"), 1);
    EXPECT_EQ(ShowListAlert(3), 1);
    EXPECT_EQ(ShowTextAlert("text"), 1);
    EXPECT_EQ(ShowCenteredAlert(kPortAlert), 1);
    EXPECT_EQ(ShowCenteredPlainAlert(kPortAlert), 1);
    // The two report routines return their own code whether muted or not, so callers get the same
    // error either way.
    EXPECT_EQ(ReportNotImplemented(1, kParm, "Call"), kNotImplementedCode);
    EXPECT_EQ(ReportCallbackNotImplemented(), kNotImplementedCode);
    EXPECT_TRUE(ToolboxAlertRuns().empty()) << "nothing shown";
    // Seven routines were called above. Reporting something as not implemented must therefore beep
    // once in all, not once more for an alert inside it.
    EXPECT_EQ(Win32BeepCount(), 7) << "one beep per routine";
    EXPECT_EQ(Win32LastBeepType(), 0xFFFFFFFFu);
    EXPECT_EQ(AlertBounds(kPortAlert), "40,40,160,400") << "the template is not touched";

    // Placement is no alert: it still places.
    ToolboxDialog* dialog = NewPlacedDialog(99, nullptr, nullptr, 25);
    ASSERT_NE(dialog, nullptr);
    ToolboxRect bounds;
    ToolboxDialogBounds(dialog, &bounds);
    // Dialog 99 is 280 wide, so its left edge is (1024 - 280) / 2 = 372.
    EXPECT_EQ(bounds.left, (1024 - 280) / 2);
    ToolboxDisposeDialog(dialog);
    EXPECT_EQ(SetAlertsMuted(0), 0u);
}

TEST_F(PortAlertsTest, CodeAlertTextsShowTheCodeInReadingOrder) {
    struct Case {
        const char* label;
        int16_t index;
        uint32_t code;
        std::string text;
        std::string expected;
    };
    const std::string longText(300, 'L');
    // The index picks the format: 1 begins "Error" and 8 begins "Plug-in error". The limit of 255
    // applies to the finished text, so after the 14 characters of "Error 'PARM'. " 241 of the 300
    // L's remain.
    const Case cases[] = {
        // Before the mend 'PARM' read "MMMP": the lowest byte three times.
        {"PARM without a text", 1, kParm, "", "Error 'PARM'. "},
        {"PARM with a text", 1, kParm, "More.", "Error 'PARM'. More."},
        {"NAM? from format 8", 8, kNam, "", "Plug-in error 'NAM?'. "},
        {"NAM? with a text", 8, kNam, "x", "Plug-in error 'NAM?'. x"},
        {"cut at 255", 1, kParm, longText, ("Error 'PARM'. " + longText).substr(0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The runs pile up over the loop, so the count before the call is needed to show that
        // exactly one was added.
        const size_t before = ToolboxAlertRuns().size();
        EXPECT_EQ(ShowCodeAlert(c.index, c.code, c.text.c_str()), 1);
        ASSERT_EQ(ToolboxAlertRuns().size(), before + 1);
        const ToolboxAlertRun& run = ToolboxAlertRuns().back();
        EXPECT_EQ(run.id, kPortAlert);
        EXPECT_FALSE(run.plain);
        // The whole message goes into the first text slot, and the slots checked after it must be
        // empty.
        EXPECT_EQ(run.texts[0], c.expected);
        EXPECT_EQ(run.texts[1], "");
        EXPECT_EQ(run.texts[3], "");
        EXPECT_EQ(run.filter, &AlertKeyFilter);
    }
}

TEST_F(PortAlertsTest, CentredAlertBounds) {
    // Alert 6 is 360 wide and 120 high.
    const uint16_t main = 1u << kDeviceAttributeMainScreen | 1u << kDeviceAttributeScreen;
    const uint16_t screen = 1u << kDeviceAttributeScreen;
    struct Case {
        const char* label;
        ToolboxDeviceFacts devices[2];
        int32_t count;
        int16_t margin;
        const char* expected;
    };
    const Case cases[] = {
        // left = (1024 - 360) / 2 = 332; top = (768 - 120) / 2 = 324.
        {"one screen", {{{0, 0, 768, 1024}, main}, {}}, 1, 0, "324,332,444,692"},
        // The main screen is the second device; the other one plays no part.
        // left = (801 - 360) / 2 = 220 (220.5 cut); top = (601 - 120) / 2 = 240.
        {"two screens", {{{0, -1280, 1024, 0}, screen}, {{0, 0, 601, 801}, main}}, 2, 0, "240,220,360,580"},
        // top = 20 + (768 - 20 - 120) / 2 = 334.
        {"a top margin", {{{0, 0, 768, 1024}, main}, {}}, 1, 20, "334,332,454,692"},
        // A screen smaller than the alert: (201 - 360) / 2 = -79 and
        // (101 - 120) / 2 = -9, truncated toward zero.
        {"smaller than the alert", {{{0, 0, 101, 201}, main}, {}}, 1, 0, "-9,-79,111,281"},
    };
    // The same template is moved again for each row. Its size stays 360 by 120, so the result must
    // not depend on where the row before left it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ToolboxSetScreenDevices(c.devices, c.count);
        ToolboxSetScreenTopMargin(c.margin);
        EXPECT_EQ(ShowCenteredAlert(kPortAlert), 1);
        EXPECT_EQ(AlertBounds(kPortAlert), c.expected);
        EXPECT_FALSE(ToolboxHandleIsLocked(ToolboxGetResource(kAlertTemplateType, kPortAlert))) << "unlocked again";
        EXPECT_EQ(ShowCenteredPlainAlert(kPortAlert), 1);
        EXPECT_EQ(AlertBounds(kPortAlert), c.expected) << "the plain form places alike";
        EXPECT_TRUE(ToolboxAlertRuns().back().plain);
    }
    ShortRect mainRect, other;
    // The 7 is a mark: with a single screen the routine must write 0 itself rather than leave the
    // value as it was.
    int16_t hasOther = 7;
    GetScreenRects(&mainRect, &other, &hasOther);
    EXPECT_EQ(hasOther, 0);
    // Two devices besides the main one make the choice visible: the later one replaces the earlier
    // in the result.
    const ToolboxDeviceFacts three[3] = {{{0, 0, 768, 1024}, main}, {{0, -800, 600, 0}, screen}, {{0, 1024, 50, 1100}, screen}};
    ToolboxSetScreenDevices(three, 3);
    GetScreenRects(&mainRect, &other, &hasOther);
    EXPECT_EQ(AlertRectText(mainRect), "0,0,768,1024");
    EXPECT_EQ(AlertRectText(other), "0,1024,50,1100") << "the last other device";
    EXPECT_EQ(hasOther, 1);
}

TEST_F(PortAlertsTest, MissingTemplates) {
    // With no template to centre, the text is shown in the ordinary port alert in its plain form,
    // and no signal is raised.
    EXPECT_EQ(ShowCenteredAlert(777), kAlertMissingAnswer);
    ASSERT_EQ(ToolboxAlertRuns().size(), 1u);
    EXPECT_EQ(ToolboxAlertRuns()[0].texts[0], "ALRT not found");
    EXPECT_EQ(ToolboxAlertRuns()[0].id, kPortAlert);
    EXPECT_TRUE(ToolboxAlertRuns()[0].plain);
    EXPECT_EQ(ToolboxSignalCount(), 0);

    EXPECT_EQ(ShowCenteredPlainAlert(777), kAlertMissingAnswer);
    EXPECT_EQ(ToolboxAlertRuns().size(), 1u) << "the plain form shows nothing";
    // Here the signal stands in for the alert; the count was still 0 after the first call.
    EXPECT_EQ(ToolboxSignalCount(), 1);
}

TEST_F(PortAlertsTest, NotImplementedReports) {
    // The four bytes 0x21, 0x49, 0x4D, 0x50 spell "!IMP", the code that appears in the callback
    // message below.
    EXPECT_EQ(NotImplementedCode(), 0x21494D50u);
    // The message is built from the given format and code, with " is not implemented" added after
    // the name.
    EXPECT_EQ(ReportNotImplemented(1, kParm, "SetPort"), kNotImplementedCode);
    EXPECT_EQ(ToolboxAlertRuns().back().texts[0], "Error 'PARM'. SetPort is not implemented");
    EXPECT_EQ(ReportCallbackNotImplemented(), kNotImplementedCode);
    EXPECT_EQ(ToolboxAlertRuns().back().texts[0], "Plug-in error '!IMP'. CALLBACK is not implemented.");

    EXPECT_EQ(ShowListAlert(5), 1);
    EXPECT_EQ(ToolboxAlertRuns().back().texts[0], "File Formats");
    EXPECT_TRUE(ToolboxAlertRuns().back().plain);
    // Without a script the runs above answered 1. The 2 shows that ShowTextAlert hands the run's
    // answer on, even when its text is cut to 255 characters.
    ToolboxScriptAlert({{}, 2});
    EXPECT_EQ(ShowTextAlert(std::string(300, 't').c_str()), 2) << "the script's answer";
    EXPECT_EQ(ToolboxAlertRuns().back().texts[0], std::string(255, 't'));
}

TEST_F(PortAlertsTest, KeyFilterPressesTheButtons) {
    struct Case {
        const char* label;
        ToolboxEventRecord event;
        int16_t answer;  // of the run: the filter's item or the script's 9
        bool filterEnded;
    };
    // Return and Enter press item 1, Escape item 2. For the last two rows the filter must let the
    // event pass, so the run ends with the script's 9. The mouse row shows that the kind of event
    // is tested before the character.
    const Case cases[] = {
        {"Return", AlertKey(13), 1, true},
        {"Enter", AlertKey(3), 1, true},
        {"Escape", AlertKey(27), 2, true},
        {"x", AlertKey('x'), 9, false},
        {"a mouse event with a Return in its message", AlertKey(13, kToolboxMouseDown), 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears the highlights and delay ticks of the row before, which would otherwise add up.
        // The resource file has to be set again afterwards, or the alert would have no template.
        ResetAllProcessState();
        ASSERT_GE(ToolboxSetPortResourceFileAtHostPath(VORIZ_PORT_RESOURCE_FILE), 0);
        ToolboxScriptAlert({{c.event}, 9});
        EXPECT_EQ(ShowTextAlert("press"), c.answer);
        EXPECT_EQ(ToolboxAlertRuns().back().filterEnded, c.filterEnded);
        if (c.filterEnded) {
            EXPECT_EQ(ToolboxHighlights(), (std::vector<int16_t>{10, 0})) << "highlighted, then not";
            // The delay keeps the button visibly pressed between the two highlight calls; a run
            // the filter did not end must have no highlights at all.
            EXPECT_EQ(ToolboxDelayedTicks(), 8u);
        } else {
            EXPECT_TRUE(ToolboxHighlights().empty());
        }
    }

    // Items 1 and 2 of dialog 99 are texts, not buttons.
    ToolboxDialog* dialog = ToolboxNewDialog(99, nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    // Return would normally choose item 1, but here that item is a text, so the filter must refuse
    // and leave the 42 in place.
    ToolboxEventRecord ret = AlertKey(13);
    int16_t item = 42;
    EXPECT_FALSE(AlertKeyFilter(dialog, &ret, &item));
    EXPECT_EQ(item, 42);
    ToolboxEventRecord x = AlertKey('x');
    EXPECT_FALSE(AlertKeyFilter(dialog, &x, &item));
    EXPECT_EQ(item, 42) << "item unchanged";
    ToolboxDisposeDialog(dialog);
}

}  // namespace
