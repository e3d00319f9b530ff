// Puts the demo content together: databases, scripts, pictures, sounds and
// movies, packed into one archive per folder unless plain folders are asked for.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include "archive_writer.h"
#include "content_builder.h"
#include "core/codepage.h"
#include "game_db_builder.h"
#include "script_writer.h"

namespace make_content {
namespace {

namespace fs = std::filesystem;

// Archive format version per folder: several versions side by side.
const std::map<std::string, int>& ArchiveVersions() {
  static const std::map<std::string, int> versions = {
      {"01", 6}, {"02", 5}, {"03", 4}, {"04", 3}, {"05", 5}, {"06", 6},
      {"08", 5}, {"09", 2}, {"back", 6}, {"se", 5}, {"bgm", 4}};
  return versions;
}

// Compares only the last tail.size() bytes, so an empty tail always matches and a tail longer than
// s never does.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Files that pack well are packed; already compressed ones are stored.
bool ShouldPack(const std::string& path) {
  // Checks the full path, including its top folder, so only these three extensions are compressed
  // and everything else, such as .jpg or .mp4, is stored as is.
  return EndsWith(path, ".png") || EndsWith(path, ".wav") || EndsWith(path, ".txt");
}

// If the parent folder cannot be made, the open below fails and false is returned, so the error
// from create_directories needs no separate check.
bool WriteFile(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Always returns at least one part and keeps empty ones, for example Split("a,,b", ",") gives
// {"a", "", "b"} and Split("", ",") gives {""}.
std::vector<std::string> Split(const std::string& s, const std::string& sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + sep.size();
  }
}

// Catches authoring mistakes in a script line: text that Shift-JIS cannot
// hold, message lines wider than the window's 52 bytes, choice texts whose
// Shift-JIS bytes hold the '@' that separates text and label.
bool CheckLine(const std::string& route, const std::string& line, std::string* error) {
  // Builds the message from the route and the whole line, so the author can find the line in that
  // route's script.
  auto fail = [&](const std::string& why) {
    if (error) *error = route + ": " + why + ": " + line;
    return false;
  };
  const std::string sjis = core::Utf8ToSjis(line);
  // A round trip back to UTF-8 that differs from the input means some character was lost or
  // replaced in Shift-JIS.
  if (core::SjisToUtf8(sjis) != line) return fail("text not representable in Shift-JIS");
  if (sjis.size() > 1999) return fail("line too long");
  const std::vector<std::string> fields = Split(line, ",");
  // fields[0] is safe to read because Split never returns an empty vector. Only the second field
  // is split on '$' and measured, one part per window line.
  if (fields[0] == "@@message" && fields.size() > 1) {
    for (const std::string& part : Split(fields[1], "$"))
      if (core::Utf8ToSjis(part).size() > 52) return fail("message line wider than 52 bytes");
  }
  if (fields[0] == "@@select") {
    for (std::size_t i = 1; i < fields.size(); ++i) {
      // Each choice must be exactly text@@label, so "Go@@L1" passes while "Go" or "a@@b@@c" fails.
      // The 52-byte limit below applies to the label as well as the text.
      const auto parts = Split(fields[i], "@@");
      if (parts.size() != 2) return fail("choice without a label");
      for (const std::string& part : parts) {
        const std::string bytes = core::Utf8ToSjis(part);
        if (bytes.find('@') != std::string::npos || bytes.size() > 52) return fail("unusable choice text");
      }
    }
  }
  return true;
}

}  // namespace

// Runs in a fixed order: folder, databases, route scripts, then pictures, sounds and movies. The
// first failure returns false with *error set and leaves whatever was already written. *summary is
// filled only on success.
bool BuildContent(const fs::path& folder, const Options& options, std::string* error,
                  Summary* summary) {
  Summary sum;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    if (error) *error = "cannot make the folder " + folder.string() + ": " + ec.message();
    return false;
  }

