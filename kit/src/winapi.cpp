// The Windows calls the game makes, on POSIX and SDL.
#include "kit/winapi.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "core/codepage.h"
#include "core/file_write.h"
#include "core/log.h"
#include "kit/kit.h"
#include "window.h"

namespace {

constexpr DWORD kErrorFileNotFound = 2;
constexpr DWORD kErrorAccessDenied = 5;
constexpr DWORD kErrorInvalidHandle = 6;
constexpr DWORD kErrorNoMoreFiles = 18;
constexpr DWORD kErrorFileExists = 80;
constexpr DWORD kErrorInvalidParameter = 87;
constexpr DWORD kErrorNotOwner = 288;

// Each thread keeps its own last error, which GetLastError reads.
thread_local DWORD t_lastError = 0;

void SetError(DWORD error) { t_lastError = error; }

// Any errno not listed becomes the invalid-parameter error.
DWORD ErrnoToError(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
      return kErrorFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return kErrorAccessDenied;
    case EEXIST:
      return kErrorFileExists;
    default:
      return kErrorInvalidParameter;
  }
}

// Handles of this layer: mutexes and searches, checked before use.
struct MutexObject {
  // Holds the lock file only for the handle that created the named mutex. owned is separate from
  // it and is cleared by ReleaseMutex.
  kit::NamedLock lock;
  bool owned = false;
};

struct FindEntry {
  std::string nameSjis;
  bool directory = false;
  std::uint64_t size = 0;
  std::uint64_t created = 0, accessed = 0, written = 0;
};

struct FindObject {
  // A snapshot of the matching entries, sorted by name; next is the index that FindNextFileA
  // delivers.
  std::vector<FindEntry> entries;
  std::size_t next = 0;
};

// A single mutex shared by every HandleSet.
std::mutex g_handleLock;

// The live objects of one kind handed out as HANDLEs; a HANDLE that is not
// among them is refused.
template <class T>
class HandleSet {
 public:
  void Add(T* object) {
    std::lock_guard<std::mutex> guard(g_handleLock);
    objects_.insert(object);
  }
  // The object, or null when the handle is not a live one of this kind.
  T* Find(HANDLE h) const {
    std::lock_guard<std::mutex> guard(g_handleLock);
    auto* object = static_cast<T*>(h);
    // The pointer is only compared as a set key and is never used before it is found, so a stale
    // or foreign handle yields null.
    return objects_.count(object) ? object : nullptr;
  }
  // As Find, and the object is no longer live (the caller frees it).
  T* Take(HANDLE h) {
    std::lock_guard<std::mutex> guard(g_handleLock);
    auto* object = static_cast<T*>(h);
    return objects_.erase(object) ? object : nullptr;
  }

 private:
  std::set<T*> objects_;
};

HandleSet<MutexObject> g_mutexes;
HandleSet<FindObject> g_finds;

std::string RuntimeFolder() {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  struct stat st {};
  // XDG_RUNTIME_DIR is used only when it is absolute and names an existing directory.
  if (dir && *dir == '/' && stat(dir, &st) == 0 && S_ISDIR(st.st_mode)) return dir;
  return "/tmp";
}

// A name as a file-name part: letters, digits, '.', '-' and '_' as they are,
// every other byte as %XX.
std::string FileNamePart(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
      out += static_cast<char>(c);
    } else {
      // For example, a space (0x20) becomes "%20", so "Game 1" becomes "Game%201".
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  // The result is cut to 180 characters.
  if (out.size() > 180) out.resize(180);
  return out;
}

std::string ToNativePath(const char* sjis) { return core::SjisToUtf8(sjis ? sjis : ""); }

// FILETIME: 100 ns units since 1601-01-01.
std::uint64_t ToFileTime(const struct timespec& ts) {
  // The seconds from 1601-01-01 to 1970-01-01. For example, tv_sec 0 gives 11644473600 × 10^7 =
  // 116444736000000000; times before 1601 give 0.
  constexpr std::int64_t kEpochDiff = 11644473600LL;
  std::int64_t secs = static_cast<std::int64_t>(ts.tv_sec) + kEpochDiff;
  if (secs < 0) return 0;
  return static_cast<std::uint64_t>(secs) * 10000000ULL + static_cast<std::uint64_t>(ts.tv_nsec) / 100;
}

