// scripts/install-deps against stand-ins for dpkg-query, apt-get, sudo and id: what it installs, how, and
// what it says when it cannot.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_command.h"

namespace fs = std::filesystem;

namespace {

// The defaults describe a root user with dpkg and apt-get and nothing missing. The test tables
// fill the fields by position, so a new field belongs at the end or every table row must be
// checked.
struct Machine {
    std::vector<std::string> missing;   // packages dpkg does not have installed
    int uid = 0;
    bool sudo = false;
    bool apt = true;
    bool dpkg = true;
    bool aptFails = false;
};

class InstallDeps : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name into this array, so it cannot be a string literal.
        char pattern[] = "/tmp/ce-deps-XXXXXX";
        dir_ = ::mkdtemp(pattern);
    }
    void TearDown() override {
        // With an error code, remove_all reports a failure instead of throwing out of the
        // teardown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    void script(const fs::path& bin, const std::string& name, const std::string& body) {
        const fs::path p = bin / name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before it is made executable and run. Its first line names the bash link in the same
        // folder.
        std::ofstream(p) << "#!" << (bin / "bash").string() << "\n" << body;
        ::chmod(p.c_str(), 0755);
    }

    // Runs the script on a PATH that holds only bash and the stand-ins the machine has.
    ce::testing::CommandResult run(const Machine& m, const std::string& groups) {
        const fs::path bin = dir_ / "bin";
        // The folder is built anew for each run; otherwise a tool of the previous machine, such as
        // sudo, would still be found.
        fs::remove_all(bin);
        fs::create_directories(bin);
        fs::create_symlink(BASH, bin / "bash");
        const std::string log = (dir_ / "log").string();
        // A log left from an earlier case would be read as calls of this one.
        fs::remove(log);
        {
            std::ofstream missing(dir_ / "missing");
            for (const auto& p : m.missing) missing << p << "\n";
        }
        script(bin, "id", "echo " + std::to_string(m.uid) + "\n");
        if (m.dpkg) {
            // Prints each package asked for with its status, as dpkg-query -W -f='${Package} ${db:Status-Abbrev}'.
            script(bin, "dpkg-query",
                   "shift 2\nfor p in \"$@\"; do s='ii '; while read -r m; do [ \"$m\" = \"$p\" ] && s='un '; done < " +
                       (dir_ / "missing").string() + "; echo \"$p $s\"; done\n");
        }
        if (m.apt)
            script(bin, "apt-get", "echo \"${AS_ROOT:-}apt-get $*\" >> " + log + "\n" + (m.aptFails ? "[ \"$1\" = update ]\n" : ""));
        if (m.sudo) script(bin, "sudo", "AS_ROOT='sudo ' \"$@\"\n");
        // env -i clears the caller's environment, so no tool of the real machine is found by name.
        // The groups are not quoted, so "build test" arrives as two arguments.
        auto r = ce::testing::runCommand("env -i PATH=" + bin.string() + " " + (bin / "bash").string() + " " +
                                         INSTALL_DEPS + " " + groups);
        // If apt-get was not called there is no log, and calls_ becomes empty, which is what the
        // "all there" cases expect.
        std::ifstream in(log);
        std::stringstream s;
        s << in.rdbuf();
        calls_ = s.str();
        return r;
    }

    fs::path dir_;
    std::string calls_;   // what apt-get was asked to do, a line a call
};

TEST_F(InstallDeps, InstallsOnlyWhatIsMissingAndNothingWhenAllIsThere) {
    struct Case {
        const char* what;
        Machine machine;
        const char* groups;
        const char* calls;
    };
    // A missing package counts only if it belongs to a group asked for: xvfb does not matter to
    // "build", and clang-14 belongs to neither "build" nor "test". The last row passes no group at
    // all and still gets cmake.
    const Case cases[] = {
        {"all there", {}, "all", ""},
        {"all there, no update either", {{"xvfb"}}, "build", ""},
        {"as root", {{"libsdl2-dev", "xvfb"}}, "build",
         "apt-get update\napt-get install -y --no-install-recommends libsdl2-dev\n"},
        {"two groups", {{"libsdl2-dev", "xvfb", "clang-14"}}, "build test",
         "apt-get update\napt-get install -y --no-install-recommends libsdl2-dev xvfb\n"},
        {"a package of two groups once", {{"cmake"}}, "build build",
         "apt-get update\napt-get install -y --no-install-recommends cmake\n"},
        {"through sudo", {{"cmake", "googletest"}, 1000, true}, "build test",
         "sudo apt-get update\nsudo apt-get install -y --no-install-recommends cmake googletest\n"},
        {"sudo not needed by root", {{"cmake"}, 0, true}, "",
         "apt-get update\napt-get install -y --no-install-recommends cmake\n"},
    };
    for (const Case& c : cases) {
        auto r = run(c.machine, c.groups);
        EXPECT_EQ(r.code, 0) << c.what << "\n" << r.out;
        // The whole log is compared, so a repeated package, another order or an extra update fails
        // the case.
        EXPECT_EQ(calls_, c.calls) << c.what << "\n" << r.out;
    }
}

TEST_F(InstallDeps, NamesThePackagesWhereItCannotInstallThem) {
    struct Case {
        const char* what;
        Machine machine;
        int code;
        std::vector<std::string> says;
    };
    // The values after the package list are uid, sudo, apt, dpkg and aptFails, in that order. Only
    // the row without dpkg expects exit code 0.
    const Case cases[] = {
        {"neither root nor sudo", {{"libsdl2-dev", "libpng-dev"}, 1000, false}, 1,
         {"neither root nor sudo", "apt-get install libsdl2-dev libpng-dev"}},
        {"no apt-get", {{"cmake"}, 0, false, false}, 1, {"no apt-get", "apt-get install cmake"}},
        {"apt-get fails", {{"cmake"}, 0, false, true, true, true}, 1, {"apt-get install failed", "apt-get install cmake"}},
        // Without dpkg nothing can be checked: the whole list is named and the build goes on to say more.
        {"no dpkg", {{}, 0, false, false, false}, 0, {"no dpkg", "libsdl2-dev", "cmake", "libpng-dev"}},
    };
    for (const Case& c : cases) {
        auto r = run(c.machine, "build");
        EXPECT_EQ(r.code, c.code) << c.what << "\n" << r.out;
        for (const auto& s : c.says) EXPECT_NE(r.out.find(s), std::string::npos) << c.what << ": " << s << "\n" << r.out;
    }
    // An unknown group exits with 2, which tells a wrong call apart from the 1 of packages that
    // could not be installed.
    auto r = run({}, "everything");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("unknown group 'everything'"), std::string::npos) << r.out;
}

}  // namespace
