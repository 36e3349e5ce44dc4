// zorpa-setup on two devices of one user: each device has a menu entry of its own that starts it, and
// the removal from one device takes away its entry, its timed-start service and its login start only.
#include <fstream>
#include <sstream>

#include "boundary.h"
#include "timed/timed_service.h"

namespace boundary {
namespace {

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string execOf(const std::string& entry) {
    const size_t at = entry.find("\nExec=");
    return at == std::string::npos ? std::string() : entry.substr(at + 6, entry.find('\n', at + 1) - at - 6);
}

TEST_F(Boundary, EachDeviceHasItsOwnMenuEntryAndRemovalTakesOnlyItsOwn) {
    const fs::path home = root / "home", second = root / "second";
    const std::string env = "env HOME=" + home.string() + " XDG_DATA_HOME=" + (home / "data").string() +
                            " XDG_CONFIG_HOME=" + (home / "config").string() + " ";
    auto setup = [&](const fs::path& device, const std::string& more) {
        return ce::testing::runCommand(env + SETUP_BIN + " --root " + device.string() + more);
    };
    ASSERT_EQ(setup(root, "").code, 0);
    ASSERT_EQ(setup(second, "").code, 0);
    const fs::path applications = home / "data" / "applications";
    auto entryOf = [&](const fs::path& device) {
        return applications / ("zorpa-" + ce::timed::rootTag(ce::DeviceRoot(device)) + ".desktop");
    };
    for (const fs::path& device : {root, second}) {
        SCOPED_TRACE(device.string());
        const std::string entry = readFile(entryOf(device));
        EXPECT_NE(execOf(entry).find(" --root \"" + device.string() + "\" run "), std::string::npos) << entry;
        EXPECT_NE(entry.find("\nName=Zorpa! (" + device.filename().string() + ")\n"), std::string::npos) << entry;
    }
    EXPECT_FALSE(fs::exists(applications / "zorpa.desktop"));

    // The second device's service runs and starts at login; its removal ends both, and leaves the first alone.
    for (const fs::path& device : {second, root})
        ASSERT_EQ(ce::testing::runCommand(env + CEDEVICE_BIN + " --root " + device.string() + " service --install").code, 0);
    const ce::DeviceRoot secondDevice(second);
    std::string error;
    ASSERT_TRUE(ce::timed::ensureService(secondDevice, error)) << error;
    auto loginFiles = [&](const fs::path& device) {
        std::vector<fs::path> found;
        const std::string tag = ce::timed::rootTag(ce::DeviceRoot(device));
        for (const auto& e : fs::recursive_directory_iterator(home / "config"))
            if (e.path().filename().string().find(tag) != std::string::npos) found.push_back(e.path());
        return found;
    };
    ASSERT_FALSE(loginFiles(second).empty());
    Result removed = setup(second, " --remove");
    EXPECT_EQ(removed.code, 0) << removed.out;
    EXPECT_FALSE(ce::timed::serviceRunning(secondDevice));
    EXPECT_FALSE(fs::exists(second / "run" / "timed.pid"));
    EXPECT_TRUE(loginFiles(second).empty());
    EXPECT_FALSE(fs::exists(entryOf(second)));
    EXPECT_TRUE(fs::exists(entryOf(root)));
    EXPECT_FALSE(loginFiles(root).empty());
}

}  // namespace
}  // namespace boundary