bool AsciiEqualNoCase(unsigned char a, unsigned char b) {
  // ASCII letters only; bytes of 0x80 and above compare as they are.
  if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
  if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
  return a == b;
}

// Length of the Shift-JIS character at s[i] (1 at the end or a lone lead byte).
std::size_t CharLen(const std::string& s, std::size_t i) {
  // A lead byte in the last position counts as 1, so no read goes past the end.
  if (i + 1 < s.size() && core::IsSjisLeadByte(static_cast<unsigned char>(s[i]))) return 2;
  return 1;
}

bool SameChar(const std::string& p, std::size_t pi, std::size_t pl, const std::string& n, std::size_t ni,
              std::size_t nl) {
  if (pl != nl) return false;
  // Single bytes compare without regard to case; double-byte characters must match exactly.
  if (pl == 1) return AsciiEqualNoCase(static_cast<unsigned char>(p[pi]), static_cast<unsigned char>(n[ni]));
  return p.compare(pi, pl, n, ni, nl) == 0;
}

}  // namespace

namespace kit {

// Matches a Shift-JIS name against a pattern with '*' (any run of characters)
// and '?' (one character); letters compare without regard to case, as file
// names do on the system the game was made for. "*.*" matches every name.
bool MatchFilePattern(const std::string& pattern, const std::string& name) {
  // On a mismatch it backtracks, letting the last '*' take one more character. For example,
  // "*.txt" against "a.b.txt" fails at 'a' and at 'b', then matches from the second '.'. A '?'
  // takes one whole character, double-byte ones included.
  if (pattern == "*.*") return true;
  std::size_t p = 0, n = 0;
  std::size_t starP = std::string::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = ++p;
      starN = n;
      continue;
    }
    const std::size_t nl = CharLen(name, n);
    if (p < pattern.size()) {
      const std::size_t pl = CharLen(pattern, p);
      if ((pattern[p] == '?' && pl == 1) || SameChar(pattern, p, pl, name, n, nl)) {
        p += pl;
        n += nl;
        continue;
      }
    }
    // There is no '*' to fall back on, so the name does not match.
    if (starP == std::string::npos) return false;
    // Steps by a whole character, so the restart never lands on a trail byte.
    starN += CharLen(name, starN);
    n = starN;
    p = starP;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string NamedLockPath(const std::string& kind, const std::string& name) {
  // For example, uid 1000, kind "mutex", name "Game 1", no namespace and no runtime folder give
  // "/tmp/kit-1000-mutex-Game%201.lock".
  return RuntimeFolder() + "/kit-" + std::to_string(getuid()) + "-" + kind + "-" + FileNamePart(name) +
         LockNamespace() + ".lock";
}

// Returns 1 when the lock is taken (fd and path kept in lock), 0 when another holder has it, and
// -1 on error.
int TakeNamedLock(const std::string& kind, const std::string& name, NamedLock& lock) {
  const std::string path = NamedLockPath(kind, name);
  // The holder removes the file when it lets go; retry when the file we
  // locked was removed (or replaced) in between.
  for (int attempt = 0; attempt < 16; ++attempt) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    // LOCK_NB means the call never waits; EWOULDBLOCK means another descriptor holds the lock.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int e = errno;
      close(fd);
      return e == EWOULDBLOCK ? 0 : -1;
    }
    struct stat held {}, named {};
    // Checks that the locked file is still the one at path. If a holder unlinked it meanwhile, a
    // lock on the old inode would guard nothing, so the loop opens the path again.
    if (fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev) {
      lock.fd = fd;
      lock.path = path;
      return 1;
    }
    close(fd);
  }
  return -1;
}

void DropNamedLock(NamedLock& lock) {
  if (lock.fd < 0) return;
  // The file is unlinked while still locked, so a process that opened the old file sees the inode
  // mismatch in TakeNamedLock and retries. A negative fd returns at once, so a second call does
  // nothing.
  unlink(lock.path.c_str());
  close(lock.fd);
  lock.fd = -1;
  lock.path.clear();
}

}  // namespace kit

// ---------------------------------------------------------------------------
// Mutexes. A named mutex exists while any handle to it is open, in any
// process: the first handle holds the lock file, later ones (which get 183)
// do not. ReleaseMutex gives up ownership only; CloseHandle (or the end of
// the process) ends the mutex's existence.

