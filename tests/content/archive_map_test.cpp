#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <mutex>
#include <thread>

#include "archive_writer.h"
#include "content_fixture.h"
#include "core/log.h"

using namespace contenttest;
using testsupport::ArchiveWriter;
using testsupport::ArchiveWriterOptions;

namespace {

class ArchiveMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TerminateArchiveLayer();
    InitializeArchiveLayer();
    SetArchiveExtension("rvk5");
    SetArchiveKeyString(nullptr);
    SetFileAccessFunctions(nullptr);
    cwd_ = std::make_unique<ScopedCwd>(dir_.Str());
  }
  void TearDown() override {
    cwd_.reset();
    SetArchiveKeyString(nullptr);
    ReleaseUnreferencedArchives();
  }

  void WriteArchive(const std::string& rel, const std::map<std::string, std::string>& files,
                    ArchiveWriterOptions options = {}) {
    ArchiveWriter w(options);
    for (const auto& [name, text] : files) w.AddFile(name, Bytes(text), text.size() > 8);
    std::filesystem::create_directories(std::filesystem::path(dir_ / rel).parent_path());
    ASSERT_TRUE(w.WriteFile(dir_ / rel));
  }

  std::string Read(const std::string& path) {
    std::vector<std::uint8_t> data;
    if (!ReadThroughTable(path, data)) return "<none>";
    return std::string(data.begin(), data.end());
  }

  FileHandle Open(const std::string& path) {
    std::u16string p = U16(path);
    return GetFileAccessFunctions()->open(p.c_str(), 0, 1, 0);
  }

  TempDir dir_;
  std::unique_ptr<ScopedCwd> cwd_;
};

}  // namespace

TEST_F(ArchiveMapTest, FolderArchiveServesFilesAndLastHitSkipsTheWalk) {
  WriteArchive("01.rvk5", {{"X.PNG", "x from the archive"}, {"Y.PNG", "y"}, {"SUB/Z.PNG", "z"}});
  long before = content::ArchiveOpenAttempts();
  EXPECT_EQ(Read("./01/x.png"), "x from the archive");
  EXPECT_GT(content::ArchiveOpenAttempts(), before);
  long afterFirst = content::ArchiveOpenAttempts();
  EXPECT_EQ(Read("01/Y.png"), "y");
  EXPECT_EQ(Read("./01/sub/z.png"), "z");
  EXPECT_EQ(content::ArchiveOpenAttempts(), afterFirst);

  FileHandle f = Open("./01/x.png");
  ASSERT_NE(f, 0u);
  EXPECT_EQ(f & 0xF0000000u, 0xF0000000u);
  int index = -1;
  char name[64];
  ASSERT_EQ(FindArchiveForPath(u"./01/x.png", &index, name, sizeof(name)), 0);
  EXPECT_STREQ(name, "X.PNG");
  EXPECT_EQ(content::ArchiveReferenceCount(index), 2);  // the open file and this lookup
  GetFileAccessFunctions()->close(f);
  EXPECT_EQ(content::ArchiveReferenceCount(index), 1);
  EXPECT_EQ(GetFileAccessFunctions()->close(f), -1);
}

TEST_F(ArchiveMapTest, ShortestFolderArchiveWins) {
  WriteArchive("G.rvk5", {{"01/X.PNG", "outer"}});
  WriteArchive("G/01.rvk5", {{"X.PNG", "inner"}});
  int index = -1;
  char name[64];
  ASSERT_EQ(FindArchiveForPath(u"G/01/x.png", &index, name, sizeof(name)), 0);
  EXPECT_STREQ(name, "01\\X.PNG");
  EXPECT_EQ(Read("G/01/x.png"), "outer");
}

TEST_F(ArchiveMapTest, MissingNameFallsBackToThePlainFolder) {
  WriteArchive("01.rvk5", {{"OTHER.PNG", "other"}});
  WriteBytes(dir_ / "01/x.png", Bytes("plain file"));
  int cachedBefore = content::CachedArchiveCount();
  EXPECT_EQ(Read("./01/x.png"), "plain file");
  EXPECT_EQ(content::CachedArchiveCount(), cachedBefore + 1);
  int index = -1;
  ASSERT_EQ(FindArchiveForPath(u"./01/x.png", &index, nullptr, 0), 0);
  EXPECT_EQ(content::ArchiveReferenceCount(index), 1);  // only this lookup
  // Cached at reference count 0: found again without a new attempt.
  long attempts = content::ArchiveOpenAttempts();
  EXPECT_EQ(Read("./01/other.png"), "other");
  EXPECT_EQ(content::ArchiveOpenAttempts(), attempts);
}

