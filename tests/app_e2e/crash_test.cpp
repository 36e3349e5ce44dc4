// The program killed at random moments while it saves, makes and deletes pages and compacts the file at
// exit: every time, the data file opens again with each page whole.
#include <signal.h>
#include <unistd.h>

#include <random>
#include <set>
#include <thread>

#include "e2e_session.h"

namespace zorpa_e2e {
namespace {

// The invariants of a compacted file, and every title one that was typed (or a new page's empty one).
void expectSoundCompactedFile(const std::vector<unsigned char>& bytes, const std::set<std::u16string>& titles) {
    ASSERT_GE(bytes.size(), 786u);
    FileHeader h{};
    std::memcpy(&h, bytes.data(), sizeof(h));
    ASSERT_EQ(h.tag, 70);
    EXPECT_EQ(h.slotCount, h.lastPosition + 1);
    EXPECT_EQ(bytes.size(), slotOffset(h.slotCount));
    std::set<int> slots;
    for (int p = 0; p <= h.lastPosition; ++p) slots.insert(h.pageOrder[p]);
    EXPECT_EQ(static_cast<int>(slots.size()), h.lastPosition + 1) << "every position its own slot";
    for (int s : slots) {
        ASSERT_LT(s, h.slotCount);
        PageRecord r{};
        std::memcpy(&r, bytes.data() + slotOffset(s), sizeof(r));
        EXPECT_EQ(r.flags & PAGE_FREE, 0);
        r.titleGuard = 0;
        EXPECT_TRUE(titles.count(r.title)) << "a page that was never written";
    }
}

TEST_F(Device, KilledDuringSavesAndCompactionTheFileAlwaysOpens) {
    makeInstalledDevice("--screen 480x240");
    std::mt19937 random(20260313);
    std::set<std::u16string> titles{u""};
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        int pid = start();
        ASSERT_GT(pid, 0);
        tapIcon();
        const std::string a = "a" + std::to_string(round), b = "b" + std::to_string(round);
        titles.insert(std::u16string(a.begin(), a.end()));
        titles.insert(std::u16string(b.begin(), b.end()));
        // The work runs in a helper thread; the program is killed somewhere inside it.
        std::thread work([&] {
            tapClient(5, 46);
            clientInput("tap", 30, 20);
            ce("type " + a);
            tapClient(5, 61);   // insert: saves the page first
            clientInput("tap", 30, 20);
            ce("type " + b);
            ce("key Down");     // saves, then shows the next page
            tapClient(5, 76);   // delete: a free slot for the compaction
            closeProgram();     // the compaction
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(50, 2500)(random)));
        ::kill(pid, SIGKILL);
        work.join();
        ce("stop");

        // The next run opens the file without complaint, and its exit leaves a sound compacted file.
        ASSERT_GT(start(), 0);
        EXPECT_FALSE(screenShows("Invalid data file"));
        EXPECT_FALSE(screenShows("Can't open data file"));
        tapIcon();
        closeProgram();
        expectSoundCompactedFile(fileBytes(), titles);
        EXPECT_FALSE(fs::exists(dataPath().parent_path() / "zorpa.new"));
        EXPECT_FALSE(fs::exists(dataPath().parent_path() / "zorpa.old"));
    }
}

}  // namespace
}  // namespace zorpa_e2e
