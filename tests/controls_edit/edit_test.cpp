// The EDIT control in a running device: what the parent hears for each user action and program
// message, the clipboard, selection with the stylus and the keys, scrolling, and how it looks.
#include <algorithm>
#include <fstream>
#include <functional>

#include "controls/clipboard.h"
#include "session.h"

namespace {

using ctla::Note;
using ctla::Session;
using ctla::textOf;

constexpr int kId = 100;

// ----- notifications per action -----

struct ActionCase {
    // Becomes part of the gtest name, so it has to be unique in the table and made of letters,
    // digits and underscores.
    const char* name;
    DWORD style;
    std::u16string initial;
    // Equal values place the caret without selecting: 1, 1 in "ac" is between the letters, while
    // 1, 4 in "hello" selects "ell".
    DWORD selStart, selEnd;                  // set with EM_SETSEL before the action
    std::function<void(HWND)> action;
    std::u16string expectText;
    // Order and count both matter, and an empty list demands silence.
    std::vector<int> expectCodes;            // notifications after the focus was given
};

class EditAction : public Session, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(EditAction, NotifiesAsDocumented) {
    const auto& c = GetParam();
    // A multi-line edit is made 80 pixels high to hold several lines, a single-line one 18.
    HWND edit = child(u"EDIT", WS_BORDER | c.style, u"", 10, 10, 200, c.style & ES_MULTILINE ? 80 : 18, kId);
    ASSERT_NE(edit, nullptr);
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.initial.c_str()));
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, c.selStart, c.selEnd);
    // Giving the text and the focus notifies the parent too. Draining the queue before the record
    // is cleared keeps a late message of the setup from being counted as the action's.
    pump();
    rec.notes.clear();

    c.action(edit);
    pump();

    EXPECT_EQ(textOf(edit), c.expectText);
    EXPECT_EQ(rec.codes(), c.expectCodes);
    // Notifications name the edit, and the last EN_CHANGE comes after the text reached its final state.
    const Note* lastChange = nullptr;
    // An action may change the text several times, and the earlier EN_CHANGE notes rightly carry
    // text in between, so only the last one is held against the final text.
    for (const Note& n : rec.notes) {
        EXPECT_EQ(n.id, kId);
        if (n.code == EN_CHANGE) lastChange = &n;
    }
    if (lastChange) {
        EXPECT_EQ(lastChange->text, c.expectText);
    }
}

// Goes to whichever window has the focus, so the edit must be given it first.
void typeText(std::u16string s) { Session::type(s); }
void sendMsg(HWND h, UINT m, WPARAM w = 0, LPARAM l = 0) { SendMessageW(h, m, w, l); }

// One change of the text gives one such pair, EN_UPDATE first. Rows with two or three changes
// repeat it.
const std::vector<int> kChange{EN_UPDATE, EN_CHANGE};
// As long as the limit that the CharacterPastLimitRefused row sets, so the edit is exactly full.
const std::u16string k32(32, u'x');