TEST_F(ArchiveMapTest, WithoutArchivesEachFolderIsTriedOnce) {
  WriteBytes(dir_ / "a/b/c/f.txt", Bytes("deep"));
  char16_t full[1536];
  MakeFullPath(u"a/b/c/f.txt", full, sizeof(full), nullptr);
  long folders = std::count(full, full + std::char_traits<char16_t>::length(full), u'\\');
  long before = content::ArchiveOpenAttempts();
  EXPECT_EQ(Read("a/b/c/f.txt"), "deep");
  EXPECT_EQ(content::ArchiveOpenAttempts() - before, folders);
  EXPECT_EQ(Read("a/b/c/none.txt"), "<none>");

  // A folder that does not exist ends the walk: nothing below it can exist,
  // so a path deep under it costs no more than a short one.
  std::string deep = "a/missing";
  for (int i = 0; i < 200; ++i) deep += "/d";
  before = content::ArchiveOpenAttempts();
  EXPECT_EQ(Read(deep + "/f.txt"), "<none>");
  EXPECT_EQ(content::ArchiveOpenAttempts() - before, folders);
}

TEST_F(ArchiveMapTest, ReleasingUnreferencedArchivesReopensLater) {
  WriteArchive("01.rvk5", {{"X.PNG", "x"}});
  EXPECT_EQ(Read("01/x.png"), "x");
  int cached = content::CachedArchiveCount();
  long attempts = content::ArchiveOpenAttempts();
  EXPECT_EQ(Read("01/x.png"), "x");
  EXPECT_EQ(content::ArchiveOpenAttempts(), attempts);
  ReleaseUnreferencedArchives();
  EXPECT_LT(content::CachedArchiveCount(), cached);
  EXPECT_EQ(Read("01/x.png"), "x");
  EXPECT_EQ(content::ArchiveOpenAttempts(), attempts + 1);
}

TEST_F(ArchiveMapTest, OpenFileTableLimit) {
  WriteArchive("01.rvk5", {{"X.PNG", "x"}});
  std::vector<std::string> lines;
  core::SetLogObserver([&](const std::string& line) { lines.push_back(line); });
  int base = content::OpenFileCount();
  std::vector<FileHandle> handles;
  for (int i = base; i < kMaxOpenFiles; ++i) {
    FileHandle h = Open("01/x.png");
    ASSERT_NE(h, 0u) << i;
    handles.push_back(h);
  }
  EXPECT_EQ(Open("01/x.png"), 0u);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "同時に開けるファイルの数が限界を超えました\n");
  FileHandle freed = handles[100];
  EXPECT_EQ(GetFileAccessFunctions()->close(freed), 0);
  FileHandle again = Open("01/x.png");
  EXPECT_EQ(again, freed);
  handles[100] = again;
  for (FileHandle h : handles) GetFileAccessFunctions()->close(h);
  core::SetLogObserver(nullptr);
  EXPECT_EQ(content::OpenFileCount(), base);
}

TEST_F(ArchiveMapTest, ExtensionRules) {
  WriteArchive("01.ARC", {{"X.PNG", "arc"}});
  WriteArchive("02.rvk5", {{"X.PNG", "rvk5"}});
  SetArchiveExtension(std::string(64, 'e').c_str());
  EXPECT_EQ(Read("01/x.png"), "arc");
  SetArchiveExtension("");
  EXPECT_EQ(Read("01/x.png"), "arc");
  // 63 units are an extension of their own (a folder not walked before).
  WriteArchive("03.ARC", {{"X.PNG", "arc"}});
  SetArchiveExtension(std::string(63, 'e').c_str());
  EXPECT_EQ(Read("03/x.png"), "<none>");
  SetArchiveExtension("rvk5");
  EXPECT_EQ(Read("02/x.png"), "rvk5");
}

