// The subset of the Windows API that the plug-in module calls, with the Windows signatures.
// On Windows this is <windows.h>; on POSIX the functions are implemented by the platform
// library over one process-wide module registry (see Registry.h).
#pragma once

#include <cstdint>

// Calling convention of every host function type, binding wrapper and entry point.
#if defined(_WIN32)
#define FXCALL __stdcall
#else
#define FXCALL __attribute__((stdcall))
#endif

#if defined(_WIN32)
#include <windows.h>
#else

typedef void* HMODULE;
typedef void* HINSTANCE;
typedef void* HWND;
typedef int BOOL;
typedef unsigned int UINT;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef int(FXCALL* FARPROC)();

#ifndef WINAPI
#define WINAPI FXCALL
#endif

enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1 };
enum : UINT { MB_OK = 0x0000, MB_OKCANCEL = 0x0001, MB_YESNO = 0x0004, MB_ICONEXCLAMATION = 0x0030 };
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

#if defined(__GNUC__)
#define FX_PLATFORM_API __attribute__((visibility("default")))
#else
#define FX_PLATFORM_API
#endif

extern "C" {
FX_PLATFORM_API HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName);
FX_PLATFORM_API FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName);
FX_PLATFORM_API HWND WINAPI GetDlgItem(HWND dialog, int itemId);
FX_PLATFORM_API BOOL WINAPI ShowWindow(HWND window, int command);
FX_PLATFORM_API int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
FX_PLATFORM_API HWND WINAPI GetActiveWindow(void);
FX_PLATFORM_API BOOL WINAPI MessageBeep(UINT type);
FX_PLATFORM_API int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax);
}

#endif
