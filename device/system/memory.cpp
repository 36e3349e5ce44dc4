// Local memory: plain heap blocks that remember their size. Unknown pointers are refused, never freed.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "winbase.h"

namespace {

struct Blocks {
    std::mutex mutex;
    std::unordered_map<void*, size_t> sizes;
};

Blocks& blocks() {
    static Blocks b;
    return b;
}

}  // namespace

HLOCAL LocalAlloc(UINT flags, size_t bytes) {
    // A request for 0 bytes still allocates one, so null always means failure; the recorded size
    // stays 0.
    void* p = (flags & LMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
    if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Blocks& b = blocks();
    std::lock_guard lock(b.mutex);
    b.sizes[p] = bytes;
    return p;
}

HLOCAL LocalFree(HLOCAL mem) {
    if (!mem) return nullptr;
    Blocks& b = blocks();
    {
        std::lock_guard lock(b.mutex);
        auto it = b.sizes.find(mem);
        if (it == b.sizes.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return mem;   // failure hands the block back
        }
        // The entry goes before the memory does: once freed, the address can be handed to another
        // thread's LocalAlloc, whose new entry this erase would then remove.
        b.sizes.erase(it);
    }
    std::free(mem);
    return nullptr;
}

size_t LocalSize(HLOCAL mem) {
    Blocks& b = blocks();
    std::lock_guard lock(b.mutex);
    auto it = b.sizes.find(mem);
    if (it == b.sizes.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        // A block allocated with 0 bytes also gives 0, so only the last error tells the two cases
        // apart.
        return 0;
    }
    return it->second;
}