INSTANTIATE_TEST_SUITE_P(
    Edit, EditAction,
    ::testing::Values(
        ActionCase{"TypingAtCaret", 0, u"ac", 1, 1, [](HWND) { typeText(u"b"); }, u"abc", kChange},
        ActionCase{"TypingReplacesSelection", 0, u"hello", 1, 4, [](HWND) { typeText(u"E"); }, u"hEo", kChange},
        ActionCase{"BackspaceAcrossLineBreak", ES_MULTILINE, u"ab\r\ncd", 4, 4,
                   [](HWND) { Session::key(VK_BACK, 8); }, u"abcd", kChange},
        ActionCase{"BackspaceAtStartDoesNothing", 0, u"ab", 0, 0, [](HWND) { Session::key(VK_BACK, 8); }, u"ab", {}},
        ActionCase{"DeleteKeyTakesNextCharacter", 0, u"abc", 1, 1, [](HWND) { Session::key(VK_DELETE); }, u"ac",
                   kChange},
        ActionCase{"EnterBreaksMultiLine", ES_MULTILINE, u"ab", 1, 1, [](HWND) { Session::key(VK_RETURN, u'\r'); },
                   u"a\r\nb", kChange},
        ActionCase{"EnterIgnoredInSingleLine", 0, u"ab", 1, 1, [](HWND) { Session::key(VK_RETURN, u'\r'); }, u"ab",
                   {}},
        ActionCase{"CharacterPastLimitRefused", 0, k32, 32, 32,
                   [](HWND e) {
                       // With 32 of 32 characters used the letter is refused: EN_MAXTEXT comes
                       // alone, without the pair that would announce a change.
                       sendMsg(e, EM_LIMITTEXT, 32);
                       typeText(u"y");
                   },
                   k32, {EN_MAXTEXT}},
        ActionCase{"NumberRefusesLetters", ES_NUMBER, u"12", 2, 2, [](HWND) { typeText(u"a-3 "); }, u"123", kChange},
        ActionCase{"ReadOnlyRefusesTyping", ES_READONLY, u"AM", 0, 2,
                   [](HWND) {
                       // The whole text is selected, so a single one of these three keys getting
                       // through would be enough to wipe it.
                       typeText(u"x");
                       Session::key(VK_BACK, 8);
                       Session::key(VK_DELETE);
                   },
                   u"AM", {}},
        ActionCase{"SetTextSingleLineNotifies", 0, u"old", 0, 0,
                   [](HWND e) { SetWindowTextW(e, u"new"); }, u"new", kChange},
        ActionCase{"SetTextMultiLineSilent", ES_MULTILINE, u"old", 0, 0,
                   [](HWND e) { SetWindowTextW(e, u"new"); }, u"new", {}},
        ActionCase{"SetSelSilent", 0, u"hello", 0, 0, [](HWND e) { sendMsg(e, EM_SETSEL, 0, -1); }, u"hello", {}},
        ActionCase{"CutNotifies", 0, u"hello", 1, 3, [](HWND e) { sendMsg(e, WM_CUT); }, u"hlo", kChange},
        ActionCase{"CopySilent", 0, u"hello", 1, 3, [](HWND e) { sendMsg(e, WM_COPY); }, u"hello", {}},
        ActionCase{"ClearNotifies", 0, u"hello", 0, 2, [](HWND e) { sendMsg(e, WM_CLEAR); }, u"llo", kChange},
        ActionCase{"CutWithoutSelectionSilent", 0, u"hello", 2, 2, [](HWND e) { sendMsg(e, WM_CUT); }, u"hello", {}},
        ActionCase{"ReadOnlyRefusesCut", ES_READONLY, u"hello", 0, 5, [](HWND e) { sendMsg(e, WM_CUT); }, u"hello",
                   {}},
        ActionCase{"ReplaceSelTruncatedAtLimit", 0, u"abcd", 4, 4,
                   [](HWND e) {
                       // Four characters of six are used, so "ef" still fits and "gh" is dropped.
                       // EN_MAXTEXT comes before the pair for the part that went in.
                       sendMsg(e, EM_LIMITTEXT, 6);
                       sendMsg(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"efgh"));
                   },
                   u"abcdef", {EN_MAXTEXT, EN_UPDATE, EN_CHANGE}},
        ActionCase{"CtrlXCutsCtrlVPastes", 0, u"hello", 0, 2,
                   [](HWND) {
                       // Cutting "he" leaves "llo", and End moves the caret behind it, so the
                       // paste gives "llohe". The cut and the paste each bring a pair.
                       Session::chord(VK_CONTROL, 'X');
                       Session::key(VK_END);
                       Session::chord(VK_CONTROL, 'V');
                   },
                   u"llohe", {EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}},
        ActionCase{"ControlCharactersCutPasteUndo", 0, u"hello", 0, 2,
                   [](HWND e) {
                       // These are the control codes of Ctrl+X, Ctrl+V and Ctrl+Z, sent as
                       // characters without a key press. The undo takes back only the paste, from
                       // "llohe" to "llo", and is a change of its own, which makes three pairs.
                       sendMsg(e, WM_CHAR, 0x18);
                       Session::key(VK_END);
                       sendMsg(e, WM_CHAR, 0x16);
                       sendMsg(e, WM_CHAR, 0x1A);
                   },
                   u"llo", {EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}},
        ActionCase{"ChordWithItsCharacterPastesOnce", 0, u"hello", 0, 2,
                   [](HWND) {
                       // Here the key press and its control character both arrive, as they do from
                       // a keyboard, and must act only once between them. Acting on both would
                       // give "hellohehe" and a second pair.
                       Session::keyDown(VK_CONTROL);
                       Session::key('C', 0x03);
                       Session::key(VK_END);
                       Session::key('V', 0x16);
                       Session::keyUp(VK_CONTROL);
                   },
                   u"hellohe", kChange},
        ActionCase{"UndoGivesTypingBack", 0, u"ab", 2, 2,
                   [](HWND e) {
                       // The two letters are two changes, but one undo takes both back, so there
                       // are three pairs and not four.
                       typeText(u"cd");
                       sendMsg(e, WM_UNDO);
                   },
                   u"ab", {EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}}),
    [](const auto& info) { return std::string(info.param.name); });

