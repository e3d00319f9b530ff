/*
 * Tests the file access layer: path normalisation by MakeFullPath and its mapping back to native
 * paths, the read, seek, eof and find rules of the plain file set and the memory stream, and the
 * process-wide live table that routes opens, directory queries and finds to the archive, plain,
 * custom or multibyte set. Tests that depend on the default set first call
 * SetFileAccessFunctions(nullptr), and tests that install their own table restore the default
 * before they end, because that table and the current directory outlive each test.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>

#include "content_fixture.h"

using namespace contenttest;

namespace {

// Fills dest with 0xEE so a missing terminator shows up as garbage. destBytes is a size in bytes,
// so the default of 3072 covers all 1536 units of dest. Every caller expects 0, including the call
// whose result is cut short.
std::string FullPath(const char16_t* path, const char16_t* base, std::size_t destBytes = 3072) {
  char16_t dest[1536];
  std::memset(dest, 0xEE, sizeof(dest));
  int r = MakeFullPath(path, dest, destBytes, base);
  EXPECT_EQ(r, 0);
  return core::Utf16ToUtf8(dest);
}

}  // namespace

TEST(MakeFullPath, PrefixAndComponentRules) {
  // Relative paths join the base with a backslash. Slashes become backslashes and doubled ones
  // collapse. A leading single backslash keeps only the base's drive, and ".." never climbs above
  // the drive root. A ".." is only folded when a separator follows it, so "x\\.." stays as
  // written.
  struct Case {
    const char16_t* path;
    const char16_t* base;
    const char* expected;
  } cases[] = {
      {u"./01/x.png", u"C:\\G", "C:\\G\\01\\x.png"},
      {u"01\\..\\02\\y.ogg", u"C:\\G", "C:\\G\\02\\y.ogg"},
      {u"\\data\\z.png", u"C:\\G", "C:\\data\\z.png"},
      {u"D:/a//b", u"C:\\G", "D:\\a\\b"},
      {u"C:\\G\\..\\..\\x", u"C:\\G", "C:\\x"},
      {u"", u"C:\\G", "C:\\G"},
      {u"//srv/share/f", u"C:\\G", "\\\\srv\\share\\f"},
      {u"C:x", u"C:\\G", "C:\\x"},
      {u"x\\..", u"C:\\G", "C:\\G\\x\\.."},
      {u"a", u"C:\\G\\", "C:\\G\\a"},
      {u"", u"C:\\G\\", "C:\\G\\"},
      {u"..\\..\\..\\y", u"C:\\G\\", "C:\\y"},
      {u"Sub/./Mixed\\Case.PNG", u"C:\\G", "C:\\G\\Sub\\Mixed\\Case.PNG"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FullPath(c.path, c.base), c.expected) << core::Utf16ToUtf8(c.path);
  }
  // A null path acts like an empty one and yields the base unchanged.
  EXPECT_EQ(FullPath(nullptr, u"C:\\G"), "C:\\G");
}

TEST(MakeFullPath, CutsAtDestinationAndFailsOnOverlongComponent) {
  // Room for five units and the terminator.
  EXPECT_EQ(FullPath(u"./01/x.png", u"C:\\G", 12), "C:\\G\\");

  // A 1536-unit component fails with -1 and still leaves an empty string in dest. The 1535-unit
  // case below succeeds when dest is large enough, so the limit is on the component, not only on
  // the destination.
  std::u16string longName(1536, u'a');
  char16_t dest[64] = {u'x'};
  EXPECT_EQ(MakeFullPath(longName.c_str(), dest, sizeof(dest), u"C:\\G"), -1);
  EXPECT_EQ(dest[0], 0);
  std::u16string fits(1535, u'a');
  std::vector<char16_t> big(2048);
  EXPECT_EQ(MakeFullPath(fits.c_str(), big.data(), big.size() * 2, u"C:\\G"), 0);
}

TEST(MakeFullPath, PosixCurrentDirectoryRoundTrips) {
  TempDir dir;
  ScopedCwd cwd(dir.Str());
  std::string native = std::filesystem::current_path().string();
  char16_t full[1536];
  // With a null base the current directory is used. POSIX paths then appear under the "Z:" drive,
  // and NativePathFromFull maps that drive back to "/".
  ASSERT_EQ(MakeFullPath(u"sub/../a/b.txt", full, sizeof(full), nullptr), 0);
  std::string text = core::Utf16ToUtf8(full);
  EXPECT_EQ(text.substr(0, 2), "Z:");
  EXPECT_EQ(content::NativePathFromFull(full), native + "/a/b.txt");
  ASSERT_EQ(MakeFullPath(u"/etc/hosts", full, sizeof(full), nullptr), 0);
  EXPECT_EQ(core::Utf16ToUtf8(full), "Z:\\etc\\hosts");
  EXPECT_EQ(content::NativePathFromFull(full), "/etc/hosts");
  // Parent of the root stays at the root.
  ASSERT_EQ(MakeFullPath(u"/../../x", full, sizeof(full), nullptr), 0);
  EXPECT_EQ(content::NativePathFromFull(full), "/x");
}

TEST(NativePath, MapsDrivesAndNetworkPaths) {
  struct Case {
    const char16_t* full;
    const char* native;
  } cases[] = {
      {u"Z:\\home\\u\\x.png", "/home/u/x.png"}, {u"C:\\G", "/G"},     {u"Z:", "/"},
      {u"Z:name", "/name"}, {u"\\\\srv\\share\\f", "//srv/share/f"}, {u"rel\\a", "rel/a"},
      {u"\\abs", "/abs"},
  };
  // Any drive letter is dropped, so "C:\\G" becomes "/G". A network path keeps its leading double
  // slash, and a path with no root stays relative.
  for (const Case& c : cases) EXPECT_EQ(content::NativePathFromFull(c.full), c.native);
}

TEST(PlainSet, ReadSeekAndEofRules) {
  TempDir dir;
  WriteBytes(dir / "ten.bin", Bytes("0123456789"));
  const FileAccessFunctions* plain = GetPlainFileAccessFunctions();
  std::u16string path = U16(dir / "ten.bin");
  // A missing file is reported as handle 0, as the open at the end of this test checks.
  FileHandle f = plain->open(path.c_str(), 0, 1, 0);
  ASSERT_NE(f, 0u);
  char buf[16] = {};
  // 3 items of 4 with 10 bytes left: 2 whole items, eof stays clear.
  EXPECT_EQ(plain->read(buf, 4, 3, f), 2u);
  EXPECT_EQ(std::string(buf, 8), "01234567");
  EXPECT_EQ(plain->eof(f), 0);
  // Once a read finds nothing, eof on the plain set reports -1. The memory stream reports 1 in the
  // same case.
  EXPECT_EQ(plain->read(buf, 4, 3, f), 0u);
  EXPECT_EQ(plain->eof(f), -1);
  EXPECT_EQ(plain->tell(f), 8);
  // Origin 5 fails and leaves the position; seeks clamp to 0 .. size.
  EXPECT_EQ(plain->seek(f, 1, 5), -1);
  EXPECT_EQ(plain->tell(f), 8);
  // A seek past the end clamps to the size of 10 and clears eof again.
  EXPECT_EQ(plain->seek(f, 100, 0), 0);
  EXPECT_EQ(plain->tell(f), 10);
  EXPECT_EQ(plain->eof(f), 0);
  EXPECT_EQ(plain->seek(f, -100, 1), 0);
  EXPECT_EQ(plain->tell(f), 0);
  // Origin 2 counts from the end, so the position becomes 7 and only 3 one-byte items remain.
  EXPECT_EQ(plain->seek(f, -3, 2), 0);
  EXPECT_EQ(plain->read(buf, 1, 10, f), 3u);
  EXPECT_EQ(std::string(buf, 3), "789");
  // An item size of zero reads nothing and returns 0 here.
  EXPECT_EQ(plain->read(buf, 0, 10, f), 0u);
  EXPECT_EQ(plain->close(f), 0);

  std::u16string missing = U16(dir / "missing.bin");
  EXPECT_EQ(plain->open(missing.c_str(), 0, 1, 0), 0u);
}

// A pipe where a file is looked for, with no program writing to it or with
// one that holds it open and writes nothing: the open does not wait, and a
// whole-file read finds it empty.
TEST(PlainSet, APipeOpensWithoutWaitingAndReadsAsEmpty) {
  TempDir dir;
  ScopedCwd cwd(dir.Str());
  SetFileAccessFunctions(nullptr);
  ASSERT_EQ(mkfifo((dir / "pipe.png").c_str(), 0600), 0);
  // The loop runs twice. The second pass holds the pipe with O_RDWR so that this open does not
  // itself block waiting for the other end.
  for (const bool writer : {false, true}) {
    SCOPED_TRACE(writer ? "a writer holds it" : "no writer");
    const int held = writer ? open((dir / "pipe.png").c_str(), O_RDWR | O_CLOEXEC) : -1;
    // whole starts non-empty, so an empty result proves that ReadThroughTable replaced its
    // contents.
    std::vector<std::uint8_t> whole = {1};
    EXPECT_TRUE(ReadThroughTable("pipe.png", whole));
    EXPECT_TRUE(whole.empty());
    if (held >= 0) close(held);
  }
}

TEST(PlainSet, FindListsMatchesWithSizes) {
  TempDir dir;
  WriteBytes(dir / "a.png", Bytes("12345"));
  WriteBytes(dir / "B.PNG", Bytes("1"));
  WriteBytes(dir / "c.ogg", Bytes("1"));
  const FileAccessFunctions* plain = GetPlainFileAccessFunctions();
  // Matching ignores case, so "B.PNG" is found, and "c.ogg" is left out.
  std::u16string pattern = U16(dir / "*.png");
  FileInfo info{};
  FindHandle h = plain->findFirst(pattern.c_str(), &info);
  ASSERT_NE(h, kInvalidFindHandle);
  std::map<std::string, std::int64_t> found;
  do {
    found[core::Utf16ToUtf8(info.name)] = info.size;
    EXPECT_EQ(info.isDirectory, 0);
    // The year check only shows that the write time was filled in.
    EXPECT_GE(info.lastWriteTime.year, 2000u);
  } while (plain->findNext(h, &info) == 0);
  EXPECT_EQ(plain->findClose(h), 0);
  EXPECT_EQ(found, (std::map<std::string, std::int64_t>{{"B.PNG", 1}, {"a.png", 5}}));
  std::u16string none = U16(dir / "*.txt");
  // No match gives kInvalidFindHandle, even when info is null.
  EXPECT_EQ(plain->findFirst(none.c_str(), nullptr), kInvalidFindHandle);
}

TEST(MemoryStream, ReadSeekAndEofRules) {
  const char data[] = "0123456789";
  MemoryStream* m = CreateMemoryStream(data, 10);
  ASSERT_NE(m, nullptr);
  const StreamFunctions* s = GetMemoryStreamFunctions();
  StreamHandle h = ToStreamHandle(m);
  char buf[16] = {};
  EXPECT_EQ(s->read(buf, 4, 3, h), 2u);
  EXPECT_EQ(s->tell(h), 8);
  EXPECT_EQ(s->read(buf, 4, 3, h), 1u);  // the last 2 bytes count as one item
  EXPECT_EQ(std::string(buf, 2), "89");
  EXPECT_EQ(s->eof(h), 0);
  EXPECT_EQ(s->read(buf, 4, 3, h), 0u);
  // Eof turns 1 only after a read that finds nothing, not after a read that ends exactly at the
  // end.
  EXPECT_EQ(s->eof(h), 1);
  EXPECT_EQ(s->seek(h, 7, 5), 0);  // unknown origin: start
  EXPECT_EQ(s->tell(h), 0);
  EXPECT_EQ(s->eof(h), 0);
  EXPECT_EQ(s->seek(h, 50, 1), 0);
  EXPECT_EQ(s->tell(h), 10);
  EXPECT_EQ(s->seek(h, -50, 2), 0);
  EXPECT_EQ(s->tell(h), 0);
  EXPECT_EQ(s->read(buf, 4, 0, h), 0u);
  // Unlike the plain set, an item size of zero returns the item count here and leaves the position
  // at 0.
  EXPECT_EQ(s->read(buf, 0, 7, h), 7u);
  EXPECT_EQ(s->tell(h), 0);
  EXPECT_EQ(s->idleCheck(h), 1);
  EXPECT_EQ(s->close(h), 0);

  // With injection set by (0, 1), creation fails and returns nullptr. The call with (-1, 0) comes
  // before the test ends.
  core::SetAllocFailureInjection(0, 1);
  EXPECT_EQ(CreateMemoryStream(data, 10), nullptr);
  core::SetAllocFailureInjection(-1, 0);
}

TEST(FileTable, SetUseArchiveSwitchesOnlyTheDefaultSet) {
  ASSERT_EQ(SetFileAccessFunctions(nullptr), 0);
  // After a reset the default table forwards to the archive set, and SetUseArchive switches it
  // between the archive and plain sets.
  EXPECT_EQ(GetFileAccessFunctions()->open, GetArchiveFileAccessFunctions()->open);
  EXPECT_EQ(IsDefaultFileAccessFunctions(), 1);
  SetUseArchive(0);
  EXPECT_EQ(GetFileAccessFunctions()->open, GetPlainFileAccessFunctions()->open);
  EXPECT_EQ(IsDefaultFileAccessFunctions(), 1);
  SetUseArchive(1);
  EXPECT_EQ(GetFileAccessFunctions()->read, GetArchiveFileAccessFunctions()->read);

  FileAccessFunctions custom = *GetPlainFileAccessFunctions();
  // A custom eof that returns 7 marks this table. It is still in place after both SetUseArchive
  // calls, so they leave a non-default table alone.
  custom.eof = [](FileHandle) { return 7; };
  SetFileAccessFunctions(&custom);
  EXPECT_EQ(IsDefaultFileAccessFunctions(), 0);
  SetUseArchive(0);
  SetUseArchive(1);
  EXPECT_EQ(GetFileAccessFunctions()->eof(0), 7);
  SetFileAccessFunctions(nullptr);
  EXPECT_EQ(IsDefaultFileAccessFunctions(), 1);
}

namespace {
// Holds the last path or pattern that a recording callback received, so the test can check its
// conversion.
std::string g_seenPath;
FileHandle RecordingOpen(const char* path, std::int32_t, std::int32_t, std::int32_t) {
  g_seenPath = path;
  return 42;
}
int RecordingGetDirectory(char* buffer, std::size_t) {
  // Writes a fixed multibyte directory name, so the test can check how it converts back to UTF-16.
  std::strcpy(buffer, "C:\\\x95\x5c");
  return 1;
}
FindHandle RecordingFindFirst(const char* pattern, FileInfoChar* info) {
  g_seenPath = pattern;
  std::strcpy(info->name, "\x83\x5c.png");  // ソ.png
  info->size = 9;
  return 5;
}
}  // namespace

TEST(FileTable, MultibyteTableReceivesShiftJisPaths) {
  FileAccessFunctionsChar table{};
  table.open = RecordingOpen;
  table.getDirectoryWithSize = RecordingGetDirectory;
  table.findFirst = RecordingFindFirst;
  // Once the char table is installed, the wide entry points convert each path to multibyte before
  // the call and convert the returned names and directories back.
  SetFileAccessFunctionsChar(&table);
  EXPECT_EQ(OpenFileStream(u"\u8868\\a.png", 0, 1, 0), 42u);
  EXPECT_EQ(g_seenPath, "\x95\x5c\\a.png");
  char16_t dir[64];
  GetDirectoryThroughTable(dir, sizeof(dir));
  EXPECT_EQ(std::u16string(dir), u"C:\\\u8868");
  FileInfo info{};
  // The wide table's findFirst goes through the char callback and returns its handle of 5
  // unchanged.
  EXPECT_EQ(GetFileAccessFunctions()->findFirst(u"*", &info), 5);
  EXPECT_EQ(std::u16string(info.name), u"\u30bd.png");
  EXPECT_EQ(info.size, 9);
  // Clearing the char table with nullptr brings back the default set.
  SetFileAccessFunctionsChar(nullptr);
  EXPECT_EQ(IsDefaultFileAccessFunctions(), 1);
}

TEST(FileStream, ForwardsToTheLiveTableAndLoadsWholeFiles) {
  TempDir dir;
  ScopedCwd cwd(dir.Str());
  SetFileAccessFunctions(nullptr);
  WriteBytes(dir / "s/a.bin", Bytes("abcdef"));
  FileHandle f = OpenFileStream(u"./s/a.bin", 0, 1, 0);
  ASSERT_NE(f, 0u);
  // Bundles the file stream functions with the open handle, so the reads below go through the live
  // table.
  StreamSource src = MakeStreamSource(GetFileStreamFunctions(), f);
  char buf[8] = {};
  EXPECT_EQ(src.functions.seek(src.handle, 2, 0), 0);
  // After a seek to 2, asking for 8 one-byte items yields the 4 that remain.
  EXPECT_EQ(src.functions.read(buf, 1, 8, src.handle), 4u);
  EXPECT_EQ(std::string(buf, 4), "cdef");
  EXPECT_EQ(src.functions.tell(src.handle), 6);
  EXPECT_EQ(src.functions.close(src.handle), 0);

  std::vector<std::uint8_t> whole;
  ASSERT_TRUE(ReadThroughTable("s/a.bin", whole));
  EXPECT_EQ(whole, Bytes("abcdef"));
  WriteBytes(dir / "empty.bin", {});
  // An empty file loads as a success with no bytes, while a missing file returns false.
  ASSERT_TRUE(ReadThroughTable("empty.bin", whole));
  EXPECT_TRUE(whole.empty());
  EXPECT_FALSE(ReadThroughTable("nothing.bin", whole));
}