TEST_F(ArchiveMapTest, KeyStringAppliesToArchivesOpenedLater) {
  ArchiveWriterOptions keyed;
  keyed.keyString = "0123456789AB";
  WriteArchive("01.rvk5", {{"X.PNG", "keyed"}}, keyed);
  EXPECT_EQ(Read("01/x.png"), "<none>");  // no key string: refused
  ReleaseUnreferencedArchives();
  SetArchiveKeyString("0123456789ABCDEFGHIJ");  // only the first 12 bytes count
  EXPECT_EQ(Read("01/x.png"), "keyed");
  ArchiveWriterOptions plain;
  plain.unscrambled = true;
  WriteArchive("02.rvk5", {{"X.PNG", "fallback"}}, plain);
  EXPECT_EQ(Read("02/x.png"), "fallback");
}

TEST_F(ArchiveMapTest, ArchiveFileNameIgnoresAsciiCase) {
  WriteArchive("data.rvk5", {{"X.PNG", "lower"}});
  WriteArchive("Music.RVK5", {{"BGM.OGG", "music"}});
  EXPECT_EQ(Read("DATA/x.png"), "lower");
  EXPECT_EQ(Read("music/bgm.ogg"), "music");
}

TEST_F(ArchiveMapTest, InvalidHandlesAndSeeksThroughTheSet) {
  const FileAccessFunctions* t = GetFileAccessFunctions();
  for (FileHandle bad : {FileHandle{0xF0000000u} | 40000u, FileHandle{0xF0007FFFu}}) {
    EXPECT_EQ(t->close(bad), -1);
    EXPECT_EQ(t->tell(bad), -1);
    EXPECT_EQ(t->seek(bad, 0, 0), -1);
    EXPECT_EQ(t->eof(bad), -1);
    EXPECT_EQ(t->idleCheck(bad), -1);
    char c;
    EXPECT_EQ(t->read(&c, 1, 1, bad), 0u);
  }
  WriteArchive("01.rvk5", {{"T.BIN", "0123456789"}});
  FileHandle f = Open("01/t.bin");
  ASSERT_NE(f, 0u);
  char buf[16] = {};
  // Trailing partial items are delivered and consumed but not counted.
  EXPECT_EQ(t->read(buf, 4, 3, f), 2u);
  EXPECT_EQ(std::string(buf, 10), "0123456789");
  EXPECT_EQ(t->tell(f), 10);
  EXPECT_EQ(t->read(buf, 4, 1, f), 0u);
  EXPECT_EQ(t->eof(f), -1);
  EXPECT_EQ(t->seek(f, -3, 2), 0);
  EXPECT_EQ(t->read(buf, 0, 5, f), 0u);
  EXPECT_EQ(t->read(buf, 1, 5, f), 3u);
  t->close(f);
}

TEST_F(ArchiveMapTest, FindsThroughArchivesAndPlainFolders) {
  WriteArchive("01.rvk5", {{"A.PNG", "a"}, {"B.PNG", "b"}, {"C.OGG", "c"}});
  WriteBytes(dir_ / "02/p.png", Bytes("p"));
  auto list = [&](const char16_t* pattern) {
    std::set<std::string> names;
    FileInfo info{};
    const FileAccessFunctions* t = GetFileAccessFunctions();
    FindHandle h = t->findFirst(pattern, &info);
    if (h == kInvalidFindHandle) return names;
    do names.insert(core::Utf16ToUtf8(info.name));
    while (t->findNext(h, &info) == 0);
    EXPECT_EQ(t->findClose(h), 0);
    return names;
  };
  EXPECT_EQ(list(u"./01/*.png"), (std::set<std::string>{"A.PNG", "B.PNG"}));
  EXPECT_EQ(list(u"./02/*.png"), (std::set<std::string>{"p.png"}));
  EXPECT_TRUE(list(u"./01/*.txt").empty());
  int index = -1;
  ASSERT_EQ(FindArchiveForPath(u"./01/x", &index, nullptr, 0), 0);
  EXPECT_EQ(content::ArchiveReferenceCount(index), 1);  // searches gave theirs back
}

