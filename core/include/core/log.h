// The kit's log. The game switches the log file off (SetLogFileOutput(0)),
// so lines go nowhere unless a test captures them.
#pragma once
#include <functional>
#include <string>

// Appends a UTF-16 text to the log (no newline is added).
void KitLogW(const char16_t* text);
// Appends a UTF-8 text to the log (no newline is added).
void KitLog(const char* utf8);

namespace core {
// 0 turns the log file ("Log.txt" in the working directory) off, 1 on.
void SetLogFileEnabled(bool enabled);
bool IsLogFileEnabled();
// Observes every line written to the log (tests); null removes the observer.
void SetLogObserver(std::function<void(const std::string& utf8)> observer);
}  // namespace core
