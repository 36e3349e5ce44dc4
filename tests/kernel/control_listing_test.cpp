// What `cedevice windows` shows of each kind of control: the members a control adds to its line.
#include <sstream>
#include <string>

#include "commctrl.h"
#include "shell/program_requests.h"
#include "support/device_fixture.h"

namespace {

// One row of the table. The make function builds a control under the given parent and brings it to
// the state to be listed. The members text is compared character by character, so the order and
// spelling of the JSON count. An empty text means the control adds nothing.
struct ControlCase {
    const char* what;
    HWND (*make)(HWND parent);
    const char* members;   // what the line holds after the members every window has
};

// Every control gets the id 7, which CreateWindowExW takes through the menu parameter for a
// WS_CHILD window.
HWND child(HWND parent, const char16_t* cls, DWORD style, int height = 20) {
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 150, height, parent,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(7)), nullptr, nullptr);
}

// Takes the lParam as a pointer so that strings and structures pass without a cast. Packed numbers
// such as the trackbar's range go to SendMessageW directly.
LRESULT message(HWND w, UINT msg, WPARAM wParam, const void* lParam = nullptr) {
    return SendMessageW(w, msg, wParam, reinterpret_cast<LPARAM>(lParam));
}

const ControlCase kCases[] = {
    {"list box: items escaped for JSON and the selection",
     [](HWND p) {
         HWND w = child(p, u"LISTBOX", 0, 60);
         // The four items cover plain text, quotes with a backslash, letters outside ASCII and an
         // empty string. Quotes and backslashes gain a backslash in the listing, while é stays a
         // letter.
         for (const char16_t* item : {u"one", u"say \"hi\"\\", u"\u00e9t\u00e9", u""}) message(w, LB_ADDSTRING, 0, item);
         message(w, LB_SETCURSEL, 1);
         return w;
     },
     R"(,"items":["one","say \"hi\"\\","été",""],"selected":1)"},
    {"empty list box", [](HWND p) { return child(p, u"LISTBOX", 0, 60); }, R"(,"items":[],"selected":-1)"},
    {"dropped combo box",
     [](HWND p) {
         HWND w = child(p, u"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL, 80);
         message(w, CB_ADDSTRING, 0, u"alpha");
         message(w, CB_ADDSTRING, 0, u"beta");
         message(w, CB_SETCURSEL, 0);
         message(w, CB_SHOWDROPDOWN, TRUE);
         return w;
     },
     R"(,"items":["alpha","beta"],"selected":0,"dropped":true)"},
    {"closed combo box without a selection",
     [](HWND p) {
         HWND w = child(p, u"COMBOBOX", CBS_DROPDOWNLIST, 80);
         message(w, CB_ADDSTRING, 0, u"x");
         return w;
     },
     R"(,"items":["x"],"selected":-1,"dropped":false)"},
    {"three-state check box",
     [](HWND p) {
         HWND w = child(p, u"BUTTON", BS_AUTO3STATE);
         // BST_INDETERMINATE is 2, so the listing shows the state as a number and not as true or
         // false.
         message(w, BM_SETCHECK, BST_INDETERMINATE);
         return w;
     },
     R"(,"checked":2)"},
    {"push button", [](HWND p) { return child(p, u"BUTTON", BS_PUSHBUTTON); }, R"(,"checked":0)"},
    {"trackbar",
     [](HWND p) {
         HWND w = child(p, TRACKBAR_CLASSW, 0);
         // MAKELPARAM keeps 16 bits of each limit, so -5 travels as 0xFFFB and must be read back
         // as signed to be listed as -5.
         SendMessageW(w, TBM_SETRANGE, TRUE, MAKELPARAM(-5, 40));
         SendMessageW(w, TBM_SETPOS, TRUE, 17);
         return w;
     },
     R"(,"min":-5,"max":40,"pos":17)"},
    {"month calendar",
     [](HWND p) {
         HWND w = child(p, MONTHCAL_CLASSW, 0, 160);
         // Only the date is filled in. The listing pads month and day to two digits, so 2 and 3
         // become 02 and 03.
         SYSTEMTIME st{};
         st.wYear = 2031, st.wMonth = 2, st.wDay = 3;
         message(w, MCM_SETCURSEL, 0, &st);
         return w;
     },
     R"(,"date":"2031-02-03")"},
    {"edit", [](HWND p) { return child(p, u"EDIT", ES_AUTOHSCROLL); }, ""},
    {"static", [](HWND p) { return child(p, u"STATIC", SS_LEFT); }, ""},
};

// The size check comes first because the unsigned subtraction would wrap around for a text shorter
// than its ending.
bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The line of the window list that describes `w`.
std::string lineOf(HWND w) {
    // The comma closes the number, so handle 12 does not match the line of handle 123.
    const std::string start = "{\"handle\":" + std::to_string(reinterpret_cast<uintptr_t>(w)) + ",";
    std::istringstream lines(ce::shell::windowsJson());
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(start, 0) == 0) return line;
    // An empty result fails the endsWith checks in both tests, so a window missing from the list
    // is noticed.
    return {};
}

HWND makeParent() {
    return CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 200, nullptr, nullptr, nullptr,
                           nullptr);
}

using ControlListing = ce::testing::DeviceFixture;

TEST_F(ControlListing, EachControlAddsWhatItHolds) {
    // The trackbar and month calendar classes must be registered before the table's functions can
    // create such windows.
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES | ICC_DATE_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&icc));
    for (const ControlCase& c : kCases) {
        HWND parent = makeParent();
        HWND control = c.make(parent);
        ASSERT_TRUE(control) << c.what;
        const std::string line = lineOf(control);
        // The last common member, the control's own members and the closing brace must follow each
        // other directly, so an extra member fails as surely as a missing one. For the edit
        // control the line has to end right after the foreground member.
        EXPECT_TRUE(endsWith(line, std::string("\"foreground\":false") + c.members + "}")) << c.what << "\n" << line;
        // Destroying the parent destroys the control with it.
        DestroyWindow(parent);
    }
}

// A combo box's drop list belongs to the combo box: its items show once, on the combo box's line.
TEST_F(ControlListing, DropListAddsNothing) {
    HWND combo = child(makeParent(), u"COMBOBOX", CBS_DROPDOWNLIST, 80);
    message(combo, CB_ADDSTRING, 0, u"alpha");
    message(combo, CB_SHOWDROPDOWN, TRUE);
    // The open drop list is a window of its own, found by class with any title, so it has a
    // separate line to check.
    HWND drop = FindWindowW(u"ComboLBox", nullptr);
    ASSERT_TRUE(drop);
    const std::string line = lineOf(drop);
    EXPECT_TRUE(endsWith(line, "\"foreground\":false}")) << line;
}

}  // namespace
