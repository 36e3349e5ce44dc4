// Window messages arriving from another program as the program socket delivers them: the receiver
// never takes a number for a pointer, and the messages that carry data have it copied over and back.
#include <string>

#include "commctrl.h"
#include "shell/program_requests.h"
#include "kernel/remote_messages.h"
#include "support/message_log.h"
#include "support/device_fixture.h"

using namespace ce::testing;

namespace {

// Writes a handle or an address in decimal, the form in which a request line names windows and
// pointer values.
std::string numberOf(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }

// Holds what copyDataProc received last. The data pointer in it is meant for use during the
// message only, so later checks compare its value and read the bytes from the string.
COPYDATASTRUCT lastCopy{};
std::string lastCopyBytes;

LRESULT CALLBACK copyDataProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_COPYDATA) {
        lastCopy = *reinterpret_cast<const COPYDATASTRUCT*>(l);
        // The length comes from cbData, so zero bytes inside the data are kept.
        lastCopyBytes.assign(static_cast<const char*>(lastCopy.lpData), lastCopy.cbData);
        // An unusual result, so that a sender getting 77 shows that the window procedure's own
        // answer came back.
        return 77;
    }
    return DefWindowProcW(h, m, w, l);
}

}  // namespace

class RemoteMessages : public ce::testing::DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        registerRecorder();
        WNDCLASSW wc{};
        wc.lpfnWndProc = copyDataProc;
        wc.lpszClassName = u"CopyData";
        RegisterClassW(&wc);
        // Only this window uses the recorder class; the edit and list box keep their built-in
        // behaviour.
        top = CreateWindowExW(0, u"Recorder", u"ZORPA!", 0, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
        edit = CreateWindowExW(0, u"EDIT", u"first\r\nsecond line", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 150,
                               60, top, nullptr, nullptr, nullptr);
        list = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD | WS_VISIBLE, 0, 80, 150, 60, top, nullptr, nullptr, nullptr);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"apples"));
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"pears"));
        pump();
        // Creation has filled the log. Emptying it lets tests take an empty log as proof that no
        // message reached the top window.
        clearMessageLog();
    }

    // What another program's SendMessageW does: the request it sends, served here, and the reply decoded.
    static LRESULT sendAcross(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
        std::string words;
        // A message that may not cross is stopped before any request is made. The caller then sees
        // 0 and must look at the last error to tell this from a real result of 0.
        if (!ce::kernel::encodeMessageRequest(false, h, msg, wParam, lParam, words)) return 0;
        // Decoding needs the original parameters again, because text in the reply is written into
        // the caller's buffer.
        return ce::kernel::decodeSendReply(ce::shell::handleProgramRequest("send " + words), msg, wParam, lParam);
    }
    // Passes a line on exactly as written, without the encoder, so that the receiving side's own
    // checks are tested.
    static std::string serve(const std::string& line) { return ce::shell::handleProgramRequest(line); }

    HWND top{}, edit{}, list{};
};

TEST_F(RemoteMessages, PointerNumbersFromAPeerAreNeverFollowed) {
    // Sender and receiver share one process here, so this address is valid. If the receiver
    // followed it, the change would show in this buffer or in the window's title.
    char16_t victim[16] = u"untouched";
    std::string h = numberOf(top);
    // Raw numbers where a pointer belongs: refused, nothing read or written at those addresses.
    const std::string lines[] = {
        "send " + h + " 13 16 " + numberOf(victim),                 // WM_GETTEXT into the receiver's memory
        "send " + h + " 12 0 " + numberOf(victim),                  // WM_SETTEXT from it
        "send " + h + " 12 0 8",                                    // and from a wild address
        "send " + numberOf(edit) + " 196 0 " + numberOf(victim),    // EM_GETLINE
        "send " + numberOf(list) + " 393 0 " + numberOf(victim),    // LB_GETTEXT
        "send " + h + " 74 0 16",                                   // WM_COPYDATA
        "send " + h + " 1 0 16",                                    // WM_CREATE: a pointer nobody carries
        "post " + h + " 12 0 16",
        "post " + h + " 12 0 * 6100",                               // posting data is refused too
        "send " + h + " 13 16 * 6100 extra",
    };
    for (const auto& line : lines) EXPECT_EQ(serve(line), "refused") << line;
    EXPECT_TRUE(messageLog().empty());
    EXPECT_EQ(std::u16string(victim), u"untouched");
    char16_t title[16] = {};
    GetWindowTextW(top, title, 16);
    EXPECT_EQ(std::u16string(title), u"ZORPA!");
}

