// The common option handler, driven the way the dispatcher drives it: each option text is
// decoded, its variable stored by the table (marking the explicit-set twin), then handed to
// common_handle_option. Tables pair option lists with the messages and values they give.
#include "options/common_handler.h"

#include <csignal>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/context.h"
#include "options/debug_sanitize.h"
#include "options/handler_test_support.h"

namespace {

// Options are decoded under this mask in every test here, even when the handler itself is given a
// narrower one; DriverMaskLeavesDriverOptionsAlone depends on that difference.
constexpr unsigned all_classes = class_language_mask | class_common | class_target;

// What one run leaves behind. `results` gets one entry per handled option, in order, so results[0]
// belongs to the first option only if that option decoded. Nothing here frees
// `ignored_attribute_list`, so a caller whose options can create that list releases it.
struct handler_run {
  option_values values;
  option_values explicit_set;
  std::vector<bool> results;
  std::string messages;
};

// The set is built on the first call and lives for the rest of the process, so the pointer handed
// to the handler stays valid. Its single entry ties common_handle_option to class_common.
const option_handler_set& common_handlers() {
  static option_handler_set set = [] {
    option_handler_set s = {};
    s.handler_count = 1;
    s.handlers[0] = {common_handle_option, class_common};
    return s;
  }();
  return set;
}

// Decodes and handles each option in turn; stderr is captured. With store false the
// generic variable store is skipped (to see what the handler alone does with the value).
handler_run run_options(std::vector<const char*> options, unsigned mask = all_classes,
                        bool store = true) {
  // init_options_struct needs the option obstack. The check on `chunk` sets it up once and lets
  // later runs share it.
  if (!option_obstack.chunk)
    option_obstack_init();
  handler_run run;
  // Both structures start afresh for each run, but diagnostics::global_context does not: what an
  // option changes there carries over into later runs and tests.
  init_options_struct(&run.values, &run.explicit_set);
  testing::internal::CaptureStderr();
  // The null ends the loop below. The vector is taken by value, so the caller's table row does not
  // gain this extra element.
  options.push_back(nullptr);
  for (size_t i = 0; options[i];) {
    decoded_option d;
    // `used` is the number of elements the option took up. The loop advances by at least 1 even
    // when it is 0, so an option that cannot be decoded cannot stall the run.
    size_t used = decode_cmdline_option(&options[i], all_classes, &d);
    std::string text = options[i];
    // Position 2 follows the dash and the option letter. For example, "-fno-sanitize=all" has
    // "no-" there, and "-f" plus the text from position 5 gives "-fsanitize=all". A length over 5
    // makes sure that something follows the "no-".
    if (d.option_index >= option_count && text.size() > 5 && text.compare(2, 3, "no-") == 0) {
      // A negative form the table refuses to decode: hand the handler the positive row
      // with value 0, as the dispatcher would.
      std::string positive = text.substr(0, 2) + text.substr(5);
      const char* elements[] = {positive.c_str(), nullptr};
      decode_cmdline_option(elements, all_classes, &d);
      // `d` is used after this block, while `positive`, whose text the argument may point into, is
      // destroyed at its end. The argument is therefore rebuilt first, with a missing one turned
      // into an empty string.
      d.argument = options_concat(d.argument ? d.argument : "", nullptr);
      d.value = 0;
    }
    // EXPECT_LT records the failure but does not stop the run. The test below is what keeps a bad
    // index away from option_table, and such an option adds no entry to `results`.
    EXPECT_LT(d.option_index, option_count) << options[i];
    if (d.option_index >= option_count) {
      i += used ? used : 1;
      continue;
    }
    // The store comes before the handler, so the handler sees the new value and the explicit-set
    // mark already in place. Options without a variable of their own go straight to the handler.
    if (store && option_table[d.option_index].variable_offset != option_no_variable)
      set_option_variable(&run.values, &run.explicit_set, d.option_index, d.value, d.argument, 0, 0,
                          diagnostics::global_context, d.mask);
    // `mask` limits only this call, since decoding has already been done with all_classes. The
    // last argument is the target hook, null here; HelpCallsTheHookAndPrints passes a real one.
    run.results.push_back(common_handle_option(&run.values, &run.explicit_set, &d, mask, 0, 0,
                                               &common_handlers(), diagnostics::global_context,
                                               nullptr));
    i += used ? used : 1;
  }
  // The capture spans all options of the run, so the text cannot tell which of them wrote a
  // message.
  run.messages = with_plain_quotes(testing::internal::GetCapturedStderr());
  return run;
}

// -Wno-error=NAME: the dispatcher hands the handler -Werror= with value 0.
handler_run run_no_error(const char* name) {
  // The option is built directly and not stored through the table, so any change in `values`
  // beyond the defaults is the handler's own. The option obstack must already be set up, which an
  // earlier run_options call does.
  handler_run run;
  init_options_struct(&run.values, &run.explicit_set);
  decoded_option d;
  make_decoded_option(opt_Werror_eq_, name, 0, all_classes, &d);
  testing::internal::CaptureStderr();
  run.results.push_back(common_handle_option(&run.values, &run.explicit_set, &d, all_classes, 0, 0,
                                             &common_handlers(), diagnostics::global_context,
                                             nullptr));
  run.messages = with_plain_quotes(testing::internal::GetCapturedStderr());
  return run;
}

using CommonHandler = handler_test;

// Used only to label failures with the options of the failing row.
std::string joined(const std::vector<const char*>& options) {
  std::string s;
  for (const char* o : options)
    s += std::string(o) + " ";
  return s;
}

// Each row gets its own run, and its text needs to appear only somewhere in the output. Where a
// row ends in "\n", the newline matters: it proves that the message stops there, without a "did
// you mean" suggestion after it.
TEST_F(CommonHandler, Messages) {
  struct {
    std::vector<const char*> options;
    const char* message; // a part of what stderr shows
  } cases[] = {
      {{"-Werror=unused-variablx"},
       "'-Werror=unused-variablx': no option '-Wunused-variablx'; did you mean "
       "'-Wunused-variable'?"},
      {{"-Werror=zqxjkvbw"}, "'-Werror=zqxjkvbw': no option '-Wzqxjkvbw'\n"},
      {{"-Werror=l,foo"}, "'-Werror=l,foo': '-Wl,foo' is not an option that controls warnings"},
      {{"-fpack-struct=3"}, "structure alignment must be a small power of two, not 3"},
      {{"-fpack-struct=0"}, "structure alignment must be a small power of two, not 0"},
      {{"-fpack-struct=32"}, "structure alignment must be a small power of two, not 32"},
      {{"-gdwarf4"},
       "'-gdwarf4' is ambiguous; use '-gdwarf-4' for DWARF version or '-gdwarf' '-g4' for "
       "debug level"},
      {{"-fstack-check=bogus"}, "warning: unknown stack check parameter 'bogus'"},
      {{"-dZ"}, "warning: unrecognized kob debugging option: Z"},
      {{"-flto=0"}, "unrecognized argument to '-flto=' option: '0'"},
      {{"-foffload-abi=lp64"}, "'-foffload-abi' option can be specified only for offload compiler"},
      {{"-foffload-abi-host-opts=x"},
       "'-foffload-abi-host-opts' option can be specified only for offload compiler"},
      {{"-Wattributes=foo::bar"},
       "arguments ignored for '-Wattributes='; use '-Wno-attributes=' instead"},
      {{"-Wno-attributes=foo::bar,"}, "trailing ',' in arguments for '-Wno-attributes='"},
      {{"-fsanitize=adress"},
       "unrecognized argument to '-fsanitize=' option: 'adress'; did you mean 'address'?"},
      {{"-fno-sanitize=user-address"},
       "unrecognized argument to '-fno-sanitize=' option: 'user-address'"},
      {{"-fno-sanitize=adress"},
       "unrecognized argument to '-fno-sanitize=' option: 'adress'; did you mean 'address'?"},
      {{"-fsanitize-trap=vpt"}, "unrecognized argument to '-fsanitize-trap=' option: 'vpt'\n"},
      // "unreachable" cannot recover, so it is not offered.
      {{"-fsanitize-recover=unreachabl"},
       "unrecognized argument to '-fsanitize-recover=' option: 'unreachabl'\n"},
      {{"-fsanitize-recover=thred"},
       "unrecognized argument to '-fsanitize-recover=' option: "
       "'thred'\n"},
      {{"-fsanitize=all"}, "'-fsanitize=all' option is not valid"},
      {{"-fsanitize-trap=vptr"}, "'-fsanitize-trap=vptr' is not supported"},
      {{"-gctf", "-gbtf"}, "debug format 'btf' conflicts with prior selection"},
      {{"-gbtf2"}, "unrecognized btf debug output level '2'"},
      {{"-g4"}, "debug output level '4' is too high"},
      {{"-gfoo"}, "unrecognized debug output level 'foo'"},
      {{"-fzero-call-used-regs=Used"}, "unrecognized argument to '-fzero-call-used-regs=': 'Used'"},
      {{"-falign-loops=8:8:8:8:8"},
       "invalid number of arguments for '-falign-loops' option: "
       "'8:8:8:8:8'"},
      {{"-falign-jumps=70000"}, "'-falign-jumps' is not between 0 and 65536"},
      {{"-falign-labels=8x"}, "invalid arguments for '-falign-labels' option: '8x'"},
      {{"-fpatchable-function-entry=2,3"}, "invalid arguments for '-fpatchable-function-entry'"},
  };
  for (const auto& c : cases) {
    handler_run run = run_options(c.options);
    EXPECT_NE(run.messages.find(c.message), std::string::npos)
        << joined(c.options) << "\ngave: " << run.messages;
  }
}

// The counterpart of Messages: stderr must stay empty and the handler must return true for every
// option. Several rows sit next to a rejected neighbour, such as -fpack-struct=16 against 32, or
// -gctf with -gdwarf against -gctf with -gbtf.
TEST_F(CommonHandler, AcceptedWithoutMessage) {
  const std::vector<const char*> cases[] = {
      {"-fpack-struct=1"},
      {"-fpack-struct=16"},
      {"-gctf", "-gdwarf"},
      {"-g", "-gdwarf-4"},
      {"-flto=auto"},
      {"-flto=jobserver"},
      {"-flto=none"},
      {"-flto=4"},
      {"-fpatchable-function-entry=3,2"},
      {"-fpatchable-function-entry=5"},
      {"-fzero-call-used-regs=used-gpr"},
      {"-fsanitize=address,undefined,,"},
      {"-Werror=unused-variable"},
      {"-Wno-attributes=a,b"},
      {"-O2"},
      {"-fuse-ld=lld"},
      {"-fcallgraph-info=su,da"},
      {"-ffast-math"},
  };
  for (const auto& c : cases) {
    handler_run run = run_options(c);
    EXPECT_EQ(run.messages, "") << joined(c);
    for (bool r : run.results)
      EXPECT_TRUE(r) << joined(c);
    // The -Wno-attributes= row makes the handler create this list, and handler_run does not
    // release it.
    vec_free(run.values.ignored_attribute_list);
  }
}

// Each row runs its options in order and then checks the final state, so pairs of rows with the
// same options swapped show whether order matters. An empty option list checks the built-in
// defaults.
TEST_F(CommonHandler, Values) {
  using check = std::function<void(const handler_run&)>;
  struct {
    std::vector<const char*> options;
    check expect;
  } cases[] = {
      {{"-fsanitize=address,undefined,,"},
       [](const handler_run& r) {
         // The empty elements after the trailing commas add nothing. The low two bits equal the
         // 0x3 that the next row expects, and the remaining bits come from `undefined`.
         EXPECT_EQ(r.values.sanitize_set, 0x37e7fe3u);
         EXPECT_NE(r.explicit_set.sanitize_set, 0u);
       }},
      {{"-fsanitize=address", "-fno-sanitize=kernel-address"},
       [](const handler_run& r) { EXPECT_EQ(r.values.sanitize_set, 0x3u); }},
      {{"-fsanitize=undefined", "-fno-sanitize=all"},
       [](const handler_run& r) { EXPECT_EQ(r.values.sanitize_set, 0u); }},
      {{}, [](const handler_run& r) { EXPECT_EQ(r.values.sanitize_recover_set, 0x43fff6e4u); }},
      {{"-fno-sanitize-recover=all", "-fsanitize-recover=all"},
       [](const handler_run& r) {
         // The value needs 64 bits, hence the suffix. Even `all` leaves bits 3, 4, 8, 11, 31 and
         // 32 clear, so asking to recover from everything does not set the whole mask.
         EXPECT_EQ(r.values.sanitize_recover_set, 0xfffffffe7ffff6e7ull);
       }},
      {{"-fno-sanitize-recover=all", "-fsanitize-recover=undefined"},
       [](const handler_run& r) { EXPECT_EQ(r.values.sanitize_recover_set, 0x37e76e0u); }},
      {{"-fno-sanitize-recover"},
       [](const handler_run& r) { EXPECT_EQ(r.values.sanitize_recover_set & 0x3ffffe0u, 0u); }},
      {{"-fno-sanitize-recover=all", "-fsanitize-recover"},
       [](const handler_run& r) { EXPECT_EQ(r.values.sanitize_recover_set, 0x3fff6e0u); }},
      {{"-fsanitize-trap=all", "-fno-sanitize-trap=shift"},
       [](const handler_run& r) { EXPECT_EQ(r.values.sanitize_trap_set, 0x3ffff80u); }},
      {{"-fsanitize-trap", "-fno-sanitize-trap"},
       [](const handler_run& r) { EXPECT_EQ(r.values.sanitize_trap_set, 0u); }},
      {{"-fsanitize=kernel-address", "--param=asan-stack=1"},
       [](const handler_run& r) {
         // These four parameters were not given by the user and end at 0 with kernel-address. The
         // next row gives asan-stack before the sanitizer and expects its 1 to survive, so a
         // user's own setting must not be overwritten.
         EXPECT_EQ(r.values.param_asan_globals, 0);
         EXPECT_EQ(r.values.param_asan_instrumentation_with_call_threshold, 0);
         EXPECT_EQ(r.values.param_asan_instrument_allocas, 0);
         EXPECT_EQ(r.values.param_asan_use_after_return, 0);
       }},
      {{"--param=asan-stack=1", "-fsanitize=kernel-address"},
       [](const handler_run& r) { EXPECT_EQ(r.values.param_asan_stack, 1); }},
      {{"-fcallgraph-info=su,da"},
       [](const handler_run& r) {
         // The values are bits: the su,xx row shows 2 for `su`, so `da` adds 4 and the sum is 6.
         // The option without a list gives 1.
         EXPECT_EQ(r.values.callgraph_info, 6);
         EXPECT_EQ(r.values.stack_usage_wanted, 1);
       }},
      {{"-fcallgraph-info=su,xx"},
       [](const handler_run& r) {
         // An unknown element makes the handler return false, but the elements before it have
         // already taken effect, so the 2 from `su` remains.
         EXPECT_FALSE(r.results[0]);
         EXPECT_EQ(r.values.callgraph_info, 2);
       }},
      {{"-fcallgraph-info"}, [](const handler_run& r) { EXPECT_EQ(r.values.callgraph_info, 1); }},
      {{"-gctf", "-gbtf"},
       [](const handler_run& r) {
         // Formats are bits too. This pair conflicts, and the result holds only 16: the earlier
         // ctf choice is replaced, not added to.
         EXPECT_EQ(r.values.debug_format_set, 16);
         EXPECT_EQ(r.values.debug_level, 2);
       }},
      {{"-gctf", "-gdwarf"},
       [](const handler_run& r) {
         // Unlike btf, ctf can stand beside dwarf. Dwarf alone is 2, as the next row shows, so ctf
         // contributes 8 and the set is 10.
         EXPECT_EQ(r.values.debug_format_set, 10);
         EXPECT_EQ(r.values.ctf_level, 2);
         EXPECT_EQ(r.values.debug_level, 2);
       }},
      {{"-g", "-gdwarf-4"},
       [](const handler_run& r) {
         // The second option keeps the format chosen by -g and changes only the version, from the
         // default 5 to 4.
         EXPECT_EQ(r.values.debug_format_set, 2);
         EXPECT_EQ(r.values.debug_dwarf_value, 4);
       }},
      {{"-g1", "-g"}, [](const handler_run& r) { EXPECT_EQ(r.values.debug_level, 2); }},
      {{"-g3", "-g"}, [](const handler_run& r) { EXPECT_EQ(r.values.debug_level, 3); }},
      {{"-fpack-struct=8"},
       [](const handler_run& r) { EXPECT_EQ(r.values.max_field_alignment, 8); }},
      {{"-fpack-struct=4", "-fpack-struct=3"},
       [](const handler_run& r) { EXPECT_EQ(r.values.max_field_alignment, 4); }},
      {{"-fstack-check=specific", "-fstack-check=bogus"},
       [](const handler_run& r) { EXPECT_EQ(r.values.stack_check, 2); }},
      {{"-fzero-call-used-regs=used-gpr"},
       [](const handler_run& r) { EXPECT_EQ(r.values.zero_call_used_regs, 0x16); }},
      {{"-falign-loops=0"},
       [](const handler_run& r) {
         // An argument of 0 leaves the flag on but keeps no text.
         EXPECT_EQ(r.values.flag_align_loops, 1);
         EXPECT_EQ(r.values.flag_align_loops_text, nullptr);
       }},
      {{"-fprofile-use", "-fno-tracer"},
       [](const handler_run& r) {
         // Here the later -fno-tracer undoes one flag that profile use implies while the others
         // stay on. The next row swaps the options and still expects 0, so implied settings must
         // respect what the user set explicitly, whichever comes first.
         EXPECT_EQ(r.values.flag_tracer, 0);
         EXPECT_EQ(r.values.flag_branch_probabilities, 1);
         EXPECT_EQ(r.values.flag_ipa_cp_clone, 1);
       }},
      {{"-fno-tracer", "-fprofile-use"},
       [](const handler_run& r) { EXPECT_EQ(r.values.flag_tracer, 0); }},
      {{"-fprofile-use=dir"},
       [](const handler_run& r) {
         // The form with an argument stores the directory and also acts as plain -fprofile-use,
         // implied flags included. Speculative devirtualization is the one checked here for being
         // off.
         EXPECT_STREQ(r.values.flag_profile_dir, "dir");
         EXPECT_EQ(r.values.flag_profile_use, 1);
         EXPECT_EQ(r.values.flag_tracer, 1);
         EXPECT_EQ(r.values.flag_devirtualize_speculatively, 0);
       }},
      {{"-fprofile-generate=pd"},
       [](const handler_run& r) {
         EXPECT_STREQ(r.values.flag_profile_dir, "pd");
         EXPECT_EQ(r.values.flag_profile_arcs, 1);
       }},
      {{"-fauto-profile=ap"},
       [](const handler_run& r) {
         EXPECT_STREQ(r.values.flag_auto_profile_text, "ap");
         EXPECT_EQ(r.values.flag_profile_correction, 1);
       }},
      {{"-fprofile-info-section"},
       [](const handler_run& r) {
         // With no section named in the option, the handler has to supply this default.
         EXPECT_STREQ(r.values.flag_profile_info_section_text, ".olmcov_info");
       }},
      {{"-ffast-math"},
       [](const handler_run& r) {
         // One option fans out to many variables, some switched on and some off. flag_cx_method
         // starts at 1, as StartingState shows, so the 0 is a real change.
         EXPECT_EQ(r.values.flag_unsafe_math_optimizations, 1);
         EXPECT_EQ(r.values.flag_trapping_math, 0);
         EXPECT_EQ(r.values.flag_associative_math, 1);
         EXPECT_EQ(r.values.flag_math_errno, 0);
         EXPECT_EQ(r.values.flag_cx_method, 0);
         EXPECT_EQ(r.values.flag_excess_precision, 1);
       }},
      {{"-fwrapv", "-ftrapv"},
       [](const handler_run& r) {
         // Wrapping and trapping exclude each other, and the later option wins by clearing the
         // earlier one.
         EXPECT_EQ(r.values.flag_wrapv, 0);
         EXPECT_EQ(r.values.flag_trapv, 1);
       }},
      {{"-ftrapv", "-fno-strict-overflow"},
       [](const handler_run& r) {
         // -fno-strict-overflow turns on both kinds of wrapping, so it also has to clear the
         // trapping requested before it.
         EXPECT_EQ(r.values.flag_wrapv, 1);
         EXPECT_EQ(r.values.flag_wrapv_pointer, 1);
         EXPECT_EQ(r.values.flag_trapv, 0);
       }},
      {{"-finline-limit=101"},
       [](const handler_run& r) {
         // The limit is halved with integer division: 101 / 2 gives 50 for both parameters.
         EXPECT_EQ(r.values.param_max_inline_insns_single, 50);
         EXPECT_EQ(r.values.param_max_inline_insns_auto, 50);
       }},
      {{"-fno-ipa-icf"},
       [](const handler_run& r) {
         EXPECT_EQ(r.values.flag_ipa_icf_functions, 0);
         EXPECT_EQ(r.values.flag_ipa_icf_variables, 0);
       }},
      {{"-fsched-stalled-insns=0"},
       [](const handler_run& r) { EXPECT_EQ(r.values.flag_sched_stalled_insns, -1); }},
      {{"-flto"}, [](const handler_run& r) { EXPECT_STREQ(r.values.flag_lto_text, ""); }},
      {{"-Wno-attributes=a\\,b,c", "-Wno-attributes=d"},
       [](const handler_run& r) {
         // The assertions guard the element reads below. A failing one leaves only this lambda, so
         // the loop still frees the list.
         ASSERT_NE(r.values.ignored_attribute_list, nullptr);
         // Three elements from two options: the escaped comma keeps "a,b" whole, "c" follows it,
         // and the second option appends "d" to the same list instead of starting a new one.
         ASSERT_EQ(r.values.ignored_attribute_list->length(), 3u);
         EXPECT_STREQ((*r.values.ignored_attribute_list)[0], "a,b");
         EXPECT_STREQ((*r.values.ignored_attribute_list)[1], "c");
         EXPECT_STREQ((*r.values.ignored_attribute_list)[2], "d");
       }},
      {{"-Wstack-usage=100"},
       [](const handler_run& r) { EXPECT_EQ(r.values.stack_usage_wanted, 1); }},
      {{"-fstack-usage"}, [](const handler_run& r) { EXPECT_EQ(r.values.stack_usage_wanted, 1); }},
      {{"-dAPxa"},
       [](const handler_run& r) {
         // Letters after -d are handled one by one. Four letters are given and five fields
         // checked, so a letter may set more than one field.
         EXPECT_EQ(r.values.asm_debug_comments, 1);
         EXPECT_EQ(r.values.asm_insn_names, 1);
         EXPECT_EQ(r.values.asm_rtl_dump, 1);
         EXPECT_EQ(r.values.rtl_dump_then_stop, 1);
         EXPECT_EQ(r.values.dump_all_passes, 1);
       }},
      {{"-frandom-seed", "-fno-stack-limit"},
       [](const handler_run& r) {
         // A false result is expected for -frandom-seed without a value. The handler still runs
         // for the next option, whose result is separate.
         EXPECT_FALSE(r.results[0]);
         EXPECT_TRUE(r.results[1]);
       }},
      {{"--help=warnings"},
       [](const handler_run& r) { EXPECT_EQ(r.values.stop_after_options, 1); }},
  };
  for (const auto& c : cases) {
    handler_run run = run_options(c.options);
    // The checks run inside lambdas that do not know their row, so the trace adds the options and
    // the captured messages to any failure.
    SCOPED_TRACE(joined(c.options) + "\n" + run.messages);
    c.expect(run);
    vec_free(run.values.ignored_attribute_list);
  }
}

// With no options, only init_options_struct has acted. The last check pairs a nonzero default with
// a zero record: defaults must not look like user choices, or options that imply others could no
// longer override them.
TEST_F(CommonHandler, StartingState) {
  handler_run run = run_options({});
  EXPECT_EQ(run.values.flag_signed_char, 0);
  EXPECT_EQ(run.values.flag_cx_method, 1);
  EXPECT_EQ(run.values.debug_dwarf_value, 5);
  EXPECT_EQ(run.values.struct_debug_generic[2], 3);
  EXPECT_EQ(run.explicit_set.flag_cx_method, 0);
}

TEST_F(CommonHandler, DwarfVersionOutOfRangeKeepsTheVersion) {
  // The dispatcher's store is skipped: the handler alone decides what is kept.
  handler_run run = run_options({"-gdwarf-6"}, all_classes, false);
  // Had the generic store run, it would have acted on the option before the handler did. Without
  // it, the version must remain the default 5, while the dwarf format is selected even though the
  // version was refused.
  EXPECT_NE(run.messages.find("dwarf version 6 is not supported"), std::string::npos)
      << run.messages;
  EXPECT_EQ(run.values.debug_dwarf_value, 5);
  EXPECT_EQ(run.values.debug_format_set, 2);
}

// These options write to the shared context and not to `values`, so the test sets a known tab stop
// first and puts settings back as it goes.
TEST_F(CommonHandler, DiagnosticsContextSettings) {
  diagnostics::context& dc = *diagnostics::global_context;
  dc.m_tabstop = 8;
  // The values just outside the accepted range, 0 and 101, are ignored without a message; 100 is
  // the largest accepted.
  for (const char* bad : {"-ftabstop=0", "-ftabstop=101"}) {
    handler_run run = run_options({bad});
    EXPECT_EQ(dc.m_tabstop, 8) << bad;
    EXPECT_EQ(run.messages, "") << bad;
  }
  run_options({"-ftabstop=100"});
  EXPECT_EQ(dc.m_tabstop, 100);
  dc.m_tabstop = 8;

  run_options({"-fmax-errors=3", "-fdiagnostics-column-origin=0", "-fno-diagnostics-show-caret",
               "-fdiagnostics-parseable-fixits", "-Wfatal-errors",
               "-fdiagnostics-path-format=none"});
  EXPECT_EQ(dc.m_max_errors, 3);
  EXPECT_EQ(dc.m_column_origin, 0);
  EXPECT_FALSE(dc.m_source_printing.enabled);
  EXPECT_EQ(dc.m_extra_output_kind, diagnostics::extra_output_fixits_v1);
  EXPECT_TRUE(dc.m_fatal_errors);
  EXPECT_EQ(dc.m_path_format, 0);
  // This run checks the opposite settings and also undoes the error limit and the fatal errors,
  // which would otherwise affect later tests that provoke errors through the same context.
  run_options({"-fmax-errors=0", "-fdiagnostics-column-origin=1",
               "-fno-diagnostics-parseable-fixits", "-Wno-fatal-errors",
               "-fdiagnostics-path-format=inline-events"});
  EXPECT_EQ(dc.m_extra_output_kind, diagnostics::extra_output_none);
  EXPECT_FALSE(dc.m_fatal_errors);
  EXPECT_EQ(dc.m_path_format, 2);

  run_options({"-Werror"});
  EXPECT_TRUE(dc.m_warning_as_error_requested);
  // Besides testing the negative form, this leaves the shared context without a blanket request to
  // turn warnings into errors.
  run_options({"-Wno-error"});
  EXPECT_FALSE(dc.m_warning_as_error_requested);
}

TEST_F(CommonHandler, WerrorReclassifiesTheWarning) {
  diagnostics::context& dc = *diagnostics::global_context;
  handler_run run = run_options({"-Werror=unused-variable"});
  EXPECT_EQ(dc.m_option_classifier.get_current_override(opt_Wunused_variable),
            diagnostics::kind_error);
  // -Werror=NAME does two things: it classifies the warning as an error and also enables it.
  EXPECT_EQ(run.values.warn_unused_variable, 1);
  // This run has fresh values but the same context. The classification therefore moves from error
  // to warning, while the 0 in both structures shows that -Wno-error=NAME does not enable the
  // warning or mark it as set.
  run = run_no_error("unused-variable");
  EXPECT_EQ(dc.m_option_classifier.get_current_override(opt_Wunused_variable),
            diagnostics::kind_warning);
  EXPECT_EQ(run.values.warn_unused_variable, 0);
  EXPECT_EQ(run.explicit_set.warn_unused_variable, 0);

  // An unknown name is reported in the negative form the user wrote, and the final newline shows
  // that no suggestion follows.
  run = run_no_error("zqxjkvbw");
  EXPECT_NE(run.messages.find("'-Wno-error=zqxjkvbw': no option '-Wzqxjkvbw'\n"), std::string::npos)
      << run.messages;
}

TEST_F(CommonHandler, DriverMaskLeavesDriverOptionsAlone) {
  diagnostics::context& dc = *diagnostics::global_context;
  // An earlier test may have classified this warning already. Clearing it first means that the
  // unspecified kind found below shows the handler left it alone.
  dc.m_option_classifier.set_option_kind(dc, opt_Wunused_value, diagnostics::kind_unspecified, 0);
  // With the driver mask these options must have no effect on the checked state. The same
  // -Wattributes= form draws a message under all_classes, so the empty output here comes from the
  // mask.
  handler_run run = run_options(
      {"--help", "--target-help", "--version", "-Werror=unused-value", "-Wattributes=x"},
      class_driver);
  EXPECT_EQ(run.values.stop_after_options, 0);
  EXPECT_EQ(run.messages, "");
  EXPECT_EQ(dc.m_option_classifier.get_current_override(opt_Wunused_value),
            diagnostics::kind_unspecified);
  // The argument list is global and grows across tests, so only the increase is checked. It may
  // still be null here, hence the null-tolerant length function.
  unsigned before = vec_safe_length(help_option_arguments);
  // Unlike plain --help, the form with an argument is acted on under the driver mask as well: it
  // stops after the options and records its argument.
  run = run_options({"--help=optimizers"}, class_driver);
  EXPECT_EQ(run.values.stop_after_options, 1);
  ASSERT_EQ(vec_safe_length(help_option_arguments), before + 1);
  EXPECT_STREQ((*help_option_arguments)[before], "optimizers");
}

// The same option under all_classes, in contrast to the driver run above where it leaves the flag
// at 0.
TEST_F(CommonHandler, VersionStopsAfterOptions) {
  handler_run run = run_options({"--version"});
  EXPECT_EQ(run.values.stop_after_options, 1);
}

TEST_F(CommonHandler, DebugLetterHRaisesTheCoreLimit) {
  diagnostics::context& dc = *diagnostics::global_context;
  // Cleared first so that the true below can only come from the letter H. It is cleared again at
  // the end, because a later error reported through the shared context could otherwise abort the
  // test process.
  dc.m_abort_on_error = false;
  handler_run run = run_options({"-dHx"});
  EXPECT_TRUE(dc.m_abort_on_error);
  EXPECT_EQ(run.values.rtl_dump_then_stop, 1);
  rlimit limit;
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &limit), 0);
  // The handler raises the soft core limit to the hard limit, which a process may do without
  // special rights. The limit belongs to the whole process, so it outlasts the run.
  EXPECT_EQ(limit.rlim_cur, limit.rlim_max);
  dc.m_abort_on_error = false;
}

