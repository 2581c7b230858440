// Tests of the file cache over real files in a temporary directory, and over buffered
// content that names no file at all.
#include "libpp/input/file_cache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

class FileCacheTest : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/file_cache_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    file_cache_line_record_limit = 0;
    file_cache_init(&cache_);
  }
  void TearDown() override {
    file_cache_release(&cache_);
    file_cache_line_record_limit = 0;
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  std::string write_file(const std::string& name, const std::string& content) {
    std::string path = dir_ + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
    return path;
  }
  // The line as a string; "<none>" for the null span.
  std::string line(const std::string& path, size_t n) {
    text_span s = read_line_num(&cache_, path.c_str(), n);
    if (s.data == nullptr) {
      EXPECT_EQ(s.length, 0u);
      return "<none>";
    }
    return std::string(s.data, s.length);
  }

  std::string dir_;
  file_cache cache_;
};

std::string numbered_lines(int count) {
  std::string s;
  for (int i = 1; i <= count; ++i)
    s += "line " + std::to_string(i) + "\n";
  return s;
}

TEST_F(FileCacheTest, LineEndingsAndTrailingNewline) {
  struct Case {
    const char* content;
    std::vector<std::string> lines; // then <none>
    bool missing_newline;
  };
  const Case cases[] = {
      {"a\nb\n", {"a", "b"}, false},
      {"a\nb", {"a", "b"}, true},
      {"a\r\nb\r\n", {"a\r", "b\r"}, false},
      {"a\rb\r", {"a", "b"}, false},
      {"a\r\rb", {"a", "", "b"}, true},
      {"\n\nx", {"", "", "x"}, true},
      {"", {}, true},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << i << ": " << testing::PrintToString(c.content));
    std::string path = write_file("f" + std::to_string(i++), c.content);
    for (size_t n = 0; n < c.lines.size(); ++n) {
      text_span s = read_line_num(&cache_, path.c_str(), n + 1);
      ASSERT_NE(s.data, nullptr) << "line " << n + 1; // also for empty lines
      EXPECT_EQ(std::string(s.data, s.length), c.lines[n]) << "line " << n + 1;
    }
    EXPECT_EQ(line(path, c.lines.size() + 1), "<none>");
    EXPECT_EQ(missing_trailing_newline_p(&cache_, path.c_str()), c.missing_newline);
  }
}

TEST_F(FileCacheTest, CrLfSplitAcrossReads) {
  // The first read fills 4096 bytes, ending in the "\r" of a "\r\n": the ending must be
  // decided after the next read, not taken for a lone "\r".
  std::string first(4095, 'x');
  std::string path = write_file("split", first + "\r\nnext\r\n");
  EXPECT_EQ(line(path, 1), first + "\r");
  EXPECT_EQ(line(path, 2), "next\r");
  EXPECT_EQ(line(path, 3), "<none>");
}

TEST_F(FileCacheTest, LongFileServedInAnyOrder) {
  std::string content = numbered_lines(5000);
  std::string path = write_file("long", content);
  const size_t order[] = {1, 4999, 2, 300, 299, 5000, 17, 4000, 3999};
  for (size_t n : order)
    EXPECT_EQ(line(path, n), "line " + std::to_string(n));
  EXPECT_EQ(line(path, 5001), "<none>");
  text_span all = file_cache_read_all_lines(&cache_, path.c_str());
  EXPECT_EQ(std::string(all.data, all.length), content);
}

TEST_F(FileCacheTest, RefusedRequests) {
  std::string path = write_file("a", "x\n");
  EXPECT_EQ(read_line_num(&cache_, nullptr, 1).data, nullptr);
  EXPECT_EQ(line(path, 0), "<none>");
  std::string missing = dir_ + "/missing";
  EXPECT_EQ(line(missing, 1), "<none>");
  EXPECT_EQ(file_cache_read_all_lines(&cache_, missing.c_str()).data, nullptr);
  EXPECT_EQ(lookup_file(&cache_, missing.c_str()), nullptr);
}

