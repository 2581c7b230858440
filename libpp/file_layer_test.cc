// The file layer's lookups and file table, and the dependency writers, on exact texts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "libpp/deps.h"
#include "libpp/file_layer.h"
#include "libpp/lex.h"
#include "libpp/reader.h"

namespace {

bool quiet(cpp_processor*, int32_t, int32_t, ranged_location*, const char*, va_list*) {
  return true;
}

// A temporary directory with files, removed at the end.
struct temp_tree {
  std::string root;
  temp_tree() {
    char pattern[] = "/tmp/kob-files-XXXXXX";
    root = mkdtemp(pattern);
  }
  ~temp_tree() { std::system(("rm -rf " + root).c_str()); }
  std::string write(const std::string& name, const std::string& text) {
    std::string path = root + "/" + name;
    FILE* f = std::fopen(path.c_str(), "w");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
  }
};

// A reader of its own with a line table (the fixture holds one too).
struct scoped_fresh {
  line_table_record table{};
  cpp_processor* reader;
  scoped_fresh() {
    line_table_init(&table, BUILTINS_LOCATION);
    reader = cpp_create_processor(CLK_GNUC17, nullptr, &table);
    reader->hooks.on_diagnostic = quiet;
    cpp_apply_options(reader);
    linemap_add_ordinary_map(&table, LC_ENTER, 0, "fresh.c", 1);
  }
  ~scoped_fresh() {
    cpp_destroy_processor(reader);
    line_table_release(&table);
  }
};

class file_layer : public ::testing::Test {
protected:
  scoped_fresh fresh_;
  cpp_processor* reader_ = fresh_.reader;
  line_table_record& table_ = fresh_.table;
};

std::string written(const std::function<void(FILE*)>& write) {
  char* text = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&text, &size);
  write(stream);
  std::fclose(stream);
  std::string out(text, size);
  std::free(text);
  return out;
}

TEST_F(file_layer, RepeatedLookupOpensNothing) {
  temp_tree tree;
  tree.write("a.h", "x\n");
  cpp_search_dir dir{};
  dir.name = tree.root.c_str();
  cpp_set_search_chains(reader_, &dir, &dir, nullptr, false);
  uint64_t before = file_layer_open_count();
  cpp_source_file* first = find_file(reader_, "a.h", &dir, true, find_normal, 0);
  cpp_source_file* missing = find_file(reader_, "b.h", &dir, true, find_has_include, 0);
  uint64_t after_first = file_layer_open_count();
  EXPECT_EQ(find_file(reader_, "a.h", &dir, true, find_normal, 0), first);
  EXPECT_EQ(find_file(reader_, "b.h", &dir, true, find_has_include, 0), missing);
  EXPECT_EQ(file_layer_open_count(), after_first);
  EXPECT_GT(after_first, before);
  EXPECT_EQ(first->error_number, 0);
  EXPECT_EQ(missing->error_number, ENOENT);
  EXPECT_TRUE(cpp_file_seen(reader_, "a.h"));
  EXPECT_FALSE(cpp_file_seen(reader_, "b.h"));
  // Forgotten files are looked up, and opened, again.
  cpp_forget_files(reader_);
  EXPECT_FALSE(cpp_file_seen(reader_, "a.h"));
  find_file(reader_, "a.h", &dir, true, find_normal, 0);
  EXPECT_GT(file_layer_open_count(), after_first);
}

// The directory with the empty name (no search path) has no next directory: a name
// looked up there is tried as it stands and nowhere else, and a failed search leaves the
// name as the record's path, since no directory produced one.
TEST_F(file_layer, NoSearchPathTriesTheNameOnly) {
  temp_tree tree;
  tree.write("kob-only-in-dir.h", "x\n");
  cpp_search_dir dir{};
  dir.name = tree.root.c_str();
  cpp_set_search_chains(reader_, &dir, &dir, nullptr, false);
  EXPECT_EQ(reader_->no_search_path.next, nullptr);
  cpp_source_file* file =
      find_file(reader_, "kob-only-in-dir.h", &reader_->no_search_path, false, find_normal, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->error_number, ENOENT);
  EXPECT_STREQ(file->path, "kob-only-in-dir.h");
  cpp_source_file* searched = find_file(reader_, "kob-only-in-dir.h", &dir, false, find_normal, 0);
  EXPECT_EQ(searched->error_number, 0);
  cpp_source_file* missing = find_file(reader_, "kob-nowhere.h", &dir, true, find_normal, 0);
  EXPECT_EQ(missing->error_number, ENOENT);
  EXPECT_STREQ(missing->path, "kob-nowhere.h");
}