// ----- messages with documented answers -----

class EditMessages : public Session {};

TEST_F(EditMessages, GetTextCopiesAtMostBufferLessOne) {
    HWND edit = child(u"EDIT", 0, u"hello", 10, 10, 100, 18);
    struct Case { WPARAM size; LRESULT result; std::u16string text; };
    // The size counts the terminator, the result does not: 3 leaves room for "he" and its zero and
    // returns 2. Size 1 writes the zero alone.
    for (Case c : {Case{0, 0, u"####"}, Case{1, 0, u""}, Case{3, 2, u"he"}, Case{6, 5, u"hello"}, Case{50, 5, u"hello"}}) {
        char16_t buf[64];
        std::fill(std::begin(buf), std::end(buf), u'#');
        // Ends the filler at four marks, so the row with size 0 reads "####" only if nothing at
        // all was written.
        buf[4] = 0;
        EXPECT_EQ(SendMessageW(edit, WM_GETTEXT, c.size, reinterpret_cast<LPARAM>(buf)), c.result) << c.size;
        EXPECT_EQ(std::u16string(buf), c.text) << c.size;
    }
    EXPECT_EQ(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0), 5);
    // Room for ten characters but no buffer: the answer is 0 and nothing may be written.
    EXPECT_EQ(SendMessageW(edit, WM_GETTEXT, 10, 0), 0);
}

TEST_F(EditMessages, SetSelFollowsTheMinusOneRules) {
    HWND edit = child(u"EDIT", 0, u"hello", 10, 10, 100, 18);
    struct Case { int start, end; DWORD a, b; };
    // The rows build on one another, because a start of -1 drops the selection that the row before
    // left: 2 to 5 becomes a caret at 5, and 3 to 3 stays at 3 whatever the end says. Otherwise
    // the ends are put in order, 4 and 2 giving 2 to 4, and an end past the text, such as 100,
    // stops at 5.
    for (Case c : {Case{0, -1, 0, 5}, Case{1, 3, 1, 3}, Case{4, 2, 2, 4}, Case{2, 100, 2, 5}, Case{-1, 0, 5, 5},
                   Case{3, 3, 3, 3}, Case{-1, 4, 3, 3}}) {
        SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
        auto [a, b] = selection(edit);
        EXPECT_EQ(a, c.a) << c.start << "," << c.end;
        EXPECT_EQ(b, c.b) << c.start << "," << c.end;
        // The same answer again, packed: start in the low word, end in the high word.
        EXPECT_EQ(SendMessageW(edit, EM_GETSEL, 0, 0), MAKELRESULT(c.a, c.b));
    }
}

TEST_F(EditMessages, ModifyFlagFollowsTheUserNotTheProgram) {
    HWND edit = child(u"EDIT", 0, u"", 10, 10, 100, 18);
    EXPECT_FALSE(SendMessageW(edit, EM_GETMODIFY, 0, 0));
    SetFocus(edit);
    type(u"a");
    EXPECT_TRUE(SendMessageW(edit, EM_GETMODIFY, 0, 0));
    // Text set by the program clears the flag, even though the user had typed before.
    SetWindowTextW(edit, u"b");
    EXPECT_FALSE(SendMessageW(edit, EM_GETMODIFY, 0, 0));
    SendMessageW(edit, EM_SETMODIFY, TRUE, 0);
    EXPECT_TRUE(SendMessageW(edit, EM_GETMODIFY, 0, 0));
}

