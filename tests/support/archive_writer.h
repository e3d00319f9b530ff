// Builds archive files of every format version (0 to 6) from a folder tree
// or from files added one by one (test support and content building).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ArchiveWriterOptions {
  int version = 5;                        // 0..6
  std::optional<std::string> keyString;   // multibyte bytes; none: the no-key key
  bool unscrambled = false;               // write plain bytes (opened through the fallback key)
  int codePage = 932;                     // 932 or 65001 (versions below 4 always use 932)
};

class ArchiveWriter {
 public:
  explicit ArchiveWriter(ArchiveWriterOptions options = {});
  ~ArchiveWriter();
  ArchiveWriter(ArchiveWriter&&) noexcept;
  ArchiveWriter& operator=(ArchiveWriter&&) noexcept;

  // Adds a file; path is UTF-8 with '/' or '\' between folders ("sub/x.png").
  // Folders on the way are created. `pack` stores the file as an LZ block
  // (versions 2 and up; ignored below).
  void AddFile(const std::string& path, std::vector<std::uint8_t> data, bool pack = false);
  void AddDirectory(const std::string& path);
  // Adds every file and folder below a native directory; pack decides per
  // relative path (null: nothing packed). false when the folder cannot be read.
  bool AddFolderTree(const std::string& nativeDir,
                     const std::function<bool(const std::string&)>& pack = {});

  std::vector<std::uint8_t> Build() const;
  bool WriteFile(const std::string& nativePath) const;

  // The 12 key bytes used for scrambling.
  std::vector<std::uint8_t> KeyBytes() const;

  struct Node;

 private:
  Node* Directory(const std::string& path);
  ArchiveWriterOptions options_;
  std::unique_ptr<Node> root_;
};

// Scrambles data in place with a key, data[i] pairing with key[(position+i) % 12].
void ScrambleBytes(std::uint8_t* data, std::size_t size, std::int64_t position,
                   const std::vector<std::uint8_t>& key);

}  // namespace testsupport