TEST_F(RemoteMessages, MalformedRequestsAreAnswersNotCrashes) {
    std::string h = numberOf(top);
    // The lines lack words, hold something that is no number or no hex, end in half a byte, name
    // an unknown window or exceed the range of a message number. The last has 131076 hex digits,
    // which is 65538 bytes, one UTF-16 unit more than 65536.
    const std::string lines[] = {
        "send", "send x 12 0 0", "send " + h, "send " + h + " 12", "send " + h + " 12 0 * zz",
        "send " + h + " 12 0 * 610", "send 99999 12 0 * 6100", "send " + h + " 99999999999 0 0",
        "send " + h + " 196 0 * 01",  "send " + h + " 74 0 * 0102", "send " + h + " 1025 0 *",
        "send " + h + " 12 0 * " + std::string(2 * 65536 + 4, '4'),   // more text than one message carries
    };
    for (const auto& line : lines) {
        std::string reply = serve(line);
        // Only the start is compared, since more words may follow "error". The failure text is cut
        // to 60 characters because the last line is huge.
        EXPECT_TRUE(reply.rfind("error", 0) == 0 || reply == "refused") << line.substr(0, 60) << " -> " << reply;
    }
    EXPECT_TRUE(messageLog().empty());
}

TEST_F(RemoteMessages, TextMessagesAreCarriedOverAndBack) {
    EXPECT_EQ(sendAcross(top, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"from afar")), TRUE);
    char16_t title[32] = {};
    GetWindowTextW(top, title, 32);
    EXPECT_EQ(std::u16string(title), u"from afar");

    EXPECT_EQ(sendAcross(top, WM_GETTEXTLENGTH, 0, 0), 9);
    // The caller's buffer size bounds what comes back, as it does within a program.
    char16_t small[5];
    // The filler makes a missing terminator visible. A size of 5 leaves room for four characters
    // and the null, so "from" comes back and the result is 4.
    std::fill(std::begin(small), std::end(small), u'#');
    EXPECT_EQ(sendAcross(top, WM_GETTEXT, 5, reinterpret_cast<LPARAM>(small)), 4);
    EXPECT_EQ(std::u16string(small), u"from");

    // Characters 0 to 5 are the word "first", so the first line becomes "1st".
    sendAcross(edit, EM_SETSEL, 0, 5);
    sendAcross(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u"1st"));
    char16_t line[12] = {};
    // EM_GETLINE reads the buffer's capacity from its first element. The returned text overwrites
    // that element, so it must be set again before the next call.
    line[0] = 11;
    EXPECT_EQ(sendAcross(edit, EM_GETLINE, 0, reinterpret_cast<LPARAM>(line)), 3);
    // EM_GETLINE adds no terminator, so the length is given explicitly.
    EXPECT_EQ(std::u16string(line, 3), u"1st");
    line[0] = 6;
    // The second line has 11 characters, and the capacity of 6 cuts it to "second".
    EXPECT_EQ(sendAcross(edit, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 6);
    EXPECT_EQ(std::u16string(line, 6), u"second");

    EXPECT_EQ(sendAcross(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"plums")), 2);
    // A start of -1 searches from the first item. The match ignores case, so PEARS finds the item
    // at index 1.
    EXPECT_EQ(sendAcross(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"PEARS")), 1);
    char16_t item[16] = {};
    EXPECT_EQ(sendAcross(list, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(item)), 5);
    EXPECT_EQ(std::u16string(item), u"plums");
    // Only indexes 0 to 2 exist, and the error value has to survive the way back as a negative
    // number.
    EXPECT_EQ(sendAcross(list, LB_GETTEXT, 9, reinterpret_cast<LPARAM>(item)), LB_ERR);
}

