// Every function the API headers declare links against the device: the list is generated from the
// headers at build time, so a declaration without a definition stops this test from linking.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "api_functions.h"
#include "windows.h"

// The program's own entry, declared by winbase.h; a program defines it, and so does this test.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPWSTR, int) { return 0; }

namespace {

TEST(ApiLink, EveryDeclaredFunctionHasAnAddressOnce) {
    ASSERT_GT(kApiFunctionCount, 200u) << "the generator found too few declarations";
    std::set<std::string> names;
    for (size_t i = 0; i < kApiFunctionCount; ++i) {
        const ApiFunction& f = kApiFunctions[i];
        EXPECT_NE(f.address, nullptr) << f.name << " (" << f.header << ")";
        EXPECT_TRUE(names.insert(f.name).second) << f.name << " listed twice";
    }
    // Names the generator must see, from each way the headers spell a declaration.
    for (const char* expected : {"CreateWindowExW", "GetScrollInfo", "SetScrollRange", "InitCommonControlsEx",
                                 "WinMain", "CeWithdrawDesktopNotification", "wsprintfW", "CreateFontW"})
        EXPECT_TRUE(names.count(expected)) << expected;
    EXPECT_FALSE(names.count("CreateWindowW")) << "inline functions are defined in the header";
}

}  // namespace
