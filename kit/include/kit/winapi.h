// Small POSIX/SDL equivalents of the Windows calls the game makes, with the
// names, arguments and results the game relies on.
#pragma once

#include <cstdint>

using HANDLE = void*;
using DWORD = std::uint32_t;
using BOOL = int;
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))

constexpr DWORD ERROR_ALREADY_EXISTS = 183;

// Message box types and answers.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// System metrics.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;

constexpr int VK_RETURN = 0x0D;

constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  std::uint64_t ftCreationTime;
  std::uint64_t ftLastAccessTime;
  std::uint64_t ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  char cFileName[260];       // Shift-JIS
  char cAlternateFileName[14];
};

// A named lock that another process sees; released when the process ends.
HANDLE CreateMutexA(void* securityAttributes, BOOL initialOwner, const char* name);
DWORD GetLastError();
BOOL ReleaseMutex(HANDLE mutex);
BOOL CloseHandle(HANDLE handle);

// Yes/No/Cancel through SDL's message box; Enter chooses the first button and
// Esc Cancel. A failure returns 0, which callers treat as No.
int MessageBoxA(void* owner, const char* text, const char* caption, unsigned type);
int GetSystemMetrics(int index);
short GetAsyncKeyState(int virtualKey);
BOOL AllocConsole();
BOOL FreeConsole();
// An empty or null file name writes nothing.
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* fileName);
BOOL CopyFileA(const char* source, const char* target, BOOL failIfExists);
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data);
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE find);
void Sleep(DWORD ms);
