// Counts the bytes read through the content layer's live file table, to see
// that a file was refused without being read.
//
//   CountedReads reads;                       // wraps the live table's read
//   EXPECT_EQ(LoadGraphFile(path, 0), -1);
//   EXPECT_EQ(reads.bytes(), 0u);
//
// Install it after the kit has started (the start installs the default
// table); the table it found is put back when it goes.
#pragma once

#include <cstdint>

#include "content/file_access.h"

namespace testsupport {

class CountedReads {
 public:
  CountedReads();
  ~CountedReads();
  CountedReads(const CountedReads&) = delete;
  CountedReads& operator=(const CountedReads&) = delete;

  // Bytes the table's read has given since this object was made.
  std::uint64_t bytes() const;

 private:
  FileAccessFunctions saved_;
};

}  // namespace testsupport
