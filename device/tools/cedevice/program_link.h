// Finding the running program of a device and talking to it.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cedevice {

// Sockets of the device's running programs, newest first (those of ended programs are removed).
std::vector<std::filesystem::path> programSockets(const std::filesystem::path& root);
// The program that owns the screen: the newest one that answers.
std::optional<std::filesystem::path> screenProgram(const std::filesystem::path& root, std::string& error);
// Sends one request; prints an error and returns false unless the reply starts with `expect`.
bool ask(const std::filesystem::path& socket, const std::string& request, std::string& reply, int timeoutMs,
         const std::string& expect = "ok");
// As ask(), for input that may end the program (a tap on its close box): a program that ends instead of
// answering did what was asked.
bool askMayEnd(const std::filesystem::path& socket, const std::string& request, std::string& reply, int timeoutMs);

}  // namespace cedevice
