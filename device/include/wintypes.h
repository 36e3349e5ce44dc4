// Basic types of the device API: integers, handles, geometry, messages, time.
// Strings are UTF-16 (WCHAR is char16_t); write literals as u"text".
#pragma once
#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY
#define CONST const

using BOOL = int32_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using INT = int32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using UCHAR = uint8_t;
using CHAR = char;
using WCHAR = char16_t;
using TCHAR = char16_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = char16_t*;
using LPCWSTR = const char16_t*;
using LPTSTR = char16_t*;
using LPCTSTR = const char16_t*;
using PWSTR = char16_t*;
using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;
using LPBYTE = uint8_t*;
using LPDWORD = uint32_t*;
using PDWORD = uint32_t*;
using LPINT = int32_t*;
using LPLONG = int32_t*;
using LPBOOL = int32_t*;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using UINT_PTR = uintptr_t;
using INT_PTR = intptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using ATOM = uint16_t;
using COLORREF = uint32_t;
using LCID = uint32_t;
using REGSAM = uint32_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;

#ifndef TRUE
// Both constants depend on the single TRUE guard, so code that defines TRUE before this point has
// to supply FALSE too.
#define TRUE 1
#define FALSE 0
#endif
#ifndef NULL
#define NULL nullptr
#endif

// Each use makes its own struct and a pointer to it, as in struct HWND__ and HWND = HWND__*, so
// the compiler rejects an HDC passed where an HWND is wanted. HGDIOBJ and HANDLE are plain void*
// and accept them all.
#define DECLARE_CE_HANDLE(name) struct name##__ { int unused; }; using name = name##__*
DECLARE_CE_HANDLE(HWND);
DECLARE_CE_HANDLE(HINSTANCE);
DECLARE_CE_HANDLE(HDC);
DECLARE_CE_HANDLE(HGDIOBJ_);
DECLARE_CE_HANDLE(HBITMAP);
DECLARE_CE_HANDLE(HBRUSH);
DECLARE_CE_HANDLE(HPEN);
DECLARE_CE_HANDLE(HFONT);
DECLARE_CE_HANDLE(HRGN);
DECLARE_CE_HANDLE(HICON);
DECLARE_CE_HANDLE(HMENU);
DECLARE_CE_HANDLE(HKEY);
DECLARE_CE_HANDLE(HRSRC);
DECLARE_CE_HANDLE(HGLOBAL_);
#undef DECLARE_CE_HANDLE
using HGDIOBJ = void*;
using HANDLE = void*;
using HGLOBAL = void*;
using HLOCAL = void*;
using HMODULE = HINSTANCE;
using HCURSOR = HICON;
using PHKEY = HKEY*;
using FARPROC = intptr_t (*)();
using LPHANDLE = HANDLE*;

// This is all bits set, not null, so a null test does not catch it.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

#define MAKEWORD(a, b) (static_cast<WORD>((static_cast<BYTE>(a)) | (static_cast<WORD>(static_cast<BYTE>(b)) << 8)))
// Both halves are cut to 16 bits first and the shift is done unsigned, so a negative low half
// cannot spill into the high one. MAKELONG(1, 0xFFFF) is 0xFFFF0001, which reads as -65535 in a
// LONG.
#define MAKELONG(a, b) (static_cast<LONG>((static_cast<WORD>(a)) | (static_cast<DWORD>(static_cast<WORD>(b)) << 16)))
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
// The result is unsigned. A packed coordinate of -2 comes back as 65534 until it is cast to SHORT.
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
#define LOBYTE(w) (static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xff))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<DWORD_PTR>(w) >> 8) & 0xff))
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
// The step through DWORD stops sign extension where pointers are 64 bits: MAKELPARAM(0, 0x8000)
// stays 0x80000000 with a clear upper half.
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELRESULT(l, h) (static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(l, h))))
// Red sits in the lowest byte, so RGB(1, 2, 3) is 0x030201.
#define RGB(r, g, b) (static_cast<COLORREF>((static_cast<BYTE>(r)) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(c) (static_cast<BYTE>(c))
#define GetGValue(c) (static_cast<BYTE>((c) >> 8))
#define GetBValue(c) (static_cast<BYTE>((c) >> 16))
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEW
// True for any pointer value below 65536, which includes null, so test for null separately. Such a
// value is a number and must not be dereferenced.
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
// The ## operator pastes before expansion, so the argument must be a literal. TEXT(NAME) becomes
// the identifier uNAME, even if NAME is a macro.
#define TEXT(s) u##s
#define _T(s) u##s

struct POINT { LONG x; LONG y; };
using LPPOINT = POINT*;
struct RECT { LONG left; LONG top; LONG right; LONG bottom; };
using LPRECT = RECT*;
using LPCRECT = const RECT*;
struct SIZE { LONG cx; LONG cy; };
using LPSIZE = SIZE*;
struct POINTS { SHORT x; SHORT y; };

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;
static_assert(sizeof(SYSTEMTIME) == 16);

// The two halves need only 4-byte alignment. Build the 64-bit value by shifting the high half up
// by 32 and adding the low half, not by casting the pointer.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
using LPFILETIME = FILETIME*;
static_assert(sizeof(FILETIME) == 8);

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

union LARGE_INTEGER {
    // HighPart is signed here and unsigned in ULARGE_INTEGER. The low half comes first, which
    // matches QuadPart on a little-endian machine.
    struct { DWORD LowPart; LONG HighPart; } u;
    LONGLONG QuadPart;
};
union ULARGE_INTEGER {
    struct { DWORD LowPart; DWORD HighPart; } u;
    ULONGLONG QuadPart;
};