TEST_F(EditMessages, LimitDefaultsAndSetTextIgnoresIt) {
    HWND edit = child(u"EDIT", 0, u"", 10, 10, 100, 18);
    EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 30000);
    SendMessageW(edit, EM_LIMITTEXT, 3, 0);
    // The limit of 3 holds for what the user enters. The program's 17 characters go in whole.
    SetWindowTextW(edit, u"longer than three");
    EXPECT_EQ(textOf(edit), u"longer than three");
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    type(u"ab");   // replacing everything brings it within the limit again
    EXPECT_EQ(textOf(edit), u"ab");
}

TEST_F(EditMessages, ReadOnlyCanBeSwitchedAndStaysSelectable) {
    HWND edit = child(u"EDIT", 0, u"PM", 10, 10, 60, 18);
    EXPECT_TRUE(SendMessageW(edit, EM_SETREADONLY, TRUE, 0));
    // The state is kept in the window style, so programs that read the style see the switch.
    EXPECT_TRUE(GetWindowLongW(edit, GWL_STYLE) & ES_READONLY);
    SetFocus(edit);
    chord(VK_SHIFT, VK_RIGHT);
    EXPECT_EQ(selection(edit), std::make_pair(DWORD{0}, DWORD{1}));
    type(u"x");
    EXPECT_EQ(textOf(edit), u"PM");
    SendMessageW(edit, EM_SETREADONLY, FALSE, 0);
    // The P selected while the edit was read-only is still selected, since the refused x did not
    // touch it. The A therefore replaces it and gives "AM", not "APM".
    type(u"A");
    EXPECT_EQ(textOf(edit), u"AM");
}

TEST_F(EditMessages, DialogCodeKeepsEnterInMultiLine) {
    HWND single = child(u"EDIT", 0, u"", 10, 10, 100, 18, 1);
    HWND multi = child(u"EDIT", ES_MULTILINE, u"", 10, 40, 100, 40, 2);
    LRESULT base = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
    EXPECT_EQ(SendMessageW(single, WM_GETDLGCODE, 0, 0), base);
    // DLGC_WANTALLKEYS tells the dialog manager to leave Enter to the edit. Without it Enter would
    // press the default button instead of breaking the line.
    EXPECT_EQ(SendMessageW(multi, WM_GETDLGCODE, 0, 0), base | DLGC_WANTALLKEYS);
}

TEST_F(EditMessages, IntegersGoThroughTheText) {
    HWND edit = child(u"EDIT", ES_NUMBER, u"", 10, 10, 60, 18, 114);
    EXPECT_TRUE(SetDlgItemInt(parent, 114, 42, FALSE));
    EXPECT_EQ(textOf(edit), u"42");
    BOOL ok = FALSE;
    EXPECT_EQ(GetDlgItemInt(parent, 114, &ok, FALSE), 42u);
    EXPECT_TRUE(ok);
    SetWindowTextW(edit, u"");
    // ok is still TRUE from the call before, so FALSE proves that the call wrote it. Empty text is
    // no number, and 0 as a result alone could not tell the two apart.
    GetDlgItemInt(parent, 114, &ok, FALSE);
    EXPECT_FALSE(ok);
}

TEST_F(EditMessages, FocusNotifications) {
    HWND a = child(u"EDIT", 0, u"", 10, 10, 100, 18, 1);
    HWND b = child(u"EDIT", 0, u"", 10, 40, 100, 18, 2);
    rec.notes.clear();
    tap(a, 5, 5);
    tap(b, 5, 5);
    // The second tap makes the first edit report its loss before the second reports its gain.
    std::vector<Note> expected{{1, EN_SETFOCUS, u"", 0}, {1, EN_KILLFOCUS, u"", 0}, {2, EN_SETFOCUS, u"", 0}};
    EXPECT_EQ(rec.notes, expected);
    EXPECT_EQ(GetFocus(), b);
}

// ----- clipboard -----

