// Linked into every test: the device programs a test runs play into the silent sink, so test runs make
// no noise. Set CEDEVICE_AUDIO yourself to hear them.
#include <cstdlib>

namespace {

[[maybe_unused]] const bool quiet = [] {
    ::setenv("CEDEVICE_AUDIO", "none", 0);
    return true;
}();

}  // namespace
