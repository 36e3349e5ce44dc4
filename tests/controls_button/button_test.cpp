// The BUTTON and STATIC controls in a running device: what the parent hears for taps, keys and program
// messages, radio groups, taps passing through group boxes and labels, and how they look.
#include <functional>

#include "session.h"

namespace {

using ctla::Note;
using ctla::Session;

// Creates BUTTON and STATIC controls as children of the session's parent window, works them with
// the stylus, keys or messages, and checks what the parent recorded and what the controls answer.
// ButtonAction runs one table row per test: create, clear the record, act, pump, then compare the
// notifications, the final check state and the capture. The Buttons tests cover state bits, dialog
// codes, refused kinds, radio groups, taps that go through a control, and images, and end with one
// picture of many looks. The record is shared by all controls of a test, so it is cleared before
// an action whose notifications are compared.
constexpr int kId = 1004;

struct Expect {
    int code;
    // Shows whether the state changed before or after the parent was told: on its first tap an
    // automatic check box already reads 1 here, a plain one still reads 0.
    LRESULT check;   // BM_GETCHECK while the parent handles the notification
};

struct ButtonCase {
    // Becomes part of the gtest name, so it has to be unique in the table and made of letters,
    // digits and underscores.
    const char* name;
    DWORD style;
    std::function<void(HWND)> action;
    std::vector<Expect> notes;
    LRESULT finalCheck;
};

class ButtonAction : public Session, public ::testing::WithParamInterface<ButtonCase> {};

// Whole lists are compared, so a missing, extra or misplaced notification fails the row just as a
// wrong code does.
TEST_P(ButtonAction, NotifiesAsDocumented) {
    const auto& c = GetParam();
    HWND button = child(u"BUTTON", c.style, u"Zorpa in", 20, 20, 76, 26, kId);
    ASSERT_NE(button, nullptr);
    rec.notes.clear();
    c.action(button);
    pump();
    std::vector<Note> expected;
    // Id and caption are the same for the whole table, so a row gives only the code and the check
    // state.
    for (const Expect& e : c.notes) expected.push_back(Note{kId, e.code, u"Zorpa in", e.check});
    EXPECT_EQ(rec.notes, expected);
    EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), c.finalCheck);
    // Whatever the action was, a slide off the button or a tap on a disabled one included, the
    // capture must not be left behind.
    EXPECT_EQ(GetCapture(), nullptr);
}

// The point is relative to the button and lies inside its 76 by 26 pixels. The sliding cases use x
// = 150 to be clearly outside.
void tapMiddle(HWND b) { Session::tap(b, 30, 12); }
void send(HWND b, UINT msg, WPARAM w = 0) { SendMessageW(b, msg, w, 0); }

