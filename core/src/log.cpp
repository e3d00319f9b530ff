/*
 * Writes log text under one mutex. Each line goes first to the observer, if one is set, and then,
 * while file output is on, is appended to Log.txt. The file is opened and closed on every call
 * through OpenFileStreamForWriting, so anything at that path other than a regular file is refused.
 * KitLogW converts its text to UTF-8 and passes it to KitLog.
 */
#include "core/log.h"

#include <cstdio>
#include <mutex>

#include "core/codepage.h"
#include "core/file_write.h"

namespace {
std::mutex g_logLock;
bool g_fileEnabled = true;
std::function<void(const std::string&)> g_observer;
}  // namespace

void KitLog(const char* utf8) {
  if (utf8 == nullptr) return;
  std::lock_guard<std::mutex> guard(g_logLock);
  // The observer runs while g_logLock is held, and that mutex is not recursive, so an observer
  // must not call KitLog or the setters.
  if (g_observer) g_observer(utf8);
  if (!g_fileEnabled) return;
  if (FILE* f = core::OpenFileStreamForWriting("Log.txt", true)) {
    std::fputs(utf8, f);
    std::fclose(f);
  }
}

void KitLogW(const char16_t* text) {
  if (text == nullptr) return;
  KitLog(core::Utf16ToUtf8(text).c_str());
}

namespace core {
void SetLogFileEnabled(bool enabled) {
  std::lock_guard<std::mutex> guard(g_logLock);
  g_fileEnabled = enabled;
}
bool IsLogFileEnabled() {
  std::lock_guard<std::mutex> guard(g_logLock);
  return g_fileEnabled;
}
void SetLogObserver(std::function<void(const std::string&)> observer) {
  std::lock_guard<std::mutex> guard(g_logLock);
  g_observer = std::move(observer);
}
}  // namespace core
