// The demo content, built once per test program and copied into a fresh
// game directory for every run.
#pragma once

#include <filesystem>
#include <string>

#include "game_fixture.h"

namespace e2e {

// The folder holding the demo content in archive form (plain = false) or as
// plain folders; built on first use, removed at exit. Empty on failure
// (`error` names the reason).
const std::filesystem::path& DemoContent(bool plain, std::string* error = nullptr);

// Copies the demo content into dir (its databases are replaced).
bool CopyContentInto(const std::filesystem::path& content, const game_fixture::GameDir& dir);

// The index of the demo route's first line holding this text; -1 if none.
int MafLine(const std::string& text);

}  // namespace e2e