HANDLE CreateMutexA(void*, BOOL initialOwner, const char* name) {
  // An unnamed mutex takes no lock file. A named one whose file is held elsewhere still returns a
  // handle, with ERROR_ALREADY_EXISTS, and that handle never owns the mutex.
  auto* m = new MutexObject;
  DWORD error = 0;
  if (name && *name) {
    const int taken = kit::TakeNamedLock("mutex", name, m->lock);
    if (taken < 0) {
      // errno is read before delete can change it.
      const DWORD e = ErrnoToError(errno);
      delete m;
      SetError(e);
      return nullptr;
    }
    if (taken == 0) error = ERROR_ALREADY_EXISTS;
  }
  m->owned = initialOwner && error == 0;
  g_mutexes.Add(m);
  // The error is set even on success (0 or ERROR_ALREADY_EXISTS), because callers read
  // GetLastError after a successful call.
  SetError(error);
  return m;
}

DWORD GetLastError() { return t_lastError; }

BOOL ReleaseMutex(HANDLE mutex) {
  MutexObject* m = g_mutexes.Find(mutex);
  if (!m) {
    SetError(kErrorInvalidHandle);
    return 0;
  }
  if (!m->owned) {
    SetError(kErrorNotOwner);
    return 0;
  }
  // The lock file stays; a successful release leaves the last error as it was.
  m->owned = false;
  return 1;
}

BOOL CloseHandle(HANDLE handle) {
  // Only mutex handles are accepted; search handles go to FindClose. Because Take removes the
  // handle from the set, a second close fails with the invalid-handle error.
  MutexObject* m = g_mutexes.Take(handle);
  if (!m) {
    SetError(kErrorInvalidHandle);
    return 0;
  }
  kit::DropNamedLock(m->lock);
  delete m;
  return 1;
}

// ---------------------------------------------------------------------------
// Message box

int MessageBoxA(void*, const char* text, const char* caption, unsigned type) {
  // The low four bits pick the buttons; test mode still receives the whole type.
  const unsigned buttonsType = type & 0xF;
  if (kit::TestModeOn()) return kit::TestMessageBoxAnswer(text, caption, type);

  const std::string textUtf8 = core::SjisToUtf8(text ? text : "");
  const std::string captionUtf8 = core::SjisToUtf8(caption ? caption : "");
  std::vector<SDL_MessageBoxButtonData> buttons;
  constexpr Uint32 kEnter = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
  constexpr Uint32 kEsc = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
  // The answer when the box is closed without a button: IDCANCEL for yes/no/cancel, IDNO for
  // yes/no, and IDOK otherwise.
  int closedAnswer = IDOK;
  if (buttonsType == MB_YESNOCANCEL) {
    buttons = {{kEnter, IDYES, "はい"}, {0, IDNO, "いいえ"}, {kEsc, IDCANCEL, "キャンセル"}};
    closedAnswer = IDCANCEL;
  } else if (buttonsType == MB_YESNO) {
    buttons = {{kEnter, IDYES, "はい"}, {kEsc, IDNO, "いいえ"}};
    closedAnswer = IDNO;
  } else {
    // The single button takes both the Enter and the Escape default.
    buttons = {{kEnter | kEsc, IDOK, "OK"}};
  }
  SDL_MessageBoxData data{};
  data.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  data.window = kit::MainWindow();
  data.title = captionUtf8.c_str();
  data.message = textUtf8.c_str();
  data.numbuttons = static_cast<int>(buttons.size());
  data.buttons = buttons.data();
  int hit = -1;
  if (SDL_ShowMessageBox(&data, &hit) != 0) {
    std::string line = std::string("message box: ") + SDL_GetError() + "\n";
    KitLog(line.c_str());
    return 0;
  }
  // hit holds the pressed button's buttonid, which is set to the ID value itself.
  return hit < 0 ? closedAnswer : hit;
}

// ---------------------------------------------------------------------------
// System metrics and keys

