// The reader's life cycle: creation, the language table, the option adjustments, the
// nodes the reader keeps and marks, client tables, and the small accessors.
#include "libpp/reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "libpp/lex.h"
#include "libpp/symtab.h"
#include "libpp/test_support.h"

namespace {

// Passes false as the last argument, so a missing spelling comes back as null and is not entered;
// the tests below rely on that to show that a word was never added. The cast holds because the
// tables' entries are allocated as whole cpp_ident_node records, as client_node does.
cpp_ident_node* find(cpp_processor* reader, const char* spelling) {
  return reinterpret_cast<cpp_ident_node*>(
      identifier_table_lookup(reader->ident_table, reinterpret_cast<const uint8_t*>(spelling),
                              std::strlen(spelling), false));
}

TEST(Reader, CreationState) {
  scoped_processor reader(CLK_GNUC17);
  EXPECT_EQ(reader->options.language, CLK_GNUC17);
  EXPECT_EQ(reader->keep_comments, 0);
  EXPECT_EQ(reader->first_run.limit - reader->first_run.base, first_run_size);
  EXPECT_EQ(reader->current_run, &reader->first_run);
  EXPECT_EQ(reader->next_slot, reader->first_run.base);
  EXPECT_EQ(reader->current_context, &reader->base_context);
  EXPECT_EQ(reader->clock_value, -1);
  EXPECT_EQ(reader->eof_token.kind, token_kind_eof);
  EXPECT_EQ(reader->avoid_paste_token.kind, token_kind_padding);
  EXPECT_STREQ(reader->no_search_path.name, "");
  // The aligned buffer holds the library's own pragma registry.
  EXPECT_LT(pool_buffer_room(reader->aligned_buffer), pool_buffer_min_size);
  // Nothing has been taken from the unaligned buffer yet, so its room is still the full minimum
  // size.
  EXPECT_EQ(pool_buffer_room(reader->unaligned_buffer), pool_buffer_min_size);
  EXPECT_EQ(reader->ident_table->slot_count, 8192u);
  EXPECT_EQ(reader->poison_table->slot_count, 64u);
  EXPECT_EQ(reader->ident_table->owner, reader.get());

  // Comparing addresses shows that the reader keeps the table's own nodes and not copies, so a
  // word can be recognised by its node alone.
  EXPECT_EQ(reader->defined_node, find(reader.get(), "defined"));
  EXPECT_EQ(reader->true_node, find(reader.get(), "true"));
  EXPECT_EQ(reader->false_node, find(reader.get(), "false"));
  // The flags are compared as a whole, so this also checks that no other flag is set on these
  // nodes at creation.
  EXPECT_EQ(reader->va_args_node->ident_flags, IDF_CHECK_USE);
  EXPECT_EQ(reader->va_opt_node->ident_flags, IDF_CHECK_USE);
  EXPECT_EQ(reader->defined_node->ident_flags, 0u);

  // These are the values before cpp_apply_options runs. The 2 in warn_trigraph_use is not final:
  // the ApplyOptions test shows it becoming 1 or 0 depending on language and mode. The 2 in
  // expansion_tracking is the level that get_location_within_string requires.
  const cpp_option_set& o = reader->options;
  EXPECT_EQ(o.drop_comments, 1);
  EXPECT_EQ(o.warn_trigraph_use, 2);
  EXPECT_EQ(o.expansion_tracking, 2);
  EXPECT_EQ(o.c90_compat_warning, -1);
  EXPECT_EQ(o.tab_stop, 8u);
  EXPECT_EQ(o.int_precision, 64);
  EXPECT_EQ(o.int_type_precision, 32);
  EXPECT_EQ(o.max_include_depth, 200u);
  EXPECT_STREQ(o.narrow_charset, "UTF-8");
  EXPECT_EQ(o.wide_charset, nullptr);
  EXPECT_EQ(o.normalization_level, 1);
}

TEST(Reader, SelectingAgainChangesOnlyTheLanguageFields) {
  // A reader created directly for C++26 supplies the expected values, so the test repeats no part
  // of the language table.
  scoped_processor target(CLK_GNUCXX26);
  // The starting language must leave no trace: the options are overwritten in each round, so only
  // the selection decides the result.
  for (int from : {0, 14, 27}) {
    scoped_processor reader(static_cast<c_lang>(from));
    // Every field holds a pattern; selecting C++26 must leave all but 29 of them alone.
    std::memset(&reader->options, 0x5a, sizeof reader->options);
    cpp_select_language(reader.get(), CLK_GNUCXX26);

    // The same fill pattern goes into the expected record, padding included, because the
    // comparison below is a memcmp over the whole struct and would otherwise trip over bytes that
    // belong to no field.
    cpp_option_set expected;
    std::memset(&expected, 0x5a, sizeof expected);
    expected.language = CLK_GNUCXX26;
// The 28 fields listed here and the language set above make up the 29 that may change. A field
// that cpp_select_language starts to write must be added to the list, or the memcmp fails unless
// its value happens to equal the pattern. The macro brings its own semicolon, so the entries need
// none.
#define KOB_FROM_TABLE(field) expected.field = target->options.field;
    KOB_FROM_TABLE(c99)
    KOB_FROM_TABLE(is_cxx)
    KOB_FROM_TABLE(p_exponents)
    KOB_FROM_TABLE(extended_chars_ok)
        KOB_FROM_TABLE(c11_identifier_chars) KOB_FROM_TABLE(xid_rules) KOB_FROM_TABLE(
            strict_standard) KOB_FROM_TABLE(accept_digraphs) KOB_FROM_TABLE(unicode_literals)
            KOB_FROM_TABLE(raw_strings) KOB_FROM_TABLE(literal_suffixes)
                KOB_FROM_TABLE(binary_literals) KOB_FROM_TABLE(quote_digit_separators)
                    KOB_FROM_TABLE(replace_trigraphs) KOB_FROM_TABLE(u8_char_literals)
                        KOB_FROM_TABLE(va_opt_supported) KOB_FROM_TABLE(scope_token)
                            KOB_FROM_TABLE(decimal_float_literals) KOB_FROM_TABLE(size_t_suffixes)
                                KOB_FROM_TABLE(elifdef_supported) KOB_FROM_TABLE(
                                    warning_directive_supported) KOB_FROM_TABLE(delimited_escapes)
                                    KOB_FROM_TABLE(named_escapes) KOB_FROM_TABLE(octal_o_prefix)
                                        KOB_FROM_TABLE(true_false_keywords) KOB_FROM_TABLE(
                                            embed_supported) KOB_FROM_TABLE(imaginary_literals)
                                            KOB_FROM_TABLE(c23_basic_ucns)
#undef KOB_FROM_TABLE
                                                EXPECT_EQ(std::memcmp(&reader->options, &expected,
                                                                      sizeof expected),
                                                          0)
        << from;
    // The creation defaults again, so that destruction sees a sane record.
    std::memcpy(&reader->options, &target->options, sizeof expected);
  }
}

// Each case edits the options of a fresh reader, applies them and inspects the result. The edits
// have to come between creation and cpp_apply_options, since creation fills in the defaults and
// the apply step resolves how options affect each other.
TEST(Reader, ApplyOptions) {
  struct {
    const char* name;
    c_lang language;
    std::function<void(cpp_option_set&)> set;
    std::function<void(const cpp_processor&)> check;
  } cases[] = {
      {"trigraph warning for extended C90", CLK_GNUC89, [](cpp_option_set&) {},
       [](const cpp_processor& r) { EXPECT_EQ(r.options.warn_trigraph_use, 1); }},
      {"trigraph warning for C90", CLK_STDC89, [](cpp_option_set&) {},
       [](const cpp_processor& r) { EXPECT_EQ(r.options.warn_trigraph_use, 0); }},
      {"traditional", CLK_STDC89, [](cpp_option_set& o) { o.traditional_mode = 1; },
       [](const cpp_processor& r) {
         // Traditional mode must leave both trigraph fields at 0. Plain C90 in the case above also
         // ends with the warning at 0, so this line checks the part that the mode adds.
         EXPECT_EQ(r.options.replace_trigraphs, 0);
         EXPECT_EQ(r.options.warn_trigraph_use, 0);
       }},
      {"C++ is not traditional C", CLK_CXX17, [](cpp_option_set& o) { o.warn_traditional = 1; },
       [](const cpp_processor& r) { EXPECT_EQ(r.options.warn_traditional, 0); }},
      {"C keeps the traditional warning", CLK_STDC99,
       [](cpp_option_set& o) { o.warn_traditional = 1; },
       [](const cpp_processor& r) { EXPECT_EQ(r.options.warn_traditional, 1); }},
      {"preprocessed", CLK_GNUC17,
       [](cpp_option_set& o) { o.already_preprocessed = o.traditional_mode = 1; },
       [](const cpp_processor& r) {
         // Already preprocessed input wins over traditional mode and clears it. The warning
         // therefore ends at 1 and not at the 0 of the traditional case.
         EXPECT_EQ(r.options.traditional_mode, 0);
         // Preprocessed input blocks macro expansion, unless directives_only is set as well, as
         // the next case shows.
         EXPECT_EQ(r.expansion_blocked, 1);
         EXPECT_EQ(r.options.warn_trigraph_use, 1); // the trigraph rule runs afterwards
       }},
      {"preprocessed, directives only", CLK_GNUC17,
       [](cpp_option_set& o) { o.already_preprocessed = o.directives_only = 1; },
       [](const cpp_processor& r) { EXPECT_EQ(r.expansion_blocked, 0); }},
  };
  for (const auto& c : cases) {
    // Names the case in a failure message, as all cases share the same few lines.
    SCOPED_TRACE(c.name);
    scoped_processor reader(c.language);
    c.set(reader->options);
    cpp_apply_options(reader.get());
    c.check(*reader);
  }
}

TEST(Reader, NamedOperatorsAndModuleKeywords) {
  {
    scoped_processor reader(CLK_CXX20);
    cpp_apply_options(reader.get());
    cpp_ident_node* node = find(reader.get(), "and");
    // The ASSERT form leaves the test on a null node, before the lines below would dereference it.
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->ident_flags, IDF_NAMED_OPERATOR);
    // For a named operator directive_index holds the operator's number and not a directive's. The
    // cleared is_directive bit tells the two uses apart: 15 here is the number that
    // named_operator_spelling maps back to "and", while 18 on "import" below is a directive index.
    EXPECT_EQ(node->is_directive, 0u);
    EXPECT_EQ(node->directive_index, 15u);
    EXPECT_EQ(find(reader.get(), "xor_eq")->directive_index, 35u);
    // "import" is a directive name, but no module keyword without module lines.
    cpp_ident_node* import = find(reader.get(), "import");
    ASSERT_NE(import, nullptr);
    EXPECT_EQ(import->is_directive, 1u);
    EXPECT_EQ(import->directive_index, 18u);
    EXPECT_EQ(import->ident_flags & IDF_MODULE_KEYWORD, 0u);
  }
  {
    scoped_processor reader(CLK_STDC17);
    reader->options.warn_cxx_operator_names = 1;
    cpp_apply_options(reader.get());
    // In C the word is entered only so that its use can be warned about. Without
    // IDF_NAMED_OPERATOR it remains an ordinary identifier.
    EXPECT_EQ(find(reader.get(), "and")->ident_flags, IDF_OPERATOR_WARNING | IDF_CHECK_USE);
  }
  {
    scoped_processor reader(CLK_CXX20);
    reader->options.warn_cxx_operator_names = 1;
    cpp_apply_options(reader.get());
    // In C++ the warning flags are added to the operator flag and do not replace it.
    EXPECT_EQ(find(reader.get(), "not")->ident_flags,
              IDF_OPERATOR_WARNING | IDF_CHECK_USE | IDF_NAMED_OPERATOR);
  }
  {
    // C++ with the operator words turned off, C without the warning: nothing entered.
    scoped_processor cxx(CLK_CXX20), c(CLK_STDC17);
    // Clearing the option after creation still works because the operator words are entered by
    // cpp_apply_options, not by cpp_create_processor.
    cxx->options.named_operators = 0;
    cpp_apply_options(cxx.get());
    cpp_apply_options(c.get());
    EXPECT_EQ(find(cxx.get(), "and"), nullptr);
    EXPECT_EQ(find(c.get(), "and"), nullptr);
  }
  {
    scoped_processor reader(CLK_CXX20);
    reader->options.module_lines = 1;
    cpp_apply_options(reader.get());
    cpp_ident_node* import = find(reader.get(), "import");
    // The trailing blank is part of the spelling. No identifier in source text can contain a
    // blank, so this node cannot be confused with a word the user wrote.
    cpp_ident_node* import_blank = find(reader.get(), "import ");
    ASSERT_NE(import, nullptr);
    ASSERT_NE(import_blank, nullptr);
    EXPECT_EQ(import->ident_flags, IDF_MODULE_KEYWORD);
    EXPECT_EQ(import_blank->ident_flags, 0u);
    // Each of these words fills two neighbouring slots. "import" has a separate node for the
    // spelling with the blank, at 4 and 5, while "__import" has just one node, which is stored
    // twice, at 6 and 7.
    EXPECT_EQ(reader->module_keywords[4], import);
    EXPECT_EQ(reader->module_keywords[5], import_blank);
    cpp_ident_node* legacy = find(reader.get(), "__import");
    EXPECT_EQ(legacy->ident_flags, IDF_MODULE_KEYWORD);
    EXPECT_EQ(reader->module_keywords[6], legacy);
    EXPECT_EQ(reader->module_keywords[7], legacy);
  }
}

