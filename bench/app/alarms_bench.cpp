// The alarm searches read every page's record from the data file each time; this measures them on a store
// of 255 pages, the most the program holds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "reminders/alarm_time.h"
#include "reminders/reminders.h"
#include "store/store.h"
#include "support/bench_device.h"

namespace {

// A device in this process with a data file of 255 pages, half of them armed, one of them overdue.
class FullStore {
public:
    FullStore() {
        dataFile = CreateFileW(u"\\zorpa.dat", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        memset(&header, 0, sizeof(header));
        header.tag = kFileTag;
        header.lastPosition = 254;
        header.slotCount = 255;
        for (int p = 0; p < 255; ++p) header.pageOrder[p] = static_cast<BYTE>(254 - p);
        writeAt(0, &header, kHeaderSize);
        const uint64_t future = nowTicks() + 86'400ULL * 10'000'000ULL;
        PageRecord record;
        for (int s = 0; s < 255; ++s) {
            memset(&record, 0, sizeof(record));
            record.flags = s % 2 ? PAGE_ALARM_ARMED : 0;
            record.alarmTime = fromTicks(future + static_cast<uint64_t>(s) * 600'000'000ULL);
            writeRecordPrefix(s, record, kRecordSize);
        }
    }
    ~FullStore() {
        CloseHandle(dataFile);
        dataFile = INVALID_HANDLE_VALUE;
    }

    // Puts an overdue alarm on the page at position 200 again.
    static void overdueAgain() {
        static PageRecord record;
        const int slot = slotOfPosition(200);
        readRecord(slot, record);
        record.alarmTime = fromTicks(nowTicks() - 600'000'000ULL);
        writeRecordPrefix(slot, record, kRecordSize);
    }

private:
    static void writeAt(DWORD offset, const void* data, DWORD bytes) {
        SetFilePointer(dataFile, static_cast<LONG>(offset), nullptr, FILE_BEGIN);
        DWORD done = 0;
        WriteFile(dataFile, data, bytes, &done, nullptr);
    }
    bench::BenchDevice device_;
};

void BM_FindEarliestArmedAlarm(benchmark::State& state) {
    FullStore store;
    FILETIME t{};
    for (auto _ : state) benchmark::DoNotOptimize(findEarliestArmedAlarm(t));
}
BENCHMARK(BM_FindEarliestArmedAlarm)->Unit(benchmark::kMicrosecond);

// The search for the page to acknowledge, with one overdue page among 255.
void BM_FindOldestOverdueAlarm(benchmark::State& state) {
    FullStore store;
    FullStore::overdueAgain();
    FILETIME due{};
    for (auto _ : state) {
        if (findOldestOverdueAlarm(due) != 200) {
            state.SkipWithError("the overdue page was not found");
            break;
        }
    }
}
BENCHMARK(BM_FindOldestOverdueAlarm)->Unit(benchmark::kMicrosecond);

// An input in acknowledge mode: the oldest overdue page is found, acknowledged in the file, and the search
// runs again for the next one.
void BM_CheckAcknowledgeOverdue(benchmark::State& state) {
    FullStore store;
    for (auto _ : state) {
        state.PauseTiming();
        FullStore::overdueAgain();
        acknowledgeMode = 1;
        state.ResumeTiming();
        benchmark::DoNotOptimize(checkAcknowledge());
    }
}
BENCHMARK(BM_CheckAcknowledgeOverdue)->Unit(benchmark::kMicrosecond);

// Ordinary input outside acknowledge mode must not touch the file.
void BM_CheckAcknowledgeOutsideMode(benchmark::State& state) {
    FullStore store;
    acknowledgeMode = 0;
    for (auto _ : state) benchmark::DoNotOptimize(checkAcknowledge());
}
BENCHMARK(BM_CheckAcknowledgeOutsideMode);

}  // namespace

BENCHMARK_MAIN();
