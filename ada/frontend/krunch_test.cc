// Crunching works in place: it allocates nothing and touches no character beyond the name.
// The crunched names themselves are checked through ada-probe (tests/ada/crunch.test).
#include "ada/frontend/krunch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

std::atomic<long> Allocations{0};

} // namespace

// Every allocation of this program through operator new is counted.
void* operator new(std::size_t size) {
  ++Allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size))
    return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

// Names that take every rule, and a few degenerate ones.
const char* const Names[] = {"ada-strings-unbounded",
                             "ada-wide_text_io-integer_io",
                             "ada-wide_wide_text_io-integer_io",
                             "ada-long_long_long_integer_text_io",
                             "system-compare_array_signed_128",
                             "system-",
                             "system-pack_100",
                             "interfaces-",
                             "interfaces-some_new_child",
                             "vole-os_lib",
                             "a-b",
                             "hello_world_program",
                             "widewide_wide_x",
                             "x--y",
                             "-",
                             "",
                             "\x1b"
                             "abcdefghijkl",
                             "ada-\x1b"
                             "abcdefghijkl",
                             "system-compare_arra",
                             "unchecked_deallocation"};

TEST(Krunch, AllocatesNothingAndStaysInsideTheName) {
  for (const char* name : Names)
    for (int max_length : {0, 1, 2, 8, 16})
      for (bool no_rules : {false, true}) {
        std::size_t n = std::strlen(name);
        // Exactly the name's characters, so that a sanitizer sees any access beyond them.
        std::unique_ptr<char[]> chars(static_cast<char*>(std::malloc(n ? n : 1)));
        char* raw = chars.get();
        std::memcpy(raw, name, n);
        Types::Nat len = static_cast<Types::Nat>(n);
        long before = Allocations;
        Krunch::Crunch_File_Name(std::span<char>(raw, n), len, max_length, no_rules);
        EXPECT_EQ(Allocations, before) << name;
        EXPECT_GE(len, 0) << name;
        EXPECT_LE(static_cast<std::size_t>(len), n) << name;
        chars.release();
        std::free(raw);
      }
}

TEST(Krunch, LengthBeyondTheBufferIsACheck) {
  char name[] = "abc";
  Types::Nat len = 4;
  try {
    Krunch::Crunch_File_Name(std::span<char>(name, 3), len, 8, false);
    FAIL() << "no check";
  } catch (const Ada::Exceptions::Occurrence& e) {
    EXPECT_EQ(e.Message, "krunch.adb:32");
  }
}

} // namespace
