// The demo content builder: writes a complete content folder the game runs
// in (both databases, route scripts, pictures, sounds, movies, and the
// folders packed into archives). Deterministic: the same bytes on every run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace make_content {

// Script unscrambling values stored in "vector" and the archive key stored
// in "Description".
inline constexpr int kElem = 250;
inline constexpr int kKey = 13;
inline constexpr const char* kArchiveKey = "rvk-demo-hangar";

// Names of the gallery rows (T_CG cg_id 0..12) used by the "@@cg" lines.
const std::vector<std::string>& CgNames();
// Route names (t_scenario rows "./script/<name>.rvk5"); the first is maf.
const std::vector<std::string>& RouteNames();

struct Options {
  bool plain = false;   // leave plain folders instead of "<folder>.rvk5" archives
};

struct Summary {
  int pictures = 0;
  int sounds = 0;
  int movies = 0;
  int scripts = 0;
  int archives = 0;
  std::uint64_t bytes = 0;   // bytes of every file written
};

// Writes the content into `folder` (made when missing; files of the same
// names are replaced). False with a message in `error` on failure.
bool BuildContent(const std::filesystem::path& folder, const Options& options,
                  std::string* error = nullptr, Summary* summary = nullptr);

// ---- parts, used by BuildContent ----------------------------------------

// One content file: path relative to the content folder, UTF-8, '/' between
// folders ("01/01_bg.jpg").
struct ContentFile {
  std::string path;
  std::vector<std::uint8_t> bytes;
};
using FileSink = std::function<void(ContentFile)>;

// Every picture. Starts the kit headless for drawing and ends it again.
bool MakePictures(const FileSink& sink, std::string* error);
// Every sound and both movies.
bool MakeSoundsAndMovies(const FileSink& sink, std::string* error);
// Route scripts as UTF-8 lines, by route name.
std::vector<std::string> RouteScript(const std::string& route);
// Track names of t_music ids 1..40 (UTF-8).
std::vector<std::string> MusicNames();

}  // namespace make_content
