// The backtrace allocator's free list and growth rules, file views and the sort.
#include "libutil/backtrace/memory.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace backtrace {
namespace {

// Asks the system directly because the allocator's own page_size is local to its source file.
size_t page() {
  return static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Lists lengths from the head, so the block added last comes first.
std::vector<size_t> free_lengths(const backtrace_state& state) {
  std::vector<size_t> lengths;
  for (free_block* b = state.freelist; b != nullptr; b = b->next)
    lengths.push_back(b->length);
  return lengths;
}

// Gives addresses in list order, which tells apart lists whose lengths are the same.
std::vector<const void*> free_blocks(const backtrace_state& state) {
  std::vector<const void*> blocks;
  for (free_block* b = state.freelist; b != nullptr; b = b->next)
    blocks.push_back(b);
  return blocks;
}

// Collects what an error callback received. The call count lets a test show that nothing was
// reported at all.
struct recorded_error {
  std::string message;
  int number = 0;
  int calls = 0;
};

// The data pointer passed along with this callback must be a recorded_error. The message is copied
// into a string, so it outlives the call.
void record_error(void* data, const char* message, int number) {
  auto* e = static_cast<recorded_error*>(data);
  e->message = message;
  e->number = number;
  ++e->calls;
}

class BacktraceMemory : public ::testing::Test {
protected:
  // Zeroed, so the list starts empty and threaded is 0, which makes the allocator skip the lock.
  backtrace_state state{};
  // Room for 32 slots of 64 bytes, aligned so that block headers can be written into it. Using it
  // as freed memory gives the tests addresses they can predict.
  alignas(16) unsigned char arena[64 * 32];
};

TEST_F(BacktraceMemory, FreeListKeepsBlocksOfAtLeastSixteenBytes) {
  // One byte under the minimum is dropped, while exactly 16 is kept.
  add_to_free_list(&state, arena, 15);
  EXPECT_TRUE(free_lengths(state).empty());
  add_to_free_list(&state, arena, 16);
  EXPECT_EQ(free_lengths(state), std::vector<size_t>{16});
}

TEST_F(BacktraceMemory, FullFreeListReplacesOnlyItsShortestBlock) {
  // Slot 5 gets 32 bytes and the others 40, so the only shortest block sits in the middle of the
  // list, where unlinking it must join both neighbours. Slots are 64 bytes apart, so no two blocks
  // overlap.
  for (int i = 0; i < 16; ++i)
    add_to_free_list(&state, arena + 64 * i, 32 + (i == 5 ? 0 : 8));
  ASSERT_EQ(free_lengths(state).size(), 16u);
  const std::vector<const void*> full = free_blocks(state);
  // Not longer than the shortest (32), shorter or as long: abandoned, the list as it was
  // (an equal block put in the shortest's place would leave the same lengths).
  add_to_free_list(&state, arena + 64 * 16, 24);
  EXPECT_EQ(free_blocks(state), full);
  add_to_free_list(&state, arena + 64 * 16, 32);
  EXPECT_EQ(free_blocks(state), full);
  std::vector<size_t> kept = free_lengths(state);
  EXPECT_EQ(std::count(kept.begin(), kept.end(), 32u), 1);
  // Longer: the shortest goes, the new block is at the head.
  add_to_free_list(&state, arena + 64 * 17, 48);
  std::vector<size_t> lengths = free_lengths(state);
  // Still 16 entries: slot 5 left and the 48-byte block came in.
  EXPECT_EQ(lengths.size(), 16u);
  EXPECT_EQ(lengths.front(), 48u);
  EXPECT_EQ(std::count(lengths.begin(), lengths.end(), 32u), 0);
}

TEST_F(BacktraceMemory, AllocationFromListLeavesAlignedTail) {
  add_to_free_list(&state, arena, 100);
  void* block = allocate_backtrace_memory(&state, 13, nullptr, nullptr);
  // The only listed block is long enough, so its start is returned and nothing is mapped.
  EXPECT_EQ(block, arena);
  // 13 rounds up to 16: the 84 bytes from there stay listed.
  ASSERT_EQ(free_lengths(state), std::vector<size_t>{84});
  EXPECT_EQ(reinterpret_cast<unsigned char*>(state.freelist), arena + 16);
}

TEST_F(BacktraceMemory, OneByteMapsAPageAndListsTheRest) {
  // With an empty list the request goes to mmap. One byte uses 8 after rounding, so the page minus
  // 8 bytes is listed.
  void* block = allocate_backtrace_memory(&state, 1, nullptr, nullptr);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % page(), 0u);
  EXPECT_EQ(free_lengths(state), std::vector<size_t>{page() - 8});
  EXPECT_EQ(reinterpret_cast<unsigned char*>(state.freelist),
            static_cast<unsigned char*>(block) + 8);
  // The next small request is served from that tail.
  void* second = allocate_backtrace_memory(&state, 8, nullptr, nullptr);
  EXPECT_EQ(second, static_cast<unsigned char*>(block) + 8);
}

TEST_F(BacktraceMemory, ThreadedBusyLockBypassesTheList) {
  state.threaded = 1;
  // Called directly, add_to_free_list does not look at the lock, so the block gets in before the
  // lock is set.
  add_to_free_list(&state, arena, 64);
  state.lock = 1; // another thread holds it
  void* block = allocate_backtrace_memory(&state, 16, nullptr, nullptr);
  EXPECT_NE(block, arena);
  release_backtrace_memory(&state, arena + 64, 64, nullptr, nullptr); // abandoned
  // Neither the released block nor the tail of the page mapped above was listed, since both met
  // the busy lock.
  EXPECT_EQ(free_lengths(state), std::vector<size_t>{64});
  state.lock = 0;
  // With the lock free again, the same request is served from the listed block.
  EXPECT_EQ(allocate_backtrace_memory(&state, 16, nullptr, nullptr), arena);
}

TEST_F(BacktraceMemory, HugeRequestReportsMmap) {
  recorded_error error;
  // The size is refused before mmap is called, because rounding it up to a page would wrap around.
  EXPECT_EQ(allocate_backtrace_memory(&state, SIZE_MAX - 10, record_error, &error), nullptr);
  EXPECT_EQ(error.message, "mmap");
  EXPECT_NE(error.number, 0);
}

TEST_F(BacktraceMemory, VectorGrowthDetachAndTrim) {
  backtrace_vector vector{};
  // The request of 24 bytes allocates 16 * 24 = 384, which leaves 360 available.
  auto* first =
      static_cast<unsigned char*>(grow_backtrace_vector(&state, 24, nullptr, nullptr, &vector));
  ASSERT_NE(first, nullptr);
  // The first growth of an empty vector allocates 16 times the request.
  EXPECT_EQ(vector.size, 24u);
  EXPECT_EQ(vector.available, 384u - 24u);
  memset(first, 'a', 24);
  // Growing past the allocation doubles the total and keeps the contents.
  auto* more =
      static_cast<unsigned char*>(grow_backtrace_vector(&state, 400, nullptr, nullptr, &vector));
  ASSERT_NE(more, nullptr);
  // The 400 bytes do not fit into 360, so the total of 424 is doubled to 848. That is under a
  // page, so the cap does not apply.
  EXPECT_EQ(vector.size + vector.available, 2u * 424u);
  EXPECT_EQ(static_cast<unsigned char*>(vector.base)[23], 'a');
  EXPECT_EQ(more, static_cast<unsigned char*>(vector.base) + 24);

  // At this point 424 bytes are in use and 424 are available, so the detached vector should start
  // 424 bytes further on with the same tail.
  void* base = vector.base;
  size_t left = vector.available;
  EXPECT_EQ(detach_backtrace_vector(&state, &vector), base);
  EXPECT_EQ(vector.size, 0u);
  EXPECT_EQ(vector.base, static_cast<unsigned char*>(base) + 424);
  EXPECT_EQ(vector.available, left);

  // Three bytes fit into that tail, so nothing is allocated. Trimming then keeps 8 bytes and
  // releases the other 416.
  ASSERT_NE(grow_backtrace_vector(&state, 3, nullptr, nullptr, &vector), nullptr);
  EXPECT_EQ(trim_backtrace_vector(&state, &vector, nullptr, nullptr), 1);
  EXPECT_EQ(vector.available, 0u);
  EXPECT_EQ(vector.size, 3u);
  backtrace_vector empty{};
  ASSERT_NE(grow_backtrace_vector(&state, 8, nullptr, nullptr, &empty), nullptr);
  // Sets up by hand a vector that has no bytes in use but still owns its whole block. Adding the 8
  // bytes back to available keeps the total right for the release.
  empty.size = 0;
  empty.available += 8;
  trim_backtrace_vector(&state, &empty, nullptr, nullptr);
  EXPECT_EQ(empty.base, nullptr);
}

TEST_F(BacktraceMemory, FileViewMapsWholePagesAroundTheRegion) {
  char path[] = "/tmp/backtrace_view_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // The open descriptor keeps the file usable, and with the name already gone nothing stays behind
  // if a later assertion ends the test.
  unlink(path);
  std::string contents(2 * page(), 'x');
  // Letters repeat every 26 bytes, so a view that is off by a few bytes shows different text.
  for (size_t i = 0; i < contents.size(); ++i)
    contents[i] = static_cast<char>('A' + i % 26);
  ASSERT_EQ(write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));

