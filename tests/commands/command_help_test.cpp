// The commands explain themselves: --help, help COMMAND, the nearest command or option for a mistake,
// and the bash completion built on that help.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_command.h"

namespace {

using ce::testing::runCommand;

// Runs the two command-line programs with help requests and deliberate typing mistakes, and
// compares the exit code and the printed text with what the user should get. Tables of Case rows
// feed check, which runs one command line and looks for each wanted and each unwanted piece of
// text in its output. The fixture gives each test a new temporary folder and a device path inside
// it that is not created, so a mistaken command that went on to do work can be noticed by that
// path. The last part loads the bash completion script into a real bash and compares the words it
// offers.
class CommandHelp : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the name it picks over the six X's, so this has to be a writable array
        // and not a pointer to a literal. dir_ copies the result before the array goes out of
        // scope.
        char pattern[] = "/tmp/ce-help-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        root_ = dir_ / "device";
    }
    void TearDown() override {
        // With an error_code remove_all does not throw for a file system error, so a failed
        // cleanup leaves the folder behind without failing the test.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // The device named is never made: every case here fails or only prints.
    std::string cedevice(const std::string& args) const {
        // The arguments are added unquoted: a row can hold several words or none, and has to quote
        // for the shell itself where it needs to, as the one with backslashes does.
        return std::string(CEDEVICE_BIN) + " --root " + root_.string() + " " + args;
    }

    std::filesystem::path dir_, root_;
};

struct Case {
    std::string command;   // after the program's name
    int code;
    std::vector<std::string> says;
    // The default lets a row end after says. Rows with a word close to nothing fill it in, to
    // prove that no suggestion is made.
    std::vector<std::string> neverSays = {};
};

// Uses EXPECT throughout, so one row reports all its mismatches and the caller's loop goes on to
// the next row.
void check(const std::string& line, const Case& c) {
    auto r = runCommand(line);
    EXPECT_EQ(r.code, c.code) << line << "\n" << r.out;
    for (const auto& s : c.says) EXPECT_NE(r.out.find(s), std::string::npos) << line << " should say " << s << "\n" << r.out;
    for (const auto& s : c.neverSays) EXPECT_EQ(r.out.find(s), std::string::npos) << line << " says " << s << "\n" << r.out;
}

TEST_F(CommandHelp, CedeviceTellsItsCommandsAndNamesMistakes) {
    // Help that was asked for exits with 0. A mistake exits with 2, and so does giving no command
    // at all, although that prints the usage too.
    const Case cases[] = {
        {"--help", 0, {"usage: cedevice [--root DIR] COMMAND", "  screenshot  save the device's screen", "cedevice help COMMAND"}},
        {"-h", 0, {"usage: cedevice"}},
        {"help", 0, {"  stop        end every program"}},
        {"", 2, {"usage: cedevice"}},
        {"help run", 0, {"usage: cedevice [--root DIR] run PATH", "--headless", "--wait waits until it ends"}},
        {"run --help", 0, {"usage: cedevice [--root DIR] run PATH"}},
        {"help windows", 0, {"usage: cedevice [--root DIR] windows\n"}},
        {"tpa 10 20", 2, {"unknown command 'tpa' (did you mean 'tap'?)", "cedevice --help"}},
        {"screnshot a.png", 2, {"unknown command 'screnshot' (did you mean 'screenshot'?)"}},
        {"help scheduel", 2, {"unknown command 'scheduel' (did you mean 'schedule'?)"}},
        {"frobnicate", 2, {"unknown command 'frobnicate'"}, {"did you mean"}},
        {"--rot /tmp init", 2, {"unknown option '--rot' (did you mean '--root'?)"}},
        {"--verbose init", 2, {"unknown option '--verbose'"}, {"did you mean"}},
        {"init --screan 240x320", 2, {"cedevice init: unknown option '--screan' (did you mean '--screen'?)",
                                      "cedevice help init"}},
        {"init --screen", 2, {"--screen needs a value"}},
        {"init --storage 10 --sotrage 20", 2, {"unknown option '--sotrage' (did you mean '--storage'?)"}},
        {"wait-idle --tiemout 3", 2, {"unknown option '--tiemout' (did you mean '--timeout'?)"}},
        {"run --hedless '\\Program Files\\Zorpa\\zorpa.exe'", 2,
         {"cedevice run: unknown option '--hedless' (did you mean '--headless'?)"}},
        {"service --instal", 2, {"unknown option '--instal' (did you mean '--install'?)"}},
        {"stop --force", 2, {"cedevice stop: unknown option '--force'"}},
    };
    for (const Case& c : cases) check(cedevice(c.command), c);
    // A mistake never makes the device it names.
    EXPECT_FALSE(std::filesystem::exists(root_));
    // Built without cedevice(), which would supply the very value that has to be missing here.
    check(std::string(CEDEVICE_BIN) + " --root", {"", 2, {"--root needs the device's folder"}});
}