// Client tables: the reader uses them and leaves them to the client.
std::vector<void*> client_entries;
// Allocates the whole cpp_ident_node although the table asks for an ident_entry, because the
// reader also writes the node's own fields. The memory is zeroed, so flags start out clear, and
// each pointer is remembered for the test to free.
ident_entry* client_node(ident_hash_table*) {
  client_entries.push_back(std::calloc(1, sizeof(cpp_ident_node)));
  return static_cast<ident_entry*>(client_entries.back());
}

TEST(Reader, OwnAndClientTablesAreReleasedByTheirOwners) {
  ident_hash_table* idents = identifier_table_create(10);
  ident_hash_table* poison = identifier_table_create(4);
  // The allocator must be in place before a reader gets the tables, since creating the reader
  // already enters nodes.
  idents->make_entry = poison->make_entry = client_node;
  // The second round runs on the tables the first reader has left behind, which works only if
  // destroying that reader did not release them or their nodes.
  for (int round = 0; round < 2; ++round) {
    cpp_processor* reader = cpp_create_processor(CLK_CXX23, idents, nullptr, poison);
    EXPECT_EQ(reader->ident_table, idents);
    EXPECT_EQ(reader->owns_ident_table, 0);
    EXPECT_EQ(reader->owns_poison_table, 0);
    cpp_apply_options(reader);
    cpp_destroy_processor(reader);
  }
  // The second reader found the nodes the first one entered (22 of them directive names,
  // 7 the names of the library's pragmas that are not directive names).
  EXPECT_EQ(idents->entry_count, 5u + 11u + 22u + 7u);
  // The tables hold pointers to the entries, so they go first and the entries after them.
  identifier_table_destroy(idents);
  identifier_table_destroy(poison);
  for (void* entry : client_entries)
    std::free(entry);
  // The list is used again below; entries left in it would be freed twice.
  client_entries.clear();

  // One client table and one of the reader's own.
  ident_hash_table* only = identifier_table_create(8);
  only->make_entry = client_node;
  // Ownership is decided for each table separately: a null argument makes the reader create a
  // table and release it in cpp_destroy_processor, while the client's table is left for the test
  // to destroy.
  cpp_processor* reader = cpp_create_processor(CLK_GNUC17, only, nullptr, nullptr);
  EXPECT_EQ(reader->owns_poison_table, 1);
  cpp_destroy_processor(reader);
  identifier_table_destroy(only);
  for (void* entry : client_entries)
    std::free(entry);
  client_entries.clear();
}

