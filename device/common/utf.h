// UTF-8 <-> UTF-16 conversion and simple case folding for the device's UTF-16 strings.
#pragma once
#include <string>
#include <string_view>

namespace ce {

// Ill-formed input (lone surrogates, bad UTF-8 sequences) becomes U+FFFD; nothing is dropped silently.
std::string toUtf8(std::u16string_view s);
std::u16string toUtf16(std::string_view s);

// The UTF-16 string at `s` up to its terminator; empty for null.
std::u16string_view wideView(const char16_t* s);

// Upper-case form used for case-insensitive names (files, registry keys, modules): ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic, as the device's file system compares them.
char16_t foldCase(char16_t c);
std::u16string foldCase(std::u16string_view s);
bool equalsNoCase(std::u16string_view a, std::u16string_view b);
// <0, 0, >0 like lstrcmpi.
int compareNoCase(std::u16string_view a, std::u16string_view b);

}  // namespace ce
