/*
 * Builds an archive image in memory from a tree of folder and file nodes and writes it to disk.
 * AddFile, AddDirectory and AddFolderTree grow the tree under root_ through Directory, which
 * creates folders on the way. Build walks the folders breadth-first and appends each file's bytes,
 * LZ-encoded when packed, to a data area. It then fills a name block, a file-entry table and a
 * directory table whose field widths depend on the version. The data, the combined tables and the
 * header are each XORed with KeyBytes and joined in the order header, data, tables.
 */
#include "archive_writer.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <algorithm>
#include <iterator>

#include "core/codepage.h"
#include "lz_encoder.h"

namespace testsupport {

// A folder uses children and a file uses data. pack is already false below version 2 because
// AddFile clears it there.
struct ArchiveWriter::Node {
  std::string name;  // UTF-8
  bool isDirectory = false;
  bool pack = false;
  std::vector<std::uint8_t> data;
  std::vector<std::unique_ptr<Node>> children;
};

namespace {

constexpr std::uint64_t kFileTime = 132223104000000000ull;  // 2020-01-01 00:00 UTC
constexpr std::uint8_t kMask[12] = {0x3A, 0x6F, 0x91, 0xC4, 0x17, 0x5E,
                                    0xA2, 0xE9, 0x2D, 0x73, 0xB8, 0x0F};

// Writes value little-endian into `bytes` bytes at `at`, growing the vector when needed, and drops
// the higher bytes. For example, Put(v, 0, 0x1234, 2) stores 0x34 then 0x12.
void Put(std::vector<std::uint8_t>& v, std::size_t at, std::uint64_t value, int bytes) {
  if (v.size() < at + bytes) v.resize(at + bytes);
  for (int i = 0; i < bytes; ++i) v[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Either slash separates parts and empty parts are dropped, so "a//b/" and "\\a\\b" both give
// {"a", "b"}. An empty path, or one made only of separators, gives an empty list.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (c == '/' || c == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// A byte in these ranges starts a two-byte Shift-JIS character.
bool IsSjisLead(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The name in the archive's code page.
std::string Encode(const std::string& utf8, int codePage) {
  return codePage == 932 ? core::Utf8ToSjis(utf8) : utf8;
}

// The search form: a-z upper-cased (single-byte characters only), zero fill.
std::vector<std::uint8_t> SearchForm(const std::string& name, int codePage, std::uint16_t* parity) {
  std::vector<std::uint8_t> form;
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    std::uint8_t b = static_cast<std::uint8_t>(name[i]);
    // A lead byte and its trail byte are copied unchanged, so a trail byte that falls in 'a'..'z'
    // is not upper-cased. A lead byte in the last position has no trail and is handled as a single
    // byte.
    if (codePage == 932 && IsSjisLead(b) && i + 1 < name.size()) {
      form.push_back(b);
      form.push_back(static_cast<std::uint8_t>(name[i + 1]));
      ++i;
      continue;
    }
    if (b >= 'a' && b <= 'z') b = static_cast<std::uint8_t>(b - 32);
    form.push_back(b);
  }
  // parity is the low 16 bits of the byte sum of the form, taken before the padding.
  for (std::uint8_t b : form) sum += b;
  // Pads to the next multiple of 4 and always adds at least one zero byte: a 5-byte form becomes 8
  // and a 4-byte form also becomes 8.
  form.resize((form.size() / 4 + 1) * 4, 0);
  *parity = static_cast<std::uint16_t>(sum);
  return form;
}

}  // namespace

void ScrambleBytes(std::uint8_t* data, std::size_t size, std::int64_t position,
                   const std::vector<std::uint8_t>& key) {
  // The key index runs on from position, so a chunk lines up with the key as if it sat at that
  // position. XOR is its own inverse, so a second call with the same arguments restores the bytes.
  for (std::size_t i = 0; i < size; ++i) data[i] ^= key[static_cast<std::size_t>((position + static_cast<std::int64_t>(i)) % 12)];
}

ArchiveWriter::ArchiveWriter(ArchiveWriterOptions options)
    : options_(std::move(options)), root_(std::make_unique<Node>()) {
  root_->isDirectory = true;
  // The header has a code-page field only from version 4, so older archives are always written
  // with Shift-JIS names.
  if (options_.version < 4) options_.codePage = 932;
}

ArchiveWriter::~ArchiveWriter() = default;
ArchiveWriter::ArchiveWriter(ArchiveWriter&&) noexcept = default;
ArchiveWriter& ArchiveWriter::operator=(ArchiveWriter&&) noexcept = default;

// Walks the path parts from the root, reusing a child folder with the same name or appending a new
// one, and returns the last folder. An empty path returns the root. A file with the same name does
// not match, because isDirectory is checked.
ArchiveWriter::Node* ArchiveWriter::Directory(const std::string& path) {
  Node* dir = root_.get();
  for (const std::string& part : SplitPath(path)) {
    Node* next = nullptr;
    for (auto& child : dir->children)
      if (child->isDirectory && child->name == part) next = child.get();
    if (!next) {
      auto node = std::make_unique<Node>();
      node->name = part;
      node->isDirectory = true;
      next = node.get();
      dir->children.push_back(std::move(node));
    }
    dir = next;
  }
  return dir;
}

void ArchiveWriter::AddDirectory(const std::string& path) { Directory(path); }

void ArchiveWriter::AddFile(const std::string& path, std::vector<std::uint8_t> data, bool pack) {
  std::vector<std::string> parts = SplitPath(path);
  // A path with no name part adds nothing.
  if (parts.empty()) return;
  std::string folder;
  // Rejoins the folder parts with '/' for Directory; for example, "a\\b\\c.txt" gives "a/b/".
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) folder += parts[i] + "/";
  Node* dir = Directory(folder);
  auto node = std::make_unique<Node>();
  node->name = parts.back();
  node->data = std::move(data);
  // Below version 2 the entry has no packed-size field, so the file is stored plain.
  node->pack = pack && options_.version >= 2;
  // A second file with the same path is appended as another entry; the first one is not replaced.
  dir->children.push_back(std::move(node));
}

bool ArchiveWriter::AddFolderTree(const std::string& nativeDir,
                                  const std::function<bool(const std::string&)>& pack) {
  std::function<bool(const std::string&, const std::string&)> walk =
      [&](const std::string& native, const std::string& relative) -> bool {
    // When any folder in the tree cannot be opened, the whole walk stops and returns false. Nodes
    // added before that point stay in the tree.
    DIR* dir = ::opendir(native.c_str());
    if (!dir) return false;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dir)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(dir);
    // The names are sorted, so the archive order does not depend on the order readdir returns.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
      std::string child = native + "/" + n;
      std::string rel = relative.empty() ? n : relative + "/" + n;
      struct stat st {};
      // Entries that stat cannot read are skipped.
      if (::stat(child.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        AddDirectory(rel);
        if (!walk(child, rel)) return false;
      } else {
        std::ifstream in(child, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        // The first operand tests whether the std::function holds a callable, so an empty one
        // packs nothing.
        AddFile(rel, std::move(bytes), pack && pack(rel));
      }
    }
    return true;
  };
  return walk(nativeDir, "");
}

// When unscrambled, all 12 bytes are zero, so XOR leaves the data unchanged. Otherwise byte i
// takes character i mod length of the key string, or a fixed byte when there is none. That byte is
// rotated left by 1 + i % 7 bits and XORed with kMask[i].
std::vector<std::uint8_t> ArchiveWriter::KeyBytes() const {
  std::vector<std::uint8_t> key(12, 0);
  if (options_.unscrambled) return key;
  const std::string s = options_.keyString.value_or("");
  for (int i = 0; i < 12; ++i) {
    std::uint8_t b = s.empty() ? 0xAA : static_cast<std::uint8_t>(s[i % s.size()]);
    int r = 1 + i % 7;
    // The shifts run on int, and the cast keeps the low 8 bits. For example, b = 0x81 and r = 1
    // give (0x102 | 0x40) = 0x142, which becomes 0x42.
    key[i] = static_cast<std::uint8_t>(((b << r) | (b >> (8 - r))) ^ kMask[i]);
  }
  return key;
}

std::vector<std::uint8_t> ArchiveWriter::Build() const {
  const int version = options_.version;
  const int cp = options_.codePage;
  const std::vector<std::uint8_t> key = KeyBytes();
  const std::size_t headerSize = version >= 6 ? 48 : version >= 4 ? 28 : 24;
  const std::size_t fileEntrySize = version >= 6 ? 64 : version >= 2 ? 44 : 40;
  const std::size_t dirEntrySize = version >= 6 ? 32 : 16;
  // w is the width of each of the four directory-table fields, so 4 x 8 = 32 and 4 x 4 = 16 match
  // dirEntrySize.
  const int w = version >= 6 ? 8 : 4;

  // Directories in breadth-first order; the root is first.
  std::vector<const Node*> dirs{root_.get()};
  // Indexing is used instead of iterators because push_back inside the loop can reallocate dirs.
  for (std::size_t k = 0; k < dirs.size(); ++k)
    for (auto& child : dirs[k]->children)
      if (child->isDirectory) dirs.push_back(child.get());
  auto dirIndex = [&](const Node* n) {
    for (std::size_t k = 0; k < dirs.size(); ++k)
      if (dirs[k] == n) return k;
    return std::size_t{0};
  };

  std::vector<std::uint8_t> names, files, dirTable, data;
  // Record layout: 2 bytes for the search form's length in 4-byte words, 2 bytes of parity, the
  // form, the encoded name, a NUL, and zero padding to a multiple of 4. For example, "a.txt" gives
  // the form "A.TXT" padded to 8 (count 2), and 4 + 8 + 5 + 1 = 18 bytes padded to 20. The lambda
  // returns the record's offset in names.
  auto addName = [&](const std::string& utf8) {
    std::string encoded = Encode(utf8, cp);
    std::uint16_t parity;
    std::vector<std::uint8_t> form = SearchForm(encoded, cp, &parity);
    std::size_t at = names.size();
    Put(names, at, form.size() / 4, 2);
    Put(names, at + 2, parity, 2);
    names.insert(names.end(), form.begin(), form.end());
    names.insert(names.end(), encoded.begin(), encoded.end());
    names.push_back(0);
    while (names.size() % 4) names.push_back(0);
    return at;
  };
  auto addEntry = [&](const Node* n, std::uint64_t dataOffset, std::uint64_t size,
                      std::uint64_t packedSize) {
    std::size_t at = files.size();
    std::uint64_t nameOffset = addName(n->name);
    // These are the Windows directory and archive attribute bits.
    std::uint64_t attributes = n->isDirectory ? 0x10 : 0x20;
    if (version >= 6) {
      Put(files, at, nameOffset, 8);
      Put(files, at + 8, attributes, 8);
      Put(files, at + 16, kFileTime, 8);
      Put(files, at + 24, kFileTime, 8);
      Put(files, at + 32, kFileTime, 8);
      Put(files, at + 40, dataOffset, 8);
      Put(files, at + 48, size, 8);
      Put(files, at + 56, packedSize, 8);
    } else {
      Put(files, at, nameOffset, 4);
      Put(files, at + 4, attributes, 4);
      Put(files, at + 8, kFileTime, 8);
      Put(files, at + 16, kFileTime, 8);
      Put(files, at + 24, kFileTime, 8);
      Put(files, at + 32, dataOffset, 4);
      Put(files, at + 36, size, 4);
      if (version >= 2) Put(files, at + 40, packedSize, 4);
    }
    // Makes each entry exactly fileEntrySize bytes, so the table offsets stay multiples of it.
    files.resize(at + fileEntrySize);
    return at;
  };

  // Fills the fields that have no value: the root's parent and the packed size of folders and
  // unpacked files.
  const std::uint64_t allBits = version >= 6 ? ~0ull : 0xFFFFFFFFull;
  const std::uint64_t dataStart = headerSize;
  // The root's own entry comes first.
  std::vector<std::size_t> ownEntry(dirs.size(), 0);
  // The root's entry sits at file-table offset 0. For a folder, the data-offset field holds its
  // directory-table offset, which is 0 for the root.
  ownEntry[0] = addEntry(root_.get(), 0, 0, allBits);
  std::vector<std::size_t> firstEntry(dirs.size(), 0);
  for (std::size_t k = 0; k < dirs.size(); ++k) {
    // Each folder's children are added in one pass, so their entries form a contiguous run
    // starting at this byte offset. A subfolder's own entry lies inside its parent's run.
    firstEntry[k] = files.size();
    for (auto& child : dirs[k]->children) {
      if (child->isDirectory) {
        std::size_t index = dirIndex(child.get());
        ownEntry[index] = addEntry(child.get(), index * dirEntrySize, 0, allBits);
        continue;
      }
      std::vector<std::uint8_t> stored =
          child->pack ? EncodeLzBlock(child->data.data(), child->data.size()) : child->data;
      std::uint64_t offset = data.size();
      std::uint64_t absolute = dataStart + offset;
      // From version 5 the key position restarts for each file at its unpacked size; for example,
      // a 10-byte file starts at key[10]. Below version 5 it is the file's absolute offset; for
      // example, a first file at offset 28 in version 4 starts at key[28 % 12] = key[4].
      std::int64_t keyPosition = version >= 5 ? static_cast<std::int64_t>(child->data.size())
                                              : static_cast<std::int64_t>(absolute);
      ScrambleBytes(stored.data(), stored.size(), keyPosition, key);
      data.insert(data.end(), stored.begin(), stored.end());
      // The offset is relative to dataStart, and size is always the unpacked length.
      addEntry(child.get(), offset, child->data.size(), child->pack ? stored.size() : allBits);
    }
  }
  for (std::size_t k = 0; k < dirs.size(); ++k) {
    std::size_t at = k * dirEntrySize;
    // The root keeps allBits. Every other folder searches all folders' children for itself, and
    // its parent is stored as the parent's directory-table byte offset.
    std::uint64_t parent = allBits;
    if (k > 0) {
      for (std::size_t p = 0; p < dirs.size(); ++p)
        for (auto& child : dirs[p]->children)
          if (child.get() == dirs[k]) parent = p * dirEntrySize;
    }
    // The count covers files and folders, which matches the run recorded at firstEntry.
    std::uint64_t count = dirs[k]->children.size();
    Put(dirTable, at, ownEntry[k], w);
    Put(dirTable, at + w, parent, w);
    Put(dirTable, at + 2 * w, count, w);
    Put(dirTable, at + 3 * w, firstEntry[k], w);
  }

  // Names start the block at 0, so name offsets from addName are already offsets within the block.
  std::vector<std::uint8_t> block = names;
  std::uint64_t fileTableOffset = block.size();
  block.insert(block.end(), files.begin(), files.end());
  std::uint64_t dirTableOffset = block.size();
  block.insert(block.end(), dirTable.begin(), dirTable.end());
  // The tables follow the header and the data, so this is their absolute offset in the output.
  std::uint64_t tableStart = dataStart + data.size();
  ScrambleBytes(block.data(), block.size(),
                version >= 5 ? 0 : static_cast<std::int64_t>(tableStart), key);

  std::vector<std::uint8_t> header(headerSize, 0);
  Put(header, 0, 0x5844, 2);
  Put(header, 2, static_cast<std::uint64_t>(version), 2);
  // The block size is 4 bytes in every version.
  Put(header, 4, block.size(), 4);
  if (version >= 6) {
    Put(header, 8, dataStart, 8);
    Put(header, 16, tableStart, 8);
    Put(header, 24, fileTableOffset, 8);
    Put(header, 32, dirTableOffset, 8);
    Put(header, 40, static_cast<std::uint64_t>(cp), 8);
  } else {
    Put(header, 8, dataStart, 4);
    Put(header, 12, tableStart, 4);
    Put(header, 16, fileTableOffset, 4);
    Put(header, 20, dirTableOffset, 4);
    if (version >= 4) Put(header, 24, static_cast<std::uint64_t>(cp), 4);
  }
  // The header is scrambled from position 0, which is also its absolute offset.
  ScrambleBytes(header.data(), header.size(), 0, key);

  std::vector<std::uint8_t> out = header;
  out.insert(out.end(), data.begin(), data.end());
  out.insert(out.end(), block.begin(), block.end());
  return out;
}

// Returns false when the file cannot be opened or the write fails. An existing file is truncated.
bool ArchiveWriter::WriteFile(const std::string& nativePath) const {
  std::vector<std::uint8_t> bytes = Build();
  std::ofstream out(nativePath, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace testsupport
