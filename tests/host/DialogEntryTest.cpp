#include "host/DialogEntry.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>

#include "host/ModuleResources.h"
#include "tests/host/ScriptedHostUi.h"

namespace {

// A dialog over the selection template whose handlers run the given work
// through the boundary, as the module's dialogs do.
class ProbeDialog : public GDialog {
public:
    explicit ProbeDialog(HINSTANCE instance) : GDialog(instance, kDialogSelection, nullptr) {}

    BOOL OnInitDialog() override {
        RunDialogEntry(*this, [&] {
            GDialog::OnInitDialog();
            if (init) init();
        });
        return TRUE;
    }
    void DoDataExchange(CDataExchange* exchange) override {
        RunDataExchange(*this, exchange, [&] {
            ++exchanges;
            if (exchange->m_bSaveAndValidate && save) save(exchange);
        });
    }
    BOOL OnCommand(WPARAM first, LPARAM second) override {
        BOOL handled = TRUE;
        RunDialogEntry(*this, [&] {
            if ((first & 0xFFFF) == kButton && command)
                command();
            else
                handled = GDialog::OnCommand(first, second);
        });
        return handled;
    }

    static constexpr uint32_t kButton = 3;  // "&All" of the template
    std::function<void()> init, command;
    std::function<void(CDataExchange*)> save;
    int exchanges = 0;
};

[[noreturn]] void OutOfMemory() { throw std::bad_alloc(); }

using DialogEntryTest = ScriptedDialogTest;

// Each handler that throws ends the dialog with kEngineExceptionStatus,
// which DoModal hands back; OK cannot turn it into IDOK.
TEST_F(DialogEntryTest, AHandlerThatThrowsEndsTheDialogWithTheExceptionStatus) {
    struct Case {
        const char* label;
        bool init, command, save;
        uint32_t pressed;
        size_t runs;  // times the user interface got the dialog
    };
    const Case cases[] = {
        {"its set-up", true, false, false, IDOK, 0},
        {"a command", false, true, false, ProbeDialog::kButton, 1},
        {"the exchange of OK", false, false, true, IDOK, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ui_ = ScriptedHostUi();
        ProbeDialog dialog(module_.instance());
        if (c.init) dialog.init = OutOfMemory;
        if (c.command) dialog.command = OutOfMemory;
        if (c.save) dialog.save = [](CDataExchange*) { OutOfMemory(); };
        ui_.dialogScripts.push_back([&](CDialog& d) {
            d.PressButton(c.pressed);
            EXPECT_FALSE(d.IsOpen());
        });
        EXPECT_EQ(dialog.DoModal(), kEngineExceptionStatus);
        EXPECT_EQ(ui_.Calls("dialog").size(), c.runs);
    }
}

// A refused exchange is the host's own: it reaches the host, which keeps
// the dialog open, and the dialog ends as the user then chooses.
TEST_F(DialogEntryTest, ARefusedExchangeGoesOnToTheHost) {
    ProbeDialog dialog(module_.instance());
    dialog.save = [](CDataExchange* exchange) { exchange->Fail(); };
    ui_.dialogScripts.push_back([&](CDialog& d) {
        d.PressButton(IDOK);
        EXPECT_TRUE(d.IsOpen());
        d.PressButton(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.exchanges, 2) << "loaded at the start, refused at OK";
}

}  // namespace