class EditClipboard : public Session {
protected:
    // Opened as binary so that line ends arrive as stored. A missing file reads as empty text and
    // fails the comparison rather than throwing.
    std::string storeFile() {
        std::ifstream in(root() / "clipboard.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(EditClipboard, CutAndPasteRoundTripThroughTheDeviceClipboard) {
    HWND title = child(u"EDIT", WS_BORDER, u"hello world", 10, 10, 200, 18, 1005);
    HWND note = child(u"EDIT", WS_BORDER | ES_MULTILINE, u"", 10, 40, 200, 80, 1001);
    // 6 to 11 is "world", which leaves "hello " with its blank.
    SendMessageW(title, EM_SETSEL, 6, 11);
    SendMessageW(title, WM_CUT, 0, 0);
    EXPECT_EQ(textOf(title), u"hello ");
    EXPECT_EQ(storeFile(), "world");
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));

    // Pasted twice because a paste must not use up the clipboard, and has to leave the caret
    // behind what it put in.
    SendMessageW(note, WM_PASTE, 0, 0);
    SendMessageW(note, WM_PASTE, 0, 0);
    EXPECT_EQ(textOf(note), u"worldworld");

    // Multi-line text pastes whole into the note, and only its first line into a single-line edit.
    SetWindowTextW(note, u"one\r\ntwo");
    SendMessageW(note, EM_SETSEL, 0, -1);
    SendMessageW(note, WM_COPY, 0, 0);
    // The break is stored as the two characters the edit holds, not shortened to a single newline.
    EXPECT_EQ(storeFile(), "one\r\ntwo");
    SendMessageW(title, EM_SETSEL, 0, -1);
    // The selection covers the rest of the old text, so the paste replaces it. Everything from the
    // first line break on is left out.
    SendMessageW(title, WM_PASTE, 0, 0);
    EXPECT_EQ(textOf(title), u"one");
}

TEST_F(EditClipboard, PasteSeesWhatAnotherProgramPut) {
    HWND edit = child(u"EDIT", 0, u"", 10, 10, 200, 18);
    // Written past the control and the clipboard functions, so the paste succeeds only if it reads
    // the file anew. The last two bytes are one letter in UTF-8.
    ASSERT_TRUE(ce::writeFileAtomically(root() / "clipboard.txt", "caf\xc3\xa9"));
    SendMessageW(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(textOf(edit), u"café");

    // A damaged file pastes as replacement characters rather than failing or reading past its end.
    ASSERT_TRUE(ce::writeFileAtomically(root() / "clipboard.txt", std::string("a\xff\xfe", 3)));
    SetWindowTextW(edit, u"");
    SendMessageW(edit, WM_PASTE, 0, 0);
    std::u16string got = textOf(edit);
    // Stops here if the text is too short for the two reads below. How many replacement characters
    // the bad bytes give is left open.
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], u'a');
    EXPECT_EQ(got[1], u'\xFFFD');
}