// A "header.kob" map read for a directory of the client's chain belongs to the reader, which
// frees it (the sanitizer run sees a leak otherwise), and maps the header's name to its path.
TEST_F(file_layer, HeaderMapOfAClientDirectory) {
  temp_tree tree;
  tree.write("header.kob", "sub/a.h b.h\n");
  tree.write("b.h", "mapped\n");
  cpp_search_dir dir{};
  dir.name = tree.root.c_str();
  cpp_set_search_chains(reader_, &dir, &dir, nullptr, false);
  reader_->options.remap_header_names = 1;
  cpp_source_file* file = find_file(reader_, "sub/a.h", &dir, true, find_normal, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->error_number, 0);
  EXPECT_EQ(std::string(file->path), tree.root + "/b.h");
}

// More names than the tables' first 127 slots and a lookup block's 127 entries: every
// answer, found or missing, stays cached across the growth.
TEST_F(file_layer, ManyNamesStayCached) {
  temp_tree tree;
  cpp_search_dir dir{};
  dir.name = tree.root.c_str();
  cpp_set_search_chains(reader_, &dir, &dir, nullptr, false);
  std::vector<cpp_source_file*> found, missing;
  for (int i = 0; i < 300; ++i) {
    std::string name = "h" + std::to_string(i) + ".h";
    tree.write(name, "x\n");
    found.push_back(find_file(reader_, name.c_str(), &dir, true, find_normal, 0));
    missing.push_back(find_file(reader_, ("no" + name).c_str(), &dir, true, find_has_include, 0));
  }
  uint64_t opens = file_layer_open_count();
  for (int i = 0; i < 300; ++i) {
    std::string name = "h" + std::to_string(i) + ".h";
    EXPECT_EQ(find_file(reader_, name.c_str(), &dir, true, find_normal, 0), found[i]) << name;
    EXPECT_EQ(find_file(reader_, ("no" + name).c_str(), &dir, true, find_has_include, 0),
              missing[i])
        << name;
    EXPECT_TRUE(cpp_file_seen(reader_, name.c_str())) << name;
    EXPECT_FALSE(cpp_file_seen(reader_, ("no" + name).c_str())) << name;
  }
  EXPECT_EQ(file_layer_open_count(), opens);
  // A name that only the missing-path table knows is not opened from the same directory.
  cpp_search_dir other{};
  other.name = tree.root.c_str();
  find_file(reader_, "noh7.h", &other, true, find_has_include, 0);
  EXPECT_EQ(file_layer_open_count(), opens);
}

// Reads a main file to its end with the reader's search chains; answers the tokens read.
size_t preprocess(cpp_processor* reader, const std::string& main_file) {
  size_t tokens = 0;
  if (cpp_open_main_file(reader, main_file.c_str(), false) == nullptr)
    return 0;
  for (;;) {
    const cpp_lexeme* token = get_expanded_token(reader);
    if (token->kind == kind_byte(tk::EOF_TOKEN))
      break;
    tokens += token->kind != kind_byte(tk::PADDING);
  }
  return tokens;
}

// #import of distinct headers that share a size and a modification time compares each with
// every earlier one, yet reads each file once; an identical copy is still left out.
TEST_F(file_layer, ImportOfSameSizeAndTimeReadsEachFileOnce) {
  temp_tree tree;
  struct timeval times[2] = {{1000000000, 0}, {1000000000, 0}};
  std::string main_text;
  for (int i = 0; i < 40; ++i) {
    char name[16], body[16];
    std::snprintf(name, sizeof name, "i%02d.h", i);
    std::snprintf(body, sizeof body, "int i%02d;\n", i);
    utimes(tree.write(name, body).c_str(), times);
    main_text += std::string("#import \"") + name + "\"\n";
  }
  utimes(tree.write("copy.h", "int i07;\n").c_str(), times);
  main_text += "#import \"copy.h\"\n";
  std::string main_file = tree.write("m.c", main_text);
  uint64_t before = file_layer_open_count();
  EXPECT_EQ(preprocess(reader_, main_file), 40u * 3);
  // The main file and each header, one more read of the first header (its digest was not
  // needed while it had no partner) and one of the copy's twin, to confirm the match byte
  // by byte.
  EXPECT_EQ(file_layer_open_count() - before, 1u + 41u + 2u);
}

