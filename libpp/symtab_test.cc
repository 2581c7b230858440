// The identifier table: hashing, probing, growth with nodes in place, purging, iteration,
// and the statistics block (against a golden file).
#include "libpp/symtab.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "libpp/test_support.h"

namespace {

// Exercises the identifier table both through a real reader and as a bare table with its own entry
// allocator. The reader tests compare node addresses, since a spelling must keep one node through
// repeated lookups and growth, and get a new one after a purge. The bare table makes the
// statistics predictable, because it holds nothing but the strings inserted by the test.
const uint8_t* bytes(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

// Inserts by default; passing false asks whether the spelling is present without changing the
// entries.
cpp_ident_node* lookup(cpp_processor* reader, const std::string& s, bool insert = true) {
  return reinterpret_cast<cpp_ident_node*>(
      identifier_table_lookup(reader->ident_table, bytes(s), s.size(), insert));
}

TEST(IdentifierTable, Hash) {
  struct {
    std::string spelling;
    uint32_t hash;
  } cases[] = {{"", 0}, {"a", 0xfffffff1}, {"define", 0xdb3a9f1d}, {"\xff", 0x8f}};
  // The \xff case shows that bytes are taken as unsigned: 255 - 113 + 1 is 143, or 0x8f.
  for (const auto& c : cases)
    EXPECT_EQ(ident_hash(bytes(c.spelling), c.spelling.size()), c.hash) << c.spelling;
}

TEST(IdentifierTable, LookupInsertsOnceAndFindsAgain) {
  scoped_processor reader;
  EXPECT_EQ(lookup(reader.get(), "", false), nullptr);
  // The empty spelling is an ordinary entry with hash 0, so a zero hash does not mean a missing
  // one.
  cpp_ident_node* empty = lookup(reader.get(), "");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->entry.hash, 0u);
  EXPECT_EQ(empty->entry.spelling[0], 0);
  EXPECT_EQ(lookup(reader.get(), ""), empty);

  // "b" and "qa" hash alike: two slots, both found.
  ASSERT_EQ(ident_hash(bytes("b"), 1), ident_hash(bytes("qa"), 2));
  // The letter q has code 113 and adds nothing, so "qa" gives 0 - 16 + 2 and "b" gives -15 + 1,
  // both -14.
  cpp_ident_node* b = lookup(reader.get(), "b");
  cpp_ident_node* qa = lookup(reader.get(), "qa");
  EXPECT_NE(b, qa);
  EXPECT_EQ(lookup(reader.get(), "b", false), b);
  EXPECT_EQ(lookup(reader.get(), "qa", false), qa);
  EXPECT_STREQ(reinterpret_cast<const char*>(qa->entry.spelling), "qa");
  // Equal hashes start at the same slot and use the same step, so one of the two names needs extra
  // probes.
  EXPECT_GT(reader->ident_table->collision_count, 0u);

  // A node's address serves as the line table's view of a macro name.
  EXPECT_EQ(reinterpret_cast<macro_identifier_node*>(qa)->name, qa->entry.spelling);
  EXPECT_TRUE(cpp_is_macro_name(reader.get(), bytes("qa"), 2) == false);
  qa->ident_type = IDT_USER_MACRO;
  EXPECT_TRUE(cpp_is_macro_name(reader.get(), bytes("qa"), 2));
  EXPECT_FALSE(cpp_is_macro_name(reader.get(), bytes("zz"), 2));
  // The macro query just before must not have inserted the name.
  EXPECT_EQ(lookup(reader.get(), "zz", false), nullptr);
}

TEST(IdentifierTable, ThreeQuartersFullDoublesWithNodesInPlace) {
  scoped_processor reader;
  ident_hash_table* table = reader->ident_table;
  ASSERT_EQ(table->slot_count, 8192u);
  std::vector<cpp_ident_node*> nodes;
  int i = 0;
  // Loops on entry_count rather than i, because the reader's own names are in the table already.
  // 6143 * 4 is 24572, just under 8192 * 3 = 24576.
  while (table->entry_count < 6143)
    nodes.push_back(lookup(reader.get(), "id" + std::to_string(i++)));
  EXPECT_EQ(table->slot_count, 8192u);
  // The 6144th entry doubles the table before the lookup returns.
  nodes.push_back(lookup(reader.get(), "id" + std::to_string(i++)));
  EXPECT_EQ(table->entry_count, 6144u);
  EXPECT_EQ(table->slot_count, 16384u);
  // Growth moved the slots only, so each name must still give the address recorded before it.
  for (int k = 0; k < i; ++k)
    ASSERT_EQ(lookup(reader.get(), "id" + std::to_string(k), false), nodes[k]) << k;
  // A node that the reader itself holds a pointer to must survive growth as well.
  EXPECT_EQ(lookup(reader.get(), "defined", false), reader->defined_node);
}

int purge_spelling(cpp_processor*, ident_entry* entry, void* data) {
  return *static_cast<std::string*>(data) == reinterpret_cast<const char*>(entry->spelling);
}

int count_and_stop(cpp_processor*, ident_entry*, void* data) {
  ++*static_cast<int*>(data);
  return 0;
}

int count_all(cpp_processor*, ident_entry*, void* data) {
  ++*static_cast<int*>(data);
  return 1;
}

// The new node may reuse the deleted slot, but entry_count still rises, since the purge did not
// lower it. One entry purged and one added leaves count live entries to visit, while entry_count
// is count + 1.
TEST(IdentifierTable, PurgedSpellingInsertedAgainIsANewNode) {
  scoped_processor reader;
  ident_hash_table* table = reader->ident_table;
  cpp_ident_node* old = lookup(reader.get(), "gone");
  uint32_t count = table->entry_count;
  std::string target = "gone";
  identifier_table_purge(table, purge_spelling, &target);
  EXPECT_EQ(lookup(reader.get(), "gone", false), nullptr);
  EXPECT_EQ(table->entry_count, count); // purging does not lower it
  cpp_ident_node* fresh = lookup(reader.get(), "gone");
  EXPECT_NE(fresh, old);
  EXPECT_EQ(table->entry_count, count + 1);

  int visited = 0;
  identifier_table_for_each(table, count_and_stop, &visited);
  EXPECT_EQ(visited, 1);
  visited = 0;
  identifier_table_for_each(table, count_all, &visited);
  EXPECT_EQ(visited, static_cast<int>(count)); // the purged entry is not visited
}

// The statistics block of a table holding `total` bytes of spellings.
std::string statistics_for(size_t total) {
  ident_hash_table* table = identifier_table_create(6);
  // Sized up front and never resized, because the table keeps pointers to its elements.
  std::vector<ident_entry> entries(16);
  // make_entry is a plain function pointer, so the lambda cannot capture and reaches the entries
  // through statics. Both are set again on each call.
  static std::vector<ident_entry>* pool;
  static size_t used;
  pool = &entries;
  used = 0;
  table->make_entry = [](ident_hash_table*) { return &(*pool)[used++]; };
  const size_t count = 10;
  for (size_t i = 0; i < count; ++i) {
    // The remainder goes to the first strings: 10239 bytes make nine of 1024 and one of 1023.
    size_t length = total / count + (i < total % count ? 1 : 0);
    std::string s(length, static_cast<char>('a' + i));
    identifier_table_lookup(table, bytes(s), s.size(), true);
  }
  // Makes 11 searches for 10 insertions, so the ins/search ratio is below 1.
  identifier_table_lookup(table, bytes("aaa"), 3, false); // a search that misses
  testing::internal::CaptureStderr();
  identifier_table_dump_statistics(table);
  std::string out = testing::internal::GetCapturedStderr();
  identifier_table_destroy(table);
  return out;
}

TEST(IdentifierTable, StatisticsMatchTheGoldenFile) {
  // The two totals lie on either side of the limit at which byte counts switch to k.
  std::string out = statistics_for(10240) + "----\n" + statistics_for(10239);
  std::ifstream golden(KOB_LIBPP_TESTDATA "/symtab_statistics.txt");
  ASSERT_TRUE(golden) << "missing golden file";
  std::stringstream expected;
  expected << golden.rdbuf();
  EXPECT_EQ(out, expected.str());
  EXPECT_NE(out.find("obstack bytes:                  10k"), std::string::npos);
  EXPECT_NE(out.find("obstack bytes:                  10239  ("), std::string::npos);
}

TEST(IdentifierTable, ApproximateSquareRoot) {
  EXPECT_EQ(approx_sqrt(0), 0);
  EXPECT_NEAR(approx_sqrt(2), 1.41421, 1e-4);
  EXPECT_NEAR(approx_sqrt(1e6), 1000, 1e-4);
  // Starting at 0.09 the first step is about -0.455, taking s up to 0.545 before it falls towards
  // 0.3.
  EXPECT_NEAR(approx_sqrt(0.09), 0.3, 1e-4); // below 1 the first step overshoots
}

} // namespace