TEST_F(FileCacheTest, SeventeenthFileEvictsLeastUsedSlot) {
  std::vector<std::string> paths;
  for (int i = 0; i < 17; ++i)
    paths.push_back(write_file("f" + std::to_string(i), "file " + std::to_string(i) + "\n"));
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(line(paths[i], 1), "file " + std::to_string(i));
  // Slots were created with rising use counts; a hit on file 0 lifts it above file 1.
  EXPECT_EQ(line(paths[0], 1), "file 0");
  file_cache_slot* slot1 = lookup_file(&cache_, paths[1].c_str());
  ASSERT_NE(slot1, nullptr);
  slot1->use_count = 2; // undo the lookup's own hit
  EXPECT_EQ(line(paths[16], 1), "file 16");
  EXPECT_EQ(lookup_file(&cache_, paths[1].c_str()), nullptr);
  EXPECT_EQ(slot1->file_path, paths[16]);
  for (int i : {0, 2, 15})
    EXPECT_NE(lookup_file(&cache_, paths[i].c_str()), nullptr) << i;
}

TEST_F(FileCacheTest, EmptySlotTakenBeforeUsedOne) {
  std::string a = write_file("a", "a\n"), b = write_file("b", "b\n"), c = write_file("c", "c\n");
  EXPECT_EQ(line(a, 1), "a");
  EXPECT_EQ(line(b, 1), "b");
  forcibly_evict_file(&cache_, a.c_str());
  EXPECT_EQ(lookup_file(&cache_, a.c_str()), nullptr);
  uint32_t highest = 0;
  EXPECT_EQ(file_cache_slot_to_evict(&cache_, &highest), &cache_.slots[0]);
  EXPECT_EQ(line(c, 1), "c");
  EXPECT_EQ(cache_.slots[0].file_path, c);
  EXPECT_EQ(line(a, 1), "a"); // reopened into the next empty slot
  EXPECT_EQ(cache_.slots[2].file_path, a);
}

TEST_F(FileCacheTest, BufferedContentOpensNoFile) {
  std::string path = dir_ + "/not-on-disk.c";
  const char text[] = "int x;\r\nint y;";
  add_buffered_content(&cache_, path.c_str(), text, strlen(text));
  file_cache_slot* slot = lookup_file(&cache_, path.c_str());
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->fp, nullptr);
  EXPECT_EQ(line(path, 1), "int x;\r");
  EXPECT_EQ(line(path, 2), "int y;");
  EXPECT_EQ(line(path, 3), "<none>");
  EXPECT_TRUE(missing_trailing_newline_p(&cache_, path.c_str()));
}

TEST_F(FileCacheTest, BufferedContentReplacesLinesAlreadyRead) {
  // Lines found in the file's earlier content must not be served from the new buffer.
  std::string path = write_file("replaced", numbered_lines(400));
  EXPECT_EQ(line(path, 300), "line 300");
  add_buffered_content(&cache_, path.c_str(), "new 1\nnew 2\n", 12);
  EXPECT_EQ(line(path, 2), "new 2");
  EXPECT_EQ(line(path, 300), "<none>");
  EXPECT_EQ(line(path, 1), "new 1");
}

TEST_F(FileCacheTest, EmptyBufferedContentThenRealFile) {
  std::string path = dir_ + "/empty-buffer";
  add_buffered_content(&cache_, path.c_str(), "", 0);
  EXPECT_EQ(line(path, 1), "<none>");
  forcibly_evict_file(&cache_, path.c_str());
  // The slot keeps its empty buffer for reuse; reading a file into it must grow it.
  std::string real = write_file("real", "hello\n");
  EXPECT_EQ(line(real, 1), "hello");
}

TEST_F(FileCacheTest, BackwardJumpRestartsAtNearestRecord) {
  file_cache_tune(&cache_, 16, 1000); // one record per line
  std::string path = dir_ + "/jump";
  std::string content = numbered_lines(300);
  add_buffered_content(&cache_, path.c_str(), content.data(), content.size());
  EXPECT_EQ(line(path, 300), "line 300");
  file_cache_slot* slot = lookup_file(&cache_, path.c_str());
  ASSERT_EQ(slot->line_records.size(), 300u);
  // Line 10 left the ring long ago. Blank out lines 1 to 8: a reread from the start would
  // now find other lines, a reread from the record of line 9 finds line 10.
  size_t line9 = slot->line_records[8].start;
  for (size_t i = 0; i < line9; ++i)
    if (slot->data[i] == '\n')
      slot->data[i] = ' ';
  EXPECT_EQ(line(path, 10), "line 10");
  EXPECT_EQ(slot->line_num, 10u);
}

