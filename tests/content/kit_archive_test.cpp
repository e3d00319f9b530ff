/*
 * Checks the kit's archive layer against archives made by the test writer, and its start and end.
 * A folder in a path such as "./01/..." is read from the archive "01.rvk5", and a plain folder is
 * used when no archive holds the file. The fixture enters a fresh temporary folder and starts the
 * library in test mode. It then sets the archive extension and key that the writer must match.
 * TearDown ends the library before it clears the key and leaves the folder.
 */
#include <gtest/gtest.h>

#include "archive_writer.h"
#include "content_fixture.h"
#include "kit/kit.h"
#include "kit/test_hook.h"

using namespace contenttest;

namespace {

// A 3 x 2 RGBA picture.
const std::vector<std::uint8_t> kPng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x9D,
    0x74, 0x66, 0x1A, 0x00, 0x00, 0x00, 0x1D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8,
    0xCF, 0xC0, 0xF0, 0x1F, 0x0C, 0x19, 0xFE, 0xFF, 0x67, 0xE0, 0x12, 0x91, 0xFB, 0xAF, 0x61,
    0x64, 0xD3, 0xF0, 0x1F, 0x08, 0x00, 0x8D, 0x9B, 0x0C, 0x48, 0xC2, 0xBB, 0x8A, 0x9D, 0x00,
    0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

class KitArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Relative paths resolve inside the temporary folder, where the test writes its archive.
    cwd_ = std::make_unique<ScopedCwd>(dir_.Str());
    kit::test::EnableTestMode();
    SetScreenMode(320, 240, 32, 60);
    SetWindowedMode(1);
    ASSERT_EQ(InitLibrary(), 0);
    SetUseArchive(1);
    SetArchiveExtension("rvk5");
    // The writer below is given this same key string.
    SetArchiveKeyString("gamekey");
  }
  void TearDown() override {
    EndLibrary();
    kit::test::DisableTestMode();
    // Cleared after EndLibrary so that a later test starts with no key set.
    SetArchiveKeyString(nullptr);
    cwd_.reset();
  }
  TempDir dir_;
  std::unique_ptr<ScopedCwd> cwd_;
};

}  // namespace

TEST_F(KitArchiveTest, LoadGraphFileReadsPicturesInsideArchives) {
  testsupport::ArchiveWriterOptions options;
  options.keyString = "gamekey";
  testsupport::ArchiveWriter w(options);
  w.AddFile("pic.png", kPng, true);
  w.AddFile("\xe8\xa1\xa8/stored.png", kPng);  // a folder whose name ends in byte 0x5C
  ASSERT_TRUE(w.WriteFile(dir_ / "01.rvk5"));

  // Found although the entry was added as "pic.png", so the name lookup ignores case.
  int packed = LoadGraphFile("./01/PIC.png", 0);
  ASSERT_GT(packed, 0);
  int width = 0, height = 0;
  EXPECT_EQ(GetGraphDimensions(packed, &width, &height), 0);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  // This folder name ends in 0x5C, the backslash byte, and the file is still found, so that byte
  // is not taken as a path separator.
  int stored = LoadGraphFile("./01/\x95\x5c/stored.png", 0);
  ASSERT_GT(stored, 0);
  EXPECT_EQ(LoadGraphFile("./01/missing.png", 0), -1);
  // A plain folder is used when no archive holds the file.
  WriteBytes(dir_ / "02/plain.png", kPng);
  EXPECT_GT(LoadGraphFile("./02/plain.png", 0), 0);
}

TEST(KitFileLayer, StartAndEndRepeatAndRestoreTheStartDirectory) {
  TempDir dir;
  std::filesystem::create_directories(dir / "elsewhere");
  ScopedCwd cwd(dir.Str());
  std::string start = std::filesystem::current_path().string();
  kit::test::EnableTestMode();
  SetScreenMode(320, 240, 32, 60);
  // The second round shows that a start after an end behaves like the first start.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(InitLibrary(), 0);
    EXPECT_EQ(IsDefaultFileAccessFunctions(), 1);
    EXPECT_EQ(InitializeArchiveLayer(), -1);  // already done by the start
    std::u16string other = U16(dir / "elsewhere");
    ChangeDirectoryThroughTable(other.c_str());
    EXPECT_NE(std::filesystem::current_path().string(), start);
    // EndLibrary returns to the directory the library started in, undoing the change made through
    // the table.
    EndLibrary();
    EXPECT_EQ(std::filesystem::current_path().string(), start);
  }
  kit::test::DisableTestMode();
}
