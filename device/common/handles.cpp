/*
 * Maps handle values to shared kernel objects in one process-wide table behind a mutex. Adding
 * takes ownership and hands out the next number, looking up lends a shared reference, and closing
 * takes the entry out before it calls the object's own close(), whose result CloseHandle passes
 * on.
 */
#include "common/handles.h"

#include <mutex>
#include <unordered_map>

#include "winbase.h"

namespace ce::handles {
namespace {

struct Table {
    std::mutex mutex;
    std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
    uintptr_t next = 0x1004;   // multiples of 4, as handles are on the device
};

Table& table() {
    static Table t;
    return t;
}

}  // namespace

HANDLE add(std::unique_ptr<KernelObject> object) {
    if (!object) return nullptr;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    uintptr_t value = t.next;
    t.next += 4;
    t.objects.emplace(value, std::shared_ptr<KernelObject>(std::move(object)));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> get(HANDLE handle) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

bool close(HANDLE handle) {
    // Declared outside the locked block so that the object's close() runs with the mutex free; one
    // that used this table would otherwise deadlock.
    std::shared_ptr<KernelObject> object;
    {
        Table& t = table();
        std::lock_guard lock(t.mutex);
        auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
        if (it != t.objects.end()) {
            object = std::move(it->second);
            t.objects.erase(it);
        }
    }
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return object->close();
}

size_t liveCount() {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    return t.objects.size();
}

}  // namespace ce::handles

BOOL CloseHandle(HANDLE handle) {
    return ce::handles::close(handle) ? TRUE : FALSE;
}
