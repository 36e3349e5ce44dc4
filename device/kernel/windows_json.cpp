// The window list as `cedevice windows` prints it: what a user sees of every window and control.
#include <cstdio>
#include <sstream>

#include "common/json_text.h"
#include "common/utf.h"
#include "program_requests.h"
#include "state.h"

namespace ce::kernel {
namespace {

// Control messages, with their documented values.
constexpr UINT kLbGetCount = 0x018B, kLbGetText = 0x0189, kLbGetTextLen = 0x018A, kLbGetCurSel = 0x0188;
// The text and length messages of a combo box work on its drop-down list, item by item, not on its
// edit field.
constexpr UINT kCbGetCount = 0x0146, kCbGetLbText = 0x0148, kCbGetLbTextLen = 0x0149, kCbGetCurSel = 0x0147;
constexpr UINT kCbGetDroppedState = 0x0157;
constexpr UINT kBmGetCheck = 0x00F0;
constexpr UINT kMcmGetCurSel = 0x1001;

std::string jsonString(std::u16string_view s) { return jsonQuoted(toUtf8(s)); }

// The three message numbers must belong to the same control family, since len and text are asked
// with the index that count bounds. A negative count, the usual error reply, skips the loop and
// gives an empty array.
std::string items(Window* w, UINT count, UINT len, UINT text) {
    std::string out = "[";
    LRESULT n = sendMessage(w, count, 0, 0);
    for (LRESULT i = 0; i < n && i < 100000; ++i) {
        LRESULT l = sendMessage(w, len, static_cast<WPARAM>(i), 0);
        // The text message also writes a terminator, so a length of 3 needs a buffer of 4 units.
        std::u16string s(static_cast<size_t>(l < 0 ? 0 : l) + 1, u'\0');
        LRESULT got = sendMessage(w, text, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
        // Cutting to the reported length takes the terminator off again; otherwise it would end up
        // in the JSON string.
        s.resize(static_cast<size_t>(got < 0 ? 0 : std::min<LRESULT>(got, l)));
        if (i) out += ",";
        out += jsonString(s);
    }
    return out + "]";
}

// Writes one window as a single JSON line, then its children depth first, so a parent precedes its
// children. Nesting shows only through the parent handle, which is 0 for a window that is not a
// child.
void describe(std::ostringstream& out, Window* w) {
    auto& s = state();
    RECT r = windowRectOnScreen(w);
    // Folded only for the comparisons below, whose literals are upper case; the output keeps the
    // class name's own spelling.
    std::u16string cls = foldCase(w->cls->name);
    out << "{\"handle\":" << reinterpret_cast<uintptr_t>(w->handle)
        << ",\"parent\":" << reinterpret_cast<uintptr_t>(w->isChild() ? w->parent->handle : nullptr)
        << ",\"owner\":" << reinterpret_cast<uintptr_t>(w->owner) << ",\"class\":" << jsonString(w->cls->name)
        << ",\"text\":" << jsonString(w->text) << ",\"id\":" << static_cast<long long>(w->id) << ",\"style\":" << w->style
        << ",\"rect\":[" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "]"
        << ",\"visible\":" << (visibleChain(w) ? "true" : "false")
        << ",\"enabled\":" << (enabledChain(w) ? "true" : "false")
        << ",\"focus\":" << (s.focus == w->handle ? "true" : "false")
        << ",\"foreground\":" << (s.active == w->handle ? "true" : "false");
    if (cls == u"LISTBOX") {
        out << ",\"items\":" << items(w, kLbGetCount, kLbGetTextLen, kLbGetText)
            << ",\"selected\":" << sendMessage(w, kLbGetCurSel, 0, 0);
    } else if (cls == u"COMBOBOX") {
        out << ",\"items\":" << items(w, kCbGetCount, kCbGetLbTextLen, kCbGetLbText)
            << ",\"selected\":" << sendMessage(w, kCbGetCurSel, 0, 0)
            << ",\"dropped\":" << (sendMessage(w, kCbGetDroppedState, 0, 0) ? "true" : "false");
    } else if (cls == u"BUTTON") {
        out << ",\"checked\":" << sendMessage(w, kBmGetCheck, 0, 0);
    } else if (cls == u"MSCTLS_TRACKBAR32") {
        out << ",\"min\":" << sendMessage(w, TBM_GETRANGEMIN, 0, 0) << ",\"max\":" << sendMessage(w, TBM_GETRANGEMAX, 0, 0)
            << ",\"pos\":" << sendMessage(w, TBM_GETPOS, 0, 0);
    } else if (cls == u"SYSMONTHCAL32") {
        SYSTEMTIME st{};
        // The control fills st through the pointer and returns zero on failure, and then the
        // object has no date at all. Year 2004, month 3, day 9 comes out as 2004-03-09.
        if (sendMessage(w, kMcmGetCurSel, 0, reinterpret_cast<LPARAM>(&st))) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", st.wYear, st.wMonth, st.wDay);
            out << ",\"date\":\"" << buf << "\"";
        }
    }
    out << "}\n";
    for (Window* c : w->children) describe(out, c);
}

}  // namespace

// The result is a run of lines with one object each, not a JSON array. The text from
// notifyIconsJson follows the windows.
std::string windowsJson() {
    std::ostringstream out;
    for (Window* w : state().topLevels) describe(out, w);
    out << notifyIconsJson();
    return out.str();
}

}  // namespace ce::kernel