TEST_F(EditClipboard, NumberFieldRefusesPastedLetters) {
    HWND edit = child(u"EDIT", ES_NUMBER, u"1", 10, 10, 60, 18);
    // Pasted text with a letter in it is refused whole: the result is "1", not "12". Typing
    // differs, as each character is judged by itself and "a-3 " still enters the 3.
    ce::controls::clipboard::setText(parent, u"2a");
    SendMessageW(edit, EM_SETSEL, 1, 1);
    SendMessageW(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(textOf(edit), u"1");
    ce::controls::clipboard::setText(parent, u"23");
    // The refused paste left the caret at 1, so these digits go in behind the first.
    SendMessageW(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(textOf(edit), u"123");
}

TEST_F(EditClipboard, ApiOwnershipAndOpenRules) {
    HWND a = child(u"EDIT", 0, u"", 10, 10, 60, 18, 1);
    HWND b = child(u"EDIT", 0, u"", 10, 40, 60, 18, 2);
    EXPECT_FALSE(EmptyClipboard());   // not open
    ASSERT_TRUE(OpenClipboard(a));
    EXPECT_FALSE(OpenClipboard(b));   // busy until closed
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    std::u16string text = u"hi\r\nyo";
    // The extra element is the terminator. LPTR clears the block, so copying the letters alone
    // leaves it in place.
    HLOCAL mem = LocalAlloc(LPTR, (text.size() + 1) * sizeof(char16_t));
    std::copy(text.begin(), text.end(), static_cast<char16_t*>(mem));
    // From here on the block belongs to the clipboard, so the test must not free it.
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, mem), mem);
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), mem);   // the clipboard owns and hands out the same block
    EXPECT_EQ(GetClipboardData(2), nullptr);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());

    // The data outlives the closing, and a different window can open the clipboard and read it.
    ASSERT_TRUE(OpenClipboard(b));
    auto* got = static_cast<const char16_t*>(GetClipboardData(CF_UNICODETEXT));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::u16string(got), text);
    // Only CF_UNICODETEXT was put there. The narrow text is made from it on request.
    auto* ansi = static_cast<const char*>(GetClipboardData(CF_TEXT));
    ASSERT_NE(ansi, nullptr);
    EXPECT_EQ(std::string(ansi), "hi\r\nyo");

    // A block filled to its end without a terminator: readers get a terminated copy, never the end of it.
    EmptyClipboard();
    // Three elements for three letters leave no room for a terminator, and LPTR's clearing cannot
    // help as all of them are overwritten.
    HLOCAL full = LocalAlloc(LPTR, 3 * sizeof(char16_t));
    std::copy_n(u"abc", 3, static_cast<char16_t*>(full));
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, full), full);
    got = static_cast<const char16_t*>(GetClipboardData(CF_UNICODETEXT));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::u16string(got), u"abc");
    CloseClipboard();
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);   // closed again
}

TEST(ClipboardLineEnds, HostAndDeviceConventions) {
    using ce::controls::clipboard::fromHostLineEnds;
    using ce::controls::clipboard::toHostLineEnds;
    struct Case { std::u16string host, device; };
    // Each of the three host forms becomes one pair. A pair already there must stay as it is and
    // not turn into a second break.
    for (const Case& c : {Case{u"a\nb", u"a\r\nb"}, Case{u"a\r\nb", u"a\r\nb"}, Case{u"a\rb", u"a\r\nb"},
                          Case{u"\n\n", u"\r\n\r\n"}, Case{u"", u""}})
        EXPECT_EQ(fromHostLineEnds(c.host), c.device);
    // The way back shortens only the pair. A carriage return alone is no line break on the device
    // and stays, so "a\rb" does not survive a round trip unchanged.
    for (const Case& c : {Case{u"a\nb", u"a\r\nb"}, Case{u"a\rb", u"a\rb"}, Case{u"\n\n", u"\r\n\r\n"}})
        EXPECT_EQ(toHostLineEnds(c.device), c.host);
}

// ----- the stylus and the keys -----

class EditInput : public Session {};

TEST_F(EditInput, TapPlacesCaretAndDragSelects) {
    HWND edit = child(u"EDIT", WS_BORDER, u"hello world", 10, 10, 200, 18);
    POINT p = charPoint(edit, 2);
    tap(edit, p.x, p.y);
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(selection(edit), std::make_pair(DWORD{2}, DWORD{2}));
    POINT caret{};
    GetCaretPos(&caret);
    // The caret stands at the x of character 2, so tapping that point puts it before the character
    // and not behind it.
    EXPECT_EQ(caret.x, p.x);

    POINT from = charPoint(edit, 1), to = charPoint(edit, 8);
    down(edit, from.x, from.y);
    EXPECT_EQ(GetCapture(), edit);
    move(edit, to.x, to.y);
    up(edit, to.x, to.y);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(selection(edit), std::make_pair(DWORD{1}, DWORD{8}));

    // Dragging past the left edge selects to the start.
    down(edit, to.x, to.y);
    // The press was at 8 and the stylus ends at 0, yet the selection is reported with the smaller
    // index first.
    move(edit, -5, to.y);
    up(edit, -5, to.y);
    EXPECT_EQ(selection(edit), std::make_pair(DWORD{0}, DWORD{8}));
}