TEST(Reader, SmallEntries) {
  scoped_processor reader;
  cpp_ident_node* node = protect_macro_name(reader.get(), "__STDC__");
  EXPECT_EQ(node->ident_flags, IDF_PROTECTED);
  // A second call finds the existing node, so protecting a name twice does no harm.
  EXPECT_EQ(protect_macro_name(reader.get(), "__STDC__"), node);

  EXPECT_STREQ(named_operator_spelling(15), "and");
  EXPECT_STREQ(named_operator_spelling(33), "and_eq");
  EXPECT_STREQ(named_operator_spelling(1), "not");
  // A number that belongs to no named operator gives null, so callers must check before they use
  // the text.
  EXPECT_EQ(named_operator_spelling(0), nullptr);

  force_token_locations(reader.get(), 77);
  EXPECT_EQ(reader->forced_location, 77u);
  // Forcing a location for tokens does not touch the main location, which is still 0 because no
  // file has been read.
  EXPECT_EQ(cpp_main_location(reader.get()), 0u);
  line_table_record table;
  cpp_set_line_table(reader.get(), &table);
  EXPECT_EQ(reader->line_table, &table);

  // alloc_aligned advances by exactly n and chains a new block when the room is short.
  pool_buffer* first = reader->aligned_buffer;
  uint8_t* front = first->front;
  // The returned pointer is the old front of the block. 13 is not rounded up, so the next
  // allocation starts at an odd offset from it.
  EXPECT_EQ(alloc_aligned(reader.get(), 13), front);
  EXPECT_EQ(first->front, front + 13);
  alloc_aligned(reader.get(), 9000);
  // The new block becomes the head and the old one stays linked behind it, so pointers handed out
  // earlier remain valid.
  EXPECT_EQ(reader->aligned_buffer->next, first);

  cpp_client_hooks hooks;
  // Zeroing the record makes each hook that is not set below a null pointer.
  std::memset(&hooks, 0, sizeof hooks);
  hooks.remap_file_name = [](const char* name) { return name; };
  cpp_set_client_hooks(reader.get(), &hooks);
  EXPECT_EQ(cpp_get_client_hooks(reader.get())->remap_file_name, hooks.remap_file_name);
  EXPECT_EQ(cpp_get_options(reader.get()), &reader->options);
  EXPECT_EQ(cpp_get_deps(reader.get()), nullptr);

  // The charset name must be set before init_reader_converters, which reads it to choose the
  // conversions.
  reader->options.narrow_charset = "ISO-8859-1";
  // Swallows whatever the converter set-up may report; the hooks set above left this one null.
  reader->hooks.on_diagnostic = [](cpp_processor*, int32_t, int32_t, ranged_location*, const char*,
                                   va_list*) { return true; };
  init_reader_converters(reader.get());
  EXPECT_STREQ(cpp_narrow_charset_name(reader.get()), "ISO-8859-1");
  // wide_charset was never set and is null from creation, so this name is the default that the
  // reader picks itself.
  EXPECT_STREQ(cpp_wide_charset_name(reader.get()), "UTF-32BE");
}

} // namespace