TEST_F(RemoteMessages, CopyDataArrivesAsACopy) {
    HWND w = CreateWindowExW(0, u"CopyData", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    char bytes[] = "abc\0def";
    // The length of 7 takes in the zero byte in the middle but not the final terminator. The wide
    // number shows that all 64 bits of dwData arrive.
    COPYDATASTRUCT cds{0x1122334455667788ull, 7, bytes};
    EXPECT_EQ(sendAcross(w, WM_COPYDATA, reinterpret_cast<WPARAM>(top), reinterpret_cast<LPARAM>(&cds)), 77);
    EXPECT_EQ(lastCopy.dwData, 0x1122334455667788ull);
    EXPECT_EQ(lastCopyBytes, std::string(bytes, 7));
    // A different address shows that the receiver was given its own copy and not the sender's
    // buffer.
    EXPECT_NE(lastCopy.lpData, static_cast<void*>(bytes));
    // No data at all is still a valid message: it is delivered, with a null pointer and a length
    // of 0.
    COPYDATASTRUCT empty{5, 0, nullptr};
    EXPECT_EQ(sendAcross(w, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&empty)), 77);
    EXPECT_EQ(lastCopy.cbData, 0u);
    EXPECT_EQ(lastCopy.lpData, nullptr);
}

TEST_F(RemoteMessages, WhatMayNotCrossIsRefusedAtTheSender) {
    struct Case {
        bool post;
        UINT msg;
        LPARAM lParam;
    };
    RECT r{};
    // Three kinds of refusal: structures that are not carried for these messages, data that would
    // have to be posted, and a null pointer where the message needs a structure or a buffer.
    const Case cases[] = {
        {false, WM_CREATE, reinterpret_cast<LPARAM>(&r)},
        {false, WM_NOTIFY, reinterpret_cast<LPARAM>(&r)},
        {false, EM_GETRECT, reinterpret_cast<LPARAM>(&r)},
        {true, WM_SETTEXT, reinterpret_cast<LPARAM>(u"x")},
        {true, WM_COPYDATA, 0},
        {false, WM_COPYDATA, 0},
        {false, WM_GETTEXT, 0},
    };
    for (const Case& c : cases) {
        // Clearing the error first keeps one left by an earlier case from passing as this one's.
        SetLastError(0);
        std::string words;
        EXPECT_FALSE(ce::kernel::encodeMessageRequest(c.post, top, c.msg, 4, c.lParam, words)) << c.msg;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.msg;
    }
}

TEST_F(RemoteMessages, ProgramMessagesPassAsNumbersButDeviceControlPointersDoNot) {
    // Messages from WM_APP up belong to the program, so the lParam is handed over as a plain
    // number, even though it happens to be an address here.
    EXPECT_EQ(serve("post " + numberOf(top) + " " + std::to_string(WM_APP + 1) + " 7 " + numberOf(this)), "ok");
    pump();
    ASSERT_EQ(messageLog().size(), 1u);
    EXPECT_EQ(messageLog()[0].msg, static_cast<UINT>(WM_APP + 1));
    EXPECT_EQ(messageLog()[0].lParam, static_cast<LPARAM>(reinterpret_cast<uintptr_t>(this)));

    INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_DATE_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&icc));
    HWND mc = CreateWindowExW(0, MONTHCAL_CLASSW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, top, nullptr, nullptr,
                              nullptr);
    SYSTEMTIME victim{};
    // MCM_GETCURSEL also lies above WM_USER, but its lParam is a pointer to be written through, so
    // it cannot pass as a number.
    EXPECT_EQ(serve("send " + numberOf(mc) + " " + std::to_string(MCM_GETCURSEL) + " 0 " + numberOf(&victim)),
              "refused");
    // The structure starts zeroed, so a year of 0 means that no date was written into it.
    EXPECT_EQ(victim.wYear, 0);
    SetLastError(0);
    // The same message is now stopped by the encoder, and the last error shows that this 0 is a
    // refusal.
    EXPECT_EQ(sendAcross(mc, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&victim)), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(victim.wYear, 0);
}