  file_view view{};
  recorded_error error;
  // Offset page + 5 lies 5 bytes into the second page, and 5 + 10 bytes round up to a single page.
  ASSERT_EQ(
      map_file_view(&state, fd, static_cast<off_t>(page() + 5), 10, record_error, &error, &view),
      1);
  EXPECT_EQ(static_cast<const char*>(view.data) - static_cast<char*>(view.base), 5);
  EXPECT_EQ(view.length, page());
  EXPECT_EQ(view.release, 1);
  EXPECT_EQ(std::string(static_cast<const char*>(view.data), 10), contents.substr(page() + 5, 10));
  unmap_file_view(&state, &view, record_error, &error);
  EXPECT_EQ(error.calls, 0);

  // A null image selects the file route, where the image size of 0 plays no part.
  ASSERT_EQ(get_module_view(&state, fd, nullptr, 0, 3, 4, record_error, &error, &view), 1);
  EXPECT_EQ(std::string(static_cast<const char*>(view.data), 4), contents.substr(3, 4));
  unmap_file_view(&state, &view, record_error, &error);
  close(fd);

  // A bad descriptor is reported, not fatal.
  EXPECT_EQ(map_file_view(&state, -1, 0, 10, record_error, &error, &view), 0);
  EXPECT_EQ(error.message, "mmap");
  // The mapping is file-backed, so mmap itself rejects descriptor -1 and its errno is passed on.
  EXPECT_EQ(error.number, EBADF);
}

