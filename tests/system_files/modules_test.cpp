/*
 * Checks that built-in libraries can be loaded by name and asked for their functions, and that the
 * reported system version follows the device profile. A name leads through LoadLibraryW or
 * GetModuleHandleW to a handle, and the handle to an export or a path. Loads are matched by
 * FreeLibrary calls, since the reference count decides what GetModuleHandleW finds later.
 */
#include "support/device_fixture.h"
#include "system/modules.h"
#include "windows.h"
#include "commctrl.h"
#include "voicectl.h"

namespace {

using Modules = ce::testing::DeviceFixture;

TEST_F(Modules, BuiltInLibrariesExportTheirFunctions) {
    const struct {
        const char16_t* library;
        const char16_t* function;
        // The address of the function linked into this test, which the lookup by name must return
        // exactly.
        FARPROC expected;
    } cases[] = {
        {u"commctrl.dll", u"InitCommonControlsEx", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&InitCommonControlsEx))},
        {u"CommCtrl", u"InitCommonControls", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&InitCommonControls))},
        {u"VoiceCtl.dll", u"VoiceRecorder_Create", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&VoiceRecorder_Create))},
        {u"\\Windows\\COREDLL.DLL", u"GetTickCount", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&GetTickCount))},
    };
    for (const auto& c : cases) {
        HMODULE m = LoadLibraryW(c.library);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(GetProcAddressW(m, c.function), c.expected);
        EXPECT_EQ(GetProcAddressW(m, u"NoSuchExport"), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
        EXPECT_TRUE(FreeLibrary(m));
    }
    EXPECT_EQ(LoadLibraryW(u"nosuch.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(Modules, ReferenceCountsDecideWhetherALibraryIsLoaded) {
    EXPECT_EQ(GetModuleHandleW(u"voicectl.dll"), nullptr);
    HMODULE a = LoadLibraryW(u"voicectl.dll");
    HMODULE b = LoadLibraryW(u"VOICECTL");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(FreeLibrary(a));
    EXPECT_EQ(GetModuleHandleW(u"voicectl"), a) << "one reference is left";
    EXPECT_TRUE(FreeLibrary(b));
    EXPECT_EQ(GetModuleHandleW(u"voicectl"), nullptr);
    EXPECT_FALSE(FreeLibrary(a)) << "freed once too often";
    EXPECT_NE(GetModuleHandleW(u"coredll.dll"), nullptr) << "the core library is always there";
    EXPECT_EQ(GetModuleHandleW(nullptr), ce::modules::programInstance());

    char16_t name[MAX_PATH];
    // The length leaves out the closing zero: \Windows\coredll.dll has 20 characters.
    EXPECT_EQ(GetModuleFileNameW(GetModuleHandleW(u"coredll"), name, MAX_PATH), 20u);
    EXPECT_EQ(std::u16string(name), u"\\Windows\\coredll.dll");
    // With room for 5 the call returns 5, and the text is cut to four characters and a zero.
    EXPECT_EQ(GetModuleFileNameW(GetModuleHandleW(u"coredll"), name, 5), 5u);
    EXPECT_EQ(std::u16string(name), u"\\Win");
}

TEST_F(Modules, VersionComesFromTheProfile) {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExW(&info));
    EXPECT_EQ(info.dwMajorVersion, 3u);
    EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_CE));
    restartWith({240, 320, 1});
    // A fatal failure inside restartWith ends that function only, so the test has to stop itself.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(GetVersionExW(&info));
    EXPECT_EQ(info.dwMajorVersion, 1u);
}

}  // namespace
