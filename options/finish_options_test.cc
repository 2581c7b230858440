// reconcile_options on records built the way option handling builds them: each option is
// decoded from its text and its variable stored by the table (with the explicit-set twin);
// the fields that only handlers set (levels, sanitizer sets) are set directly, as the
// handlers would. Each case checks the messages and the variables that matter.
#include "options/finish_options.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/context.h"
#include "options/common_handler.h"
#include "options/handle.h"
#include "options/target_rs6000.h"

namespace {

// Serves as the language mask both for decoding and for handling, so one list can mix driver,
// common, target and language options.
constexpr unsigned all_classes = class_language_mask | class_driver | class_common | class_target;

// What one run leaves behind. The explicit-set twin is kept with the values so that a test can
// reconcile the same pair again.
struct reconcile_run {
  option_values values;
  option_values explicit_set;
  std::string messages;
};

// Handles the options, applies the direct settings, reconciles once; stderr is captured.
reconcile_run reconcile(std::vector<const char*> options,
                        const std::function<void(option_values&)>& direct = nullptr,
                        const option_handler_set* handlers = nullptr) {
  // The obstack belongs to the process and the tests share it, so it is set up only when it has no
  // chunk yet.
  if (!option_obstack.chunk)
    option_obstack_init();
  // Values start from the table defaults and the twin starts zeroed, so nothing counts as given
  // until an option is handled.
  reconcile_run run{option_values_defaults, option_values{}, ""};
  // With a handler count of 0, handle_decoded_option only stores the variable and returns true. An
  // option whose work is done in a handler needs the handlers argument or a direct setting.
  option_handler_set no_handlers = {};
  // Capture starts before decoding, so messages from storing a variable land in the same text as
  // those from reconciling.
  testing::internal::CaptureStderr();
  // The null entry ends the loop below and bounds the list for the decoder, which is handed a
  // pointer into it and may take a following entry as the option's argument.
  options.push_back(nullptr);
  for (size_t i = 0; options[i];) {
    decoded_option d;
    // The result is the number of list entries consumed: "-dumpbase", "foo" is one option in two
    // entries, so i moves by 2.
    const size_t used = decode_cmdline_option(&options[i], all_classes, &d);
    // An index outside the table has no row to store through. The expectation prints the option
    // text, which the bound check in handle_decoded_option does not.
    EXPECT_LT(d.option_index, option_count) << options[i];
    // Kind 0 leaves diagnostic classification alone, and generated is false, so each option
    // handled here is marked in the explicit-set twin.
    handle_decoded_option(&run.values, &run.explicit_set, &d, all_classes, 0, 0,
                          handlers ? handlers : &no_handlers, false, diagnostics::global_context);
    // A count of 0 still advances by one entry; otherwise the loop would decode the same entry
    // forever.
    i += used ? used : 1;
  }
  // Direct settings come after the options, so they override stored values, and they touch only
  // the values record. A field set this way without its option therefore counts as derived:
  // reconciling may drop it silently where the same setting from the command line would be
  // reported.
  if (direct)
    direct(run.values);
  reconcile_options(&run.values, &run.explicit_set, 0);
  // Ends the capture begun above; the two calls must stay paired, because only one stderr capture
  // can be active at a time.
  run.messages = testing::internal::GetCapturedStderr();
  return run;
}

class FinishOptions : public ::testing::Test {
protected:
  // The flag lives as long as the process, so a conflict reported in one test would otherwise
  // silence the report in a later one.
  void SetUp() override { locality_check_done = false; }
  // A test may install a pointer to a record on its own stack. That record is gone once the test
  // body returns, so the pointer is replaced here.
  void TearDown() override { set_global_values_record(nullptr); }
};

// Lower-case spellings give level 1 and upper-case ones level 2. With no option the result is
// position-independent executable code at level 2, so both variables are 2. The shared-library
// flag is 1 exactly in the rows where pic is non-zero and pie is 0: -fno-pie followed by -fPIC
// gives 2, 0 and therefore 1. The stack protector is 3 unless an option chooses another level, and
// an explicit 0 is kept.
TEST_F(FinishOptions, PicPieAndStackProtectorDefaults) {
  struct {
    std::vector<const char*> options;
    int pic, pie, shared_library_code, stack_protector;
  } cases[] = {
      {{}, 2, 2, 0, 3},
      {{"-fpic"}, 1, 0, 1, 3},
      {{"-fPIC"}, 2, 0, 1, 3},
      {{"-fpie"}, 1, 1, 0, 3},
      {{"-fPIE"}, 2, 2, 0, 3},
      {{"-fno-pic"}, 0, 0, 0, 3},
      {{"-fno-pie"}, 0, 0, 0, 3},
      {{"-fno-pie", "-fPIC"}, 2, 0, 1, 3},
      {{"-fstack-protector"}, 2, 2, 0, 1},
      {{"-fstack-protector-all"}, 2, 2, 0, 2},
      {{"-fstack-protector-explicit"}, 2, 2, 0, 4},
      {{"-fno-stack-protector"}, 2, 2, 0, 0},
  };
  for (const auto& c : cases) {
    // The first row has an empty list and so no element 0 to use as a label.
    const std::string name = c.options.empty() ? "(none)" : c.options[0];
    reconcile_run r = reconcile(c.options);
    EXPECT_EQ(r.values.flag_pic, c.pic) << name;
    EXPECT_EQ(r.values.flag_pie, c.pie) << name;
    EXPECT_EQ(r.values.shared_library_code, c.shared_library_code) << name;
    EXPECT_EQ(r.values.flag_stack_protector, c.stack_protector) << name;
    EXPECT_EQ(r.values.flag_split_stack, 0) << name;
    // Set by the first run; the next test checks that a record finished once is not settled again.
    EXPECT_TRUE(r.values.options_finished) << name;
    EXPECT_EQ(r.messages, "") << name;
  }
}

// Some steps are not repeatable: putting the dump directory in front of the base name twice would
// turn "out/foo" into "out/out/foo". The second call runs after the capture has ended, so only
// variables are compared.
TEST_F(FinishOptions, SecondRunKeepsWhatTheFirstSettled) {
  reconcile_run r =
      reconcile({"-fpic", "-gtoggle", "-dumpbase", "foo", "-dumpdir", "out/"}, nullptr);
  EXPECT_STREQ(r.values.opt_dumpbase, "out/foo");
  EXPECT_EQ(r.values.debug_level, 2);
  // Plants a value that settling does not leave behind: each row of the table above ends with 0, 1
  // or 2. If the second run worked on the record again, the -1 would not survive.
  r.values.flag_pie = -1;
  reconcile_options(&r.values, &r.explicit_set, 0);
  EXPECT_EQ(r.values.flag_pie, -1);
  EXPECT_STREQ(r.values.opt_dumpbase, "out/foo");
  EXPECT_EQ(r.values.debug_level, 2);
}

// One row per behaviour: options, direct settings, the messages expected in order (each
// "kind: text"), and a check of the variables.
struct message_case {
  // Used only to label failures.
  const char* name;
  std::vector<const char*> options;
  // May be null, in which case the options alone build the record.
  std::function<void(option_values&)> direct;
  // Matched as substrings of stderr. An empty list is a demand of its own: nothing at all may be
  // printed.
  std::vector<std::string> messages;
  std::function<void(const option_values&)> check;
};

// Searches for the messages with a cursor that moves past each match, so they must appear in the
// listed order and one piece of output cannot satisfy two expectations.
void run_cases(const std::vector<message_case>& cases) {
  for (const message_case& c : cases) {
    // SetUp runs once for a whole test, not for each row, so the flag is reset here as well.
    locality_check_done = false;
    reconcile_run r = reconcile(c.options, c.direct);
    size_t from = 0;
    for (const std::string& m : c.messages) {
      const size_t at = r.messages.find(m, from);
      EXPECT_NE(at, std::string::npos) << c.name << ": missing " << m << "\nin\n" << r.messages;
      // After a miss the cursor stays where it was, so the remaining messages are still looked for
      // and reported on their own.
      if (at != std::string::npos)
        from = at + m.size();
    }
    // Each diagnostic has the form "kind: text", so a ": " after the last match means one more
    // message than expected. An expected string must therefore reach past any ": " inside its own
    // message.
    if (c.messages.empty())
      EXPECT_EQ(r.messages, "") << c.name;
    else
      EXPECT_EQ(r.messages.find(": ", from), std::string::npos)
          << c.name << ": unexpected message after the last one\n"
          << r.messages;
    // Calling an empty std::function throws, so rows without a check are skipped.
    if (c.check)
      c.check(r.values);
  }
}

// Sets the optimization level straight in the record, since the default run has no handler that
// would do it. The number is captured by value because the returned function outlives the call.
auto level = [](int n) { return [n](option_values& v) { v.optimize_level = n; }; };

// Pairs of rows contrast an explicit choice with a derived one. Anchors set directly at level 0
// vanish without a word, while -fsection-anchors on the command line gives an error; both end at
// 0.
TEST_F(FinishOptions, OrderingAndHardening) {
  run_cases({
      {"unit-at-a-time and anchors",
       {"-fno-unit-at-a-time", "-fsection-anchors"},
       level(2),
       {"error: section anchors must be disabled when unit-at-a-time is disabled"},
       [](const option_values& v) {
         // Reporting does not keep the option on: the explicit anchors are reported and cleared.
         // Toplevel reorder was not asked for here, so it goes to 0 with no second message.
         EXPECT_EQ(v.flag_section_anchors, 0);
         EXPECT_EQ(v.flag_toplevel_reorder, 0);
       }},
      {"unit-at-a-time and toplevel reorder",
       {"-fno-unit-at-a-time", "-ftoplevel-reorder"},
       level(2),
       {"error: toplevel reorder must be disabled when unit-at-a-time is disabled"},
       [](const option_values& v) { EXPECT_EQ(v.flag_toplevel_reorder, 0); }},
      {"level 0 drops toplevel reorder and anchors silently",
       {},
       [](option_values& v) { v.flag_section_anchors = 1; },
       {},
       [](const option_values& v) {
         EXPECT_EQ(v.flag_section_anchors, 0);
         EXPECT_EQ(v.flag_toplevel_reorder, 0);
         EXPECT_EQ(v.flag_inline, 0);
         // Level 0 does not only switch things off: traps for unreachable code are turned on.
         EXPECT_EQ(v.flag_unreachable_traps, 1);
       }},
      {"explicit anchors at level 0 with no toplevel reorder",
       {"-fsection-anchors", "-fno-toplevel-reorder"},
       nullptr,
       {"error: section anchors must be disabled when toplevel reorder is disabled"},
       [](const option_values& v) { EXPECT_EQ(v.flag_section_anchors, 0); }},
      {"-fhardened alone",
       {"-fhardened"},
       nullptr,
       {},
       [](const option_values& v) {
         // Hardening picks 2, zero initialization, and stack protector 3. In the two rows that
         // follow, an explicit choice wins: the pattern form stays at 1 and -fstack-protector
         // stays at 1, each with a warning naming what was not enabled.
         EXPECT_EQ(v.flag_trivial_auto_var_init, 2);
         EXPECT_EQ(v.flag_stack_protector, 3);
       }},
      {"-fhardened with an explicit pattern init",
       {"-fhardened", "-ftrivial-auto-var-init=pattern"},
       nullptr,
       {"warning: '-ftrivial-auto-var-init=zero' is not enabled by '-fhardened' because it was "
        "specified on the command line"},
       [](const option_values& v) { EXPECT_EQ(v.flag_trivial_auto_var_init, 1); }},
      {"-fhardened with -fstack-protector",
       {"-fhardened", "-fstack-protector"},
       nullptr,
       {"warning: '-fstack-protector-strong' is not enabled by '-fhardened' because it was "
        "specified on the command line"},
       [](const option_values& v) { EXPECT_EQ(v.flag_stack_protector, 1); }},
      {"transactional memory and non-call exceptions",
       {"-folm-tm", "-fnon-call-exceptions"},
       level(1),
       {"sorry, unimplemented: transactional memory is not supported with non-call exceptions"},
       nullptr},
      {"self-test implies syntax only",
       {"-fself-test=dir", "-g"},
       [](option_values& v) { v.debug_format_set = 2; },
       {},
       [](const option_values& v) {
         EXPECT_EQ(v.flag_syntax_only, 1);
         // The format set to 2 beforehand is cleared in spite of -g, because a self-test run only
         // checks syntax and writes no debug information.
         EXPECT_EQ(v.debug_format_set, 0);
       }},
      {"conserve stack parameters",
       {"-fconserve-stack", "--param=large-stack-frame=7"},
       nullptr,
       {},
       [](const option_values& v) {
         // The frame limit given as 7 is kept, while the growth limit, which was not given, takes
         // the value 40 derived from -fconserve-stack.
         EXPECT_EQ(v.param_large_stack_frame, 7);
         EXPECT_EQ(v.param_large_stack_frame_growth, 40);
       }},
      {"strict flex arrays warning without the option",
       {"-Wstrict-flex-arrays"},
       nullptr,
       {"warning: '-Wstrict-flex-arrays' is ignored when '-fstrict-flex-arrays' is not present"},
       [](const option_values& v) { EXPECT_EQ(v.warn_strict_flex_arrays, 0); }},
  });
}

TEST_F(FinishOptions, LinkTimeOptimizationAndSplitStack) {
  run_cases({
      {"no linker plugin, no fat objects",
       {"-flto", "-fno-use-linker-plugin", "-fno-fat-lto-objects"},
       nullptr,
       {"error: '-fno-fat-lto-objects' are supported only with linker plugin"},
       [](const option_values& v) {
         // Without the linker plugin, fat objects are forced on. The explicit -fno-fat-lto-objects
         // makes that an error here; the next row gets the same value silently.
         EXPECT_EQ(v.flag_fat_lto_objects, 1);
         EXPECT_EQ(v.generate_lto, 1);
       }},
      {"no linker plugin",
       {"-flto=auto", "-fno-use-linker-plugin"},
       nullptr,
       {},
       [](const option_values& v) { EXPECT_EQ(v.flag_fat_lto_objects, 1); }},
      {"split dwarf with LTO",
       {"-flto", "-gsplit-dwarf"},
       nullptr,
       {"note: '-gsplit-dwarf' is not supported with LTO, disabling"},
       [](const option_values& v) {
         // Public names are tied to split DWARF: alone it raises them to 2, as the next row shows,
         // and when LTO switches it off they go back to 0.
         EXPECT_EQ(v.debug_split_dwarf, 0);
         EXPECT_EQ(v.debug_pubnames, 0);
       }},
      {"split dwarf alone",
       {"-gsplit-dwarf"},
       nullptr,
       {},
       [](const option_values& v) { EXPECT_EQ(v.debug_pubnames, 2); }},
      {"live patching with LTO",
       {"-flto", "-flive-patching=inline-only-static"},
       nullptr,
       {"sorry, unimplemented: live patching (with 'inline-only-static') is not supported with "
        "LTO"},
       nullptr},
      {"split stack drops implied block partitioning",
       {"-fsplit-stack"},
       [](option_values& v) { v.flag_reorder_blocks_and_partition = 1; },
       {},
       [](const option_values& v) {
         // Split stack wins over partitioning. The partitioning flag was set directly, not by an
         // option, so it is dropped without a message.
         EXPECT_EQ(v.flag_split_stack, 1);
         EXPECT_EQ(v.flag_reorder_blocks_and_partition, 0);
       }},
      {"explicit block partitioning orders functions",
       {"-freorder-blocks-and-partition", "-fexceptions"},
       nullptr,
       {},
       [](const option_values& v) {
         // The target's unwinding kind suits partitioning: nothing is dropped.
         EXPECT_EQ(v.flag_reorder_blocks_and_partition, 1);
         // Partitioning brings function reordering with it, although only the former was
         // requested.
         EXPECT_EQ(v.flag_reorder_functions, 1);
       }},
  });

  // The case's own record is built from the defaults inside reconcile, so 32-bit mode is arranged
  // through the global record instead. The local must stay alive while run_cases runs; TearDown
  // detaches it afterwards.
  option_values global = option_values_defaults;
  global.target_flags &= ~isa_flag_64bit;
  set_global_values_record(&global);
  // One rejected option gives two errors in a fixed order, the target's specific reason first and
  // the general refusal second, and the option ends at 0.
  run_cases({{"split stack in 32-bit mode",
              {"-fsplit-stack"},
              nullptr,
              {"error: '-fsplit-stack' currently only supported on PowerPC64 Olm/Linux",
               "error: '-fsplit-stack' is not supported by this compiler configuration"},
              [](const option_values& v) { EXPECT_EQ(v.flag_split_stack, 0); }}});
}

// Calls reconcile directly, because run_cases resets the flag before each row and would hide the
// once-only behaviour.
TEST_F(FinishOptions, LocalityConflictOncePerProcess) {
  reconcile_run first = reconcile({"-flto-partition=one", "-fipa-reorder-for-locality"});
  EXPECT_NE(first.messages.find("error: '-fipa-reorder-for-locality' is incompatible with an "
                                "explicit '-flto-partition' option"),
            std::string::npos)
      << first.messages;
  // The same options conflict again, but the flag left set by the first run keeps stderr empty.
  reconcile_run second = reconcile({"-flto-partition=one", "-fipa-reorder-for-locality"});
  EXPECT_EQ(second.messages, "");
}

// Fills the enabled, recover and trap sets that a handler would otherwise build. The default
// recover set has bit 0x8 clear, so the row that tests recovery for thread has to add it.
auto sanitize = [](uint64_t set, uint64_t recover = 0x43fff6e4, uint64_t trap = 0) {
  return [=](option_values& v) {
    v.sanitize_set = set;
    v.sanitize_recover_set = recover;
    v.sanitize_trap_set = trap;
  };
};

// The sets are unions of masks: address is 0x3, kernel-address 0x5 and thread 0x8. So 0xb is
// thread with address, 0xd thread with kernel-address, and 0x7 address with kernel-address, which
// share bit 0x1. That shared bit is also why trapping 0x3 is reported for both address sanitizers.
// The memtag-stack value 0x100000000 needs more than 32 bits, so the sets have to be 64 bits wide.
TEST_F(FinishOptions, Sanitizers) {
  run_cases({
      {"thread,address",
       {},
       sanitize(0xb),
       {"error: '-fsanitize=thread' is incompatible with '-fsanitize=address'"},
       nullptr},
      {"thread,kernel-address",
       {},
       sanitize(0xd),
       {"error: '-fsanitize=thread' is incompatible with '-fsanitize=kernel-address'"},
       nullptr},
      {"address,kernel-address",
       {},
       sanitize(0x7),
       {"error: '-fsanitize=address' is incompatible with '-fsanitize=kernel-address'"},
       nullptr},
      {"leak,thread",
       {},
       sanitize(0x18),
       {"error: '-fsanitize=leak' is incompatible with '-fsanitize=thread'"},
       nullptr},
      {"hwaddress,address",
       {},
       sanitize(0x30000003),
       {"error: '-fsanitize=hwaddress' is incompatible with '-fsanitize=address'"},
       nullptr},
      {"memtag-stack",
       {},
       sanitize(0x100000000),
       {"warning: '--param hwasan-random-frame-tag=0' is ignored when "
        "'-fsanitize=memtag-stack' is present"},
       [](const option_values& v) { EXPECT_EQ(v.param_hwasan_random_frame_tag, 1); }},
      {"pointer-compare alone",
       {},
       sanitize(0x4000000),
       {"error: '-fsanitize=pointer-compare' must be combined with '-fsanitize=address' or "
        "'-fsanitize=kernel-address'"},
       nullptr},
      {"recover thread",
       {},
       sanitize(0x8, 0x43fff6e4 | 0x8),
       {"error: '-fsanitize-recover=thread' is not supported"},
       nullptr},
      {"trap address",
       {},
       sanitize(0x3, 0x43fff6e4, 0x3),
       {"error: '-fsanitize-trap=address' is not supported",
        "error: '-fsanitize-trap=kernel-address' is not supported"},
       nullptr},
      {"trap vptr is not reported", {}, sanitize(0x400000, 0x43fff6e4, 0x400000), {}, nullptr},
      {"address with explicit stack reuse",
       {"-fstack-reuse=all"},
       sanitize(0x3),
       {"error: '-fsanitize-address-use-after-scope' requires '-fstack-reuse=none' option"},
       [](const option_values& v) { EXPECT_EQ(v.flag_stack_reuse, 0); }},
      {"address alone",
       {},
       sanitize(0x3),
       {},
       [](const option_values& v) {
         // Address sanitizing turns on the use-after-scope check, which needs stack reuse off.
         // Nobody asked for reuse here, so it drops to 0 silently; with -fstack-reuse=all in the
         // row above the value is the same but an error is printed.
         EXPECT_EQ(v.flag_sanitize_address_use_after_scope, 1);
         EXPECT_EQ(v.flag_stack_reuse, 0);
         EXPECT_EQ(v.flag_aggressive_loop_optimizations, 0);
       }},
      {"null checks",
       {"-fdelete-null-pointer-checks"},
       sanitize(0x400),
       {},
       [](const option_values& v) { EXPECT_EQ(v.flag_delete_null_pointer_checks, 0); }},
      {"unreachable and return keep loop optimizations",
       {"-faggressive-loop-optimizations"},
       sanitize(0x900),
       {},
       [](const option_values& v) {
         // This set does not disturb the loop optimizations, unlike the address row, where they
         // end at 0. Stack reuse also stays at 2.
         EXPECT_EQ(v.flag_aggressive_loop_optimizations, 1);
         EXPECT_EQ(v.flag_stack_reuse, 2);
       }},
      {"address with transactional memory",
       {"-folm-tm"},
       sanitize(0x3),
       {"sorry, unimplemented: transactional memory is not supported with "
        "'-fsanitize=address'"},
       nullptr},
  });
}

// The sanitizer sets as the common handler parses them from the command line.
TEST_F(FinishOptions, SanitizerListsFromTheCommandLine) {
  struct {
    std::vector<const char*> options;
    std::vector<std::string> messages;
  } cases[] = {
      {{"-fsanitize=thread,address"},
       {"error: '-fsanitize=thread' is incompatible with '-fsanitize=address'"}},
      {{"-fsanitize=address,kernel-address"},
       {"error: '-fsanitize=address' is incompatible with '-fsanitize=kernel-address'"}},
      {{"-fsanitize=kernel-address", "-fsanitize=thread"},
       {"error: '-fsanitize=thread' is incompatible with '-fsanitize=kernel-address'"}},
      {{"-fsanitize=thread", "-fsanitize-recover=thread"},
       {"error: '-fsanitize-recover=thread' is not supported"}},
      {{"-fsanitize=address", "-fsanitize-trap=address"},
       {"error: '-fsanitize-trap=address' is not supported",
        "error: '-fsanitize-trap=kernel-address' is not supported"}},
  };
  // One entry is filled in and the count must say so, or the handler would never be called. The
  // callbacks can stay null because reconcile goes through handle_decoded_option, which does not
  // use them.
  option_handler_set common = {};
  common.handler_count = 1;
  common.handlers[0] = {common_handle_option, class_common};
  // Sets from separate options add up: kernel-address followed by thread conflicts just as a
  // single list would. The message names thread first, so its wording follows the order of the
  // checks and not that of the command line.
  for (const auto& c : cases) {
    reconcile_run r = reconcile(c.options, nullptr, &common);
    size_t from = 0;
    for (const std::string& m : c.messages) {
      const size_t at = r.messages.find(m, from);
      EXPECT_NE(at, std::string::npos) << c.options[0] << ": missing " << m << "\n" << r.messages;
      from = at == std::string::npos ? from : at + m.size();
    }
    // Only a further error fails the row here; run_cases objects to any further diagnostic.
    EXPECT_EQ(r.messages.find("error", from), std::string::npos) << r.messages;
  }
}

// The expected errors follow the order of the checks: -fwhole-program is reported before -fipa-pta
// although it comes later among the options.
TEST_F(FinishOptions, LivePatching) {
  run_cases({
      {"inline-clone with explicit -fipa-pta",
       {"-flive-patching=inline-clone", "-fipa-pta", "-fwhole-program", "-fipa-cp"},
       nullptr,
       {"error: '-fwhole-program' is incompatible with "
        "'-flive-patching=inline-only-static|inline-clone'",
        "error: '-fipa-pta' is incompatible with "
        "'-flive-patching=inline-only-static|inline-clone'"},
       [](const option_values& v) {
         // An explicit option that conflicts is reported but left on. -fipa-cp also stays at 1,
         // and inline-clone raises no error for it.
         EXPECT_EQ(v.flag_ipa_pta, 1);
         EXPECT_EQ(v.flag_ipa_cp, 1);
       }},
      {"inline-only-static turns implied options off",
       {"-flive-patching=inline-only-static"},
       [](option_values& v) {
         // Set directly, these count as implied, so the stricter mode clears all three without a
         // message.
         v.flag_ipa_cp = 1;
         v.flag_ipa_modref = 1;
         v.flag_whole_program = 1;
       },
       {},
       [](const option_values& v) {
         EXPECT_EQ(v.flag_ipa_cp, 0);
         EXPECT_EQ(v.flag_ipa_modref, 0);
         EXPECT_EQ(v.flag_whole_program, 0);
       }},
      {"explicit -fipa-modref",
       {"-flive-patching=inline-only-static", "-fipa-modref"},
       nullptr,
       {"error: '-fipa-modref' is incompatible with '-flive-patching=inline-only-static|"
        "inline-clone'"},
       nullptr},
  });
}

TEST_F(FinishOptions, DebugInformation) {
  run_cases({
      {"-fvar-tracking without debug info",
       {"-fvar-tracking", "-fvar-tracking-assignments"},
       level(2),
       {"warning: variable tracking requested, but useless unless producing debug info"},
       [](const option_values& v) {
         // The debug level is 0 here, so tracking has nothing to describe. The explicit requests
         // are cleared after a single warning that covers both.
         EXPECT_EQ(v.flag_var_tracking, 0);
         EXPECT_EQ(v.flag_var_tracking_assignments, 0);
         EXPECT_EQ(v.flag_var_tracking_uninit, 0);
       }},
      {"-fvar-tracking with a non-DWARF format",
       {"-fvar-tracking"},
       [](option_values& v) {
         v.debug_level = 2;
         v.debug_format_set = 8;
       },
       {"warning: variable tracking requested, but not supported by this debug format"},
       nullptr},
      {"-gtoggle without -g",
       {"-gtoggle"},
       level(2),
       {},
       [](const option_values& v) {
         // Toggling from level 0 gives level 2 and selects a debug format. The toggle itself reads
         // 0 afterwards, so it is used up. The next row starts at level 2 and ends at 0.
         EXPECT_EQ(v.debug_level, 2);
         EXPECT_EQ(v.debug_format_set, 2);
         EXPECT_EQ(v.debug_toggle, 0);
         EXPECT_EQ(v.debug_statement_frontiers, 1);
         EXPECT_EQ(v.flag_var_tracking_uninit, 0);
       }},
      {"-g -gtoggle",
       {"-gtoggle"},
       [](option_values& v) {
         v.debug_level = 2;
         v.debug_format_set = 2;
       },
       {},
       [](const option_values& v) { EXPECT_EQ(v.debug_level, 0); }},
      {"tracking assignments with selective scheduling",
       {"-fvar-tracking", "-fvar-tracking-assignments", "-fselective-scheduling"},
       [](option_values& v) {
         v.optimize_level = 2;
         v.debug_level = 2;
         v.debug_format_set = 2;
       },
       {"warning: var-tracking-assignments changes selective scheduling"},
       [](const option_values& v) { EXPECT_EQ(v.debug_statement_frontiers, 0); }},
  });
}

// The predicates want a mix of values: trapping math, signed zeros and errno off, unsafe and
// finite-only math on. Each check changes one field from an accepted state, so a failure points at
// that field.
TEST_F(FinishOptions, FastMathPredicates) {
  option_values v = option_values_defaults;
  v.flag_trapping_math = 0;
  v.flag_unsafe_math_optimizations = 1;
  v.flag_finite_math_only = 1;
  v.flag_signed_zeros = 0;
  v.flag_math_errno = 0;
  v.flag_excess_precision = 1;
  EXPECT_TRUE(fast_math_flags_all_set(&v));
  // Excess precision 1 is accepted and 2 is not, with the other five settings unchanged.
  v.flag_excess_precision = 2;
  EXPECT_FALSE(fast_math_flags_all_set(&v));
  // Positional values follow the declaration order of the struct: trapping, unsafe, finite-only,
  // signed zeros, errno.
  saved_optimization_options saved = {0, 1, 1, 0, 0};
  EXPECT_TRUE(saved_fast_math_flags_all_set(&saved));
  saved.flag_math_errno = 1;
  EXPECT_FALSE(saved_fast_math_flags_all_set(&saved));
}

} // namespace
