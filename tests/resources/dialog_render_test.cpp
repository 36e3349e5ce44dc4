// The program's dialogs built by the device's dialog manager from their resources: every control is
// there, the About box shows the program's icon, and each dialog is written to a PNG to look at.
#include <filesystem>
#include <string>
#include <vector>

#include "gdi/png.h"
#include "kernel/window.h"
#include "support/device_fixture.h"
#include "template_reader.h"

namespace {

BOOL quietProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

class ProgramDialogRender : public ce::testing::DeviceFixture {};

TEST_F(ProgramDialogRender, EveryDialogBuildsWithAllItsControls) {
    std::filesystem::create_directories(CE_RESOURCE_SCREENS);
    for (int id : {101, 102, 113, 114}) {
        SCOPED_TRACE(id);
        HINSTANCE program = GetModuleHandleW(nullptr);
        HRSRC r = FindResourceW(program, MAKEINTRESOURCEW(id), RT_DIALOG);
        ASSERT_NE(r, nullptr);
        auto tmpl = static_cast<LPCDLGTEMPLATE>(LockResource(LoadResource(program, r)));
        auto layout = readDialog(reinterpret_cast<const uint8_t*>(tmpl), SizeofResource(program, r));
        ASSERT_TRUE(layout);
        HWND dlg = CreateDialogIndirectParamW(program, tmpl, nullptr, quietProc, 0);
        ASSERT_NE(dlg, nullptr);
        ShowWindow(dlg, SW_SHOW);
        pump();

        int children = 0;
        for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++children;
        EXPECT_EQ(children, static_cast<int>(layout->items.size()));
        for (const ReadItem& item : layout->items) {
            if (item.id == 0xFFFF) continue;
            HWND c = GetDlgItem(dlg, item.id);
            ASSERT_NE(c, nullptr) << "control " << item.id;
            if (!item.text.ordinal) {
                WCHAR text[64] = {};
                GetWindowTextW(c, text, 64);
                EXPECT_EQ(std::u16string(text), item.text.text) << "control " << item.id;
            }
        }
        if (id == 101) {
            // The icon static: the fourth control, SS_ICON with the ordinal 100 as its text.
            HWND icon = GetWindow(dlg, GW_CHILD);
            for (int i = 0; i < 3 && icon; ++i) icon = GetWindow(icon, GW_HWNDNEXT);
            ASSERT_NE(icon, nullptr);
            EXPECT_NE(SendMessageW(icon, STM_GETICON, 0, 0), 0) << "the About box shows icon 100";
        }
        std::string error;
        std::string file = std::string(CE_RESOURCE_SCREENS) + "/dialog-" + std::to_string(id) + ".png";
        EXPECT_TRUE(ce::gdi::writePng(ce::kernel::composedScreen(), file, error)) << error;
        DestroyWindow(dlg);
        pump();
    }
}

}  // namespace
