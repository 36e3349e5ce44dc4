// The desktop session a program started by the device shows itself on: display, runtime folder, session
// bus and sound server. Recorded in <root>/run/session.txt (owner only) by `cedevice session` and by the
// SDL host, and read afresh by the timed-start service at every start, so an alarm comes up on the
// session that is there now rather than on the one the service was started from.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "system/device_root.h"

namespace ce::session {

// Name and value pairs, only of the names below.
using Variables = std::vector<std::pair<std::string, std::string>>;

inline constexpr const char* kNames[] = {"DISPLAY",         "WAYLAND_DISPLAY",          "XAUTHORITY",
                                         "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER"};

// A value the start may pass on: printable, bounded, and of the form the variable takes.
bool acceptable(const std::string& name, const std::string& value);
// The session variables of this process's environment that are acceptable.
Variables fromEnvironment();
// Lines "NAME=value"; parse keeps only acceptable lines of known names, the first of each.
std::string format(const Variables& vars);
Variables parse(const std::string& text);
// The output of `systemctl --user show-environment`, the same way.
Variables parseManagerEnvironment(const std::string& text);

// True when an X display or Wayland compositor named by `vars` takes a connection now.
bool displayAnswers(const Variables& vars);
// Why this process's environment names no display to record ("" when it names one that answers):
// a display variable that is malformed, or displays that do not answer, named.
std::string displayProblem();

// Writes the record (replacing any); false when `vars` names no display.
bool record(const DeviceRoot& root, const Variables& vars, std::string& error);
bool clear(const DeviceRoot& root);
// The record, when it is there, ours, private and sane.
std::optional<Variables> recorded(const DeviceRoot& root);

// What a program started now gets: the record while its display answers, else the user manager's
// environment when its display answers, else the record without its display (its bus and sound server
// still serve: the alarm is still told and heard), else nothing (the starter's own environment stands).
std::optional<Variables> forStart(const DeviceRoot& root);

// The environment `base` (NAME=value strings) with every session variable replaced by `vars`.
std::vector<std::string> applied(const std::vector<std::string>& base, const Variables& vars);

}  // namespace ce::session