TEST_F(file_layer, HasHeaderAndFileDates) {
  temp_tree tree;
  struct timeval old_times[2] = {{1000000000, 0}, {1000000000, 0}};
  struct timeval new_times[2] = {{1000000100, 0}, {1000000100, 0}};
  mkdir((tree.root + "/inc").c_str(), 0777);
  utimes(tree.write("inc/new.h", "").c_str(), new_times);
  utimes(tree.write("inc/old.h", "").c_str(), old_times);
  std::string main_file = tree.write("m.c", "x\n");
  utimes(main_file.c_str(), old_times);
  std::string inc = tree.root + "/inc";
  cpp_search_dir dir{};
  dir.name = inc.c_str();
  cpp_set_search_chains(reader_, &dir, &dir, nullptr, false);
  ASSERT_NE(cpp_open_main_file(reader_, main_file.c_str(), false), nullptr);

  EXPECT_TRUE(has_header(reader_, "new.h", true, include_directive));
  EXPECT_FALSE(has_header(reader_, "none.h", true, include_directive));
  // From the main file's own directory first.
  EXPECT_TRUE(has_header(reader_, "m.c", false, include_directive));
  EXPECT_TRUE(has_header(reader_, main_file.c_str(), false, include_directive));

  EXPECT_EQ(compare_file_dates(reader_, "new.h", true), 1);
  EXPECT_EQ(compare_file_dates(reader_, "old.h", true), 0);
  EXPECT_EQ(compare_file_dates(reader_, "m.c", false), 0);
  EXPECT_EQ(compare_file_dates(reader_, "none.h", true), -1);
  // No bracket chain: no start directory, nothing is found.
  cpp_set_search_chains(reader_, nullptr, nullptr, nullptr, false);
  EXPECT_EQ(compare_file_dates(reader_, "new.h", true), -1);
  EXPECT_FALSE(has_header(reader_, "new.h", true, include_directive));
}

TEST_F(file_layer, SavedTableLayoutAndLoadedTableKeepsCopyOut) {
  temp_tree tree;
  std::string a = tree.write("a.h", "same\n");
  std::string b = tree.write("b.h", "same\n");
  cpp_source_file* file =
      find_file(reader_, a.c_str(), &reader_->no_search_path, false, find_normal, 0);
  mark_once_only(reader_, file);
  ASSERT_TRUE(stack_source_file(reader_, file, include_directive, 0));
  cpp_pop_text_buffer(reader_);

  char* text = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&text, &size);
  ASSERT_TRUE(save_file_table(reader_, stream));
  std::fclose(stream);
  ASSERT_EQ(size, 16u + 32u);
  uint64_t count;
  std::memcpy(&count, text, 8);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(text[8], 1); // some entry is once-only
  int64_t length;
  std::memcpy(&length, text + 16, 8);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(text[16 + 24], 1);

  std::string table = tree.write("table", std::string(text, size));
  std::free(text);
  FILE* in = std::fopen(table.c_str(), "rb");
  ASSERT_TRUE(load_file_table(reader_, in));
  std::fclose(in);
  // A fresh reader: the copy matches the loaded once-only entry and is not stacked.
  scoped_fresh fresh;
  cpp_source_file* copy =
      find_file(fresh.reader, b.c_str(), &fresh.reader->no_search_path, false, find_normal, 0);
  EXPECT_FALSE(stack_source_file(fresh.reader, copy, include_directive, 0));
  EXPECT_TRUE(copy->once_only);
}

TEST(file_table, CorruptCountFailsTheRead) {
  temp_tree tree;
  std::string header(16, '\0');
  uint64_t huge = ~uint64_t{0} / 2;
  std::memcpy(header.data(), &huge, 8);
  std::string path = tree.write("t", header + std::string(32, '\0'));
  FILE* in = std::fopen(path.c_str(), "rb");
  EXPECT_FALSE(load_file_table(nullptr, in));
  std::fclose(in);
}