TEST_F(EditInput, ShiftExtendsAndDoubleTapSelectsWord) {
    HWND edit = child(u"EDIT", WS_BORDER, u"hello big world", 10, 10, 200, 18);
    POINT p = charPoint(edit, 2);
    tap(edit, p.x, p.y);
    // While Shift is held the start stays at 2 and only the other end moves: the tap takes it to
    // 9, Right to 10 and End to 15.
    keyDown(VK_SHIFT);
    POINT q = charPoint(edit, 9);
    tap(edit, q.x, q.y);
    key(VK_RIGHT);
    key(VK_END);
    keyUp(VK_SHIFT);
    EXPECT_EQ(selection(edit), std::make_pair(DWORD{2}, DWORD{15}));
    key(VK_HOME);
    EXPECT_EQ(selection(edit), std::make_pair(DWORD{0}, DWORD{0}));

    // Index 7 is inside "big", which covers 6 to 9. Two taps on one spot select the word without
    // the blank after it.
    POINT w = charPoint(edit, 7);
    tap(edit, w.x, w.y);
    tap(edit, w.x, w.y);
    EXPECT_EQ(selection(edit), std::make_pair(DWORD{6}, DWORD{9}));
}

TEST_F(EditInput, ArrowsMoveBetweenLinesOfAMultiLineEdit) {
    HWND edit = child(u"EDIT", WS_BORDER | ES_MULTILINE, u"abc\r\ndefgh\r\nij", 10, 10, 200, 80);
    SetFocus(edit);
    // The lines start at 0, 5 and 12, since each break takes two places. Index 7 is column 2 of
    // the middle line.
    SendMessageW(edit, EM_SETSEL, 7, 7);   // "de|fgh"
    struct Step { UINT vk; DWORD caret; };
    // Each step starts where the one before ended. Up and Down keep the column, so from 7 they
    // reach 2 and 14, and the latter is the end of "ij". Left and Right cross a break in one step,
    // 10 to 12 and back, and never stop between its two characters.
    for (Step s : {Step{VK_UP, 2}, Step{VK_DOWN, 7}, Step{VK_DOWN, 14}, Step{VK_HOME, 12}, Step{VK_UP, 5},
                   Step{VK_END, 10}, Step{VK_LEFT, 9}, Step{VK_RIGHT, 10}, Step{VK_RIGHT, 12}, Step{VK_LEFT, 10}}) {
        key(s.vk);
        EXPECT_EQ(selection(edit).second, s.caret) << s.vk;
    }
    EXPECT_EQ(SendMessageW(edit, EM_LINEFROMCHAR, 7, 0), 1);
    EXPECT_EQ(SendMessageW(edit, EM_LINEINDEX, 2, 0), 12);
    // EM_LINELENGTH takes a character index, not a line number: 6 lies in "defgh", which has 5.
    EXPECT_EQ(SendMessageW(edit, EM_LINELENGTH, 6, 0), 5);
    EXPECT_EQ(SendMessageW(edit, EM_LINEINDEX, 3, 0), -1);
}

TEST_F(EditInput, SingleLineScrollsOnlyWithAutoHScroll) {
    HWND fixed = child(u"EDIT", WS_BORDER, u"", 10, 10, 60, 18, 1);
    HWND scrolling = child(u"EDIT", WS_BORDER | ES_AUTOHSCROLL, u"", 10, 40, 60, 18, 2);
    std::u16string longText(40, u'm');
    for (HWND e : {fixed, scrolling}) {
        SetFocus(e);
        type(longText);
        // The style decides only about scrolling. An edit without it still takes text wider than
        // itself.
        EXPECT_EQ(textOf(e), longText);
    }
    RECT r{};
    GetClientRect(scrolling, &r);
    POINT caret{};
    // The caret belongs to the edit with the focus, which is the scrolling one because the loop
    // came to it last.
    GetCaretPos(&caret);
    EXPECT_GE(caret.x, r.left);
    EXPECT_LT(caret.x, r.right);   // the caret stays in view
    // Both edits have the same size, so r serves for this one too. The x is a signed 16-bit value
    // in the low word. The end of the text lies beyond the right edge, so the view has stayed at
    // the start.
    EXPECT_GT(static_cast<int16_t>(LOWORD(SendMessageW(fixed, EM_POSFROMCHAR, 40, 0))), r.right);
}

