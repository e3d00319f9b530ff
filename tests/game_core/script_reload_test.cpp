// Loading a script over a state that holds a longer earlier one: nothing of
// the earlier script (or of text written into its lines since) is left
// after the new script's last line.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "game_fixture.h"
#include "script.h"

namespace {

TEST(ScriptReload, LeavesNothingOfTheEarlierScript) {
  game_fixture::GameDir dir("script-reload");
  const std::string longLine = "@@message,mess," + std::string(1900, 'a');
  ASSERT_TRUE(dir.WriteScriptUtf8("script/long.rvk5", {longLine, longLine, longLine, longLine, "@@end"}))
      << dir.error();
  ASSERT_TRUE(dir.WriteScriptUtf8("script/a.rvk5", {"@@label a", "@@end"})) << dir.error();
  auto state = std::make_unique<ScriptState>();
  std::memset(state->lines[20000], 'x', 10);
  auto load = [&](const char* path) {
    int result = -1;
    game_fixture::InDirectory(dir, [&] { result = LoadScript(path, state.get()); });
    return result;
  };
  ASSERT_EQ(load("./script/long.rvk5"), 0);
  ASSERT_EQ(state->lineCount, 5);
  EXPECT_EQ(state->lines[20000][0], 0);
  state->lines[1][1500] = 'x';   // beyond the text the next load puts in line 1

  for (const char* path : {"./script/a.rvk5", "./script/missing.rvk5"}) {
    const bool found = std::strcmp(path, "./script/a.rvk5") == 0;
    EXPECT_EQ(load(path), found ? 0 : -1);
    EXPECT_EQ(state->lineCount, found ? 2 : 0);
    if (found) {
      EXPECT_STREQ(state->lines[1], "@@end");
    }
    // Every byte after the last line's text is zero.
    const char* end = found ? state->lines[1] + std::strlen(state->lines[1]) : state->lines[0];
    const std::size_t rest = sizeof(ScriptState) - (end - reinterpret_cast<const char*>(state.get()));
    EXPECT_EQ(std::memcmp(end, end + 1, rest - 1), 0) << path;
    EXPECT_EQ(*end, 0) << path;
  }
}

}  // namespace
