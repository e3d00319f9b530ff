/*
 * Turns Shift-JIS lines into the game's scrambled byte format and writes them out. Each line is
 * checked in full by FirstBadByte before any of its bytes are produced, so a refused script leaves
 * `out` untouched and opens no file. WriteScriptUtf8 converts its lines and then hands them to
 * WriteScript, which scrambles them through ScrambleScript before writing.
 */
#include "script_writer.h"

#include <fstream>

#include "core/codepage.h"

namespace script_writer {
namespace {

// The casts take both results modulo 256. For example, text 0x41 at position 0 with key 300 (low
// byte 44) is stored as 0x6D, and the same text at position 1 with elem 1 is stored as 0x40.
std::uint8_t ScrambleByte(std::uint8_t text, std::size_t position, int elem, int key) {
  if (position % 2 == 1) return static_cast<std::uint8_t>(text - (elem & 0xFF));
  return static_cast<std::uint8_t>(text + (key & 0xFF));
}

// The position of the first byte that cannot be written, or npos.
std::size_t FirstBadByte(const std::string& line, int elem, int key) {
  for (std::size_t p = 0; p < line.size(); ++p) {
    std::uint8_t text = static_cast<std::uint8_t>(line[p]);
    std::uint8_t raw = ScrambleByte(text, p, elem, key);
    // A 10 in the text itself, or a raw 10 or 26, would end the line or stop the reader early, so
    // the first such position is reported.
    if (text == 10 || raw == 10 || raw == 26) return p;
  }
  return std::string::npos;
}

}  // namespace

bool CanWriteLine(const std::string& sjisLine, int elem, int key) {
  return FirstBadByte(sjisLine, elem, key) == std::string::npos;
}

bool ScrambleScript(const std::vector<std::string>& sjisLines, int elem, int key,
                    std::vector<std::uint8_t>* out, const Options& options, std::string* error) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < sjisLines.size(); ++i) {
    const std::string& line = sjisLines[i];
    std::size_t bad = FirstBadByte(line, elem, key);
    if (bad != std::string::npos) {
      if (error != nullptr)
        *error = "line " + std::to_string(i) + " cannot be scrambled at byte " +
                 std::to_string(bad);
      return false;
    }
    for (std::size_t p = 0; p < line.size(); ++p)
      bytes.push_back(ScrambleByte(static_cast<std::uint8_t>(line[p]), p, elem, key));
    // With finalLineEnd off, the last line gets no terminator at all, so an empty last line adds
    // nothing.
    if (i + 1 == sjisLines.size() && !options.finalLineEnd) break;
    // A 13 is added either for CR LF endings or when the line's last scrambled byte is already 13,
    // since that byte followed by a lone 10 would be read as a line end. The !line.empty() test
    // keeps an empty line from looking at the previous line's last byte.
    if (options.crlf || (!bytes.empty() && bytes.back() == 13 && !line.empty()))
      bytes.push_back(13);
    bytes.push_back(10);
  }
  *out = std::move(bytes);
  return true;
}

bool WriteScript(const std::filesystem::path& file, const std::vector<std::string>& sjisLines,
                 int elem, int key, const Options& options, std::string* error) {
  std::vector<std::uint8_t> bytes;
  if (!ScrambleScript(sjisLines, elem, key, &bytes, options, error)) return false;
  std::error_code ec;
  // Errors from making the folders are kept in ec and otherwise ignored; a folder that cannot be
  // made shows up as a failed stream below.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  // A failed open and a failed write both leave the stream in a failed state, so this one check
  // covers both.
  if (!stream) {
    if (error != nullptr) *error = "cannot write " + file.string();
    return false;
  }
  return true;
}

bool WriteScriptUtf8(const std::filesystem::path& file, const std::vector<std::string>& utf8Lines,
                     int elem, int key, const Options& options, std::string* error) {
  std::vector<std::string> sjis;
  sjis.reserve(utf8Lines.size());
  for (const std::string& line : utf8Lines) sjis.push_back(core::Utf8ToSjis(line));
  return WriteScript(file, sjis, elem, key, options, error);
}

}  // namespace script_writer
