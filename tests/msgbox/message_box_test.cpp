// Message boxes as a user meets them: answers by tap and key, captions, layout on the screen,
// the owner disabled meanwhile, and the owner's timer still running.
#include <gtest/gtest.h>

#include <string>

#include "device_session.h"

namespace {

// MessageBoxW returns only once the box is answered. Each test therefore gives its steps to
// owner.runSteps() before the call; they run while the box is up, and the last one has to queue
// the input that closes it.
class MessageBox : public DeviceSession {
protected:
    void SetUp() override {
        DeviceSession::SetUp();
        owner.create();
    }

    // The message box up now (the active window while it runs).
    static HWND box() { return GetActiveWindow(); }
    // The buffer starts as zeros, so a window without text gives an empty string. Text beyond 255
    // characters is cut to leave room for the terminator.
    static std::u16string textOf(HWND h) {
        char16_t buf[256] = {};
        GetWindowTextW(h, buf, 256);
        return buf;
    }
    // Looks only at direct children and needs the exact text, case included; null means no child
    // has it.
    static HWND buttonWithText(HWND dlg, const std::u16string& text) {
        for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (textOf(c) == text) return c;
        return nullptr;
    }

    OwnerWindow owner;
};

TEST_F(MessageBox, AnswersByKeyAndTap) {
    struct Case {
        const char* what;
        UINT type;
        // Runs while the box is up, so box() and the button lookup inside it find the box of this
        // case and not an earlier window.
        std::function<void()> act;
        int expected;
    };
    const Case cases[] = {
        {"Enter on OK", MB_OK, [] { queueKey(VK_RETURN); }, IDOK},
        {"Escape without Cancel means OK", MB_OK | MB_ICONERROR, [] { queueKey(VK_ESCAPE); }, IDOK},
        {"Escape with Cancel", MB_OKCANCEL, [] { queueKey(VK_ESCAPE); }, IDCANCEL},
        {"tap on OK", MB_OKCANCEL | MB_ICONINFORMATION, [] { queueTapCentre(buttonWithText(box(), u"OK")); }, IDOK},
        {"tap on Cancel", MB_OKCANCEL, [] { queueTapCentre(buttonWithText(box(), u"Cancel")); }, IDCANCEL},
        {"tap on No", MB_YESNO | MB_ICONWARNING, [] { queueTapCentre(buttonWithText(box(), u"No")); }, IDNO},
        {"Escape is ignored by Yes/No; Enter then says Yes", MB_YESNO,
         [] {
             // Both keys are queued together. Had Escape closed the box, the result would not be
             // IDYES, so the one expected value proves both that Escape is ignored and that Yes is
             // the default.
             queueKey(VK_ESCAPE);
             queueKey(VK_RETURN);
         },
         IDYES},
        {"close box without Cancel means OK", MB_OK,
         [] {
             // The close box is no child window that could be looked up by text, so the tap is
             // placed from the window's top right corner: 9 pixels in and 8 down.
             RECT r{};
             GetWindowRect(box(), &r);
             queueTap(r.right - 9, r.top + 8);
         },
         IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        owner.runSteps({c.act});
        EXPECT_EQ(MessageBoxW(owner.hwnd, u"Something happened.", u"ZORPA!", c.type), c.expected);
        // The owner is disabled while the box runs, so this must be checked after every way of
        // answering.
        EXPECT_TRUE(IsWindowEnabled(owner.hwnd));
    }
}

TEST_F(MessageBox, CaptionTextAndOwnerWhileUp) {
    struct Case {
        const char16_t* caption;
        const char16_t* shown;
    };
    // A null caption falls back to "Error", while an empty one stays empty; the two must not be
    // treated alike.
    const Case cases[] = {{u"Alarm", u"Alarm"}, {u"", u""}, {nullptr, u"Error"}};
    for (const Case& c : cases) {
        // The starting values are ones the checks reject, so a step that never ran cannot pass,
        // not even in the case with an empty caption.
        std::u16string title = u"?", text;
        BOOL ownerEnabled = TRUE;
        // The step only records what it sees, through references to locals that live until
        // MessageBoxW has returned; the checks follow after that.
        owner.runSteps({[&] {
            HWND b = box();
            title = textOf(b);
            text = textOf(GetDlgItem(b, 0xFFFF));
            ownerEnabled = IsWindowEnabled(owner.hwnd);
            queueKey(VK_RETURN);
        }});
        EXPECT_EQ(MessageBoxW(owner.hwnd, u"Error saving", c.caption, MB_OK), IDOK);
        EXPECT_EQ(title, c.shown);
        EXPECT_EQ(text, u"Error saving");
        EXPECT_FALSE(ownerEnabled);
        EXPECT_TRUE(IsWindowEnabled(owner.hwnd));
        EXPECT_EQ(GetActiveWindow(), owner.hwnd);
    }
}

TEST_F(MessageBox, WithoutOwnerStillRunsModally) {
    // The owner window still supplies the step, but the box is given no owner and so has no window
    // to disable.
    owner.runSteps({[] { queueKey(VK_RETURN); }});
    EXPECT_EQ(MessageBoxW(nullptr, u"NULL", u"", MB_OK), IDOK);
    EXPECT_TRUE(IsWindowEnabled(owner.hwnd));
}

TEST_F(MessageBox, LongTextWrapsWithinTheScreenAndIsCentredAboveTheTaskBar) {
    // The bottom 26 pixels are left out as the task bar; the box must be centred in the height
    // above them.
    const int screenW = GetSystemMetrics(SM_CXSCREEN), workH = GetSystemMetrics(SM_CYSCREEN) - 26;
    std::u16string longText;
    for (int i = 0; i < 12; ++i) longText += u"This reminder could not be saved to the data file. ";
    struct Seen {
        RECT window{}, text{};
    };
    // Shows one box and returns its rectangles. They are read inside the step because the box no
    // longer exists once MessageBoxW returns.
    auto measure = [&](const std::u16string& body) {
        Seen s;
        owner.runSteps({[&] {
            GetWindowRect(box(), &s.window);
            GetWindowRect(GetDlgItem(box(), 0xFFFF), &s.text);
            queueKey(VK_RETURN);
        }});
        MessageBoxW(owner.hwnd, body.c_str(), u"ZORPA!", MB_OK | MB_ICONWARNING);
        return s;
    };
    Seen shortBox = measure(u"Hi");
    Seen longBox = measure(longText);
    for (const Seen& s : {shortBox, longBox}) {
        EXPECT_GE(s.window.left, 0);
        EXPECT_LE(s.window.right, screenW);
        EXPECT_GE(s.window.top, 0);
        EXPECT_LE(s.window.bottom, workH);
        // Left plus right is twice the centre, so it should equal the screen width. An odd
        // remainder costs one: a box 101 wide at 69 on a 240 screen gives 69 + 170 = 239.
        EXPECT_LE(std::abs((s.window.left + s.window.right) - screenW), 1);
        EXPECT_LE(std::abs((s.window.top + s.window.bottom) - workH), 1);
        EXPECT_GE(s.text.left, s.window.left);
        EXPECT_LE(s.text.right, s.window.right);
    }
    EXPECT_GT(longBox.window.right - longBox.window.left, shortBox.window.right - shortBox.window.left);
    EXPECT_GE(longBox.window.right - longBox.window.left, screenW - 16);   // uses the width before it wraps
    EXPECT_GT(longBox.text.bottom - longBox.text.top, 5 * 13);             // several lines
}

TEST_F(MessageBox, OwnerTimerFiresWhileTheBoxIsUp) {
    SetTimer(owner.hwnd, 1, 5, nullptr);
    int ticks = 0;
    // The three empty steps let the box run for a while before the count is read, which gives the
    // 5 ms timer turns to fire.
    owner.runSteps({[] {}, [] {}, [] {}, [&] {
                        // The count is copied while the box is still up, so ticks that arrive
                        // after it closes cannot make the test pass.
                        ticks = owner.timerTicks;
                        queueKey(VK_RETURN);
                    }});
    EXPECT_EQ(MessageBoxW(owner.hwnd, u"Wait", u"ZORPA!", MB_OK), IDOK);
    KillTimer(owner.hwnd, 1);
    EXPECT_GT(ticks, 0);
}

TEST_F(MessageBox, LooksRight) {
    struct Case {
        const char* golden;
        const char16_t* text;
        const char16_t* caption;
        UINT type;
    };
    const Case cases[] = {
        {"ok_plain.png", u"Year must >= 2026", u"ZORPA!", MB_OK},
        {"error_icon.png", u"Could not create Month control", u"Error", MB_OK | MB_ICONERROR},
        {"warning_okcancel.png", u"The alarm sound file is missing. Play the default sound instead?", u"Alarm",
         MB_OKCANCEL | MB_ICONWARNING},
        {"information_yesno.png", u"You are in the past !", u"Day choice", MB_YESNO | MB_ICONINFORMATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        // The empty first step gives the box a turn before the screen is compared; Enter comes
        // after the comparison, since it takes the box away.
        owner.runSteps({[] {}, [&] {
                            expectScreenMatchesGolden(std::filesystem::path(CE_TEST_GOLDEN_DIR) / c.golden);
                            queueKey(VK_RETURN);
                        }});
        MessageBoxW(owner.hwnd, c.text, c.caption, c.type);
    }
}

}  // namespace
