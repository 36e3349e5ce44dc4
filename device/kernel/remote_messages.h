// Window messages between programs of the device: what may cross, and how the data behind a pointer
// is carried over and back in the request line.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "windows.h"

namespace ce::kernel {

// Sending side. The request words after "send "/"post " for this message, reading what the pointers of
// the caller point at; false when the message may not cross (last error ERROR_INVALID_PARAMETER).
bool encodeMessageRequest(bool post, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, std::string& words);
// The receiver's reply to a send: the result, with what it wrote copied into the caller's buffer.
LRESULT decodeSendReply(const std::string& reply, UINT msg, WPARAM wParam, LPARAM lParam);

// Receiving side: handles the words after "send "/"post " and returns the reply line. Never takes a
// number from the request for a pointer.
std::string serveMessageRequest(bool post, std::string_view words);

// Bytes as lowercase hex, "-" for none, as requests carry them; unhex refuses more than maxBytes.
std::string hexOf(const void* data, size_t size);
bool unhex(std::string_view hex, std::vector<unsigned char>& out, size_t maxBytes);
// Window class and title names travel hex-encoded ("-" for none).
std::string encodeFindArgument(std::u16string_view s);

}  // namespace ce::kernel
