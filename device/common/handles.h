// The device's table of kernel objects (files, find searches, processes, ...), so one CloseHandle closes them all.
#pragma once
#include <memory>

#include "wintypes.h"

namespace ce {

class KernelObject {
public:
    virtual ~KernelObject() = default;
    // Releases what the object holds; the result is CloseHandle's. Called once, when the handle is closed.
    virtual bool close() { return true; }
};

namespace handles {

// Registers `object` and returns its handle (never null nor INVALID_HANDLE_VALUE; values are not reused).
HANDLE add(std::unique_ptr<KernelObject> object);
// The object behind `handle`, kept alive for the caller even if another thread closes it; null when unknown.
std::shared_ptr<KernelObject> get(HANDLE handle);
template <typename T>
std::shared_ptr<T> getAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(get(handle));
}
// Removes the handle and closes its object; false (and ERROR_INVALID_HANDLE) when unknown.
bool close(HANDLE handle);
// Handles open in this process (for leak checks).
size_t liveCount();

}  // namespace handles
}  // namespace ce
