// The program's page operations killed (SIGKILL) at random moments, again and again on one device: after
// every kill the next start opens the file without a complaint, each page is whole (as it was, or as it was
// being written) and in an order the operations allow, and no page carries another page's content.
//
// ZORPA_CRASH_KILLS sets the number of kills (100 by default), ZORPA_CRASH_SEED replays a run (the seed is
// printed), ZORPA_CRASH_MAX_DELAY_MS the longest time a start works before it is killed (250 by default).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cinttypes>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "crash_pages.h"
#include "e2e_session.h"

namespace zorpa_e2e {
namespace {

using Prefix = std::array<uint8_t, 20>;   // flags, alarm moment, interval and alarm date of a record

// What a position must hold: the content of (id, version) (id -1: a new page's empty content) and either
// exactly `prefix`, or a fresh alarm set with `alarmIndex` at a moment in [alarmLow, alarmHigh].
struct Expect {
    int id = -1;
    int version = 0;
    Prefix prefix{};
    bool freshAlarm = false;
    int alarmIndex = 0;
    uint64_t alarmLow = 0, alarmHigh = 0;
};

struct Page {
    int id = -1;
    int version = 0;
    Prefix prefix{};
};

struct Model {
    std::vector<Page> pages;
    int current = 0;
    std::optional<std::pair<int, int>> pending;   // the window's unsaved content
};

using Candidate = std::vector<Expect>;

Candidate exactly(const Model& m) {
    Candidate c;
    for (const Page& p : m.pages) c.push_back(Expect{p.id, p.version, p.prefix});
    return c;
}

// The current page as the window's save writes it.
void save(Model& m) {
    if (m.pending && m.current < static_cast<int>(m.pages.size())) {
        m.pages[m.current].id = m.pending->first;
        m.pages[m.current].version = m.pending->second;
    }
    m.pending.reset();
}

uint64_t u64(const uint8_t* p) {
    uint64_t v = 0;
    std::memcpy(&v, p, 8);
    return v;
}

// Days since 1601-01-01 to a civil date.
void civil(int64_t days, int& y, int& m, int& d) {
    int64_t z = days - 134774 + 719468;   // to days since 0000-03-01
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

bool prefixMatches(const Expect& e, const uint8_t* p) {
    if (!e.freshAlarm) return std::memcmp(p, e.prefix.data(), 20) == 0;
    if (!(p[0] & PAGE_ALARM_ARMED) || (p[0] & PAGE_FREE) || p[12] != e.alarmIndex) return false;
    uint64_t t = u64(p + 4);
    if (t < e.alarmLow || t > e.alarmHigh) return false;
    uint64_t seconds = t / 10'000'000;
    int y, mo, d;
    civil(static_cast<int64_t>(seconds / 86400), y, mo, d);
    const uint64_t s = seconds % 86400;
    return p[13] == static_cast<uint8_t>(y + 53) && p[14] == mo && p[15] == d && p[16] == s / 3600 &&
           p[17] == s / 60 % 60 && p[18] == s % 60;
}

std::u16string fieldText(const WCHAR* field, size_t units) {
    std::u16string s;
    for (size_t i = 0; i < units && field[i]; ++i) s.push_back(field[i]);
    return s;
}

// The picture bytes the record keeps for a 240 x 320 device (208 x 232 canvas).
constexpr int kCanvasW = 208, kCanvasH = 232;

struct ContentCache {
    std::map<std::pair<int, int>, std::vector<uint8_t>> pictures;
    const std::vector<uint8_t>& picture(int id, int version) {
        auto key = std::make_pair(id, version);
        auto it = pictures.find(key);
        if (it != pictures.end()) return it->second;
        std::vector<uint8_t> p = id < 0 ? std::vector<uint8_t>(kCanvasW / 8 * kCanvasH, 0xFF)
                                        : zorpa_crash::pictureOf(zorpa_crash::rectsOf(id, version, kCanvasW, kCanvasH), kCanvasW, kCanvasH);
        return pictures.emplace(key, std::move(p)).first->second;
    }
};

// Why the record is not the page `e` wants; empty when it is.
std::string contentMismatch(const Expect& e, const PageRecord& r, const std::u16string& sound, ContentCache& cache) {
    std::u16string title = fieldText(r.title, 31), note = fieldText(r.noteText, 511);
    std::u16string wantTitle = e.id < 0 ? u"" : zorpa_crash::titleOf(e.id, e.version);
    std::u16string wantNote = e.id < 0 ? u"" : zorpa_crash::noteOf(e.id, e.version);
    auto narrow = [](const std::u16string& s) { return std::string(s.begin(), s.end()); };
    if (title != wantTitle) return "title '" + narrow(title) + "' for '" + narrow(wantTitle) + "'";
    if (note != wantNote) return "note of '" + narrow(title) + "' is not its own";
    if (fieldText(r.soundPath, 260) != sound) return "sound path of '" + narrow(title) + "'";
    const auto& picture = cache.picture(e.id, e.version);
    if (std::memcmp(r.ink, picture.data(), kInkFieldSize) != 0) return "picture of '" + narrow(title) + "' is not its own";
    if (!prefixMatches(e, reinterpret_cast<const uint8_t*>(&r))) return "alarm fields of '" + narrow(title) + "'";
    return "";
}

// Checks the file against one candidate; on a match fills `found` with the pages as read.
std::string matchCandidate(const std::vector<unsigned char>& bytes, const Candidate& c, const std::u16string& sound,
                           ContentCache& cache, Model& found) {
    FileHeader h{};
    std::memcpy(&h, bytes.data(), sizeof(h));
    if (h.lastPosition + 1 != static_cast<int>(c.size()))
        return std::to_string(h.lastPosition + 1) + " pages for " + std::to_string(c.size());
    std::set<int> slots;
    found = Model{};
    for (size_t p = 0; p < c.size(); ++p) {
        const int slot = h.pageOrder[p];
        if (slot >= h.slotCount) return "position " + std::to_string(p) + " names slot " + std::to_string(slot) + " past the slots";
        if (!slots.insert(slot).second) return "two positions name slot " + std::to_string(slot);
        if (bytes.size() < slotOffset(slot) + kRecordSize) return "slot " + std::to_string(slot) + " cut short";
        PageRecord r{};
        std::memcpy(&r, bytes.data() + slotOffset(slot), sizeof(r));
        if (r.flags & PAGE_FREE) return "position " + std::to_string(p) + " names a free slot";
        std::string why = contentMismatch(c[p], r, sound, cache);
        if (!why.empty()) return "position " + std::to_string(p) + ": " + why;
        Page page{c[p].id, c[p].version, {}};
        std::memcpy(page.prefix.data(), &r, 20);
        found.pages.push_back(page);
    }
    found.current = h.currentPosition <= h.lastPosition ? h.currentPosition : 0;
    return "";
}

struct JournalStep {
    std::string op;
    std::vector<std::string> args;
    bool ended = false;
    std::string end;   // the E line's rest
};

std::vector<JournalStep> readJournal(const fs::path& path, std::vector<std::string>& boxes) {
    std::ifstream in(path, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<JournalStep> steps;
    size_t at = 0;
    for (size_t nl; (nl = all.find('\n', at)) != std::string::npos; at = nl + 1) {
        std::string line = all.substr(at, nl - at);
        if (line.rfind("BOX ", 0) == 0) {
            boxes.push_back(line.substr(4));
        } else if (line.rfind("B ", 0) == 0) {
            std::istringstream words(line.substr(2));
            JournalStep s;
            words >> s.op;
            for (std::string w; words >> w;) s.args.push_back(w);
            steps.push_back(s);
        } else if (line.rfind("E", 0) == 0 && !steps.empty()) {
            steps.back().ended = true;
            steps.back().end = line.size() > 2 ? line.substr(2) : "";
        }
    }
    return steps;
}

Prefix prefixFromHex(const std::string& hex) {
    Prefix p{};
    for (size_t i = 0; i < p.size() && 2 * i + 1 < hex.size(); ++i) p[i] = static_cast<uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    return p;
}

// Plays the journal on the model; the candidates the file may show after the last step.
std::vector<Candidate> replay(Model& m, const std::vector<JournalStep>& steps, std::string& problem) {
    for (size_t i = 0; i < steps.size(); ++i) {
        const JournalStep& s = steps[i];
        auto arg = [&](size_t k) { return k < s.args.size() ? std::stoll(s.args[k]) : 0LL; };
        const bool last = i + 1 == steps.size() && !s.ended;
        std::vector<Candidate> out{exactly(m)};
        Model saved = m;
        save(saved);
        if (s.op == "EDIT") {
            const int id = static_cast<int>(arg(0)), version = static_cast<int>(arg(1));
            const auto shown = m.pending ? m.pending : std::optional(std::make_pair(m.pages[m.current].id, m.pages[m.current].version));
            if (shown->first >= 0 && (shown->first != id || shown->second + 1 != version))
                problem = "the window showed P" + std::to_string(shown->first) + "." + std::to_string(shown->second) +
                          " but was edited as P" + std::to_string(id) + "." + std::to_string(version);
            m.pending = std::make_pair(id, version);
        } else if (s.op == "SAVE" || s.op == "SWITCH" || s.op == "EXIT") {
            out.push_back(exactly(saved));
            m = saved;
        } else if (s.op == "NEW") {
            out.push_back(exactly(saved));
            m = saved;
            Page fresh;
            fresh.prefix[12] = static_cast<uint8_t>(arg(1));
            if (arg(0)) {
                m.pages.push_back(fresh);
                m.current = static_cast<int>(m.pages.size()) - 1;
            } else {
                m.pages.insert(m.pages.begin() + m.current, fresh);
            }
            out.push_back(exactly(m));
        } else if (s.op == "DELETE") {
            m.pending.reset();
            m.pages.erase(m.pages.begin() + m.current);
            m.current = 0;
            out.push_back(exactly(m));
        } else if (s.op == "MOVE") {
            out.push_back(exactly(saved));
            m = saved;
            const int position = static_cast<int>(arg(0)), target = position + static_cast<int>(arg(1));
            if (target >= 0 && target < static_cast<int>(m.pages.size())) std::swap(m.pages[position], m.pages[target]);
            out.push_back(exactly(m));
        } else if (s.op == "ALARM") {
            const int index = static_cast<int>(arg(0));
            const uint64_t low = static_cast<uint64_t>(arg(2)) + static_cast<uint64_t>(arg(1)) * 600'000'000ULL;
            // First the leading bytes of the record: the new interval, the alarm flag cleared when it was set.
            Candidate lead = exactly(m);
            lead[m.current].prefix[12] = static_cast<uint8_t>(index);
            out.push_back(lead);
            if (arg(3)) {
                lead[m.current].prefix[0] &= static_cast<uint8_t>(~PAGE_ALARM_ARMED);
                out.push_back(lead);
            }
            m = saved;
            Candidate whole = exactly(m);
            whole[m.current].freshAlarm = true;
            whole[m.current].alarmIndex = index;
            whole[m.current].alarmLow = low - 10'000'000ULL;   // the program reads the clock to the millisecond
            whole[m.current].alarmHigh = low + 120ULL * 10'000'000ULL;
            out.push_back(whole);
            if (s.ended) m.pages[m.current].prefix = prefixFromHex(s.end.substr(s.end.find_last_of(' ') + 1));
        } else {
            problem = "unknown step " + s.op;
        }
        if (s.ended && s.op != "ALARM" && s.op != "EXIT" && !s.end.empty()) m.current = std::stoi(s.end);
        if (last) return out;
    }
    return {exactly(m)};
}

// One start of the harness: its process, the pipe it says READY on and the one it waits on.
struct Harness {
    pid_t pid = -1;
    int toChild = -1, fromChild = -1;

    bool start(const fs::path& root, uint64_t seed, int firstId, const fs::path& journal) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return false;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            std::string r = root.string(), s = std::to_string(seed), f = std::to_string(firstId), j = journal.string();
            char* argv[] = {const_cast<char*>(HARNESS_BIN), r.data(), s.data(), f.data(), j.data(), nullptr};
            ::execv(HARNESS_BIN, argv);
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        toChild = in[1];
        fromChild = out[0];
        return pid > 0;
    }
    // The READY line, or nullopt when the harness ended or stayed silent for a minute.
    std::optional<std::string> ready() {
        std::string line;
        for (;;) {
            pollfd p{fromChild, POLLIN, 0};
            if (::poll(&p, 1, 60000) <= 0) return std::nullopt;
            char c;
            if (::read(fromChild, &c, 1) != 1) return std::nullopt;
            if (c == '\n') return line;
            line.push_back(c);
        }
    }
    void go() {
        char c = 'g';
        if (::write(toChild, &c, 1) != 1) {}
    }
    // Ends the harness: killed when `kill`, else told to stop. True when SIGKILL ended it.
    bool finish(bool kill, int& exitCode) {
        if (kill) ::kill(pid, SIGKILL);
        ::close(toChild);
        ::close(fromChild);
        int status = 0;
        ::waitpid(pid, &status, 0);
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
};

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

class CrashInjection : public Device {};

TEST_F(CrashInjection, KilledAtRandomMomentsEveryPageIsWholeAndInItsPlace) {
    makeInstalledDevice("--screen 240x320");
    const int kills = envInt("ZORPA_CRASH_KILLS", 100);
    const int maxDelayMs = envInt("ZORPA_CRASH_MAX_DELAY_MS", 250);
    const char* seedText = std::getenv("ZORPA_CRASH_SEED");
    const uint64_t seed = seedText && *seedText ? std::strtoull(seedText, nullptr, 10) : std::random_device{}();
    std::printf("crash injection: seed %" PRIu64 " (ZORPA_CRASH_SEED=%" PRIu64 " replays it), %d kills\n", seed, seed, kills);
    std::mt19937_64 random(seed);
    const fs::path journal = root / "crash-journal.txt";
    const std::u16string sound = u"\\Program Files\\Zorpa\\zorpa.wav";
    ContentCache cache;

    // A new device: the first start makes the store with one empty page.
    Model model;
    model.pages.push_back(Page{});
    std::vector<Candidate> candidates{exactly(model)};
    std::map<std::string, int> killedIn;
    int killed = 0, exits = 0, steps = 0;
    const auto began = std::chrono::steady_clock::now();

    for (int round = 0; killed < kills; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + " of seed " + std::to_string(seed));
        fs::remove(journal);
        Harness h;
        ASSERT_TRUE(h.start(root, random(), 1 + round * 100000, journal));
        auto ready = h.ready();
        int code = 0;
        if (!ready) {
            h.finish(true, code);
            FAIL() << "the program did not come up after the last kill";
        }
        EXPECT_EQ(*ready, "READY") << "the start after a kill showed a box";

        // The file as this start found it: one of the states the interrupted operation allows.
        auto bytes = fileBytes();
        EXPECT_FALSE(fs::exists(dataPath().parent_path() / "zorpa.new"));
        EXPECT_FALSE(fs::exists(dataPath().parent_path() / "zorpa.old"));
        ASSERT_GE(bytes.size(), kHeaderSize);
        ASSERT_EQ(bytes[0] | bytes[1] << 8, kFileTag);
        std::vector<std::string> why;
        bool matched = false;
        for (const Candidate& c : candidates) {
            Model found;
            std::string w = matchCandidate(bytes, c, sound, cache, found);
            if (w.empty()) {
                model = found;
                matched = true;
                break;
            }
            why.push_back(w);
        }
        if (!matched) {
            std::string all;
            for (const auto& w : why) all += "\n  " + w;
            h.finish(true, code);
            FAIL() << "the file is in no state the interrupted operation allows:" << all;
        }

        h.go();
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, maxDelayMs * 1000)(random)));
        const bool wasKilled = h.finish(true, code);
        if (!wasKilled) {
            ASSERT_EQ(code, 0) << "the harness failed";
            ++exits;
        }
        std::vector<std::string> boxes;
        auto journalSteps = readJournal(journal, boxes);
        for (const auto& b : boxes) ADD_FAILURE() << "a box during the operations: " << b;
        steps += static_cast<int>(journalSteps.size());
        if (wasKilled) {
            ++killed;
            if (journalSteps.empty()) ++killedIn["(before the first step)"];
            else if (journalSteps.back().ended) ++killedIn["(between steps)"];
            else ++killedIn[journalSteps.back().op];
        }
        std::string problem;
        candidates = replay(model, journalSteps, problem);
        ASSERT_TRUE(problem.empty()) << problem;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("crash injection: %d kills, %d clean exits, %d steps in %.0f s; killed during:", killed, exits, steps, seconds);
    for (const auto& [op, n] : killedIn) std::printf(" %s %d,", op.c_str(), n);
    std::printf("\n");

    // The installed program itself opens what the last kill left, and its exit compacts it.
    ASSERT_GT(start(), 0);
    EXPECT_FALSE(screenShows("Invalid data file"));
    EXPECT_FALSE(screenShows("Can't open data file"));
    tapIcon();
    closeProgram();
    auto bytes = fileBytes();
    ASSERT_GE(bytes.size(), kHeaderSize);
    FileHeader h{};
    std::memcpy(&h, bytes.data(), sizeof(h));
    EXPECT_EQ(h.slotCount, h.lastPosition + 1);
    EXPECT_EQ(bytes.size(), slotOffset(h.slotCount));
    bool matched = false;
    std::string why;
    for (const Candidate& c : candidates) {
        Model found;
        why = matchCandidate(bytes, c, sound, cache, found);
        if ((matched = why.empty())) break;
    }
    EXPECT_TRUE(matched) << why;
}

}  // namespace
}  // namespace zorpa_e2e