TEST_F(ArchiveMapTest, ParallelReadsOfOneArchive) {
  ArchiveWriter w(ArchiveWriterOptions{});
  std::vector<std::vector<std::uint8_t>> payloads;
  for (int i = 0; i < 4; ++i) {
    payloads.push_back(PictureLike(200000 + i * 1000, static_cast<std::uint32_t>(i)));
    w.AddFile("F" + std::to_string(i) + ".BIN", payloads.back(), i % 2 == 1);
  }
  ASSERT_TRUE(w.WriteFile(dir_ / "01.rvk5"));
  std::vector<std::thread> threads;
  std::atomic<int> mismatches{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) {
        std::u16string p = U16("01/f" + std::to_string(t) + ".bin");
        FileHandle f = OpenFileStream(p.c_str(), 0, 1, 0);
        if (!f) {
          ++mismatches;
          continue;
        }
        std::vector<std::uint8_t> data(payloads[t].size());
        std::size_t done = 0;
        while (done < data.size()) {
          std::uint32_t got = ReadFileStream(data.data() + done, 1, 777, f);
          if (got == 0) break;
          done += got;
        }
        CloseFileStream(f);
        if (data != payloads[t]) ++mismatches;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
}

TEST_F(ArchiveMapTest, ArchiveRewrittenWhileCachedIsReadSafely) {
  WriteArchive("01.rvk5", {{"X.PNG", std::string(100000, 'x')}});
  EXPECT_EQ(Read("01/x.png"), std::string(100000, 'x'));
  // Replaced in place by a much shorter archive while the old one is cached.
  WriteArchive("01.rvk5", {{"Y.PNG", "y"}});
  std::string after = Read("01/x.png");
  EXPECT_TRUE(after == "<none>" || after.size() == 100000u);
}

// A stored file streamed from an archive that is cut short on disk while the
// file is open (truncated, or replaced the way cp replaces a file). The reads
// run in a child process so that a crash shows as a failed expectation: the
// bytes still in the archive read as they were, the rest as zeros.
TEST_F(ArchiveMapTest, ArchiveCutShortWhileAFileIsOpenReadsWhatIsLeft) {
  const std::vector<std::uint8_t> payload = PictureLike(1u << 20, 5);
  const std::size_t headerBytes = 28;  // version 5: the file's data follows the header
  const std::size_t firstRead = 64u << 10, kept = 300000;
  struct Cut {
    const char* name;
    std::function<void(const std::string&)> apply;
    bool keepsPrefix;
  };
  const std::vector<Cut> cuts = {
      {"truncated", [&](const std::string& p) { ::truncate(p.c_str(), headerBytes + kept); }, true},
      {"replaced by a short file",
       [](const std::string& p) { WriteBytes(p, std::vector<std::uint8_t>(100, 0x55)); }, false},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.name);
    ArchiveWriter w(ArchiveWriterOptions{});
    w.AddFile("MOVIE.BIN", payload);
    ASSERT_TRUE(w.WriteFile(dir_ / "01.rvk5"));
    ReleaseUnreferencedArchives();
    auto readAcrossTheCut = [&]() -> int {
      const FileAccessFunctions* t = GetFileAccessFunctions();
      FileHandle f = Open("01/movie.bin");
      if (!f) return 10;
      std::vector<std::uint8_t> data(payload.size(), 0xEE);
      if (t->read(data.data(), 1, firstRead, f) != firstRead) return 11;
      cut.apply(dir_ / "01.rvk5");
      std::size_t done = firstRead;
      while (done < data.size()) {
        std::uint32_t got = t->read(data.data() + done, 1, 100000, f);
        if (got == 0) break;
        done += got;
      }
      t->close(f);
      if (done != data.size()) return 12;  // the entry's size still holds
      if (!std::equal(payload.begin(), payload.begin() + firstRead, data.begin())) return 13;
      std::size_t unchanged = cut.keepsPrefix ? kept : firstRead;
      if (!std::equal(payload.begin() + firstRead, payload.begin() + unchanged,
                      data.begin() + firstRead))
        return 14;
      std::size_t zerosFrom = cut.keepsPrefix ? kept : 100;
      if (std::any_of(data.begin() + std::max(zerosFrom, firstRead), data.end(),
                      [](std::uint8_t b) { return b != 0; }))
        return 15;
      return 0;
    };
    EXPECT_EXIT(std::exit(readAcrossTheCut()), ::testing::ExitedWithCode(0), "");
  }
}

