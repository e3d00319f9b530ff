/*
 * Tests the archive reader on images built by ArchiveWriter. Each image is written to a temporary
 * file or handed over as memory, opened with OpenArchiveFromFile, OpenArchiveFromMemory or
 * OpenArchiveIntoMemory, and then its entries are opened, read, sought and listed. OpenedArchive,
 * ReadEntry and List wrap the open/close, open/read/close and find-first/next/close sequences the
 * reader requires. Several tests patch header or table bytes of a built image at the offsets they
 * read from it, then check that damaged, oversized or cyclic archives are either refused or read
 * without hanging. Other tests check that memory images opened in place are restored byte for byte
 * at close.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "archive_writer.h"
#include "content_fixture.h"

using namespace contenttest;
using testsupport::ArchiveWriter;
using testsupport::ArchiveWriterOptions;

namespace {

// Pairs an Archive with whether its open succeeded, so the destructor calls CloseArchiveObject
// only for a real open, even when an ASSERT leaves the test early.
struct OpenedArchive {
  Archive archive{};
  bool open = false;
  ~OpenedArchive() {
    if (open) CloseArchiveObject(&archive);
  }
};

// Writes the image to a file and opens it as an archive.
bool OpenImage(const TempDir& dir, const std::vector<std::uint8_t>& image, const char* key,
               OpenedArchive& out) {
  // The counter is shared by every call in the process, so each image gets its own file name
  // (a0.rvk5, a1.rvk5, ...). A second image, such as the wrong-key attempt in the round-trip test,
  // therefore never overwrites the file of an archive that is still open.
  static int serial = 0;
  std::string path = dir / ("a" + std::to_string(serial++) + ".rvk5");
  WriteBytes(path, image);
  std::u16string p = U16(path);
  // A zero return means success; out.open records it for both the destructor and the caller.
  out.open = OpenArchiveFromFile(&out.archive, p.c_str(), key) == 0;
  return out.open;
}

// Reads a whole file from an open archive; false when it cannot be opened.
bool ReadEntry(Archive* a, const std::string& name, std::vector<std::uint8_t>& data) {
  ArchiveFile f;
  if (OpenFileInArchive(&f, a, name.c_str(), 0) != 0) return false;
  // The buffer is sized from the entry's stated size. A short read only fails the expectation
  // below; ReadEntry still returns true because the entry was found.
  data.assign(f.entry.size, 0);
  std::uint64_t got = ReadFileInArchive(&f, data.data(), data.size());
  EXPECT_EQ(got, data.size());
  CloseFileInArchive(&f);
  return true;
}

std::set<std::string> List(Archive* a, const std::string& pattern) {
  std::set<std::string> names;
  FileInfo info{};
  // A null find means nothing matched. Otherwise the first match is already in info, so the
  // do-while records it before asking for more.
  ArchiveFind* f = FindFirstInArchive(a, pattern.c_str(), &info);
  if (!f) return names;
  do names.insert(core::Utf16ToUtf8(info.name));
  while (FindNextInArchive(f, &info) == 0);
  CloseArchiveFind(f);
  return names;
}

// The third AddFile argument set to true packs that file. The sample mixes a stored root file,
// packed files one and two folders deep, an empty file, and a file named NONE inside sub.
ArchiveWriter SampleWriter(ArchiveWriterOptions options) {
  ArchiveWriter w(options);
  w.AddFile("A.PNG", PictureLike(3000, 1));
  w.AddFile("sub/b.bin", PictureLike(50000, 2), true);
  w.AddFile("sub/deeper/c.txt", Bytes("hello archive"), true);
  w.AddFile("z.dat", {});
  w.AddFile("sub/NONE", Bytes("plain"));
  return w;
}

}  // namespace

// Every version from 0 to 6 is crossed with three key modes: no key string, a key string, and an
// unscrambled image.
TEST(ArchiveReader, RoundTripsEveryVersionAndKeyMode) {
  TempDir dir;
  for (int version = 0; version <= 6; ++version) {
    for (int mode = 0; mode < 3; ++mode) {
      SCOPED_TRACE("version " + std::to_string(version) + " mode " + std::to_string(mode));
      ArchiveWriterOptions options;
      options.version = version;
      if (mode == 1) options.keyString = "secret";
      if (mode == 2) options.unscrambled = true;
      std::vector<std::uint8_t> image = SampleWriter(options).Build();
      OpenedArchive a;
      // An unscrambled archive opens through the fallback key whatever key is given.
      const char* key = mode == 1 ? "secret" : mode == 2 ? "anything" : nullptr;
      ASSERT_TRUE(OpenImage(dir, image, key, a));
      EXPECT_EQ(a.archive.header.version, version);
      // formatFlag is expected to be 0 for version 6 and 1 for every other version.
      EXPECT_EQ(a.archive.formatFlag, version == 6 ? 0u : 1u);
      std::vector<std::uint8_t> data;
      ASSERT_TRUE(ReadEntry(&a.archive, "A.PNG", data));
      EXPECT_EQ(data, PictureLike(3000, 1));
      // The name was written as sub/b.bin, so this lookup shows that backslash separators and
      // upper case both find it.
      ASSERT_TRUE(ReadEntry(&a.archive, "SUB\\B.BIN", data));
      EXPECT_EQ(data, PictureLike(50000, 2));
      ASSERT_TRUE(ReadEntry(&a.archive, "sub/deeper/c.txt", data));
      EXPECT_EQ(data, Bytes("hello archive"));
      ASSERT_TRUE(ReadEntry(&a.archive, "z.dat", data));
      EXPECT_TRUE(data.empty());
      // Versions 0 and 1 have no packed size: everything is stored.
      ArchiveFileEntry e;
      ASSERT_TRUE(FindArchiveFileEntryOld(&a.archive, "SUB\\B.BIN", &e));
      // An all-ones packedSize marks a stored entry.
      EXPECT_EQ(e.packedSize == ~0ull, version <= 1);
      if (mode == 1) {
        // A key that differs from the right one only in the case of one letter must be refused, so
        // key strings compare case-sensitively.
        OpenedArchive wrong;
        EXPECT_FALSE(OpenImage(dir, image, "secreT", wrong));
      }
    }
  }
}

TEST(ArchiveReader, KeyPositionsOfFileData) {
  std::vector<std::uint8_t> payload = PictureLike(100, 5);
  for (int version : {4, 5}) {
    ArchiveWriterOptions options;
    options.version = version;
    options.keyString = "k";
    ArchiveWriter w(options);
    w.AddFile("f.bin", payload);
    std::vector<std::uint8_t> image = w.Build();
    std::vector<std::uint8_t> key = w.KeyBytes();
    std::size_t dataStart = 28;  // header of versions 4 and 5; the file is at data offset 0
    // Version 5 pairs the first byte with key position = size; version 4 with its offset.
    std::size_t position = version == 5 ? 100 : dataStart;
    // Byte i of the payload is stored XORed with key[(position + i) % 12], where the key is the
    // writer's 12 KeyBytes.
    EXPECT_EQ(image[dataStart], payload[0] ^ key[position % 12]) << version;
    EXPECT_EQ(image[dataStart + 7], payload[7] ^ key[(position + 7) % 12]) << version;
  }
}

TEST(ArchiveReader, CodePages) {
  TempDir dir;
  const std::string hyou = "\xe8\xa1\xa8";  // a kanji whose second Shift-JIS byte is 0x5C
  const std::string so = "\xe3\x82\xbd";    // katakana so, second byte 0x5C as well
  const std::string bi = "\xe3\x83\x93";    // katakana bi, second byte 'r'
  {
    ArchiveWriterOptions options;
    options.version = 3;
    options.codePage = 65001;  // versions below 4 have no field: 932
    ArchiveWriter w(options);
    w.AddFile(hyou + "/" + so + ".png", Bytes("so"));
    w.AddFile(bi + ".txt", Bytes("bi"));
    OpenedArchive a;
    ASSERT_TRUE(OpenImage(dir, w.Build(), nullptr, a));
    // The writer asked for 65001, but a version 3 archive still reports 932.
    EXPECT_EQ(a.archive.codePage, 932u);
    std::vector<std::uint8_t> data;
    // Finding this entry shows that the 0x5C trail bytes of both characters do not split the name,
    // and that the ASCII extension matches in either case.
    EXPECT_TRUE(ReadEntry(&a.archive, core::Utf8ToSjis(hyou + "\\" + so + ".PNG"), data));
    EXPECT_EQ(data, Bytes("so"));
    // The trail byte 'r' of bi is never upper-cased.
    EXPECT_TRUE(ReadEntry(&a.archive, core::Utf8ToSjis(bi + ".TXT"), data));
    // The folder name on its own names no file, so opening it fails.
    EXPECT_FALSE(ReadEntry(&a.archive, core::Utf8ToSjis(hyou), data));
    // A listing inside a folder includes "." and ".." besides the file.
    EXPECT_EQ(List(&a.archive, core::Utf8ToSjis(hyou + "\\*")),
              (std::set<std::string>{so + ".png", ".", ".."}));
  }
  {
    ArchiveWriterOptions options;
    options.version = 4;
    options.codePage = 65001;
    ArchiveWriter w(options);
    w.AddFile("\xc3\xa9" "t\xc3\xa9.png", Bytes("utf8"));  // été.png
    OpenedArchive a;
    ASSERT_TRUE(OpenImage(dir, w.Build(), nullptr, a));
    // Version 4 keeps the code page the writer stored.
    EXPECT_EQ(a.archive.codePage, 65001u);
    std::vector<std::uint8_t> data;
    // The ASCII letters of the extension still match in upper case under 65001.
    EXPECT_TRUE(ReadEntry(&a.archive, "\xc3\xa9t\xc3\xa9.PNG", data));
    // Non-ASCII letters match only as stored.
    EXPECT_FALSE(ReadEntry(&a.archive, "\xc3\x89T\xc3\x89.PNG", data));
  }
  {
    // An unknown code page reads as 932.
    ArchiveWriterOptions options;
    options.version = 4;
    options.unscrambled = true;
    ArchiveWriter w(options);
    w.AddFile(hyou + ".png", Bytes("x"));
    std::vector<std::uint8_t> image = w.Build();
    std::uint32_t bogus = 32765;
    // Offset 24 is the field the writer filled with the code page; an unrecognised value there is
    // read as 932.
    std::memcpy(image.data() + 24, &bogus, 4);
    OpenedArchive a;
    ASSERT_TRUE(OpenImage(dir, image, nullptr, a));
    EXPECT_EQ(a.archive.codePage, 932u);
    std::vector<std::uint8_t> data;
    EXPECT_TRUE(ReadEntry(&a.archive, core::Utf8ToSjis(hyou + ".png"), data));
  }
}

TEST(ArchiveReader, PathLookups) {
  TempDir dir;
  ArchiveWriter w(ArchiveWriterOptions{});
  w.AddFile("SUB/X.PNG", Bytes("x in sub"));
  w.AddFile("SUB/NONE", Bytes("a file"));
  w.AddFile("MISSING", Bytes("a file"));
  w.AddFile("X.PNG", Bytes("x in root"));
  OpenedArchive a;
  ASSERT_TRUE(OpenImage(dir, w.Build(), nullptr, a));
  struct Case {
    const char* path;
    const char* content;  // null: not found
  } cases[] = {
      {"SUB\\X.PNG", "x in sub"}, {"sub/x.png", "x in sub"}, {"\\SUB\\X.PNG", "x in sub"},
      {"x.png", "x in root"},     {"SUB\\NONE\\X.PNG", nullptr}, {"MISSING\\X.PNG", nullptr},
      {"SUB", nullptr},           {"SUB\\", nullptr},            {"SUB\\Y.PNG", nullptr},
      {"SUB\\..\\X.PNG", nullptr},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> data;
    bool found = ReadEntry(&a.archive, c.path, data);
    EXPECT_EQ(found, c.content != nullptr) << c.path;
    if (found && c.content) {
      EXPECT_EQ(data, Bytes(c.content)) << c.path;
    }
    // A path lookup, found or not, must leave the archive's current directory at the root (0).
    EXPECT_EQ(a.archive.currentDirectory, 0u) << c.path;
  }
  // Directory changes: "." stays, ".." fails at the root, a missing one fails.
  EXPECT_EQ(ChangeArchiveDirectory(&a.archive, ".", 0, nullptr), 0);
  EXPECT_EQ(ChangeArchiveDirectory(&a.archive, "..", 0, nullptr), -1);
  EXPECT_EQ(ChangeArchiveDirectory(&a.archive, "sub", 0, nullptr), 0);
  EXPECT_NE(a.archive.currentDirectory, 0u);
  EXPECT_EQ(ChangeArchiveDirectory(&a.archive, "..", 0, nullptr), 0);
  EXPECT_EQ(a.archive.currentDirectory, 0u);
  // A failed two-component change leaves the current directory where it was.
  EXPECT_EQ(ChangeArchiveDirectory(&a.archive, "SUB\\NOPE", 1, nullptr), -1);
  EXPECT_EQ(a.archive.currentDirectory, 0u);
  // A component longer than 1023 bytes matches nothing.
  std::vector<std::uint8_t> data;
  EXPECT_FALSE(ReadEntry(&a.archive, std::string(1100, 'X'), data));
}

TEST(ArchiveReader, ReadSeekAndEofInStoredAndPackedFiles) {
  TempDir dir;
  ArchiveWriter w(ArchiveWriterOptions{});
  std::vector<std::uint8_t> payload = PictureLike(100, 8);
  w.AddFile("stored.bin", payload);
  w.AddFile("packed.bin", payload, true);
  OpenedArchive a;
  ASSERT_TRUE(OpenImage(dir, w.Build(), nullptr, a));
  for (const char* name : {"stored.bin", "packed.bin"}) {
    SCOPED_TRACE(name);
    ArchiveFile f;
    ASSERT_EQ(OpenFileInArchive(&f, &a.archive, name, 0), 0);
    // Only a packed file gets an unpacked buffer when it is opened.
    EXPECT_EQ(f.unpackedData != nullptr, std::string(name) == "packed.bin");
    std::uint8_t buf[16];
    // Origin 2 counts from the end. For the 100-byte payload, -4 gives position 96, so a request
    // for 10 bytes yields 4.
    EXPECT_EQ(SeekFileInArchive(&f, -4, 2), 0);
    EXPECT_EQ(ReadFileInArchive(&f, buf, 10), 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(buf, buf + 4),
              std::vector<std::uint8_t>(payload.end() - 4, payload.end()));
    // Reaching the end exactly does not set eof. Only a read that returns nothing sets it to -1,
    // and a later seek clears it again.
    EXPECT_EQ(EofFileInArchive(&f), 0);
    EXPECT_EQ(ReadFileInArchive(&f, buf, 10), 0u);
    EXPECT_EQ(EofFileInArchive(&f), -1);
    EXPECT_EQ(SeekFileInArchive(&f, 0, 0), 0);
    EXPECT_EQ(EofFileInArchive(&f), 0);
    EXPECT_EQ(SeekFileInArchive(&f, -10, 2), 0);
    EXPECT_EQ(TellFileInArchive(&f), 90u);
    EXPECT_EQ(SeekFileInArchive(&f, 33, 7), 0);  // unknown origin: from the start
    EXPECT_EQ(TellFileInArchive(&f), 33u);
    EXPECT_EQ(ReadFileInArchive(&f, buf, 3), 3u);
    EXPECT_EQ(buf[2], payload[35]);
    // Origin 1 is relative to the current position. The position is clamped to [0, size]: 33 + 3 +
    // 1000 stops at 100, and -1000 stops at 0.
    EXPECT_EQ(SeekFileInArchive(&f, 1000, 1), 0);
    EXPECT_EQ(TellFileInArchive(&f), 100u);
    EXPECT_EQ(SeekFileInArchive(&f, -1000, 1), 0);
    EXPECT_EQ(TellFileInArchive(&f), 0u);
    EXPECT_EQ(IsFileInArchiveReady(&f), 1);
    CloseFileInArchive(&f);
  }
}

TEST(ArchiveReader, SearchesListEntriesAndDotItems) {
  TempDir dir;
  ArchiveWriterOptions options;
  options.version = 6;
  ArchiveWriter w(options);
  w.AddFile("a.png", Bytes("1"));
  w.AddFile("A.B.PNG", Bytes("22"));
  w.AddFile("sub/c.ogg", Bytes("333"));
  OpenedArchive a;
  ASSERT_TRUE(OpenImage(dir, w.Build(), nullptr, a));
  // The root listing has "." but no "..", while the sub listing has both. Names match regardless
  // of case, yet *.png leaves out A.B.PNG, which ?.* does match.
  EXPECT_EQ(List(&a.archive, "*"), (std::set<std::string>{"a.png", "A.B.PNG", "sub", "."}));
  EXPECT_EQ(List(&a.archive, "*.png"), (std::set<std::string>{"a.png"}));
  EXPECT_EQ(List(&a.archive, "?.*"), (std::set<std::string>{"a.png", "A.B.PNG"}));
  EXPECT_EQ(List(&a.archive, "SUB\\*"), (std::set<std::string>{"c.ogg", ".", ".."}));
  EXPECT_EQ(List(&a.archive, "sub/C.OGG"), (std::set<std::string>{"c.ogg"}));
  EXPECT_TRUE(List(&a.archive, "nope\\*").empty());
  EXPECT_TRUE(List(&a.archive, "*.txt").empty());

  FileInfo info{};
  ArchiveFind* f = FindFirstInArchive(&a.archive, "sub\\c.ogg", &info);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(info.size, 3);
  EXPECT_EQ(info.isDirectory, 0);
  // The stamp the writer gives an entry is accepted in either of two years.
  EXPECT_TRUE(info.lastWriteTime.year == 2019u || info.lastWriteTime.year == 2020u);
  EXPECT_EQ(FindNextInArchive(f, &info), -1);
  CloseArchiveFind(f);
  // The ? pattern matches the folder sub, which is reported with isDirectory set to 1.
  f = FindFirstInArchive(&a.archive, "SU?", &info);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(info.isDirectory, 1);
  CloseArchiveFind(f);
}

// A damaged name whose search form runs to the end of the table block with no
// terminator: searches read it only as far as the block holds it.
TEST(ArchiveReader, SearchesStopAtTheEndOfAnUnterminatedName) {
  ArchiveWriterOptions options;
  options.version = 5;
  options.unscrambled = true;
  ArchiveWriter w(options);
  w.AddFile("a.txt", Bytes("1"));
  std::vector<std::uint8_t> image = w.Build();
  // The header holds the table block's size at offset 4, its start at offset 12, and the file and
  // directory table offsets within the block at offsets 16 and 20.
  std::uint32_t blockSize, fileTable, directoryTable;
  std::memcpy(&blockSize, image.data() + 4, 4);
  std::memcpy(&fileTable, image.data() + 16, 4);
  std::memcpy(&directoryTable, image.data() + 20, 4);
  // The block ends with a name entry of one unit: "ABCD" and no zero byte.
  const std::uint8_t name[] = {1, 0, 0, 0, 'A', 'B', 'C', 'D'};
  image.insert(image.end(), name, name + sizeof(name));
  // The block size grows by the appended bytes, so the name lies inside the block but ends exactly
  // at its end.
  std::uint32_t grown = blockSize + sizeof(name);
  std::memcpy(image.data() + 4, &grown, 4);
  std::uint32_t tableStart;
  std::memcpy(&tableStart, image.data() + 12, 4);
  // Each 44-byte file entry has its first field set to the old block size, where the appended name
  // now begins, so every entry carries the unterminated name.
  for (std::uint32_t at = fileTable; at + 44 <= directoryTable; at += 44)
    std::memcpy(image.data() + tableStart + at, &blockSize, 4);

  struct Case {
    const char* pattern;
    bool found;
  };
  const Case cases[] = {{"*Q", false}, {"*D", true}, {"AB?D", true}, {"ABCDE", false},
                        {"A*", true}, {"*", true}, {"?????", false}};
  // Both the writable and the read-only memory open are checked, since each holds the table
  // differently.
  for (int readOnly = 0; readOnly < 2; ++readOnly) {
    std::vector<std::uint8_t> work = image;
    Archive a{};
    ASSERT_EQ(OpenArchiveFromMemory(&a, work.data(), work.size(), 0, readOnly, nullptr, nullptr), 0);
    for (const Case& c : cases) {
      FileInfo info{};
      ArchiveFind* f = FindFirstInArchive(&a, c.pattern, &info);
      // Results whose name starts with '.' are the dot items, not the damaged entry, so they do
      // not count as found.
      EXPECT_EQ(f != nullptr && info.name[0] != u'.', c.found) << c.pattern;
      CloseArchiveFind(f);
    }
    CloseArchiveObject(&a);
  }
}

TEST(ArchiveReader, MemoryImagesAreRestoredAtClose) {
  for (int version : {2, 4, 5, 6}) {
    SCOPED_TRACE(version);
    ArchiveWriterOptions options;
    options.version = version;
    ArchiveWriter w = SampleWriter(options);
    const std::vector<std::uint8_t> original = w.Build();
    // flags 0 opens the caller's buffer in place, flags 1 makes a copy, and flags 2 opens it
    // read-only.
    for (int flags = 0; flags < 3; ++flags) {  // in place, copy, read-only
      std::vector<std::uint8_t> image = original;
      Archive a{};
      ASSERT_EQ(OpenArchiveFromMemory(&a, image.data(), image.size(), flags == 1, flags == 2,
                                      nullptr, nullptr),
                0);
      // Only an in-place open changes the caller's buffer while the archive is open.
      EXPECT_EQ(image == original, flags != 0);
      std::vector<std::uint8_t> data;
      ASSERT_TRUE(ReadEntry(&a, "sub\\b.bin", data));
      EXPECT_EQ(data, PictureLike(50000, 2));
      ASSERT_TRUE(ReadEntry(&a, "A.PNG", data));
      EXPECT_EQ(data, PictureLike(3000, 1));
      if (flags == 0) {
        std::uint64_t position = 0, size = 0;
        // The location is an offset into the memory image, so the stored bytes of a.png can be
        // read there directly, without going through the reader.
        ASSERT_EQ(GetArchiveFileLocation(&a, 65001, "a.png", &position, &size), 0);
        const auto* mem = static_cast<const std::uint8_t*>(GetArchiveMemoryImage(&a));
        EXPECT_EQ(std::vector<std::uint8_t>(mem + position, mem + position + size),
                  PictureLike(3000, 1));
      }
      CloseArchiveObject(&a);
      // Whatever the mode, the buffer must equal the original image once the archive is closed.
      EXPECT_EQ(image, original);
    }
  }
  TempDir dir;
  std::string path = dir / "whole.rvk5";
  ArchiveWriterOptions options;
  options.keyString = "mem";
  WriteBytes(path, SampleWriter(options).Build());
  Archive a{};
  std::u16string p = U16(path);
  // The whole keyed file is loaded into memory and unscrambled with the same key string it was
  // written with.
  ASSERT_EQ(OpenArchiveIntoMemory(&a, p.c_str(), "mem", 0), 0);
  std::vector<std::uint8_t> data;
  ASSERT_TRUE(ReadEntry(&a, "sub/deeper/c.txt", data));
  EXPECT_EQ(data, Bytes("hello archive"));
  CloseArchiveObject(&a);
}

TEST(ArchiveReader, RefusesBrokenHeaders) {
  TempDir dir;
  ArchiveWriterOptions options;
  options.unscrambled = true;
  const std::vector<std::uint8_t> good = SampleWriter(options).Build();
  // Each patch works on a fresh copy of the good image and overwrites one 4-byte field.
  auto patch32 = [&](std::size_t at, std::uint32_t value) {
    std::vector<std::uint8_t> image = good;
    std::memcpy(image.data() + at, &value, 4);
    return image;
  };
  std::uint32_t blockStart, blockSize;
  std::memcpy(&blockSize, good.data() + 4, 4);
  std::memcpy(&blockStart, good.data() + 12, 4);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> image;
  } cases[] = {
      {"wrong magic", patch32(0, 0x00055845)},
      {"version 7", patch32(0, 0x00075844)},
      {"block past the end", patch32(4, blockSize + 1)},
      {"block start past the end", patch32(12, static_cast<std::uint32_t>(good.size()))},
      {"file table outside the block", patch32(16, blockSize + 4)},
      {"directory table outside the block", patch32(20, blockSize - 8)},
      {"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 20)},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    OpenedArchive a;
    EXPECT_FALSE(OpenImage(dir, c.image, nullptr, a)) << c.what;
    // The memory open needs at least a 4-byte buffer. A refused open must return -1 and leave the
    // caller's buffer unchanged.
    if (c.image.size() >= 4) {
      Archive m{};
      std::vector<std::uint8_t> image = c.image;
      EXPECT_EQ(OpenArchiveFromMemory(&m, image.data(), image.size(), 0, 0, nullptr, nullptr), -1)
          << c.what;
      EXPECT_EQ(image, c.image) << c.what;
    }
  }
}

// A packed file is unpacked whole when it is opened, and an archive's table
// block is read whole: an entry or a header stating a size beyond the file
// layer's bound is refused before anything is allocated or read for it (the
// archive file is made large enough, sparse, for the stated table block), one
// at the bound opens.
TEST(ArchiveReader, StatedSizesBeyondTheWholeFileBoundAreRefused) {
  TempDir dir;
  ArchiveWriterOptions options;
  options.unscrambled = true;
  ArchiveWriter w(options);
  // Bytes that do not pack: a block large enough to unpack to the bound.
  std::vector<std::uint8_t> noise(kMaxWholeFileBytes / 2000);
  std::mt19937 random(7);
  for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
  w.AddFile("p.bin", noise, true);
  const std::vector<std::uint8_t> image = w.Build();
  std::uint32_t blockStart;
  std::memcpy(&blockStart, image.data() + 12, 4);
  ArchiveFileEntry entry{};
  {
    std::vector<std::uint8_t> copy = image;
    Archive a{};
    ASSERT_EQ(OpenArchiveFromMemory(&a, copy.data(), copy.size(), 0, 0, nullptr, nullptr), 0);
    ASSERT_TRUE(FindArchiveFileEntryNew(&a, "p.bin", &entry));
    // The entry must really be packed, or the size patch below would not test unpacking.
    ASSERT_NE(entry.packedSize, ~std::uint64_t{0});
    CloseArchiveObject(&a);
  }
  // The stated size is tried exactly at the bound and one byte past it.
  for (std::uint64_t size : {kMaxWholeFileBytes, kMaxWholeFileBytes + 1}) {
    const bool fits = size <= kMaxWholeFileBytes;
    SCOPED_TRACE(size);
    {
      std::vector<std::uint8_t> patched = image;
      const auto stated = static_cast<std::uint32_t>(size);
      std::memcpy(patched.data() + blockStart + entry.offset + 36, &stated, 4);   // the entry's size
      OpenedArchive a;
      ASSERT_TRUE(OpenImage(dir, patched, nullptr, a));
      ArchiveFile f;
      // The packed file opens only when its stated unpacked size is within the bound.
      EXPECT_EQ(OpenFileInArchive(&f, &a.archive, "p.bin", 0) == 0, fits) << "packed file";
      CloseFileInArchive(&f);
    }
    {
      std::vector<std::uint8_t> patched = image;
      const auto stated = static_cast<std::uint32_t>(size);
      std::memcpy(patched.data() + 4, &stated, 4);   // the table block's size
      const std::string path = dir / "table.rvk5";
      WriteBytes(path, patched);
      // Resizing the file (sparsely) makes it long enough for the stated table block, so only the
      // size bound can refuse the open.
      std::filesystem::resize_file(path, blockStart + size);
      Archive a{};
      const std::u16string wide = U16(path);
      const bool opened = OpenArchiveFromFile(&a, wide.c_str(), nullptr) == 0;
      EXPECT_EQ(opened, fits) << "table block";
      if (opened) CloseArchiveObject(&a);
    }
  }
}

// Every single-byte corruption and every truncation of a small archive is
// either refused or read without touching memory outside the archive's buffers.
TEST(ArchiveReader, SurvivesCorruptedAndTruncatedImages) {
  TempDir dir;
  for (int version : {1, 5, 6}) {
    ArchiveWriterOptions options;
    options.version = version;
    options.unscrambled = true;
    ArchiveWriter w(options);
    w.AddFile("a/b/c.txt", Bytes("abcdefghijklmnopqrstuvwxyz"), true);
    w.AddFile("d.bin", PictureLike(64, 1), true);
    const std::vector<std::uint8_t> good = w.Build();
    auto exercise = [&](std::vector<std::uint8_t> image) {
      Archive a{};
      // The copy is opened read-only, and an image that is refused is simply skipped.
      if (OpenArchiveFromMemory(&a, image.data(), image.size(), 0, 1, nullptr, nullptr) != 0) return;
      std::vector<std::uint8_t> data;
      for (const char* name : {"a\\b\\c.txt", "d.bin", "A\\B", "a\\b\\..\\c.txt"}) {
        ArchiveFile f;
        if (OpenFileInArchive(&f, &a, name, 0) == 0) {
          std::uint8_t buf[64];
          // Entries that claim 16 MiB or more are opened but not read through, so damaged sizes do
          // not make the loop long.
          if (f.entry.size < (1u << 24)) {
            while (ReadFileInArchive(&f, buf, sizeof(buf)) > 0) {
            }
          }
          CloseFileInArchive(&f);
        }
      }
      List(&a, "*");
      List(&a, "a\\b\\*");
      CloseArchiveObject(&a);
    };
    for (std::size_t i = 0; i < good.size(); ++i) {
      // Each byte is set in turn to 0xFF, 0x00 and 0x11, and the whole open, read and list
      // sequence runs on each result.
      for (std::uint8_t value : {std::uint8_t{0xFF}, std::uint8_t{0x00}, std::uint8_t{0x11}}) {
        std::vector<std::uint8_t> image = good;
        image[i] = value;
        exercise(image);
      }
    }
    // Truncations run from 4 bytes upward in steps of 3, stopping before the full length.
    for (std::size_t n = 4; n < good.size(); n += 3)
      exercise(std::vector<std::uint8_t>(good.begin(), good.begin() + n));
  }
}

TEST(ArchiveReader, CyclicDirectoriesDoNotHang) {
  // The subdirectory's entry points back at the root's directory entry.
  ArchiveWriterOptions options;
  options.version = 5;
  options.unscrambled = true;
  ArchiveWriter w(options);
  w.AddFile("sub/x.txt", Bytes("x"));
  w.AddFile("y.txt", Bytes("y"));
  std::vector<std::uint8_t> image = w.Build();
  Archive probe{};
  std::vector<std::uint8_t> copy = image;
  ASSERT_EQ(OpenArchiveFromMemory(&probe, copy.data(), copy.size(), 0, 1, nullptr, nullptr), 0);
  ArchiveFileEntry e;
  std::uint64_t blockStart = probe.header.tableBlockStart;
  // Find the directory entry "sub" in the root and point it at the root.
  NameSearchKey key;
  std::size_t n;
  MakeNameSearchKey(&probe, &key, "sub", &n);
  std::uint64_t subEntry = 0;
  // File entries are 44 bytes apart. Bit 0x10 of the field at +4 marks a directory, and the last
  // such entry, sub, is kept.
  for (std::uint64_t off = probe.fileTable; off + 44 <= probe.tableBlockSize; off += 44) {
    std::uint32_t attributes;
    std::memcpy(&attributes, probe.tableBlock + off + 4, 4);
    if (attributes & 0x10) subEntry = off;
  }
  CloseArchiveObject(&probe);
  ASSERT_NE(subEntry, 0u);
  std::uint32_t zero = 0;
  // The field at +32 of sub's entry is zeroed in the image itself; the table block starts at
  // blockStart, so this links sub back to the root.
  std::memcpy(image.data() + blockStart + subEntry + 32, &zero, 4);
  for (int readOnly = 0; readOnly < 2; ++readOnly) {
    Archive a{};
    std::vector<std::uint8_t> work = image;
    ASSERT_EQ(OpenArchiveFromMemory(&a, work.data(), work.size(), 0, readOnly, nullptr, nullptr), 0);
    std::vector<std::uint8_t> data;
    // Each sub leads back to the root, so any number of them still reaches the root's y.txt.
    EXPECT_TRUE(ReadEntry(&a, "sub\\sub\\sub\\y.txt", data));
    EXPECT_EQ(data, Bytes("y"));
    // The real contents of sub are no longer reachable.
    EXPECT_FALSE(FindArchiveFileEntryOld(&a, "sub\\x.txt", &e));
    CloseArchiveObject(&a);
    // Neither open mode may leave changes in the image after close.
    EXPECT_EQ(work, image);
  }
}

TEST(ArchiveReader, DamagedPackedDataReadsAsZeros) {
  ArchiveWriterOptions options;
  options.unscrambled = true;
  ArchiveWriter w(options);
  std::vector<std::uint8_t> payload(4000, 'q');
  w.AddFile("p.bin", payload, true);
  std::vector<std::uint8_t> image = w.Build();
  // The block starts at the data start (28); its packed size field grows past the file.
  std::uint32_t huge = 0x7FFFFFFF;
  std::memcpy(image.data() + 28 + 4, &huge, 4);
  Archive a{};
  ASSERT_EQ(OpenArchiveFromMemory(&a, image.data(), image.size(), 0, 0, nullptr, nullptr), 0);
  std::vector<std::uint8_t> data;
  ASSERT_TRUE(ReadEntry(&a, "p.bin", data));
  // The entry's size of 4000 still holds, and all of it reads as zeros.
  EXPECT_EQ(data, std::vector<std::uint8_t>(4000, 0));
  CloseArchiveObject(&a);
}