TEST_F(EditInput, MultiLineWrapsAndScrollsToTheCaret) {
    HWND edit = child(u"EDIT", WS_BORDER | WS_VSCROLL | ES_MULTILINE, u"", 10, 10, 100, 60);
    SetFocus(edit);
    type(u"the quick brown fox jumps over the lazy dog and keeps running far away, "
         u"then the quick brown fox comes back and sleeps");
    LRESULT lines = SendMessageW(edit, EM_GETLINECOUNT, 0, 0);
    EXPECT_GT(lines, 3);
    // No word is cut: every line but the last ends in a blank.
    for (LRESULT i = 0; i + 1 < lines; ++i) {
        LRESULT start = SendMessageW(edit, EM_LINEINDEX, i, 0);
        LRESULT len = SendMessageW(edit, EM_LINELENGTH, start, 0);
        // A wrapped line contains no break characters, so start + len - 1 is its last visible
        // place, and the blank at which it wrapped stays there.
        EXPECT_EQ(textOf(edit)[static_cast<size_t>(start + len - 1)], u' ') << i;
    }
    LRESULT first = SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
    EXPECT_GT(first, 0);   // scrolled to keep the caret on the last line in view

    chord(VK_CONTROL, VK_HOME);
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_TRUE(SendMessageW(edit, EM_LINESCROLL, 0, 2));
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
    EXPECT_TRUE(SendMessageW(edit, EM_LINESCROLL, 0, -10));
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);

    // The down arrow of the scroll bar, at the bottom right of the client area.
    RECT r{};
    GetClientRect(edit, &r);
    // The edit already has the focus, so the tap on the arrow adds no focus notifications, and
    // EN_VSCROLL must be the only one.
    rec.notes.clear();
    tap(edit, r.right - 3, r.bottom - 3);
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
    EXPECT_EQ(rec.codes(), std::vector<int>{EN_VSCROLL});
}

TEST_F(EditInput, ParentDestroyingTheEditOnChangeIsSafe) {
    HWND edit = child(u"EDIT", 0, u"", 10, 10, 100, 18);
    // Destroys the edit from inside its own notification, while it is still handling the typed
    // letter. It must not use its own state after the parent returns.
    rec.onNote = [](const Note& n, HWND from) {
        if (n.code == EN_UPDATE) DestroyWindow(from);
    };
    SetFocus(edit);
    rec.notes.clear();
    type(u"ab");
    EXPECT_FALSE(IsWindow(edit));
    // Nothing is heard from the edit once it is gone but the loss of the focus on the way out.
    std::vector<int> codes = rec.codes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes[0], EN_UPDATE);
    // EN_CHANGE follows EN_UPDATE otherwise, so its absence shows that the edit stopped once it
    // was destroyed. The single EN_UPDATE shows that the b never reached it.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_CHANGE), 0);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_UPDATE), 1);
}

// ----- looks -----

class EditLooks : public Session {};

TEST_F(EditLooks, States) {
    HWND plain = child(u"EDIT", WS_BORDER, u"Plain text", 10, 10, 150, 18, 1);
    HWND selected = child(u"EDIT", WS_BORDER, u"Selected text", 10, 36, 150, 18, 2);
    HWND disabled = child(u"EDIT", WS_BORDER | WS_DISABLED, u"Disabled", 10, 62, 150, 18, 3);
    // The first paragraph has to wrap in 150 pixels and three breaks follow, which shows wrapped
    // and broken lines beside the scroll bar.
    HWND multi = child(u"EDIT", WS_BORDER | WS_VSCROLL | ES_MULTILINE,
                       u"A multi-line note that wraps at word boundaries.\r\nSecond paragraph.\r\nThird.\r\nFourth.",
                       10, 88, 150, 70, 4);
    HWND centred = child(u"EDIT", WS_BORDER | ES_CENTER | ES_MULTILINE, u"centred", 10, 166, 150, 18, 5);
    (void)plain, (void)disabled, (void)multi, (void)centred;
    SetFocus(selected);
    // Selects the word "Selected" and leaves the rest, so one line shows both kinds of text.
    SendMessageW(selected, EM_SETSEL, 0, 8);
    pump();
    expectScreenMatchesGolden("edit_states");
}

}  // namespace
