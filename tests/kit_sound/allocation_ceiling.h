// Watches the C++ allocations of a test program: the largest single request,
// and a ceiling above which a request fails with std::bad_alloc, as when
// memory runs out. Linking this file into a program replaces its global
// operator new and delete (plain and nothrow forms; they allocate with
// malloc): it is part of this test program only.
//
//   AllocationCeiling ceiling(64 << 20);   // requests above 64 MiB fail
//   EXPECT_EQ(LoadSoundFile(path, 3, -1), -1);
//   EXPECT_LE(ceiling.largest(), 1u << 20);
//
// One object at a time; requests of every thread count while it lives.
#pragma once

#include <cstddef>

namespace testsupport {

class AllocationCeiling {
 public:
  explicit AllocationCeiling(std::size_t ceilingBytes);
  ~AllocationCeiling();
  AllocationCeiling(const AllocationCeiling&) = delete;
  AllocationCeiling& operator=(const AllocationCeiling&) = delete;

  // The largest request made since this object was made, refused ones
  // included.
  std::size_t largest() const;
  // Requests refused since this object was made.
  int refused() const;
};

}  // namespace testsupport
