// The compaction at exit over the largest store: 255 slots of which 100 are free, so 155 pages are
// copied into a new file, flushed and renamed into place.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "shell/shell.h"
#include "store/store.h"
#include "support/bench_device.h"

namespace {

// The `device_` member is constructed before the constructor body and destroyed after the
// destructor body, so the data file is opened and closed while the device exists.
class DeviceWithStore {
public:
    DeviceWithStore() {
        lstrcpyW(dataFilePath, u"\\zorpa.dat");
    }
    ~DeviceWithStore() {
        if (dataFile != INVALID_HANDLE_VALUE) CloseHandle(dataFile);
        dataFile = INVALID_HANDLE_VALUE;
    }

    // Two slots in every five below slot 250 are free (100 in all); positions name the other 155.
    static void writeFragmentedStore() {
        // After a successful compaction the handle is already INVALID_HANDLE_VALUE; CREATE_ALWAYS
        // then empties the file left by the previous iteration.
        if (dataFile != INVALID_HANDLE_VALUE) CloseHandle(dataFile);
        dataFile = CreateFileW(dataFilePath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        memset(&header, 0, sizeof(header));
        header.tag = kFileTag;
        header.slotCount = 255;
        lstrcpyW(header.defaultSoundPath, u"\\Windows\\alarm.wav");
        static PageRecord record;
        int position = 0;
        for (int s = 0; s < 255; ++s) {
            memset(&record, 0, sizeof(record));
            memset(record.ink, 0xFF, kInkFieldSize);
            // Slots 5 and 6 are free, 7 to 9 are used. Without the 250 bound, slots 250 and 251
            // would be free too, making 102.
            const bool free = s < 250 && s % 5 < 2;
            if (free) record.flags = PAGE_FREE;
            else header.pageOrder[position++] = static_cast<BYTE>(s);
            lstrcpyW(record.title, u"A page to keep");
            writeRecordPrefix(s, record, kRecordSize);
        }
        // The header goes out last because `position` is final only after the loop: 155 used slots
        // give a last position of 154.
        header.lastPosition = static_cast<BYTE>(position - 1);
        SetFilePointer(dataFile, 0, nullptr, FILE_BEGIN);
        DWORD done = 0;
        WriteFile(dataFile, &header, kHeaderSize, &done, nullptr);
        FlushFileBuffers(dataFile);
    }

private:
    bench::BenchDevice device_;
};

void BM_CompactStore(benchmark::State& state) {
    DeviceWithStore device;
    for (auto _ : state) {
        // Compacting removes the free slots, so each iteration needs a fragmented store again,
        // built outside the timed part.
        state.PauseTiming();
        DeviceWithStore::writeFragmentedStore();
        if (header.lastPosition != 154) {
            state.SkipWithError("the store was not made with 155 pages");
            break;
        }
        state.ResumeTiming();
        compactStore();
        state.PauseTiming();
        // Success means the header in memory counts only the used slots and the data file is
        // closed.
        if (header.slotCount != 155 || dataFile != INVALID_HANDLE_VALUE) {
            state.SkipWithError("the store was not compacted to 155 slots");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CompactStore)->Unit(benchmark::kMillisecond);

}  // namespace
