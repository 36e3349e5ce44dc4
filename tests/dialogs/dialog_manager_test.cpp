// The dialog manager driven as a program uses it: templates in dialog units, modal loops,
// the focus rule, keyboard navigation, end codes and the owner's timer while a dialog is up.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "device_session.h"
#include "template_writer.h"

namespace {

// What the test dialog procedure saw, and what it should do; one per test.
struct Probe {
    HWND dialog = nullptr;
    WPARAM initWParam = 0;
    LPARAM initLParam = 0;
    BOOL initResult = TRUE;
    std::function<void(HWND)> onInit;            // runs inside WM_INITDIALOG
    std::vector<int> commands;                   // WM_COMMAND ids in order
    bool endOnCommand = true;                    // EndDialog(id) on every command
    int timerTicks = 0;
};
// A dialog procedure is a plain function and cannot capture the fixture, so it reaches the running
// test through this pointer. Tests reset with p = Probe{}, which assigns in place and leaves the
// pointer valid.
Probe* probe = nullptr;

// Records what arrives and answers TRUE for what it handled; FALSE leaves the message to the
// dialog manager's default handling.
BOOL probeProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            probe->dialog = dlg;
            probe->initWParam = wParam;
            probe->initLParam = lParam;
            if (probe->onInit) probe->onInit(dlg);
            // TRUE asks the dialog manager to set the focus to the control named in wParam; FALSE
            // says the procedure has set the focus itself.
            return probe->initResult;
        case WM_COMMAND:
            // Buttons only: edits report their own changes with other notification codes.
            if (HIWORD(wParam) != BN_CLICKED) return TRUE;
            probe->commands.push_back(LOWORD(wParam));
            // The button's id becomes the result of the modal call. Tests that need the dialog to
            // outlive a command clear endOnCommand.
            if (probe->endOnCommand) EndDialog(dlg, LOWORD(wParam));
            return TRUE;
        case WM_TIMER:
            // Watchdog: a test that lost its input ends here instead of hanging.
            if (wParam == 99) EndDialog(dlg, 999);
            return TRUE;
        default:
            return FALSE;
    }
}

class DialogManager : public DeviceSession {
protected:
    // The session has to be up before the owner window can be created, and probe is set before any
    // dialog can call probeProc.
    void SetUp() override {
        DeviceSession::SetUp();
        probe = &p;
        owner.create();
    }
    void TearDown() override {
        probe = nullptr;
        DeviceSession::TearDown();
    }

