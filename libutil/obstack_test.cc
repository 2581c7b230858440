#include "libutil/obstack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Chunk callbacks that record every request and release, so that the tests can see when a
// chunk is taken, how big it is and when it is given back.
struct recorder {
  std::vector<size_t> requested;
  std::vector<void*> released;
  bool fail = false;
};

void* record_chunk(void* arg, size_t size) {
  auto* r = static_cast<recorder*>(arg);
  r->requested.push_back(size);
  return r->fail ? nullptr : std::malloc(size);
}

void record_release(void* arg, void* chunk) {
  static_cast<recorder*>(arg)->released.push_back(chunk);
  std::free(chunk);
}

void begin(obstack* h, recorder* r, size_t chunk_size = 0) {
  ASSERT_EQ(_obstack_begin_1(h, chunk_size, 0, record_chunk, record_release, r), 1);
}

void grow_bytes(obstack* h, size_t n, unsigned char fill) {
  for (size_t i = 0; i < n; ++i)
    obstack_1grow(h, fill);
}

bool aligned16(const void* p) {
  return reinterpret_cast<uintptr_t>(p) % 16 == 0;
}

TEST(Obstack, DefaultsAreA4064ByteChunkAnd16ByteAlignment) {
  recorder r;
  obstack h;
  begin(&h, &r);
  ASSERT_EQ(r.requested, std::vector<size_t>{4064});
  EXPECT_EQ(h.alignment_mask, 15u);
  EXPECT_EQ(_obstack_memory_used(&h), 4064u);

  // Finished objects start at multiples of the alignment, whatever their lengths.
  for (size_t length : {1, 3, 16, 17}) {
    grow_bytes(&h, length, 'x');
    void* object = obstack_finish(&h);
    EXPECT_TRUE(aligned16(object)) << length;
    EXPECT_TRUE(aligned16(obstack_base(&h))) << length;
  }
  _obstack_free(&h, nullptr);
}

TEST(Obstack, GrowthMovesTheObjectIntoAChunkSizedByTheFormula) {
  struct {
    size_t chunk_size; // 0 for the default
    size_t before;     // bytes of a finished object that stays in the old chunk
    size_t object;     // s: bytes of the object being grown
    size_t more;       // n: the growth that does not fit
    size_t new_chunk;  // expected request: max(s + n + 15 + s / 8 + 100, chunk size)
    bool old_released; // the object was the old chunk's only content
  } cases[] = {
      {0, 0, 4000, 100, 4000 + 100 + 15 + 500 + 100, true},
      {0, 0, 10, 5000, 10 + 5000 + 15 + 1 + 100, true},
      {0, 100, 3900, 100, 3900 + 100 + 15 + 487 + 100, false},
      {8192, 8100, 10, 100, 8192, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "s=" << c.object << " n=" << c.more);
    recorder r;
    obstack h;
    begin(&h, &r, c.chunk_size);
    obstack_chunk* first = h.chunk;
    if (c.before) {
      obstack_blank(&h, c.before);
      obstack_finish(&h);
    }
    for (size_t i = 0; i < c.object; ++i)
      obstack_1grow(&h, static_cast<unsigned char>(i));
    ASSERT_EQ(r.requested.size(), 1u);
    std::vector<unsigned char> more(c.more, 0xAB);
    obstack_grow(&h, more.data(), more.size());

    ASSERT_EQ(r.requested.size(), 2u);
    EXPECT_EQ(r.requested[1], c.new_chunk);
    EXPECT_EQ(r.released.size(), c.old_released ? 1u : 0u);
    if (c.old_released)
      EXPECT_EQ(r.released[0], first);
    EXPECT_EQ(h.chunk->prev, c.old_released ? nullptr : first);
    // The object came along whole.
    ASSERT_EQ(obstack_object_size(&h), c.object + c.more);
    auto* bytes = static_cast<unsigned char*>(obstack_base(&h));
    bool intact = true;
    for (size_t i = 0; i < c.object; ++i)
      intact = intact && bytes[i] == static_cast<unsigned char>(i);
    for (size_t i = 0; i < c.more; ++i)
      intact = intact && bytes[c.object + i] == 0xAB;
    EXPECT_TRUE(intact);
    EXPECT_TRUE(aligned16(obstack_base(&h)));
    _obstack_free(&h, nullptr);
  }
}