TEST_F(CommandHelp, EveryCommandListedHasItsOwnHelp) {
    auto list = runCommand(std::string(CEDEVICE_BIN) + " --help");
    ASSERT_EQ(list.code, 0) << list.out;
    std::istringstream lines(list.out);
    std::string line;
    int commands = 0;
    // Only lines between "commands:" and the next blank line count as commands, so the usage and
    // other sections are not taken for names.
    for (bool inList = false; std::getline(lines, line);) {
        if (line == "commands:") inList = true;
        else if (line.empty()) inList = false;
        else if (inList) {
            // The summary starts at column 14, as in "  stop        end every program", so a line
            // of 14 characters or fewer has none.
            ASSERT_GT(line.size(), 14u) << "no summary: " << line;
            // The name starts after two blanks and ends at the next one: for "  stop        end"
            // the blank is found at 6, and 6 - 2 gives the four letters of "stop".
            const std::string name = line.substr(2, line.find(' ', 2) - 2);
            auto help = runCommand(std::string(CEDEVICE_BIN) + " help " + name);
            EXPECT_EQ(help.code, 0) << help.out;
            // rfind from position 0 can match only at the very start, so the usage has to be the
            // first thing printed.
            EXPECT_EQ(help.out.rfind("usage: cedevice [--root DIR] " + name, 0), 0u) << help.out;
            ++commands;
        }
    }
    // Without a lower bound a changed heading would leave the loop with nothing to check, and the
    // test would pass.
    EXPECT_GE(commands, 15);
}

TEST_F(CommandHelp, ZorpaSetupTellsItsOptionsAndNamesMistakes) {
    const Case cases[] = {
        {"--help", 0, {"usage: zorpa-setup", "--start", "--no-desktop-entry"}},
        {"--remvoe", 2, {"unknown option '--remvoe' (did you mean '--remove'?)", "usage: zorpa-setup"}},
        {"--strat", 2, {"(did you mean '--start'?)"}},
        {"--everything", 2, {"unknown option '--everything'"}, {"did you mean"}},
        {"--purge", 2, {"usage: zorpa-setup"}},
        {"--start --remove", 2, {"usage: zorpa-setup"}},
        {"--root", 2, {"--root needs the device's folder"}},
    };
    // The row's own options come last, so a bare --root really has nothing after it.
    for (const Case& c : cases) check(std::string(ZORPA_SETUP_BIN) + " --no-desktop-entry " + c.command, c);
    EXPECT_FALSE(std::filesystem::exists(root_));
}

// What <Tab> offers after the words typed, from the completion script as bash runs it.
std::string complete(const std::string& typed) {
    const std::string script = std::string(COMPLETION_DIR) + "/cedevice";
    // Inside bash $0 is the script, $1 the typed line and $2 the program. read drops a blank at
    // the end, so an empty word is added for it: "cedevice clock " becomes cedevice, clock and an
    // empty word, with COMP_CWORD 2. The typed text stands in single quotes and must not contain
    // one.
    const std::string line = "bash --norc -c 'source \"$0\"; read -ra COMP_WORDS <<<\"$1\"; "
                             "[[ $1 == *\" \" ]] && COMP_WORDS+=(\"\"); COMP_CWORD=$((${#COMP_WORDS[@]}-1)); "
                             "COMP_WORDS[0]=$2; _cedevice; echo \"${COMPREPLY[*]}\"' " +
                             script + " '" + typed + "' " + CEDEVICE_BIN;
    auto r = runCommand(line);
    EXPECT_EQ(r.code, 0) << r.out;
    // echo ends even an empty offer with a newline; taking it off lets "nothing offered" compare
    // equal to "".
    if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
    return r.out;
}

TEST_F(CommandHelp, BashCompletionOffersCommandsOptionsAndWords) {
    struct Completion {
        const char* typed;
        const char* offered;
    };
    // The offers come back joined by blanks, so their order counts as well. A blank at the end of
    // the typed text asks for the next word instead of completing the last one.
    for (const Completion& c : {
             Completion{"cedevice t", "tap type"},
             Completion{"cedevice --root /tmp/x scr", "screenshot"},
             Completion{"cedevice --ro", "--root"},
             Completion{"cedevice init --s", "--screen --storage"},
             Completion{"cedevice run x --h", "--headless"},
             Completion{"cedevice clock ", "set advance zone"},
             Completion{"cedevice reg s", "set"},
             Completion{"cedevice help wa", "wait-idle"},
             Completion{"cedevice key Sh", "Shift+Left"},
             Completion{"cedevice tap ", ""},
         }) {
        EXPECT_EQ(complete(c.typed), c.offered) << c.typed;
    }
}

}  // namespace