INSTANTIATE_TEST_SUITE_P(
    Button, ButtonAction,
    ::testing::Values(
        ButtonCase{"AutoCheckBoxTogglesBeforeNotifying", BS_AUTOCHECKBOX, tapMiddle, {{BN_CLICKED, 1}}, 1},
        ButtonCase{"AutoCheckBoxTogglesBack", BS_AUTOCHECKBOX,
                   [](HWND b) {
                       // Two taps on the same spot have to count as two clicks, 0 to 1 and back to
                       // 0.
                       tapMiddle(b);
                       tapMiddle(b);
                   },
                   {{BN_CLICKED, 1}, {BN_CLICKED, 0}}, 0},
        ButtonCase{"PlainCheckBoxLeavesStateToParent", BS_CHECKBOX, tapMiddle, {{BN_CLICKED, 0}}, 0},
        ButtonCase{"AutoThreeStateCycles", BS_AUTO3STATE,
                   [](HWND b) {
                       // Three taps end at the state they started from, so only the notifications
                       // 1, 2, 0 prove that the button went round.
                       for (int i = 0; i < 3; ++i) tapMiddle(b);
                   },
                   {{BN_CLICKED, 1}, {BN_CLICKED, 2}, {BN_CLICKED, 0}}, 0},
        ButtonCase{"SetCheckIsSilent", BS_AUTOCHECKBOX, [](HWND b) { send(b, BM_SETCHECK, BST_CHECKED); }, {}, 1},
        ButtonCase{"IndeterminateOnlyForThreeState", BS_AUTOCHECKBOX,
                   [](HWND b) { send(b, BM_SETCHECK, BST_INDETERMINATE); }, {}, 1},
        ButtonCase{"PushButtonHasNoCheck", BS_PUSHBUTTON,
                   [](HWND b) {
                       // A push button drops the check it is sent: it reads 0 both during the
                       // click that follows and at the end.
                       send(b, BM_SETCHECK, BST_CHECKED);
                       tapMiddle(b);
                   },
                   {{BN_CLICKED, 0}}, 0},
        ButtonCase{"SlidingOffCancels", BS_AUTOCHECKBOX,
                   [](HWND b) {
                       // Released at x = 150, beyond the 76 pixels of width, the press neither
                       // notifies nor toggles.
                       Session::down(b, 30, 12);
                       Session::move(b, 150, 12);
                       Session::up(b, 150, 12);
                   },
                   {}, 0},
        ButtonCase{"SlidingBackOnClicks", BS_PUSHBUTTON,
                   [](HWND b) {
                       // Where the stylus is lifted decides. Having left the button on the way
                       // does not cancel the click once it is back inside.
                       Session::down(b, 30, 12);
                       Session::move(b, 150, 12);
                       Session::move(b, 31, 12);
                       Session::up(b, 31, 12);
                   },
                   {{BN_CLICKED, 0}}, 0},
        ButtonCase{"SpaceClicksFocusedButton", BS_AUTOCHECKBOX,
                   [](HWND b) {
                       // Session::key names no window, so the button needs the focus to get the
                       // space.
                       SetFocus(b);
                       Session::key(VK_SPACE, u' ');
                   },
                   {{BN_CLICKED, 1}}, 1},
        ButtonCase{"ClickMessage", BS_AUTOCHECKBOX, [](HWND b) { send(b, BM_CLICK); }, {{BN_CLICKED, 1}}, 1},
        ButtonCase{"DisabledIgnoresTapsAndClicks", BS_AUTOCHECKBOX | WS_DISABLED,
                   [](HWND b) {
                       // Being disabled stops BM_CLICK as well as the stylus, so a program cannot
                       // click such a button by message either.
                       tapMiddle(b);
                       send(b, BM_CLICK);
                   },
                   {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

class Buttons : public Session {};

TEST_F(Buttons, StateShowsPressFocusAndCheck) {
    HWND b = child(u"BUTTON", BS_PUSHBUTTON, u"OK", 20, 20, 60, 20);
    EXPECT_EQ(SendMessageW(b, BM_GETSTATE, 0, 0), 0);
    down(b, 10, 10);
    EXPECT_EQ(SendMessageW(b, BM_GETSTATE, 0, 0), BST_PUSHED | BST_FOCUS);
    EXPECT_EQ(GetCapture(), b);
    // x = 100 is outside the 60 pixel wide button, so the pushed bit goes while the focus gained
    // by the press stays.
    move(b, 100, 10);
    EXPECT_EQ(SendMessageW(b, BM_GETSTATE, 0, 0), BST_FOCUS);
    up(b, 100, 10);
    // BM_SETSTATE changes the pushed bit alone. BST_FOCUS in the next answer is still left from
    // the earlier press.
    SendMessageW(b, BM_SETSTATE, TRUE, 0);
    EXPECT_EQ(SendMessageW(b, BM_GETSTATE, 0, 0), BST_PUSHED | BST_FOCUS);
    SendMessageW(b, BM_SETSTATE, FALSE, 0);

    // The first button still has the focus, so this one's state is its check and nothing else.
    HWND box = child(u"BUTTON", BS_AUTOCHECKBOX, u"box", 20, 60, 60, 20, 2);
    SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageW(box, BM_GETSTATE, 0, 0), BST_CHECKED);
}

TEST_F(Buttons, DialogCodesByKind) {
    struct Case { DWORD style; LRESULT code; };
    int id = 10;
    for (Case c : {Case{BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON}, Case{BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
                   Case{BS_AUTOCHECKBOX, DLGC_BUTTON}, Case{BS_RADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
                   Case{BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON}, Case{BS_GROUPBOX, DLGC_STATIC}}) {
        HWND b = child(u"BUTTON", c.style, u"x", 10, 10, 50, 20, id++);
        EXPECT_EQ(SendMessageW(b, WM_GETDLGCODE, 0, 0), c.code) << c.style;
    }
    // The dialog manager moves the default with BM_SETSTYLE.
    HWND b = child(u"BUTTON", BS_PUSHBUTTON, u"x", 10, 10, 50, 20, id);
    SendMessageW(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(SendMessageW(b, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    // BM_SETSTYLE is given only a button kind, which must replace the old kind and leave window
    // bits such as WS_VISIBLE alone.
    EXPECT_TRUE(GetWindowLongW(b, GWL_STYLE) & WS_VISIBLE);
}

TEST_F(Buttons, KindsItDoesNotDrawAreRefused) {
    for (DWORD type : {0x8u, 0xAu, 0xBu, 0xCu, 0xFu}) {
        // Clears the error of the round before, which would otherwise satisfy the check below even
        // if this refusal set none.
        SetLastError(0);
        EXPECT_EQ(child(u"BUTTON", type, u"x", 10, 10, 50, 20, 40), nullptr) << type;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << type;
    }
    // Goes through the kinds that are drawn. 8 lies within the range but is one of those refused
    // above, so it is skipped.
    for (DWORD type = BS_PUSHBUTTON; type <= BS_AUTORADIOBUTTON; ++type)
        if (type != 8) {
            EXPECT_NE(child(u"BUTTON", type, u"x", 10, 10, 50, 20, 41), nullptr) << type;
        }
}

TEST_F(Buttons, AutoRadioClearsOnlyItsOwnGroup) {
    // A group runs in creation order from one WS_GROUP to the next: at, box, in and plain belong
    // together, and other starts a new group.
    HWND at = child(u"BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, u"Alarm at...", 10, 10, 100, 16, 501);
    HWND box = child(u"BUTTON", BS_AUTOCHECKBOX, u"box", 10, 30, 100, 16, 7);
    HWND in = child(u"BUTTON", BS_AUTORADIOBUTTON, u"Alarm in...", 10, 50, 100, 16, 500);
    HWND plain = child(u"BUTTON", BS_RADIOBUTTON, u"plain", 10, 70, 100, 16, 502);
    HWND other = child(u"BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, u"other", 10, 90, 100, 16, 600);
    // All but in start checked, so each button that the tap could clear has a check to lose, and
    // those it must spare have one to keep.
    for (HWND h : {at, box, plain, other}) SendMessageW(h, BM_SETCHECK, BST_CHECKED, 0);
    rec.notes.clear();

    tap(in, 5, 8);
    EXPECT_EQ(SendMessageW(in, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(at, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // A radio button that is not automatic is cleared too: being a radio button in the group is
    // enough.
    EXPECT_EQ(SendMessageW(plain, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);     // not a radio button
    EXPECT_EQ(SendMessageW(other, BM_GETCHECK, 0, 0), BST_CHECKED);   // another group
    // Exactly one note: the buttons that lose their check do so without telling the parent.
    EXPECT_EQ(rec.notes, (std::vector<Note>{{500, BN_CLICKED, u"Alarm in...", BST_CHECKED}}));

    // The first button of a group clears the rest of it too.
    tap(at, 5, 8);
    EXPECT_EQ(SendMessageW(at, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(in, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(other, BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(Buttons, TapsPassThroughGroupBoxesAndPlainLabels) {
    // The group box spans 200 by 100 pixels from (5, 5), so the check box at (20, 30) lies wholly
    // within it and still has to get its own taps.
    HWND group = child(u"BUTTON", BS_GROUPBOX, u"Group", 5, 5, 200, 100, 1);
    HWND box = child(u"BUTTON", BS_AUTOCHECKBOX, u"inside", 20, 30, 100, 20, 2);
    HWND label = child(u"STATIC", SS_LEFT, u"label", 20, 120, 100, 14, 3);
    HWND notifying = child(u"STATIC", SS_LEFT | SS_NOTIFY, u"notifying", 20, 140, 100, 14, 4);
    rec.notes.clear();

    tap(box, 5, 10);
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    tap(group, 150, 80);   // empty inside of the group box: the parent's own background
    tap(label, 5, 5);
    ASSERT_EQ(rec.taps.size(), 2u);
    // Taps are recorded in the parent's coordinates: the group box starts at x = 5 and was tapped
    // at 150, which makes 155. Likewise the label's 120 + 5 gives y = 125.
    EXPECT_EQ(rec.taps[0].x, 155);
    EXPECT_EQ(rec.taps[1].y, 125);
    tap(notifying, 5, 5);
    // The plain label is missing here. Only SS_NOTIFY makes a STATIC keep the tap and report it.
    std::vector<Note> expected{{2, BN_CLICKED, u"inside", 1}, {4, STN_CLICKED, u"notifying", 0}};
    EXPECT_EQ(rec.notes, expected);
}

TEST_F(Buttons, StaticImagesAreSwapped) {
    HWND icon = child(u"STATIC", SS_ICON, u"", 10, 10, 32, 32);
    // The control is only asked to hand the value back, so no real icon is loaded.
    HICON a = reinterpret_cast<HICON>(static_cast<intptr_t>(0x1234));
    EXPECT_EQ(SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(a), 0), 0);
    EXPECT_EQ(SendMessageW(icon, STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(a));
    // Setting an image returns the one it replaces. This call gets back what STM_SETICON stored,
    // so both message pairs work on the same image, and passing 0 removes it.
    EXPECT_EQ(SendMessageW(icon, STM_SETIMAGE, IMAGE_ICON, 0), reinterpret_cast<LRESULT>(a));
    EXPECT_EQ(SendMessageW(icon, STM_GETIMAGE, IMAGE_ICON, 0), 0);
    EXPECT_EQ(SendMessageW(icon, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

// One picture holds all the states, so moving, renaming or adding a control here changes the
// golden image for all of them.
TEST_F(Buttons, Looks) {
    child(u"BUTTON", BS_PUSHBUTTON, u"Help", 10, 10, 60, 20, 1);
    child(u"BUTTON", BS_DEFPUSHBUTTON, u"OK", 80, 10, 60, 20, 2);
    HWND pushed = child(u"BUTTON", BS_PUSHBUTTON, u"Held", 150, 10, 60, 20, 3);
    // BM_SETSTATE keeps the button drawn as pressed without a stylus being held down on it.
    SendMessageW(pushed, BM_SETSTATE, TRUE, 0);
    child(u"BUTTON", BS_PUSHBUTTON | WS_DISABLED, u"Off", 10, 36, 60, 20, 4);
    HWND focused = child(u"BUTTON", BS_PUSHBUTTON, u"Focus", 80, 36, 60, 20, 5);
    child(u"BUTTON", BS_AUTOCHECKBOX, u"Zorpa in", 10, 62, 90, 20, 6);
    HWND checked = child(u"BUTTON", BS_AUTOCHECKBOX, u"Checked", 110, 62, 90, 20, 7);
    SendMessageW(checked, BM_SETCHECK, BST_CHECKED, 0);
    HWND grey = child(u"BUTTON", BS_AUTOCHECKBOX | WS_DISABLED, u"Disabled", 10, 86, 90, 20, 8);
    // Checked by message, because a disabled box does not react to taps.
    SendMessageW(grey, BM_SETCHECK, BST_CHECKED, 0);
    HWND radio = child(u"BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, u"Alarm at...", 10, 110, 100, 16, 9);
    child(u"BUTTON", BS_AUTORADIOBUTTON, u"Alarm in...", 110, 110, 100, 16, 10);
    SendMessageW(radio, BM_SETCHECK, BST_CHECKED, 0);
    child(u"BUTTON", BS_GROUPBOX, u"Group", 5, 130, 225, 30, 11);
    // 120 pixels are too narrow for this text, and the height of 30 leaves room for its second
    // line. The SS_LEFTNOWORDWRAP label further down shows the other choice, with text kept on one
    // line.
    child(u"STATIC", SS_LEFT, u"A left label long enough to wrap onto a second line.", 12, 166, 120, 30, 12);
    child(u"STATIC", SS_CENTER, u"Zorpa! 3.1", 12, 200, 210, 14, 13);
    child(u"STATIC", SS_RIGHT, u"right", 12, 218, 210, 14, 14);
    child(u"STATIC", SS_LEFTNOWORDWRAP, u"no wrap no wrap no wrap no wrap", 12, 236, 100, 14, 15);
    child(u"STATIC", SS_BLACKRECT, u"", 12, 256, 20, 10, 16);
    child(u"STATIC", SS_GRAYRECT, u"", 40, 256, 20, 10, 17);
    // Set after the controls have been created and changed, so the focus mark is on this button
    // when the screen is compared.
    SetFocus(focused);
    expectScreenMatchesGolden("button_states");
}

}  // namespace
