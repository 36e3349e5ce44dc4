/*
 * Gives a millisecond count from the steady clock, which changes to the date or time do not move.
 */
#pragma once
#include <chrono>
#include <cstdint>

namespace ce::kernel {

inline int64_t monotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace ce::kernel
