// Screenshot numbering in "./saved_screen", the picture sizes and the save
// thumbnail "./save/kari.png".
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "input_env.h"
#include "screenshot.h"
#include "settings.h"

namespace {

using namespace input_test;
namespace fs = std::filesystem;

// Writes one byte so the file exists; only the file names matter to the numbering.
void Touch(const fs::path& file) { std::ofstream(file) << "x"; }

void FillFolder(const fs::path& folder, const std::vector<std::string>& names) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const std::string& name : names) Touch(folder / name);
}

std::vector<std::string> FirstNumbers(int count) {
  std::vector<std::string> names;
  // Names are "SS_0" followed by the decimal number, so FirstNumbers(10) yields SS_01.png to
  // SS_09.png and then SS_010.png, not SS_10.png.
  for (int i = 1; i <= count; ++i) names.push_back("SS_0" + std::to_string(i) + ".png");
  return names;
}
std::vector<std::string> AllNumbers() { return FirstNumbers(100); }

class ScreenshotTest : public InputTest {
 protected:
  // Removes every folder these tests create before the kit ends, so later tests start without old
  // screenshots.
  void TearDown() override {
    fs::remove_all("shots");
    fs::remove_all(kScreenshotFolder);
    fs::remove_all("save");
    InputTest::TearDown();
  }
};

TEST_F(ScreenshotTest, LowestFreeNumber) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    int number;
  };
  const Case cases[] = {
      {"empty folder", {}, 1},
      {"a gap", {"SS_01.png", "SS_03.png"}, 2},
      {"a leading zero more is another name", {"SS_001.png"}, 1},
      {"letter case counts", {"SS_01.PNG"}, 1},
      {"other files are ignored", {"SS_01.png", "SS_02.png", "notes.png", "SS_03.jpg"}, 3},
      {"two-digit numbers", FirstNumbers(10), 11},
      {"all 100 taken", AllNumbers(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case rebuilds the "shots" folder, so no files carry over from the previous case.
    FillFolder("shots", c.files);
    EXPECT_EQ(NextScreenshotNumber("shots"), c.number);
  }
  fs::remove_all("shots");
  // A missing folder counts as empty.
  EXPECT_EQ(NextScreenshotNumber("shots"), 1);   // no folder
}

TEST_F(ScreenshotTest, WritesTheNextNumberAtTheScreenSize) {
  UseScreen(960, 540);
  fs::remove_all(kScreenshotFolder);
  TakeScreenshot();   // makes the folder
  EXPECT_EQ(PngSize("saved_screen/SS_01.png"), std::make_pair(960, 540));

  // With 01 and 03 taken, the next two shots fill the gap at 02 and then take 04.
  FillFolder(kScreenshotFolder, {"SS_01.png", "SS_03.png"});
  TakeScreenshot();
  TakeScreenshot();
  EXPECT_EQ(PngSize("saved_screen/SS_02.png"), std::make_pair(960, 540));
  EXPECT_EQ(PngSize("saved_screen/SS_04.png"), std::make_pair(960, 540));

  // The picture size follows the current back screen, here after switching to full screen.
  UseScreen(1920, 1080, true);
  TakeScreenshot();
  EXPECT_EQ(PngSize("saved_screen/SS_05.png"), std::make_pair(1920, 1080));
}

TEST_F(ScreenshotTest, AllNumbersTakenWritesNothing) {
  FillFolder(kScreenshotFolder, AllNumbers());
  PrintLog log;
  TakeScreenshot();
  EXPECT_TRUE(log.Contains("少しスクショを整理する必要があるのかもしれない"));
  // Counts the entries to show that no 101st file was written.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(kScreenshotFolder)) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 100);
}

TEST_F(ScreenshotTest, SaveThumbnailNeedsTheSaveFolder) {
  fs::remove_all("save");
  CaptureSaveThumbnail();   // no folder: nothing written, nothing reported
  EXPECT_FALSE(fs::exists(kSaveThumbnailPath));

  // With the folder present, the thumbnail is written at the 1280 × 720 screen size that SetUp
  // starts with.
  fs::create_directories("save");
  CaptureSaveThumbnail();
  EXPECT_EQ(PngSize(kSaveThumbnailPath), std::make_pair(1280, 720));
}

}  // namespace