namespace {

// Runs `fn` with SDL's video started (for the time of the call when it was not).
template <typename Fn>
void WithVideo(Fn fn) {
  const bool started = SDL_WasInit(SDL_INIT_VIDEO) != 0;
  // If video cannot start, fn never runs and the caller keeps its default.
  if (!started && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
  fn();
  if (!started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

// Only the four screen indices are answered; any other index gives 0. Test mode answers with the
// canned desktop size.
int GetSystemMetrics(int index) {
  if (index != SM_CXSCREEN && index != SM_CYSCREEN && index != SM_CXVIRTUALSCREEN &&
      index != SM_CYVIRTUALSCREEN) {
    return 0;
  }
  if (kit::TestModeOn()) {
    int w = 0, h = 0;
    kit::TestDesktopSize(&w, &h);
    return (index == SM_CXSCREEN || index == SM_CXVIRTUALSCREEN) ? w : h;
  }
  int result = 0;
  WithVideo([&] {
    if (index == SM_CXSCREEN || index == SM_CYSCREEN) {
      SDL_Rect r{};
      if (SDL_GetDisplayBounds(0, &r) == 0) result = index == SM_CXSCREEN ? r.w : r.h;
      return;
    }
    const int count = SDL_GetNumVideoDisplays();
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool any = false;
    // The virtual screen is the bounding box of all displays. For example, 1920×1080 at (0,0) and
    // 1280×1024 at (1920,0) give x from 0 to 3200 and y from 0 to 1080, so 3200 wide and 1080
    // high.
    for (int i = 0; i < count; ++i) {
      SDL_Rect r{};
      if (SDL_GetDisplayBounds(i, &r) != 0) continue;
      if (!any) {
        x1 = r.x, y1 = r.y, x2 = r.x + r.w, y2 = r.y + r.h;
        any = true;
      } else {
        x1 = std::min(x1, r.x), y1 = std::min(y1, r.y);
        x2 = std::max(x2, r.x + r.w), y2 = std::max(y2, r.y + r.h);
      }
    }
    // When no display reports bounds, the result stays 0.
    if (any) result = index == SM_CXVIRTUALSCREEN ? x2 - x1 : y2 - y1;
  });
  return result;
}

namespace {

// The scan code standing for a virtual key (0: none handled).
int VirtualKeyToScanCode(int vk) {
  switch (vk) {
    case VK_RETURN: return kit::kKeyEnter;
    case 0x1B: return kit::kKeyEscape;
    case 0x20: return 0x39;
    case 0x25: return kit::kKeyLeft;
    case 0x26: return kit::kKeyUp;
    case 0x27: return kit::kKeyRight;
    case 0x28: return kit::kKeyDown;
    default: break;
  }
  if (vk >= 'A' && vk <= 'Z') {
    return kit::ScancodeToDirectInput(static_cast<SDL_Scancode>(SDL_SCANCODE_A + vk - 'A'));
  }
  // Digits map consecutively: '1' gives 0x02, '9' gives 0x0A, and '0' gives 0x0B.
  if (vk >= '1' && vk <= '9') return 0x02 + vk - '1';
  if (vk == '0') return 0x0B;
  return 0;
}

}  // namespace

short GetAsyncKeyState(int virtualKey) {
  constexpr short kDown = static_cast<short>(0x8000);
  if (kit::TestModeOn()) {
    // Only 0x8000 is ever returned, never the low bit. In test mode Enter reads as down only while
    // the held-Enter count lasts.
    if (virtualKey == VK_RETURN && kit::TestTakeAsyncEnter()) return kDown;
    if (virtualKey == 0x01) return (kit::Input().buttons & 1) ? kDown : 0;
    if (virtualKey == 0x02) return (kit::Input().buttons & 2) ? kDown : 0;
    const unsigned char* k = kit::Input().keys;
    if (virtualKey == 0x10) return (k[kit::kKeyLeftShift] || k[kit::kKeyRightShift]) ? kDown : 0;
    if (virtualKey == 0x11) return (k[kit::kKeyLeftCtrl] || k[kit::kKeyRightCtrl]) ? kDown : 0;
    if (virtualKey == 0x12) return (k[0x38] || k[0xB8]) ? kDown : 0;
    const int code = VirtualKeyToScanCode(virtualKey);
    // VK_RETURN is excluded here, so an injected Enter key does not count; only TestTakeAsyncEnter
    // reports Enter.
    return (code && virtualKey != VK_RETURN && kit::Input().keys[code]) ? kDown : 0;
  }
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return 0;
  // Pumps events so SDL's keyboard state is current; with video not started, every key reads as
  // up.
  SDL_PumpEvents();
  if (virtualKey == 0x01 || virtualKey == 0x02) {
    // Global mouse state, so buttons count even outside the window.
    const Uint32 state = SDL_GetGlobalMouseState(nullptr, nullptr);
    const int button = virtualKey == 0x01 ? SDL_BUTTON_LEFT : SDL_BUTTON_RIGHT;
    return (state & SDL_BUTTON(button)) ? kDown : 0;
  }
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  // Scan codes at or past count read as up.
  auto down = [&](SDL_Scancode s) { return s < count && keys[s]; };
  switch (virtualKey) {
    case 0x10: return (down(SDL_SCANCODE_LSHIFT) || down(SDL_SCANCODE_RSHIFT)) ? kDown : 0;
    case 0x11: return (down(SDL_SCANCODE_LCTRL) || down(SDL_SCANCODE_RCTRL)) ? kDown : 0;
    case 0x12: return (down(SDL_SCANCODE_LALT) || down(SDL_SCANCODE_RALT)) ? kDown : 0;
    case VK_RETURN: return (down(SDL_SCANCODE_RETURN) || down(SDL_SCANCODE_KP_ENTER)) ? kDown : 0;
    default: break;
  }
  unsigned char states[256];
  // No virtual key asked for here is the at-sign key.
  kit::MapKeyboardState(keys, count, kit::CurrentKeyLayout(), false, states);
  const int code = VirtualKeyToScanCode(virtualKey);
  // states is indexed with the scan code from VirtualKeyToScanCode, the same code the test path
  // looks up in Input().keys.
  return (code && states[code]) ? kDown : 0;
}

// The program's standard streams already go to the terminal it runs in.
BOOL AllocConsole() { return 1; }
BOOL FreeConsole() { return 1; }

// ---------------------------------------------------------------------------
// Profile (INI) files

namespace {

// Trims spaces and tabs only.
std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return std::string();
  std::size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!AsciiEqualNoCase(static_cast<unsigned char>(a[i]), static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The section name of a "[name]" line, or false.
bool SectionName(const std::string& line, std::string* name) {
  std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[') return false;
  std::size_t close = t.find(']');
  if (close == std::string::npos) return false;
  *name = Trim(t.substr(1, close - 1));
  return true;
}

}  // namespace

namespace {

// Writes all of `size` bytes.
bool WriteWhole(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure so the loop cannot spin.
    if (put <= 0) return false;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// The profile file's text: empty when there is none; false when the path
// names something other than a regular file (a pipe, whose open would wait
// for a writer, or a device) or it cannot be read.
bool ReadProfileFile(const std::string& path, std::string* content) {
  content->clear();
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // A missing file gives true with empty content, so the write creates it.
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char buffer[4096];
  while (ok) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    content->append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return ok;
}

}  // namespace

// Sets key=value in [section] (a null key removes the section, a null value
// the key). The text is written as given (Shift-JIS bytes); line ends follow
// the file's own, CR LF for a new file.
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* fileName) {
  if (!fileName || !*fileName || !section) {
    SetError(kErrorInvalidParameter);
    return 0;
  }
  const std::string path = ToNativePath(fileName);
  std::string content;
  if (!ReadProfileFile(path, &content)) {
    SetError(kErrorAccessDenied);
    return 0;
  }
  // CR LF when the file is empty or contains any CR LF, LF otherwise; for example, "a\nb\r\n"
  // gives CR LF.
  const std::string eol = (content.empty() || content.find("\r\n") != std::string::npos) ? "\r\n" : "\n";
  std::vector<std::string> lines;
  {
    std::size_t start = 0;
    while (start < content.size()) {
      // A final '\n' adds no empty line, because the loop stops once start reaches the end;
      // "a\r\nb" gives "a" and "b".
      std::size_t nl = content.find('\n', start);
      std::string line = content.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
  }

  const std::string wantSection = section;
  // Find the section: [begin, end) are its lines after the header.
  std::size_t header = std::string::npos, end = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string name;
    if (!SectionName(lines[i], &name)) continue;
    // Only the first matching section is used; its lines end at the next section header or at the
    // end of the file.
    if (header != std::string::npos) {
      end = i;
      break;
    }
    if (EqualNoCase(name, wantSection)) header = i;
  }

  if (!key) {
    // Removes the header and every line up to the next section, comments and blank lines included.
    if (header != std::string::npos) lines.erase(lines.begin() + header, lines.begin() + end);
  } else {
    const std::string wantKey = key;
    // lastKeyLine starts at the header, so a new key in a section with no keys goes right after
    // it. Otherwise it goes after the last key line, ahead of any trailing blanks or comments.
    std::size_t keyLine = std::string::npos, lastKeyLine = header;
    if (header != std::string::npos) {
      for (std::size_t i = header + 1; i < end; ++i) {
        const std::string t = Trim(lines[i]);
        if (t.empty() || t[0] == ';') continue;
        lastKeyLine = i;
        std::size_t eq = lines[i].find('=');
        // Keys compare trimmed and without regard to case. A replaced line becomes "key=value"
        // with the key as passed, so its old spacing and case are lost.
        if (eq != std::string::npos && EqualNoCase(Trim(lines[i].substr(0, eq)), wantKey)) {
          keyLine = i;
          break;
        }
      }
    }
    if (!value) {
      if (keyLine != std::string::npos) lines.erase(lines.begin() + keyLine);
    } else {
      const std::string entry = wantKey + "=" + value;
      if (keyLine != std::string::npos) {
        lines[keyLine] = entry;
      } else if (header != std::string::npos) {
        lines.insert(lines.begin() + lastKeyLine + 1, entry);
      } else {
        // A missing section is appended at the end with its one key.
        lines.push_back("[" + wantSection + "]");
        lines.push_back(entry);
      }
    }
  }

  std::string out;
  for (const auto& line : lines) out += line + eol;
  // The whole file is written beside the target and then put in its place by ReplaceFile.
  const std::string temp = path + ".tmp" + std::to_string(getpid());
  const int fd = core::OpenFileForWriting(temp.c_str(), false);
  if (fd < 0) {
    SetError(kErrorAccessDenied);
    return 0;
  }
  const bool written = WriteWhole(fd, out.data(), out.size());
  // A failing close also fails the call, since written data may not have reached the file.
  if (close(fd) != 0 || !written) {
    core::RemoveFile(temp.c_str());
    SetError(kErrorAccessDenied);
    return 0;
  }
  if (!core::ReplaceFile(temp.c_str(), path.c_str())) {
    // EEXIST from the replace is reported as access denied.
    SetError(errno == EEXIST ? kErrorAccessDenied : ErrnoToError(errno));
    core::RemoveFile(temp.c_str());
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Files

BOOL CopyFileA(const char* source, const char* target, BOOL failIfExists) {
  if (!source || !target) {
    SetError(kErrorInvalidParameter);
    return 0;
  }
  const std::string from = ToNativePath(source), to = ToNativePath(target);
  // Only a regular file is copied, and only onto nothing or a regular file:
  // neither open waits on a pipe.
  const int in = open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat st {};
  if (in < 0 || fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (in >= 0) close(in);
    SetError(kErrorFileNotFound);
    return 0;
  }
  struct stat existing {};
  // Anything at the target path counts as existing, a directory included.
  if (failIfExists && stat(to.c_str(), &existing) == 0) {
    close(in);
    SetError(kErrorFileExists);
    return 0;
  }
  if (core::OtherThanAFileIsAt(to.c_str(), false)) {
    close(in);
    SetError(kErrorAccessDenied);   // not ours to replace
    return 0;
  }
  // Copy beside the target and rename, so a reader never sees half a file.
  const std::string temp = to + ".tmp" + std::to_string(getpid());
  const int out = core::OpenFileForWriting(temp.c_str(), false);
  if (out < 0) {
    const DWORD error = ErrnoToError(errno);
    close(in);
    SetError(error);
    return 0;
  }
  bool copied = true;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      copied = got == 0;
      break;
    }
    if (!WriteWhole(out, buffer, static_cast<std::size_t>(got))) {
      copied = false;
      break;
    }
  }
  close(in);
  // A failing close of the copy also fails the call.
  if (close(out) != 0) copied = false;
  if (!copied) {
    // errno is read before RemoveFile can change it.
    const DWORD error = ErrnoToError(errno);
    core::RemoveFile(temp.c_str());
    SetError(error);
    return 0;
  }
  if (!core::ReplaceFile(temp.c_str(), to.c_str())) {
    core::RemoveFile(temp.c_str());
    SetError(kErrorAccessDenied);
    return 0;
  }
  return 1;
}

namespace {

void FillFindData(const FindEntry& e, WIN32_FIND_DATAA* data) {
  // The memset leaves the name NUL-terminated, since at most cFileName-1 bytes are copied. The
  // size is split into two 32-bit halves: 5 GiB (0x140000000) gives high 1 and low 0x40000000.
  std::memset(data, 0, sizeof *data);
  data->dwFileAttributes = e.directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  data->ftCreationTime = e.created;
  data->ftLastAccessTime = e.accessed;
  data->ftLastWriteTime = e.written;
  data->nFileSizeHigh = static_cast<DWORD>(e.size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(e.size & 0xFFFFFFFFu);
  std::memcpy(data->cFileName, e.nameSjis.data(), std::min(e.nameSjis.size(), sizeof data->cFileName - 1));
}

}  // namespace

// Reads the directory once and keeps the matching names, converted to Shift-JIS, sorted by byte
// order. A name that does not convert is skipped. An entry whose stat fails stays a non-directory
// with size and times of 0. "." and ".." are kept whenever they match, as with "*.*".
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data) {
  if (!pattern || !data) {
    SetError(kErrorInvalidParameter);
    return INVALID_HANDLE_VALUE;
  }
  // Split at the last separator, character by character (a Shift-JIS trail
  // byte can look like a backslash).
  const std::string full = pattern;
  std::size_t split = std::string::npos;
  for (std::size_t i = 0; i < full.size(); i += CharLen(full, i)) {
    if (full[i] == '/' || full[i] == '\\') split = i;
  }
  // The directory keeps its trailing separator: "a\\*.txt" gives "a/" and "*.txt"; with no
  // separator the directory is ".".
  std::string dirSjis = split == std::string::npos ? std::string() : full.substr(0, split + 1);
  const std::string namePattern = split == std::string::npos ? full : full.substr(split + 1);
  std::string dir = core::SjisToUtf8(dirSjis);
  std::replace(dir.begin(), dir.end(), '\\', '/');
  if (dir.empty()) dir = ".";

  DIR* d = opendir(dir.c_str());
  if (!d) {
    SetError(ErrnoToError(errno));
    return INVALID_HANDLE_VALUE;
  }
  auto* find = new FindObject;
  while (dirent* ent = readdir(d)) {
    char sjis[sizeof data->cFileName];
    if (ConvertStringCodePage(core::kCodePageUtf8, ent->d_name, core::kCodePageShiftJis, sjis, sizeof sjis) < 0) {
      continue;
    }
    FindEntry e;
    e.nameSjis = sjis;
    if (!kit::MatchFilePattern(namePattern, e.nameSjis)) continue;
    struct stat st {};
    const std::string path = dir + "/" + ent->d_name;
    if (stat(path.c_str(), &st) == 0) {
      e.directory = S_ISDIR(st.st_mode);
      e.size = e.directory ? 0 : static_cast<std::uint64_t>(st.st_size);
      e.created = ToFileTime(st.st_ctim);
      e.accessed = ToFileTime(st.st_atim);
      e.written = ToFileTime(st.st_mtim);
    }
    find->entries.push_back(std::move(e));
  }
  closedir(d);
  // With no match, nothing is registered and the file-not-found error is set.
  if (find->entries.empty()) {
    delete find;
    SetError(kErrorFileNotFound);
    return INVALID_HANDLE_VALUE;
  }
  std::sort(find->entries.begin(), find->entries.end(),
            [](const FindEntry& a, const FindEntry& b) { return a.nameSjis < b.nameSjis; });
  FillFindData(find->entries[0], data);
  // The first entry is delivered here, so FindNextFileA starts at index 1.
  find->next = 1;
  g_finds.Add(find);
  SetError(0);
  return find;
}

BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* data) {
  FindObject* find = g_finds.Find(handle);
  if (!find || !data) {
    SetError(kErrorInvalidHandle);
    return 0;
  }
  // An exhausted search still holds its handle until FindClose.
  if (find->next >= find->entries.size()) {
    SetError(kErrorNoMoreFiles);
    return 0;
  }
  FillFindData(find->entries[find->next++], data);
  return 1;
}

BOOL FindClose(HANDLE handle) {
  FindObject* find = g_finds.Take(handle);
  if (!find) {
    SetError(kErrorInvalidHandle);
    return 0;
  }
  delete find;
  return 1;
}

void Sleep(DWORD ms) {
  // Test mode advances the virtual clock instead of waiting, with the delay capped at the largest
  // int.
  if (kit::TestModeOn()) {
    kit::ClockAdvance(static_cast<int>(std::min<DWORD>(ms, 0x7FFFFFFF)));
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