TEST(Obstack, AnEmptyFinishedObjectKeepsTheOldChunk) {
  recorder r;
  obstack h;
  begin(&h, &r);
  void* empty = obstack_finish(&h);
  EXPECT_EQ(h.maybe_empty_object, 1u);
  // The next object starts at the chunk's first position, but the empty object lives
  // there too, so the chunk must survive the move.
  obstack_blank(&h, 5000);
  EXPECT_TRUE(r.released.empty());
  EXPECT_EQ(h.maybe_empty_object, 0u);
  EXPECT_TRUE(_obstack_allocated_p(&h, empty));
  _obstack_free(&h, nullptr);
  EXPECT_EQ(r.released.size(), 2u);
}

TEST(Obstack, FreeingInStackOrder) {
  recorder r;
  obstack h;
  begin(&h, &r);
  obstack_blank(&h, 64);
  void* a = obstack_finish(&h);
  obstack_blank(&h, 64);
  void* b = obstack_finish(&h);

  // Inside the current chunk only the pointers move.
  obstack_free(&h, b);
  EXPECT_EQ(obstack_base(&h), b);
  EXPECT_EQ(obstack_next_free(&h), b);
  EXPECT_TRUE(r.released.empty());

  // An object of an older chunk releases the newer chunks.
  obstack_blank(&h, 10000);
  void* big = obstack_finish(&h);
  ASSERT_EQ(r.requested.size(), 2u);
  EXPECT_FALSE(_obstack_allocated_p(&h, &r));
  EXPECT_TRUE(_obstack_allocated_p(&h, big));
  EXPECT_EQ(_obstack_memory_used(&h), r.requested[0] + r.requested[1]);
  obstack_free(&h, a);
  EXPECT_EQ(r.released.size(), 1u);
  EXPECT_EQ(obstack_base(&h), a);
  EXPECT_EQ(_obstack_memory_used(&h), 4064u);

  // Null releases everything; doing it twice must not release anything again.
  _obstack_free(&h, nullptr);
  EXPECT_EQ(r.released.size(), 2u);
  _obstack_free(&h, nullptr);
  EXPECT_EQ(r.released.size(), 2u);
}

TEST(Obstack, PlainCallbacks) {
  obstack h;
  ASSERT_EQ(_obstack_begin(&h, 0, 8, std::malloc, std::free), 1);
  EXPECT_EQ(h.use_extra_arg, 0u);
  const char text[] = "hello";
  obstack_grow(&h, text, sizeof text);
  EXPECT_STREQ(static_cast<char*>(obstack_finish(&h)), "hello");
  _obstack_free(&h, nullptr);
}

void begin_with_failing_allocator() {
  static recorder r;
  r.fail = true;
  obstack h;
  _obstack_begin_1(&h, 0, 0, record_chunk, record_release, &r);
}

void grow_past_the_address_space() {
  obstack h;
  _obstack_begin(&h, 0, 0, std::malloc, std::free);
  obstack_1grow(&h, 'x');
  _obstack_newchunk(&h, SIZE_MAX);
}

// The first two sums fit, but the chunk size (an eighth more plus 100) would wrap around to
// a small chunk that the growth then writes past.
void grow_until_the_chunk_size_wraps() {
  obstack h;
  _obstack_begin(&h, 0, 0, std::malloc, std::free);
  obstack_1grow(&h, 'x');
  _obstack_newchunk(&h, SIZE_MAX - 50);
}

void free_a_foreign_pointer() {
  obstack h;
  _obstack_begin(&h, 0, 0, std::malloc, std::free);
  static char elsewhere[16];
  _obstack_free(&h, elsewhere + 1);
}

TEST(ObstackDeathTest, FailuresEndTheProcess) {
  EXPECT_EXIT(begin_with_failing_allocator(), testing::ExitedWithCode(1), "^memory exhausted\n$");
  EXPECT_EXIT(grow_past_the_address_space(), testing::ExitedWithCode(1), "^memory exhausted\n$");
  EXPECT_EXIT(grow_until_the_chunk_size_wraps(), testing::ExitedWithCode(1),
              "^memory exhausted\n$");
  EXPECT_DEATH(free_a_foreign_pointer(), "");
}

} // namespace