    // Runs `tmpl` modally over the owner; `steps` run one per owner timer tick while it is up.
    INT_PTR run(const std::vector<uint8_t>& tmpl, std::vector<std::function<void()>> steps = {}, LPARAM param = 0) {
        // The user's hook is copied out before p.onInit is replaced. The wrapper must hold that
        // copy, because calling p.onInit from inside it would call itself without end.
        auto userInit = p.onInit;
        p.onInit = [userInit](HWND dlg) {
            // Timer 99 is the watchdog probeProc looks for. After 3000 ms it ends the dialog with
            // 999, a code no test expects, so a stuck test fails instead of hanging. It is set
            // before the user's hook so that it covers whatever the hook does.
            SetTimer(dlg, 99, 3000, nullptr);
            if (userInit) userInit(dlg);
        };
        // An empty list leaves the owner alone, so steps that a test gave to owner.runSteps before
        // calling run stay in force.
        if (!steps.empty()) owner.runSteps(std::move(steps));
        // Returns only when the dialog has ended, so the template bytes and everything the steps
        // captured by reference stay alive while it is up.
        return DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()), owner.hwnd, probeProc,
                                       param);
    }

    // OK (default), Cancel, and an edit, a disabled button, a hidden button and a second edit in between.
    static std::vector<uint8_t> formTemplate() {
        // The order of the add calls is the tab order: 10, 20, 21, 11, OK, Cancel. Edit 10 is
        // therefore the first tab stop, which several tests rely on. Button 20 is disabled here,
        // while 21 is hidden by the Tab test itself.
        TemplateWriter w(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 0, 157, 99, u"Form");
        w.add(edit(10, WS_TABSTOP, 4, 4, 60, 12));
        w.add(button(20, u"Off", BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, 4, 20, 40, 12));
        w.add(button(21, u"Gone", BS_PUSHBUTTON | WS_TABSTOP, 50, 20, 40, 12));
        w.add(edit(11, WS_TABSTOP, 4, 36, 60, 12));
        w.add(button(IDOK, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 70, 80, 40, 14));
        w.add(button(IDCANCEL, u"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 114, 80, 40, 14));
        auto bytes = w.bytes();
        return bytes;
    }

    OwnerWindow owner;
    // Lives as long as the fixture, so the recorded values, such as the dialog's handle, can still
    // be read after the dialog is gone.
    Probe p;
};

TEST_F(DialogManager, ControlsLandAtTheirPixelPositionsForBaseUnits6x13) {
    TemplateWriter w(WS_POPUP | DS_MODALFRAME | DS_CENTER, 0, 0, 157, 99, u"");
    w.add(label(3, u"Page list", 2, 2, 56, 8));
    w.add(button(500, u"Up", BS_PUSHBUTTON, 2, 86, 26, 11));
    w.add(button(IDOK, u"OK", BS_DEFPUSHBUTTON, 73, 84, 39, 13));
    w.add(button(IDCANCEL, u"Cancel", BS_PUSHBUTTON, 116, 84, 39, 13));
    // The rectangles are written as position plus size because the two are converted separately.
    // For button 500, top is 86 * 13 / 8 = 139.75, so 140, and height is 11 * 13 / 8 = 17.875, so
    // 18. For OK, left is 73 * 6 / 4 = 109.5, so 110.
    struct Expected {
        int id;
        RECT client;   // left, top, right, bottom in the dialog's client area
    };
    // x * 6 / 4 and y * 13 / 8, each value rounded on its own (MulDiv).
    const Expected expected[] = {
        {3, {3, 3, 3 + 84, 3 + 13}},
        {500, {3, 140, 3 + 39, 140 + 18}},
        {IDOK, {110, 137, 110 + 59, 137 + 21}},
        {IDCANCEL, {174, 137, 174 + 59, 137 + 21}},
    };
    // The checks run inside WM_INITDIALOG, so the controls must already exist at their final
    // places when the procedure gets that message.
    p.onInit = [&](HWND dlg) {
        RECT client{};
        GetClientRect(dlg, &client);
        EXPECT_EQ(client.right, 236);   // 157 * 6 / 4 = 235.5
        EXPECT_EQ(client.bottom, 161);  // 99 * 13 / 8 = 160.9
        for (const Expected& e : expected) {
            RECT r{};
            GetWindowRect(GetDlgItem(dlg, e.id), &r);
            // GetWindowRect answers in screen coordinates. A null source window means the screen,
            // and the RECT is passed as its two corner points, hence the count of 2.
            MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
            EXPECT_EQ(r.left, e.client.left) << e.id;
            EXPECT_EQ(r.top, e.client.top) << e.id;
            EXPECT_EQ(r.right, e.client.right) << e.id;
            EXPECT_EQ(r.bottom, e.client.bottom) << e.id;
        }
        // This is button 500 given by its edges: right is 28 * 6 / 4 = 42 and bottom is 97 * 13 /
        // 8 = 157.625, so 158. Here that agrees with position plus size, 3 + 39 and 140 + 18.
        RECT units{2, 86, 28, 97};
        ASSERT_TRUE(MapDialogRect(dlg, &units));
        EXPECT_EQ(units.left, 3);
        EXPECT_EQ(units.top, 140);
        EXPECT_EQ(units.right, 42);
        EXPECT_EQ(units.bottom, 158);
        EndDialog(dlg, 5);
    };
    EXPECT_EQ(run(w.bytes()), 5);
    EXPECT_EQ(GetDialogBaseUnits(), MAKELONG(6, 13));
}

TEST_F(DialogManager, CentredDialogSitsInTheMiddleAboveTheTaskBar) {
    RECT window{};
    p.onInit = [&](HWND dlg) {
        GetWindowRect(dlg, &window);
        EndDialog(dlg, 1);
    };
    run(formTemplate());
    // The bottom 26 rows are taken off the height, so the dialog is centred in what remains rather
    // than on the full screen.
    const int screenW = GetSystemMetrics(SM_CXSCREEN), workH = GetSystemMetrics(SM_CYSCREEN) - 26;
    // left + right is twice the centre, which avoids a division. A difference of 1 therefore
    // allows half a pixel, as happens when the free space is odd.
    EXPECT_LE(std::abs((window.left + window.right) - screenW), 1);
    EXPECT_LE(std::abs((window.top + window.bottom) - workH), 1);
}

TEST_F(DialogManager, InitParameterReachesTheProcedure) {
    p.onInit = [](HWND dlg) { EndDialog(dlg, IDOK); };
    EXPECT_EQ(run(formTemplate(), {}, 0x1234), IDOK);
    EXPECT_EQ(p.initLParam, 0x1234);
}

TEST_F(DialogManager, FocusRuleBothWays) {
    struct Case {
        BOOL initResult;
        int setFocusTo;     // control the procedure focuses itself, 0 for none
        int expectedFocus;
    };
    // With TRUE the manager's choice, edit 10, wins even over a SetFocus to 11 made by the
    // procedure. With FALSE the procedure's own choice stays, whether it is an edit or a button.
    const Case cases[] = {{TRUE, 0, 10}, {TRUE, 11, 10}, {FALSE, 11, 11}, {FALSE, IDCANCEL, IDCANCEL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedFocus);
        p = Probe{};
        int firstTabStopId = -1;
        int focused = -1;
        p.initResult = c.initResult;
        p.onInit = [&](HWND dlg) {
            // WM_INITDIALOG brings in wParam the control that is due to get the focus. probeProc
            // stores it before it calls this hook, so it can be read here.
            firstTabStopId = GetDlgCtrlID(reinterpret_cast<HWND>(p.initWParam));
            if (c.setFocusTo) SetFocus(GetDlgItem(dlg, c.setFocusTo));
        };
        // The focus is read in a step and not in the hook, because the manager applies the rule
        // only after the procedure has returned from WM_INITDIALOG.
        owner.runSteps({[&] {
            focused = GetDlgCtrlID(GetFocus());
            EndDialog(p.dialog, IDOK);
        }});
        EXPECT_EQ(run(formTemplate()), IDOK);
        EXPECT_EQ(firstTabStopId, 10);
        EXPECT_EQ(focused, c.expectedFocus);
    }
}

TEST_F(DialogManager, TabAndShiftTabSkipDisabledAndHiddenControls) {
    std::vector<int> seen;
    // Keys and readings are separate steps, so the dialog's loop can handle each key before the
    // focus is looked at.
    auto record = [&] { seen.push_back(GetDlgCtrlID(GetFocus())); };
    p.onInit = [](HWND dlg) { ShowWindow(GetDlgItem(dlg, 21), SW_HIDE); };
    owner.runSteps({record, [] { queueKey(VK_TAB); }, record, [] { queueKey(VK_TAB); }, record, [] { queueKey(VK_TAB); }, record,
                    [] { queueKey(VK_TAB); }, record, [] { queueShiftTab(); }, record, [] { queueShiftTab(); }, record,
                    [&] { EndDialog(p.dialog, 7); }});
    EXPECT_EQ(run(formTemplate()), 7);
    // Forward from 10, Tab passes over 20 and 21 to 11, then goes to OK and Cancel and wraps to
    // 10. Shift+Tab wraps back to Cancel and then reaches OK.
    EXPECT_EQ(seen, (std::vector<int>{10, 11, IDOK, IDCANCEL, 10, IDCANCEL, IDOK}));
    // Moving the focus onto a button must not press it.
    EXPECT_TRUE(p.commands.empty());
}

TEST_F(DialogManager, EnterAndEscape) {
    struct Case {
        const char* what;
        std::function<void(HWND)> prepare;   // in WM_INITDIALOG
        uint32_t vk;
        INT_PTR expected;
    };
    const Case cases[] = {
        {"Enter in an edit presses the default button", nullptr, VK_RETURN, IDOK},
        {"Enter presses the default set with DM_SETDEFID",
         [](HWND dlg) { SendMessageW(dlg, DM_SETDEFID, IDCANCEL, 0); }, VK_RETURN, IDCANCEL},
        {"Enter on a focused push button presses it", [](HWND dlg) { SetFocus(GetDlgItem(dlg, IDCANCEL)); },
         VK_RETURN, IDCANCEL},
        {"Escape sends IDCANCEL", nullptr, VK_ESCAPE, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p = Probe{};
        // A case with a prepare step sets its own focus, so the procedure has to answer FALSE to
        // keep it. The others answer TRUE and start in edit 10.
        p.initResult = c.prepare ? FALSE : TRUE;
        p.onInit = [&](HWND dlg) {
            if (c.prepare) {
                // Since the answer will be FALSE, the focus is put into the edit by hand first.
                // The DM_SETDEFID case then presses Enter from an edit, and the push button case
                // moves the focus on to Cancel.
                SetFocus(GetDlgItem(dlg, 10));
                c.prepare(dlg);
            }
        };
        uint32_t vk = c.vk;
        owner.runSteps({[vk] { queueKey(vk); }});
        EXPECT_EQ(run(formTemplate()), c.expected);
        // One key must give one command; a second entry would mean that the key was handled twice.
        EXPECT_EQ(p.commands, (std::vector<int>{static_cast<int>(c.expected)}));
    }
}

// A multi-line edit keeps Enter only with ES_WANTRETURN; Escape and Tab are the dialog's, as key-downs and as
// the characters the keys bring.
TEST_F(DialogManager, MultiLineEditLeavesEnterEscapeAndTabToTheDialog) {
    using K = ce::host::InputEvent::Kind;
    // The key-down carries its character too, so the test covers both the key message and the
    // character message that follows from it.
    const auto keyWithChar = [](uint32_t vk, char16_t ch) {
        ce::host::InputEvent down{K::KeyDown};
        down.vk = vk;
        down.ch = ch;
        ce::kernel::injectInput(down);
        ce::kernel::injectInput({K::KeyUp, 0, 0, vk});
    };
    struct Case { const char* what; DWORD style; std::vector<std::pair<uint32_t, char16_t>> keys; INT_PTR expected;
                  const char16_t* text; };
    // In the second case Enter stays in the edit as a line break and only Escape reaches the
    // dialog. In the last, two Tabs go from the edit to OK and on to Cancel, which Enter then
    // presses; the empty text shows that no tab character was typed.
    const Case cases[] = {
        {"Enter presses the default button", ES_MULTILINE, {{VK_RETURN, u'\r'}}, IDOK, u""},
        {"ES_WANTRETURN keeps Enter", ES_MULTILINE | ES_WANTRETURN, {{VK_RETURN, u'\r'}, {VK_ESCAPE, 0x1B}}, IDCANCEL,
         u"\r\n"},
        {"Escape cancels", ES_MULTILINE | ES_WANTRETURN, {{VK_ESCAPE, 0x1B}}, IDCANCEL, u""},
        {"Tab moves on twice", ES_MULTILINE, {{VK_TAB, u'\t'}, {VK_TAB, u'\t'}, {VK_RETURN, u'\r'}}, IDCANCEL, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p = Probe{};
        TemplateWriter w(WS_POPUP | DS_MODALFRAME, 0, 0, 157, 99, u"");
        w.add(edit(10, c.style | WS_TABSTOP, 4, 4, 100, 40));
        w.add(button(IDOK, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 70, 80, 40, 14));
        w.add(button(IDCANCEL, u"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 114, 80, 40, 14));
        std::u16string text;
        // The dialog must outlive its commands here: all the keys are sent in one step, and the
        // edit's text can be read only while the control still exists.
        p.endOnCommand = false;
        p.onInit = [&](HWND dlg) { SetFocus(GetDlgItem(dlg, 10)); };
        p.initResult = FALSE;
        const auto keys = c.keys;
        owner.runSteps({[keys, keyWithChar] {
                            for (const auto& [vk, ch] : keys) keyWithChar(vk, ch);
                        },
                        [&] {
                            char16_t buf[16] = {};
                            GetDlgItemTextW(p.dialog, 10, buf, 16);
                            text = buf;
                            // The last command becomes the result. With no command at all it is
                            // -1, which matches no case.
                            EndDialog(p.dialog, p.commands.empty() ? -1 : p.commands.back());
                        }});
        EXPECT_EQ(run(w.bytes()), c.expected);
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(DialogManager, EnterWithoutDefaultButtonSendsIdOk) {
    TemplateWriter w(WS_POPUP | DS_MODALFRAME, 0, 0, 100, 50, u"");
    w.add(edit(10, WS_TABSTOP, 4, 4, 60, 12));
    owner.runSteps({[] { queueKey(VK_RETURN); }});
    // The template has no control with the id IDOK, so the command comes from the dialog manager.
    // Its notification code must still be 0, the value of BN_CLICKED, or probeProc would not
    // record it.
    EXPECT_EQ(run(w.bytes()), IDOK);
    EXPECT_EQ(p.commands, (std::vector<int>{IDOK}));
}

TEST_F(DialogManager, ArrowsMoveWithinARadioGroupAndChooseTheButton) {
    TemplateWriter w(WS_POPUP | DS_MODALFRAME, 0, 0, 120, 80, u"");
    // WS_GROUP on 501 opens the group and WS_GROUP on OK closes it, so the arrows move between 501
    // and 500 only. The order in the group is that of the template, not of the ids.
    w.add(button(501, u"Alarm at...", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 7, 6, 104, 11));
    w.add(button(500, u"Alarm in...", BS_AUTORADIOBUTTON, 7, 20, 104, 11));
    w.add(button(IDOK, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 7, 40, 50, 14));
    // Choosing a radio button may report a click as well, and that must not end the dialog in the
    // middle of the test.
    p.endOnCommand = false;
    std::vector<int> focus;
    UINT checked500 = 0, checked501 = 0;
    p.onInit = [](HWND dlg) { CheckRadioButton(dlg, 500, 501, 501); };
    owner.runSteps({[] { queueKey(VK_DOWN); }, [&] { focus.push_back(GetDlgCtrlID(GetFocus())); },
                    [&] {
                        // The check marks are read before the second arrow key is queued, since
                        // that key moves the choice back to 501.
                        checked500 = IsDlgButtonChecked(p.dialog, 500);
                        checked501 = IsDlgButtonChecked(p.dialog, 501);
                        queueKey(VK_DOWN);   // wraps to the first of the group
                    },
                    [&] {
                        focus.push_back(GetDlgCtrlID(GetFocus()));
                        EndDialog(p.dialog, 3);
                    }});
    EXPECT_EQ(run(w.bytes()), 3);
    EXPECT_EQ(focus, (std::vector<int>{500, 501}));
    EXPECT_EQ(checked500, static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(checked501, static_cast<UINT>(BST_UNCHECKED));
}

TEST_F(DialogManager, CloseBoxTapSendsIdCancel) {
    RECT r{};
    owner.runSteps({[&] {
        // The rectangle is read in a step because the dialog exists only while run is active. It
        // is in screen coordinates, as the tap is.
        GetWindowRect(p.dialog, &r);
        // The close box sits at the right end of the caption bar.
        queueTap(r.right - 9, r.top + 8);
    }});
    EXPECT_EQ(run(formTemplate()), IDCANCEL);
    EXPECT_EQ(p.commands, (std::vector<int>{IDCANCEL}));
}

TEST_F(DialogManager, OwnerIsDisabledWhileModalAndActiveAgainAfter) {
    BOOL enabledDuring = TRUE;
    HWND activeDuring = nullptr;
    owner.runSteps({[&] {
        enabledDuring = IsWindowEnabled(owner.hwnd);
        activeDuring = GetActiveWindow();
        queueKey(VK_ESCAPE);
    }});
    EXPECT_EQ(run(formTemplate()), IDCANCEL);
    EXPECT_FALSE(enabledDuring);
    EXPECT_EQ(activeDuring, p.dialog);
    EXPECT_TRUE(IsWindowEnabled(owner.hwnd));
    // p.dialog still holds the old handle, which must no longer name a window once the modal call
    // has returned.
    EXPECT_FALSE(IsWindow(p.dialog));
    // Activation has to go back to the owner, which is possible only because it has been enabled
    // again.
    EXPECT_EQ(GetActiveWindow(), owner.hwnd);
}

TEST_F(DialogManager, OwnerTimerStillFiresWhileModal) {
    SetTimer(owner.hwnd, 1, 10, nullptr);
    int ticksWhenClosed = 0;
    // The four empty steps only let time pass in the dialog's own loop, so the owner's 10 ms timer
    // gets a chance to be delivered there before Escape closes the dialog.
    owner.runSteps({[] {}, [] {}, [] {}, [] {}, [&] {
                        ticksWhenClosed = owner.timerTicks;
                        queueKey(VK_ESCAPE);
                    }});
    EXPECT_EQ(run(formTemplate()), IDCANCEL);
    KillTimer(owner.hwnd, 1);
    EXPECT_GT(ticksWhenClosed, 0);
}

TEST_F(DialogManager, EndDialogCodes) {
    // Zero and negative values must come back unchanged like the others, although the modal call
    // also uses such values to report failure.
    const INT_PTR codes[] = {0, 1, 2, 200, 1010, -5};
    for (INT_PTR code : codes) {
        SCOPED_TRACE(code);
        p = Probe{};
        p.onInit = [code](HWND dlg) { EndDialog(dlg, code); };
        EXPECT_EQ(run(formTemplate()), code);
        EXPECT_FALSE(IsWindow(p.dialog));
    }
    EXPECT_FALSE(EndDialog(owner.hwnd, 1));   // not a dialog
}

TEST_F(DialogManager, QuitDuringTheLoopEndsTheDialogAndIsPostedAgain) {
    owner.runSteps({[] { PostQuitMessage(42); }});
    // The dialog's loop takes WM_QUIT from the queue and ends with 0. It has to post the message
    // again with the same exit code, or the program's outer loop would never learn that it should
    // stop.
    EXPECT_EQ(run(formTemplate()), 0);
    EXPECT_FALSE(IsWindow(p.dialog));
    MSG m{};
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 42u);
}

TEST_F(DialogManager, MalformedTemplatesFailWithoutAWindow) {
    // An unknown control class can come to light after the dialog window itself has been made, so
    // the window count is compared to show that nothing is left behind.
    size_t before = ce::kernel::windowCount();
    TemplateWriter unknownClass(WS_POPUP, 0, 0, 50, 50, u"", u"");
    TemplateWriter::Item item;
    item.className = u"NoSuchClass";
    unknownClass.add(item);
    std::vector<uint8_t> extended = {1, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (const auto& tmpl : {unknownClass.bytes(), extended}) {
        // The two calls report failure differently: the modal one returns -1, so that it cannot be
        // taken for an end code of 0, and the modeless one returns a null handle.
        EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()), owner.hwnd,
                                          probeProc, 0),
                  -1);
        EXPECT_EQ(CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()), owner.hwnd,
                                             probeProc, 0),
                  nullptr);
    }
    EXPECT_EQ(ce::kernel::windowCount(), before);
    // A modal call disables its owner, so a failed one must not leave the owner unable to take
    // input.
    EXPECT_TRUE(IsWindowEnabled(owner.hwnd));
}

// A template's units are multiplied by its font's base units: the largest units with a huge font must not
// make a window (and its backing store) tens of thousands of pixels wide.
TEST_F(DialogManager, HugeTemplateSizesAreKeptWithinTwiceTheScreen) {
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    struct Case {
        short cx, cy;
        WORD points;
    } cases[] = {{32767, 32767, 8}, {83, 32, 0xFF8E}, {32767, 100, 200}};
    for (const Case& c : cases) {
        TemplateWriter big(WS_POPUP | WS_CAPTION, 0, 0, c.cx, c.cy, u"Big", u"MS Sans Serif", c.points);
        big.add(label(10, u"text", 0, 0, c.cx, c.cy));
        auto bytes = big.bytes();
        HWND dialog = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()),
                                                 owner.hwnd, probeProc, 0);
        // An oversized template must still give a dialog; it is cut down, not refused.
        ASSERT_NE(dialog, nullptr) << c.cx << "x" << c.cy << " at " << c.points << " points";
        RECT wr{};
        GetWindowRect(dialog, &wr);
        EXPECT_LE(wr.right - wr.left, 2 * screenW + 2) << c.cx << "x" << c.cy << " at " << c.points << " points";
        EXPECT_LE(wr.bottom - wr.top, 2 * screenH + 40) << c.cx << "x" << c.cy << " at " << c.points << " points";
        // Showing and updating makes the reduced window paint as well. It is modeless, so
        // DestroyWindow removes it and not EndDialog.
        ShowWindow(dialog, SW_SHOW);
        UpdateWindow(dialog);
        DestroyWindow(dialog);
    }
}

TEST_F(DialogManager, ItemHelpersReadAndWriteControls) {
    p.onInit = [](HWND dlg) {
        EXPECT_TRUE(SetDlgItemInt(dlg, 10, static_cast<UINT>(-17), TRUE));
        BOOL ok = FALSE;
        EXPECT_EQ(static_cast<int>(GetDlgItemInt(dlg, 10, &ok, TRUE)), -17);
        EXPECT_TRUE(ok);
        // The control holds "-17", which has a sign and so is no unsigned number. ok was TRUE just
        // before, so this shows that the call really writes the flag.
        GetDlgItemInt(dlg, 10, &ok, FALSE);
        EXPECT_FALSE(ok);
        SetDlgItemTextW(dlg, 11, u"");
        GetDlgItemInt(dlg, 11, &ok, FALSE);
        EXPECT_FALSE(ok);
        // Filled with x so that the terminator checked below must have been written by the call.
        char16_t buf[2] = {u'x', u'x'};
        SetDlgItemTextW(dlg, 11, u"PM");
        EXPECT_EQ(GetDlgItemTextW(dlg, 11, buf, 2), 1u);   // a two-unit buffer holds the first character
        EXPECT_EQ(buf[0], u'P');
        EXPECT_EQ(buf[1], 0);
        // An id without a control copies nothing but still has to clear the buffer, which holds P
        // at this point.
        EXPECT_EQ(GetDlgItemTextW(dlg, 999, buf, 2), 0u);
        EXPECT_EQ(buf[0], 0);
        EXPECT_EQ(SendDlgItemMessageW(dlg, 999, WM_GETTEXTLENGTH, 0, 0), 0);
        SetWindowLongW(dlg, DWL_USER, 0x5A5A);
        EXPECT_EQ(GetWindowLongW(dlg, DWL_USER), 0x5A5A);
        EndDialog(dlg, 9);
    };
    EXPECT_EQ(run(formTemplate()), 9);
}

TEST_F(DialogManager, ModelessDialogRunsFromTheProgramLoop) {
    std::vector<uint8_t> tmpl = formTemplate();
    // EndDialog belongs to modal dialogs. This one only records its commands, and the test
    // destroys it at the end.
    p.endOnCommand = false;
    HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()), owner.hwnd,
                                          probeProc, 0);
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(IsWindowVisible(dlg));   // the template has no WS_VISIBLE
    // Unlike a modal dialog, a modeless one leaves its owner enabled.
    EXPECT_TRUE(IsWindowEnabled(owner.hwnd));
    ShowWindow(dlg, SW_SHOW);
    SetFocus(GetDlgItem(dlg, 10));
    queueKey(VK_ESCAPE);
    MSG m{};
    // PeekMessageW does not wait, so the loop ends on the first command or on an empty queue and
    // needs no watchdog.
    while (p.commands.empty() && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        // The dialog must see each message first, because turning Escape into IDCANCEL happens in
        // this call. A message it has handled must not be dispatched a second time.
        if (!IsDialogMessageW(dlg, &m)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }
    EXPECT_EQ(p.commands, (std::vector<int>{IDCANCEL}));
    DestroyWindow(dlg);
}

}  // namespace