TEST_F(BacktraceMemory, ModuleViewIntoMemoryChecksTheRange) {
  const unsigned char image[16] = {};
  file_view view{};
  recorded_error error;
  // Offset 4 plus 12 bytes ends exactly at the image's end, the longest region allowed from there.
  // The descriptor of -1 goes unused on this route.
  ASSERT_EQ(get_module_view(&state, -1, image, sizeof image, 4, 12, record_error, &error, &view),
            1);
  EXPECT_EQ(view.data, image + 4);
  EXPECT_EQ(view.base, nullptr);
  EXPECT_EQ(view.release, 0);
  // One byte too long, a start past the end even with no bytes, and two pairs whose sums wrap to 0
  // and 1, which a plain offset + size check would accept.
  struct {
    uint64_t offset, size;
  } bad[] = {{4, 13}, {17, 0}, {1, UINT64_MAX}, {UINT64_MAX, 2}};
  for (auto& c : bad) {
    // Reset for each case, so a message left over from the previous one cannot satisfy the checks.
    error = {};
    EXPECT_EQ(get_module_view(&state, -1, image, sizeof image, c.offset, c.size, record_error,
                              &error, &view),
              0)
        << c.offset << "+" << c.size;
    EXPECT_EQ(error.message, "out of range for in-memory file");
    EXPECT_EQ(error.number, 0);
  }
}

// Compares rather than subtracts, since the difference of two ints can overflow. The copies make
// no demand on the alignment of the elements.
int compare_ints(const void* a, const void* b) {
  int x, y;
  memcpy(&x, a, sizeof x);
  memcpy(&y, b, sizeof y);
  return x < y ? -1 : x > y ? 1 : 0;
}

// Three-byte records ordered by their first byte: exercises element sizes that are not
// a word.
int compare_first_byte(const void* a, const void* b) {
  // Both bytes are promoted to int, so the difference lies between -255 and 255 and cannot
  // overflow.
  return *static_cast<const unsigned char*>(a) - *static_cast<const unsigned char*>(b);
}

TEST(SortBacktraceItems, MatchesStdSort) {
  // A fixed seed gives the same sequence on every run, so a failure can be repeated.
  std::mt19937 random(7);
  // Covers the sizes at which the sort loop never starts, the smallest that needs a swap, and a
  // table where every element equals the pivot.
  std::vector<std::vector<int>> cases = {{}, {5}, {2, 1}, std::vector<int>(100, 3)};
  std::vector<int> sorted(1000), reversed(1000), nearly(1000), noise(1000);
  for (int i = 0; i < 1000; ++i) {
    sorted[i] = i;
    reversed[i] = 1000 - i;
    nearly[i] = i;
    // Only 50 distinct values among 1000 elements, so most comparisons with a pivot's equals occur
    // within mixed data.
    noise[i] = static_cast<int>(random() % 50);
  }
  for (int i = 0; i < 20; ++i)
    std::swap(nearly[random() % 1000], nearly[random() % 1000]);
  cases.insert(cases.end(), {sorted, reversed, nearly, noise});
  for (auto& items : cases) {
    // Equal ints cannot be told apart, so the sort may be compared with std::sort although it is
    // not stable.
    std::vector<int> expected = items;
    std::sort(expected.begin(), expected.end());
    sort_backtrace_items(items.data(), items.size(), sizeof(int), compare_ints);
    EXPECT_EQ(items, expected) << "size " << items.size();
  }

  std::vector<unsigned char> records;
  for (int i = 0; i < 300; ++i) {
    unsigned char key = static_cast<unsigned char>(random());
    // The second byte is derived from the key and the third is constant, so a swap that moved too
    // few or too many bytes would break a record visibly.
    records.insert(records.end(), {key, static_cast<unsigned char>(key ^ 0x5A), 0x77});
  }
  sort_backtrace_items(records.data(), 300, 3, compare_first_byte);
  for (size_t i = 0; i < 300; ++i) {
    EXPECT_EQ(records[3 * i + 1], records[3 * i] ^ 0x5A);
    EXPECT_EQ(records[3 * i + 2], 0x77);
    // Keys may be equal to their neighbours: 300 records share at most 256 key values, so some
    // must repeat.
    if (i > 0)
      EXPECT_LE(records[3 * (i - 1)], records[3 * i]);
  }
}

} // namespace
} // namespace backtrace
