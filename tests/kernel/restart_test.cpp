// A device shut down and started again in one process (as every test does) keeps nothing of the run before.
#include "support/device_fixture.h"

namespace {

using Restart = ce::testing::DeviceFixture;

TEST_F(Restart, NothingOfTheRunBeforeIsLeft) {
    HWND focus = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr, nullptr,
                                 nullptr);
    SetFocus(focus);
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    ce::host::InputEvent shift{ce::host::InputEvent::Kind::KeyDown};
    shift.vk = VK_SHIFT;
    send(shift);   // and never released
    ASSERT_NE(GetCursor(), nullptr);
    ASSERT_LT(GetKeyState(VK_SHIFT), 0);

    restartWith(ce::Profile{});
    if (HasFatalFailure()) return;
    EXPECT_EQ(GetCursor(), nullptr);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
}

}  // namespace
