// What the in-process game tests share: a game directory that is the working
// directory for a whole test program, the kit started headless with the
// screen scale that goes with its size, the message fonts and story pictures,
// the story globals put back between tests, and the diagnostics collected.
//
//   class MyEnvironment : public game_env::GameEnvironment {
//    public:
//     MyEnvironment() : GameEnvironment("mytag") {}
//     void WriteFiles(game_fixture::GameDir& d) override { d.WritePicture(...); }
//   };
//   const auto* env = ::testing::AddGlobalTestEnvironment(new MyEnvironment);
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game_fixture.h"

namespace game_env {

// screenWidth / screenHeight and the scale of base (1920 x 1080) coordinates.
void SetScreenScale(int width, int height);

// The kit started (test mode already on) at width x height, windowed, with
// the screen scale set. Returns InitLibrary's result.
int StartKit(int width, int height);

// messageFont and messageEdgeFont at the story's size.
void CreateMessageFonts();

// Stage, message window and choice pictures.
void LoadStoryImages();

// Deletes a kit handle when one is held and sets it to 0.
void DeleteIfHeld(int& handle);

// Puts the story globals that every story test starts from back to a fresh
// story: message window, typewriter, backlog, story flow and volumes, stage
// sprites, effects and the music. Callers set what differs for them after.
void ResetStoryGlobals();

// UTF-8 to Shift-JIS.
std::string Sjis(const std::string& utf8);

// Diagnostics printed while the object lives.
class PrintLog {
 public:
  PrintLog();
  ~PrintLog();
  PrintLog(const PrintLog&) = delete;
  PrintLog& operator=(const PrintLog&) = delete;

  bool Contains(const std::string& utf8) const;   // some line has this text
  int Count(const std::string& line) const;       // lines equal to this one
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

// One game directory for a test program: made, filled by WriteFiles and
// entered before the first test; with startKit the kit is started at
// 1280 x 720 with the message fonts and story pictures. Everything is undone
// after the last test.
class GameEnvironment : public ::testing::Environment {
 public:
  explicit GameEnvironment(std::string tag, game_fixture::Setup setup = {}, bool startKit = true);

  void SetUp() override;
  void TearDown() override;

  game_fixture::GameDir& dir() { return *dir_; }

 protected:
  // Pictures, sounds and scripts of the directory (may use gtest assertions).
  virtual void WriteFiles(game_fixture::GameDir& dir) = 0;

 private:
  std::string tag_;
  game_fixture::Setup setup_;
  bool startKit_;
  bool kitStarted_ = false;
  std::unique_ptr<game_fixture::GameDir> dir_;
  std::filesystem::path previousDirectory_;
};

}  // namespace game_env