// Content authored on a file system that ignores case: every component of a
// path (folders, archive names, plain files) is found whatever its case, the
// exact-case name winning over one that differs only in case (and among
// several that differ, the first in byte order). Each case runs its requests
// in both orders, each order in a fresh folder, with the same answers.
TEST(ContentPathCase, EveryComponentIsFoundWhateverItsCaseInAnyOrder) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> plain;
    std::map<std::string, std::map<std::string, std::string>> archives;
    std::vector<std::pair<std::string, std::string>> requests;  // path, what it reads
  };
  const std::vector<Case> cases = {
      {"plain file", {{"01/X.png", "x"}}, {}, {{"./01/x.png", "x"}, {"./01/X.png", "x"}}},
      {"plain folder and file",
       {{"Se/A.ogg", "a"}, {"Bgm/Sub/T_loop.txt", "loop"}},
       {},
       {{"./se/a.ogg", "a"}, {"./SE/A.OGG", "a"}, {"./bgm/SUB/t_loop.txt", "loop"}}},
      {"archive under a folder",
       {},
       {{"data/02.RVK5", {{"Y.PNG", "y"}}}},
       {{"./DATA/02/y.png", "y"}, {"./data/02/y.png", "y"}, {"./Data/02/Y.png", "y"}}},
      {"archive lacking the name, plain file",
       {{"01/Z.png", "plain z"}},
       {{"01.rvk5", {{"OTHER.PNG", "other"}}}},
       {{"./01/z.png", "plain z"}, {"./01/other.png", "other"}, {"./01/missing.png", "<none>"}}},
      {"exact-case file wins",
       {{"img/a.png", "lower"}, {"img/A.png", "upper"}},
       {},
       {{"./img/a.png", "lower"}, {"./img/A.png", "upper"}, {"./IMG/a.png", "lower"},
        {"./img/A.PNG", "upper"}}},
      {"exact-case folder wins",
       {},
       {{"data/02.rvk5", {{"Y.PNG", "lower folder"}}}, {"Data/02.rvk5", {{"Y.PNG", "upper folder"}}}},
       {{"./data/02/y.png", "lower folder"}, {"./Data/02/y.png", "upper folder"},
        {"./DATA/02/y.png", "upper folder"}, {"./data/02/Y.PNG", "lower folder"}}},
      {"exact-case archive name wins",
       {},
       {{"bgm.rvk5", {{"T.OGG", "lower"}}}, {"BGM.rvk5", {{"T.OGG", "upper"}}}},
       {{"./bgm/t.ogg", "lower"}, {"./BGM/t.ogg", "upper"}, {"./Bgm/t.ogg", "upper"},
        {"./bgm/T.OGG", "lower"}}},
  };
  TerminateArchiveLayer();
  InitializeArchiveLayer();
  SetArchiveExtension("rvk5");
  SetArchiveKeyString(nullptr);
  SetFileAccessFunctions(nullptr);
  for (const Case& c : cases) {
    for (bool reverse : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (reverse ? ", reverse order" : ", in order"));
      TempDir dir;
      for (const auto& [path, text] : c.plain) WriteBytes(dir / path, Bytes(text));
      for (const auto& [path, files] : c.archives) {
        ArchiveWriter w(ArchiveWriterOptions{});
        for (const auto& [name, text] : files) w.AddFile(name, Bytes(text));
        std::filesystem::create_directories(std::filesystem::path(dir / path).parent_path());
        ASSERT_TRUE(w.WriteFile(dir / path));
      }
      ScopedCwd cwd(dir.Str());
      std::vector<std::pair<std::string, std::string>> requests = c.requests;
      if (reverse) std::reverse(requests.begin(), requests.end());
      for (const auto& [path, expect] : requests) {
        std::vector<std::uint8_t> data;
        std::string got = ReadThroughTable(path, data) ? std::string(data.begin(), data.end())
                                                       : "<none>";
        EXPECT_EQ(got, expect) << path;
      }
    }
  }
  ReleaseUnreferencedArchives();
}

