// What `cedevice windows` shows of a control beyond what every window has: its items, check state,
// range or date. The window list sends WM_DESCRIBE_CONTROL to each window with lParam pointing at a
// ControlDescription; a control with more to show adds its members, any other window lets the default
// procedure ignore it. The message is in the system range and crosses to no other process, where the
// pointer would mean nothing.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "windows.h"

namespace ce {

// In the range the system keeps for handheld devices.
constexpr UINT WM_DESCRIBE_CONTROL = 0x0358;

// Members of a JSON object, each written as `,"name":value`.
class ControlDescription {
public:
    // At most this many list items are shown, so that a line stays finite.
    static constexpr size_t kMaxItems = 100000;

    void addNumber(std::string_view name, long long value);
    void addBool(std::string_view name, bool value);
    void addString(std::string_view name, std::string_view utf8);
    void addTexts(std::string_view name, const std::vector<std::u16string_view>& texts);

    const std::string& json() const { return json_; }

private:
    void addName(std::string_view name);

    std::string json_;
};

// The description a WM_DESCRIBE_CONTROL carries.
inline ControlDescription& descriptionFrom(LPARAM lParam) { return *reinterpret_cast<ControlDescription*>(lParam); }

}  // namespace ce
