// MessageBoxW: a dialog laid out in pixels around the wrapped text, with the device's small icons.
#include <algorithm>
#include <string>
#include <vector>

#include "dialogs/builder.h"
#include "dialogs/control_ids.h"
#include "dialogs/dialog_state.h"
#include "dialogs/msgbox_icons.h"
#include "gdi/window_dc.h"

namespace ce::dialogs {
namespace {

// Serves both as the outer margin and as the gap between icon and text and between text and
// buttons.
constexpr int kMargin = 8;
constexpr int kScreenMargin = 4;     // kept free on each side of the screen
constexpr int kButtonHeight = 21;
constexpr int kButtonMinWidth = 50;
constexpr int kButtonGap = 6;
constexpr int kTextId = 0xFFFF;
// The type is split by nibble: 0x0123 gives button set 3, icon bits 0x20 and default button index
// 1.
constexpr UINT kTypeMask = 0x0000000F;
constexpr UINT kIconMask = 0x000000F0;
constexpr UINT kDefButtonMask = 0x00000F00;

struct ButtonSpec {
    int id;
    const char16_t* text;
};

// The order here is the left-to-right order on screen and the order the default-button index
// counts in. An unknown set falls back to a single OK, so the result is never empty; MessageBoxW
// relies on that when it computes `buttons.size() - 1`.
std::vector<ButtonSpec> buttonsFor(UINT type) {
    switch (type & kTypeMask) {
        case 1: return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
        case 2: return {{IDABORT, u"Abort"}, {IDRETRY, u"Retry"}, {IDIGNORE, u"Ignore"}};
        case 3: return {{IDYES, u"Yes"}, {IDNO, u"No"}, {IDCANCEL, u"Cancel"}};
        case 4: return {{IDYES, u"Yes"}, {IDNO, u"No"}};
        case 5: return {{IDRETRY, u"Retry"}, {IDCANCEL, u"Cancel"}};
        default: return {{IDOK, u"OK"}};
    }
}

// Lives on MessageBoxW's stack and is passed to buildDialog by address, so it has to outlive the
// modal loop. messageBoxProc reads it through the dialog state.
struct MessageBoxData {
    IconKind icon = IconKind::None;
    RECT iconRect{};
    bool hasCancel = false;
    bool okOnly = false;
};

BOOL messageBoxProc(HWND box, UINT msg, WPARAM wParam, LPARAM) {
    DialogState* s = stateOf(box);
    auto* data = s ? static_cast<MessageBoxData*>(s->appData) : nullptr;
    switch (msg) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_PAINT: {
            // BeginPaint and EndPaint run even when there is nothing to draw, since they validate
            // the update region; without them WM_PAINT would keep coming back.
            PAINTSTRUCT ps{};
            HDC dc = BeginPaint(box, &ps);
            if (data && dc) drawMessageIcon(dc, data->iconRect, data->icon);
            EndPaint(box, &ps);
            return TRUE;
        }
        case WM_COMMAND: {
            int id = LOWORD(wParam);
            // Enter and Escape pass this test too, because the keyboard navigation sends its
            // commands with BN_CLICKED.
            if (!data || HIWORD(wParam) != BN_CLICKED) return TRUE;
            if (id == IDCANCEL && !data->hasCancel) {
                // Escape and the close box mean OK when OK is the only answer; otherwise they are ignored.
                if (data->okOnly) EndDialog(box, IDOK);
                return TRUE;
            }
            // IDOK to IDNO is the range 1 to 7, which covers each id that buttonsFor hands out;
            // kTextId falls outside it.
            if (id >= IDOK && id <= IDNO) EndDialog(box, id);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

// DT_CALCRECT only computes the rectangle and draws nothing. With DT_WORDBREAK the text wraps at
// maxWidth and the height grows; with DT_SINGLELINE the width follows the text. DT_NOPREFIX counts
// an ampersand as a visible character, matching SS_NOPREFIX on the text control.
SIZE measure(HDC dc, const std::u16string& text, int maxWidth, UINT extra) {
    RECT r{0, 0, std::max(1, maxWidth), 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | extra);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

}  // namespace
}  // namespace ce::dialogs

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    using namespace ce::dialogs;
    std::u16string body = text ? std::u16string(text) : std::u16string();
    // Only a null caption becomes "Error"; an empty one stays empty.
    std::u16string title = caption ? std::u16string(caption) : std::u16string(u"Error");
    std::vector<ButtonSpec> buttons = buttonsFor(type);

    MessageBoxData data;
    data.icon = iconKindOf(type & kIconMask);
    for (const ButtonSpec& b : buttons) data.hasCancel |= b.id == IDCANCEL;
    data.okOnly = buttons.size() == 1;

    RECT work = workArea();
    const int screenWidth = static_cast<int>(work.right - work.left);
    const int frame = 2;   // the one-pixel frame on each side
    // On a 240-pixel-wide work area this is 240 - 8 - 2 = 230. With an icon, iconSpace is 24 + 8 =
    // 32, which leaves 230 - 16 - 32 = 182 pixels for the text.
    const int maxClient = std::max(60, screenWidth - 2 * kScreenMargin - frame);
    const int iconSpace = data.icon == IconKind::None ? 0 : kMessageIconSize + kMargin;
    const int maxText = std::max(20, maxClient - 2 * kMargin - iconSpace);

    HDC dc = GetDC(nullptr);
    if (!dc) return 0;
    HGDIOBJ oldFont = SelectObject(dc, ce::gdi::defaultFont());
    SIZE textSize = measure(dc, body, maxText, DT_WORDBREAK);
    std::vector<int> buttonWidths;
    int buttonsWidth = 0;
    for (const ButtonSpec& b : buttons) {
        SIZE t = measure(dc, b.text, 1000, DT_SINGLELINE);
        // Adds 16 pixels of padding to the label, with a floor of 50: a 30-pixel label gives 50, a
        // 40-pixel label gives 56.
        buttonWidths.push_back(std::max(kButtonMinWidth, static_cast<int>(t.cx) + 16));
        buttonsWidth += buttonWidths.back();
    }
    // There is one gap fewer than there are buttons: three 50-pixel buttons need 150 + 12 = 162.
    buttonsWidth += kButtonGap * static_cast<int>(buttons.size() - 1);
    SIZE captionSize = measure(dc, title, 1000, DT_SINGLELINE);
    // The old font goes back before the DC is released, so the shared DC does not keep this
    // selection.
    SelectObject(dc, oldFont);
    ReleaseDC(nullptr, dc);

    const int captionHeight = GetSystemMetrics(SM_CYCAPTION);
    // Height left for text after the caption, frame, three margins and the button row. Capping the
    // text here keeps long messages from pushing the buttons off the screen, unless the 13-pixel
    // floor takes over.
    const int maxTextHeight = std::max(13, static_cast<int>(work.bottom - work.top) - captionHeight - frame -
                                               3 * kMargin - kButtonHeight);
    textSize.cy = std::min<LONG>(textSize.cy, maxTextHeight);

    int contentHeight = std::max<int>(textSize.cy, iconSpace ? kMessageIconSize : 0);
    // The widest of the text row, the button row and the caption decides; the caption also gets
    // its own height added as extra width.
    int clientWidth = std::max({static_cast<int>(textSize.cx) + iconSpace + 2 * kMargin, buttonsWidth + 2 * kMargin,
                                static_cast<int>(captionSize.cx) + 2 * kMargin + captionHeight});
    clientWidth = std::min(clientWidth, maxClient);
    int clientHeight = kMargin + contentHeight + kMargin + kButtonHeight + kMargin;

    DialogLayout layout;
    layout.inDialogUnits = false;
    layout.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER | WS_VISIBLE;
    // The close box appears only where messageBoxProc can answer IDCANCEL, so Yes/No and
    // Abort/Retry/Ignore go without it.
    if (data.hasCancel || data.okOnly) layout.style |= WS_SYSMENU;
    layout.exStyle = (type & MB_TOPMOST) ? WS_EX_TOPMOST : 0;
    layout.title = title;
    layout.cx = clientWidth;
    layout.cy = clientHeight;

    // Must be filled in before buildDialog, since painting reads it.
    data.iconRect = RECT{kMargin, kMargin, kMargin + kMessageIconSize, kMargin + kMessageIconSize};
    ItemLayout textItem;
    textItem.className = u"STATIC";
    textItem.text = body;
    textItem.style = WS_VISIBLE | SS_LEFT | SS_NOPREFIX | WS_GROUP;
    textItem.id = kTextId;
    textItem.x = kMargin + iconSpace;
    // Centres short text against the icon: a 13-pixel line beside the 24-pixel icon starts at 8 +
    // 11 / 2 = 13.
    textItem.y = kMargin + (contentHeight - textSize.cy) / 2;
    textItem.cx = std::min<int>(textSize.cx, clientWidth - textItem.x - kMargin);
    textItem.cy = textSize.cy;
    layout.items.push_back(textItem);

    // Bits 0x100 select index 1. An index past the end is clamped, so 0x300 with two buttons also
    // gives 1.
    size_t defIndex = std::min<size_t>((type & kDefButtonMask) >> 8, buttons.size() - 1);
    int x = (clientWidth - buttonsWidth) / 2;
    for (size_t i = 0; i < buttons.size(); ++i) {
        ItemLayout b;
        b.className = u"BUTTON";
        b.text = buttons[i].text;
        b.id = static_cast<WORD>(buttons[i].id);
        // WS_GROUP on the first button ends the text's group, so the arrow keys cycle among the
        // buttons alone.
        b.style = WS_VISIBLE | WS_TABSTOP | (i == defIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | (i == 0 ? WS_GROUP : 0);
        b.x = x;
        b.y = clientHeight - kMargin - kButtonHeight;
        b.cx = buttonWidths[i];
        b.cy = kButtonHeight;
        x += buttonWidths[i] + kButtonGap;
        layout.items.push_back(b);
    }

    HWND box = buildDialog(layout, nullptr, owner, messageBoxProc, 0, false, &data);
    if (!box) return 0;
    // The default button need not be the first tab stop, so focus is set explicitly before the
    // modal loop starts.
    if (HWND def = GetDlgItem(box, buttons[defIndex].id)) SetFocus(def);
    if (type & MB_SETFOREGROUND) SetForegroundWindow(box);
    INT_PTR result = runModal(box, owner);
    // Button ids are positive, so zero or less means that no button supplied the result.
    return result > 0 ? static_cast<int>(result) : (data.okOnly ? IDOK : IDCANCEL);
}