// The exact-case path never needs a folder listing; a listing is read once and
// kept, and read again when its folder changed, so a file made after it was
// kept (as the game writes its saves, with C stdio) is found all the same.
TEST_F(ArchiveMapTest, FolderListingsAreKeptAndReadAgainWhenTheFolderChanged) {
  auto listingReads = [&](const std::string& folder) {
    return content::FolderListingReads(std::filesystem::canonical(dir_ / folder).string());
  };
  WriteBytes(dir_ / "new/b.png", Bytes("b"));
  EXPECT_EQ(Read("./new/b.png"), "b");
  EXPECT_EQ(listingReads("new"), 0);
  // Just after the folder changed its listing is read again on every lookup.
  EXPECT_EQ(Read("./new/a.png"), "<none>");
  WriteBytes(dir_ / "new/A.png", Bytes("made later"));
  EXPECT_EQ(Read("./new/a.png"), "made later");

  // A folder whose last change lies further back than its time stamps
  // resolve: its listing is kept across misses.
  WriteBytes(dir_ / "old/B.png", Bytes("b"));
  auto settle = [&](const std::string& folder) {
    const std::string path = std::filesystem::canonical(dir_ / folder).string();
    while (!content::FolderListingWouldBeKept(path))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  settle("old");
  EXPECT_EQ(Read("./old/b.png"), "b");
  EXPECT_EQ(listingReads("old"), 1);
  EXPECT_EQ(Read("./old/c.png"), "<none>");
  EXPECT_EQ(Read("./OLD/B.PNG"), "b");
  EXPECT_EQ(listingReads("old"), 1);
  WriteBytes(dir_ / "old/C.png", Bytes("c"));
  EXPECT_EQ(Read("./old/c.png"), "c");
  EXPECT_EQ(listingReads("old"), 2);
  // Renamed to another case after it was found.
  settle("old");
  EXPECT_EQ(Read("./old/c.png"), "c");
  std::filesystem::rename(dir_ / "old/C.png", dir_ / "old/c.PNG");
  EXPECT_EQ(Read("./old/C.png"), "c");
}

// tar, rsync -t, cp -a and unzip set a folder's modification time back after
// they change it; a kept listing is read again all the same, whether a name
// was added or renamed, and however soon after the listing was kept. The
// listing is kept (its folder's last change lies far enough back) before the
// folder changes, so that only the change itself can have it read again.
TEST_F(ArchiveMapTest, ChangeInAFolderWhoseTimeIsSetBackIsSeen) {
  struct Case {
    const char* folder;
    std::function<void(const std::string& folder)> change;
    std::string request;
    std::string expect;
  };
  const std::vector<Case> cases = {
      {"s", [&](const std::string& f) { WriteBytes(dir_ / (f + "/B.png"), Bytes("added")); },
       "./s/b.png", "added"},
      {"r",
       [&](const std::string& f) {
         std::filesystem::rename(dir_ / (f + "/A.png"), dir_ / (f + "/C.PNG"));
       },
       "./r/c.png", "a"},
  };
  const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string folder = dir_ / c.folder;
    WriteBytes(folder + "/A.png", Bytes("a"));
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), past, 0), 0);
    const std::string native = std::filesystem::canonical(folder).string();
    while (!content::FolderListingWouldBeKept(native))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(Read(c.request), "<none>");   // the listing is read and kept
    EXPECT_EQ(Read(c.request), "<none>");
    ASSERT_EQ(content::FolderListingReads(native), 1);
    c.change(c.folder);
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), past, 0), 0);
    EXPECT_EQ(Read(c.request), c.expect);
  }
}

TEST_F(ArchiveMapTest, FindsInAFolderOfAnotherCase) {
  WriteBytes(dir_ / "Se/A.ogg", Bytes("a"));
  FileInfo info{};
  const FileAccessFunctions* t = GetFileAccessFunctions();
  FindHandle h = t->findFirst(u"./se/*.ogg", &info);
  ASSERT_NE(h, kInvalidFindHandle);
  EXPECT_EQ(core::Utf16ToUtf8(info.name), "A.ogg");
  EXPECT_EQ(info.size, 1);
  EXPECT_EQ(t->findNext(h, &info), -1);
  t->findClose(h);
}