TEST_F(FileCacheTest, SparseRecordsWithDefaultLimit) {
  std::string path = write_file("sparse", numbered_lines(1000));
  EXPECT_EQ(line(path, 1000), "line 1000");
  file_cache_slot* slot = lookup_file(&cache_, path.c_str());
  // At most one record per hundred lines read, kept sorted and spaced evenly.
  ASSERT_GE(slot->line_records.size(), 1u);
  EXPECT_LE(slot->line_records.size(), 10u);
  for (size_t i = 1; i < slot->line_records.size(); ++i)
    EXPECT_LT(slot->line_records[i - 1].line, slot->line_records[i].line);
  EXPECT_EQ(line(path, 10), "line 10");
  EXPECT_EQ(line(path, 777), "line 777");
}

const char* latin1_callback(const char* path) {
  return strstr(path, "latin1") ? "ISO-8859-1" : nullptr;
}

TEST_F(FileCacheTest, CharsetCallbackConvertsToUtf8) {
  file_cache_set_input_context(&cache_, latin1_callback, false);
  std::string path = write_file("latin1.c", "caf\xe9\n\xe0 la\n");
  EXPECT_EQ(line(path, 1), "caf\xc3\xa9");
  EXPECT_EQ(line(path, 2), "\xc3\xa0 la");
  EXPECT_EQ(lookup_file(&cache_, path.c_str())->fp, nullptr);
  // Other files are read as they are.
  std::string plain = write_file("plain.c", "caf\xe9\n");
  EXPECT_EQ(line(plain, 1), "caf\xe9");
  // Buffered content is served as given, even for a path the callback names and that
  // does not exist.
  std::string buffered = dir_ + "/latin1-buffered.c";
  add_buffered_content(&cache_, buffered.c_str(), "b\n", 2);
  EXPECT_EQ(line(buffered, 1), "b");
}

TEST_F(FileCacheTest, SkipBom) {
  std::string path = write_file("bom", "\xef\xbb\xbfint a;\n");
  EXPECT_EQ(line(path, 1), "\xef\xbb\xbfint a;");
  file_cache_set_input_context(&cache_, nullptr, true);
  forcibly_evict_file(&cache_, path.c_str());
  EXPECT_EQ(line(path, 1), "int a;");
  text_span all = file_cache_read_all_lines(&cache_, path.c_str());
  EXPECT_EQ(std::string(all.data, all.length), "int a;\n");
}

TEST_F(FileCacheTest, Dump) {
  file_cache_tune(&cache_, 2, 0);
  add_buffered_content(&cache_, "mem.c", "a\nb", 3);
  EXPECT_EQ(line("mem.c", 2), "b");
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  file_cache_dump(&cache_, out, 0);
  fclose(out);
  EXPECT_STREQ(text, "slot[0]:\n"
                     "  file_path: mem.c\n"
                     "  fp: (nil)\n"
                     "  needs_read_p: false\n"
                     "  needs_grow_p: true\n"
                     "  use_count: 3\n"
                     "  size: 3\n"
                     "  nb_read: 3\n"
                     "  start_line_idx: 3\n"
                     "  line_num: 2\n"
                     "  missing_trailing_newline: true\n"
                     "  line records (0):\n"
                     "slot[1]:\n"
                     "  (unused)\n");
  free(text);
}

TEST(TextSpan, Subspan) {
  text_span s{"abcdef", 6};
  text_span t = subspan(s, 2, 3);
  EXPECT_EQ(std::string(t.data, t.length), "cde");
  EXPECT_EQ(subspan(s, 6, 0).length, 0u); // an empty sub-span may start at the end
  EXPECT_EQ(t[2], 'e');
  EXPECT_DEATH(subspan(s, 4, 3), "");
  EXPECT_DEATH(subspan(s, 7, 0), "");
  EXPECT_DEATH(t[3], "");
}

} // namespace