TEST(deps, MakeRulesQuotingTargetsAndVpath) {
  scoped_fresh fresh;
  fresh.reader->options.deps_style = 2;
  fresh.reader->options.deps_phony_targets = 1;
  deps_collector* deps = cpp_get_deps(fresh.reader);
  deps_add_vpath(deps, "src");
  deps_push_target(deps, "q.o", true);
  deps_push_target(deps, "raw$$.o", false);
  for (const char* name : {"m.c", "src/a.h", "src/../b.h", "././c.h", "x\\ y.h", "t\ty.h"})
    deps_push_dependency(deps, name);
  EXPECT_EQ(written([&](FILE* s) { make_write(fresh.reader, s, 0); }),
            "raw$$.o q.o: m.c a.h src/../b.h c.h x\\\\\\ y.h t\\\ty.h\n"
            "a.h:\nsrc/../b.h:\nc.h:\nx\\\\\\ y.h:\nt\\\ty.h:\n");
  // Wrapping: a name that would end past the column starts a new line; 20 counts as 34.
  EXPECT_EQ(written([&](FILE* s) { make_write(fresh.reader, s, 20); }).substr(0, 40),
            "raw$$.o q.o: m.c a.h src/../b.h c.h \\\n x");
}

TEST(deps, DefaultTargets) {
  for (auto [source, target] : {std::pair{"dir/a.c", "a.o"}, std::pair{"", "-"},
                                std::pair{"noext", "noext.o"}, std::pair{"x.tar.gz", "x.tar.o"}}) {
    deps_collector* deps = deps_new();
    deps_set_default_target(deps, source);
    ASSERT_EQ(deps->targets.count, 1u);
    EXPECT_STREQ(deps->targets.data[0], target);
    deps_delete(deps);
  }
}

TEST(deps, ModuleRules) {
  scoped_fresh fresh;
  fresh.reader->options.deps_style = 2;
  fresh.reader->options.deps_module_rules = 1;
  deps_collector* deps = cpp_get_deps(fresh.reader);
  deps_push_target(deps, "a.o", true);
  deps_push_dependency(deps, "a.cc");
  deps_add_module_target(deps, "M", "M.cmi", false, true);
  EXPECT_EQ(written([&](FILE* s) { make_write(fresh.reader, s, 72); }), "a.o M.cmi: a.cc\n"
                                                                        "M.c++-module: M.cmi\n"
                                                                        ".PHONY: M.c++-module\n"
                                                                        "M.cmi:| a.o\n");
}

TEST(deps, P1689WithModulesAndBadUtf8) {
  deps_collector* deps = deps_new();
  deps_push_output(deps, "a.o", true);
  deps_push_module_import(deps, "B");
  deps_push_module_import(deps, "C\xff");
  deps_add_module_target(deps, "A\"", "A.cmi", false, true);
  EXPECT_EQ(written([&](FILE* s) { write_p1689(deps, s); }),
            "{\n\"rules\": [\n{\n\"primary-output\": \"a.o\",\n"
            "\"provides\": [\n{\n\"logical-name\": \"A\\\"\",\n\"is-interface\": true\n}\n],\n"
            "\"requires\": [\n{\n\"logical-name\": \"B\"\n}\n,\n{\n\"logical-name\": "
            "\"C\\u00ff\"\n}\n]\n}\n],\n\"version\": 0,\n\"revision\": 0\n}\n");
  deps_delete(deps);
}

TEST(deps, PchStreamRoundTripAndCutShort) {
  deps_collector* deps = deps_new();
  deps_push_dependency(deps, "own.c");
  deps_push_dependency(deps, "a.h");
  char* text = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&text, &size);
  ASSERT_EQ(deps_write_to_pch(deps, stream), 0);
  std::fclose(stream);
  deps_delete(deps);

  temp_tree tree;
  std::string whole = tree.write("whole", std::string(text, size));
  std::string cut = tree.write("cut", std::string(text, size - 1));
  std::free(text);
  deps_collector* back = deps_new();
  FILE* in = std::fopen(whole.c_str(), "rb");
  EXPECT_EQ(deps_read_from_pch(back, in, "own.c"), 0);
  std::fclose(in);
  ASSERT_EQ(back->dependencies.count, 1u);
  EXPECT_STREQ(back->dependencies.data[0], "a.h");
  in = std::fopen(cut.c_str(), "rb");
  EXPECT_EQ(deps_read_from_pch(back, in, nullptr), -1);
  std::fclose(in);
  deps_delete(back);
}

} // namespace