  // Databases.
  game_db::DescriptionContent description;
  // A single parameters row of default settings goes into the description database.
  game_db::ParameterRow settings;
  settings.bgmLevel = 5;
  settings.seLevel = 5;
  settings.masterLevel = 10;
  settings.windowSize = 1;
  settings.windowPct = 6;
  settings.mouseDesign = 1;
  settings.mouseAuto = 0;
  settings.speed = 3;
  settings.font = "IPAGothic";
  settings.skip = 0;
  description.parameters = {settings};
  description.archiveKey = kArchiveKey;
  for (const std::string& route : RouteNames())
    description.scenarios.push_back({"./script/" + route + ".rvk5", 0});
  description.musicNames = MusicNames();
  description.cgNames = CgNames();
  std::string dbError;
  // The vector database is built only if the description succeeded, and both report through the
  // same dbError.
  if (!game_db::BuildDescription(folder / "Description", description, &dbError) ||
      !game_db::BuildVector(folder / "vector", kElem, kKey, &dbError)) {
    if (error) *error = "database: " + dbError;
    return false;
  }

  // Route scripts, plain files.
  for (const std::string& route : RouteNames()) {
    const std::vector<std::string> lines = RouteScript(route);
    // Every line of a route is checked before any of that route's script is written, so a bad line
    // leaves no script file for it.
    for (const std::string& line : lines)
      if (!CheckLine(route, line, error)) return false;
    std::string scriptError;
    if (!script_writer::WriteScriptUtf8(folder / "script" / (route + ".rvk5"), lines, kElem, kKey, {},
                                        &scriptError)) {
      if (error) *error = "script " + route + ": " + scriptError;
      return false;
    }
    ++sum.scripts;
  }

  // Pictures, sounds and movies, grouped by their top folder.
  std::map<std::string, std::vector<ContentFile>> byFolder;
  std::vector<ContentFile> loose;
  auto sink = [&](ContentFile file) {
    const std::size_t slash = file.path.find('/');
    // A path with no '/' gets the top folder "", which is not in the version map, so the file is
    // written loose.
    const std::string top = slash == std::string::npos ? "" : file.path.substr(0, slash);
    // .txt files count toward the byte total but toward no category. Any extension other than
    // picture, movie or text is counted as a sound.
    sum.bytes += file.bytes.size();
    if (EndsWith(file.path, ".png") || EndsWith(file.path, ".jpg")) {
      ++sum.pictures;
    } else if (EndsWith(file.path, ".mp4")) {
      ++sum.movies;
    } else if (!EndsWith(file.path, ".txt")) {
      ++sum.sounds;
    }
    if (!options.plain && ArchiveVersions().count(top)) {
      byFolder[top].push_back(std::move(file));
    } else {
      loose.push_back(std::move(file));
    }
  };
  if (!MakePictures(sink, error)) return false;
  if (!MakeSoundsAndMovies(sink, error)) return false;

  // Loose files go out first, and then every known top folder becomes one archive.
  for (const ContentFile& file : loose) {
    if (!WriteFile(folder / fs::u8path(file.path), file.bytes)) {
      if (error) *error = "cannot write " + file.path;
      return false;
    }
  }
  for (const auto& [top, files] : byFolder) {
    testsupport::ArchiveWriterOptions archiveOptions;
    archiveOptions.version = ArchiveVersions().at(top);
    archiveOptions.keyString = std::string(kArchiveKey);
    // 932 is the Windows code page for Shift-JIS, matching the encoding the script checks use.
    archiveOptions.codePage = 932;
    testsupport::ArchiveWriter writer(archiveOptions);
    for (const ContentFile& file : files)
      writer.AddFile(file.path.substr(top.size() + 1), file.bytes, ShouldPack(file.path));
    if (!writer.WriteFile((folder / (top + ".rvk5")).string())) {
      if (error) *error = "cannot write the archive " + top + ".rvk5";
      return false;
    }
    ++sum.archives;
    // A plain folder of the same name left by an earlier plain build would
    // be searched after the archive; it is removed so the archive is used.
    fs::remove_all(folder / top, ec);
  }
  // A failure to make the empty save folder does not fail the build.
  fs::create_directories(folder / "save", ec);
  if (summary) *summary = sum;
  return true;
}

}  // namespace make_content
