// Writes route scripts in the game's scrambled line format.
//
// Each byte of a line is stored so that the game's reader gets the text
// back: at an odd position p of the line the file holds (text - elem), at
// an even position (text + key), both modulo 256; a raw byte 10 ends a
// line. Only the low 8 bits of elem and key count.
//
// The reader treats CR LF as one line end and stops at byte 26, so a line
// can be written only when none of its scrambled bytes comes out as 10 or 26
// and it holds no byte 10 itself. Such a line is refused: WriteScript /
// ScrambleScript return false and name the line and position in `error`;
// nothing is written. A line whose last scrambled byte is 13 is ended with
// CR LF (which reads as one line end), so the 13 survives.
//
// Empty lines are written as bare line ends, which the reader skips.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace script_writer {

struct Options {
  bool crlf = false;            // end every line with CR LF instead of LF
  bool finalLineEnd = true;     // false: the last line has no line end (the reader drops it)
};

// Lines are Shift-JIS bytes. Returns false (see above) when a line cannot be written.
bool ScrambleScript(const std::vector<std::string>& sjisLines, int elem, int key,
                    std::vector<std::uint8_t>* out, const Options& options = {},
                    std::string* error = nullptr);
// ScrambleScript, then writes the file (parent folders are made).
bool WriteScript(const std::filesystem::path& file, const std::vector<std::string>& sjisLines,
                 int elem, int key, const Options& options = {}, std::string* error = nullptr);
// The same from UTF-8 lines, converted to Shift-JIS first.
bool WriteScriptUtf8(const std::filesystem::path& file, const std::vector<std::string>& utf8Lines,
                     int elem, int key, const Options& options = {},
                     std::string* error = nullptr);

// Whether a Shift-JIS line can be written with these values.
bool CanWriteLine(const std::string& sjisLine, int elem, int key);

}  // namespace script_writer