namespace {

TEST_F(DialogManager, LooksRight) {
    TemplateWriter w(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 5, 5, 157, 127,
                     u"Alarm setting");
    w.add(button(IDOK, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 7, 103, 50, 14));
    w.add(button(IDCANCEL, u"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 100, 103, 50, 14));
    w.add(button(501, u"Alarm at...", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 7, 6, 104, 11));
    w.add(button(500, u"Alarm in...", BS_AUTORADIOBUTTON, 7, 62, 104, 11));
    w.add(edit(114, ES_NUMBER | WS_TABSTOP, 10, 76, 26, 12));
    w.add(label(3, u"hour(s)", 51, 79, 28, 9));
    w.add(edit(119, ES_READONLY, 10, 20, 71, 12));
    p.endOnCommand = false;
    // FALSE keeps the focus set in the hook below; TRUE would move it to the first tab stop.
    p.initResult = FALSE;
    p.onInit = [](HWND dlg) {
        CheckDlgButton(dlg, 500, BST_CHECKED);
        SetDlgItemInt(dlg, 114, 0, FALSE);
        SetDlgItemTextW(dlg, 119, u"5 March 2000");
        // Not an edit: a blinking caret would make the picture depend on the moment it is taken.
        SetFocus(GetDlgItem(dlg, IDCANCEL));
    };
    // The empty first step gives the dialog a turn of its loop before the picture is taken.
    owner.runSteps({[] {}, [&] {
                        expectScreenMatchesGolden(std::filesystem::path(CE_TEST_GOLDEN_DIR) / "alarm_like_dialog.png");
                        EndDialog(p.dialog, 1);
                    }});
    EXPECT_EQ(run(w.bytes()), 1);
}

}  // namespace

namespace {

// A modal dialog owned by a modal dialog (a day choice over an alarm dialog), and a message box
// over a dialog: each disables only its own owner, and focus comes back to where it was.
TEST_F(DialogManager, NestedModalsGiveBackTheirOwnerAndItsFocus) {
    TemplateWriter innerTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 0, 175, 114, u"");
    innerTemplate.add(button(1010, u"1", BS_PUSHBUTTON | WS_TABSTOP, 19, 15, 14, 14));
    const std::vector<uint8_t> inner = innerTemplate.bytes();

    // The flags start at the opposite of what is expected, so a step that never ran fails the test
    // instead of passing unnoticed.
    struct Seen {
        BOOL outerEnabled = TRUE, mainEnabled = TRUE;
        INT_PTR innerResult = 0;
        int messageBoxResult = 0;
        int focusAfter = 0;
        HWND activeAfter = nullptr;
        BOOL outerEnabledAfter = FALSE;
    } seen;
    p.endOnCommand = false;
    p.initResult = FALSE;
    p.onInit = [](HWND dlg) { SetFocus(GetDlgItem(dlg, 11)); };
    static const std::vector<uint8_t>* innerBytes = nullptr;
    innerBytes = &inner;
    owner.runSteps({[&] {
                        // While the inner dialog is up, the steps keep running from its loop.
                        owner.then([&] {
                            seen.outerEnabled = IsWindowEnabled(p.dialog);
                            seen.mainEnabled = IsWindowEnabled(owner.hwnd);
                            // The active window is the inner dialog by now, which is how its
                            // button is found without keeping a handle.
                            queueTapCentre(GetDlgItem(GetActiveWindow(), 1010));
                        });
                        // The inner dialog has a procedure of its own that captures nothing, as a
                        // plain function pointer is needed. It leaves the shared probe alone, so
                        // p.dialog goes on naming the outer dialog.
                        seen.innerResult = DialogBoxIndirectParamW(
                            nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(innerBytes->data()), p.dialog,
                            [](HWND d, UINT m, WPARAM w, LPARAM) -> BOOL {
                                if (m == WM_COMMAND && HIWORD(w) == BN_CLICKED) EndDialog(d, LOWORD(w));
                                return m == WM_INITDIALOG || m == WM_COMMAND;
                            },
                            0);
                    },
                    [&] {
                        // Queued before MessageBoxW for the same reason: that call also returns
                        // only once its box is closed.
                        owner.then([] { queueKey(VK_RETURN); });
                        seen.messageBoxResult = MessageBoxW(p.dialog, u"You are in the past !", u"Day choice", MB_OK);
                    },
                    [&] {
                        // Edit 11 is not the first tab stop, so finding the focus there shows that
                        // it was given back and not merely set anew.
                        seen.focusAfter = GetDlgCtrlID(GetFocus());
                        seen.activeAfter = GetActiveWindow();
                        seen.outerEnabledAfter = IsWindowEnabled(p.dialog);
                        EndDialog(p.dialog, 4);
                    }});
    EXPECT_EQ(run(formTemplate()), 4);
    EXPECT_EQ(seen.innerResult, 1010);
    EXPECT_FALSE(seen.outerEnabled);
    EXPECT_FALSE(seen.mainEnabled);
    EXPECT_EQ(seen.messageBoxResult, IDOK);
    EXPECT_TRUE(seen.outerEnabledAfter);
    EXPECT_EQ(seen.activeAfter, p.dialog);
    EXPECT_EQ(seen.focusAfter, 11);
    EXPECT_TRUE(IsWindowEnabled(owner.hwnd));
}

}  // namespace

namespace {

// Tabbing onto a push button lends it the default look (and Enter presses it); leaving gives it back.
TEST_F(DialogManager, DefaultLookFollowsAFocusedPushButton) {
    // The button type sits in the low bits of the style, so the mask is needed to compare it
    // without the other style flags.
    auto isDefault = [this](int id) {
        return (GetWindowLongW(GetDlgItem(p.dialog, id), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    };
    std::vector<std::pair<bool, bool>> looks;   // (OK looks default, Cancel looks default)
    // Both buttons are recorded together, so a moment with two default looks, or with none, would
    // show up.
    auto record = [&] { looks.emplace_back(isDefault(IDOK), isDefault(IDCANCEL)); };
    p.endOnCommand = false;
    p.initResult = FALSE;
    // Starts in edit 11, the tab stop just before OK, so that the Tabs lead to OK, to Cancel and
    // then around to edit 10.
    p.onInit = [](HWND dlg) { SetFocus(GetDlgItem(dlg, 11)); };
    owner.runSteps({record, [] { queueKey(VK_TAB); }, record, [] { queueKey(VK_TAB); }, record, [] { queueKey(VK_TAB); }, record,
                    [&] { EndDialog(p.dialog, 6); }});
    EXPECT_EQ(run(formTemplate()), 6);
    using L = std::pair<bool, bool>;
    // Edit 11, then OK, then Cancel, then edit 10 again.
    EXPECT_EQ(looks, (std::vector<L>{L{true, false}, L{true, false}, L{false, true}, L{true, false}}));
}

}  // namespace
