/*
 * Builds the demo content once for each form (archives or plain folders) on first request, and
 * keeps the folder, path and error in one of two static slots. Later calls return the same result.
 * Helpers copy that content into a game directory and find lines of the "maf" route.
 */
#include "demo_content.h"

#include <memory>
#include <vector>

#include "content_builder.h"
#include "media_fixtures.h"

namespace e2e {

namespace fs = std::filesystem;

namespace {

struct Built {
  std::unique_ptr<media_fixtures::ScratchDir> dir;
  fs::path path;
  std::string error;
  bool tried = false;
};

Built& Slot(bool plain) {
  static Built built[2];
  return built[plain ? 1 : 0];
}

}  // namespace

const fs::path& DemoContent(bool plain, std::string* error) {
  Built& b = Slot(plain);
  // tried is set before building, so a failed build is not retried; later calls get the same empty
  // path and error.
  if (!b.tried) {
    b.tried = true;
    b.dir = std::make_unique<media_fixtures::ScratchDir>(plain ? "e2e_plain" : "e2e_archive");
    make_content::Options options;
    options.plain = plain;
    if (make_content::BuildContent(b.dir->path(), options, &b.error)) b.path = b.dir->path();
  }
  if (error) *error = b.error;
  return b.path;
}

bool CopyContentInto(const fs::path& content, const game_fixture::GameDir& dir) {
  std::error_code ec;
  fs::copy(content, dir.path(),
           fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  return !ec;
}

int MafLine(const std::string& text) {
  const std::vector<std::string> maf = make_content::RouteScript("maf");
  for (std::size_t i = 0; i < maf.size(); ++i)
    if (maf[i].find(text) != std::string::npos) return static_cast<int>(i);
  return -1;
}

}  // namespace e2e