// Calls the splitter directly, without an option around it. Empty text still has to create a list,
// with no elements, which is why the null check applies to every row.
TEST_F(CommonHandler, CommaLists) {
  struct {
    const char* text;
    std::vector<std::string> elements;
  } cases[] = {
      {"a\\,b,c", {"a,b", "c"}},
      {"single", {"single"}},
      {"a,,b,", {"a", "b"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    vec<const char*>* list = nullptr;
    add_comma_separated_to_vector(&list, c.text);
    ASSERT_NE(list, nullptr) << c.text;
    std::vector<std::string> got(list->begin(), list->end());
    EXPECT_EQ(got, c.elements) << c.text;
    // Frees the list itself; the text that its elements point into stays allocated until the
    // process ends.
    vec_free(list);
  }
}

} // namespace

namespace {

// The hook is a plain function pointer without arguments, so a global is the only way for it to
// report that it ran.
int hook_calls = 0;
void count_hook() {
  hook_calls++;
}

// Calls the handler directly because run_options passes no hook and captures only stderr, while
// the listings go to stdout.
TEST_F(CommonHandler, HelpCallsTheHookAndPrints) {
  struct {
    size_t index;
    const char* listed; // a line the listing must hold
  } cases[] = {
      // Each row is printed once per run: the target listing goes first.
      {opt__target_help, "-m64"},
      {opt__help, "-fsanitize="},
  };
  for (const auto& c : cases) {
    option_values values, explicit_set;
    init_options_struct(&values, &explicit_set);
    decoded_option d;
    make_decoded_option(c.index, nullptr, 1, all_classes, &d);
    // Reset for each row, so the count of 1 below means exactly one hook call per help option.
    hook_calls = 0;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(common_handle_option(&values, &explicit_set, &d, all_classes, 0, 0,
                                     &common_handlers(), diagnostics::global_context, count_hook));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(hook_calls, 1) << option_table[c.index].option_text;
    EXPECT_EQ(values.stop_after_options, 1) << option_table[c.index].option_text;
    EXPECT_NE(out.find(c.listed), std::string::npos) << option_table[c.index].option_text;
  }
}

} // namespace
