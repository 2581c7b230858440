// Stack collection as users see it: the probe programs collect their own stack, built with
// every DWARF version, with inlined calls, with compressed debug sections, stripped, with
// mini debug info, and with their debug info in a separate file found by debug link or by
// build id. Copies are made with objcopy; a form the installed objcopy lacks is skipped.
#include <cstring>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "libutil/backtrace/decompress.h"
#include "libutil/backtrace/state.h"
#include "libutil/backtrace/test_support.h"

// Runs probe programs as child processes and compares the frames they print with those they
// announce, then exercises the walk and the symbol lookup inside the test process. Tests of
// altered binaries build a copy with objcopy in a temporary directory, pass it to run_probe, and
// compare the result with expected_frames, with a run of the unaltered probe, or with names_only
// when just symbols should be found. The in-process tests use small recording callbacks. The
// function here is the symbol looked up last: extern "C" keeps its name unmangled, and noinline
// keeps it a real function.
extern "C" __attribute__((noinline)) int backtrace_test_symbol_target(int x) {
  return x * 7 + 1;
}

namespace backtrace {
namespace {

using testing::probe_path;
using testing::run_command;
using testing::shell_quote;

// What one probe run printed, sorted by line prefix; text keeps the whole output for failure
// messages.
struct probe_output {
  std::vector<std::string> frames;  // "function file line"
  std::vector<std::string> expects; // "function line"
  std::vector<std::string> errors;
  std::string text;
};

// Runs the program through the shell and sorts its lines. A nonzero exit status fails the test but
// the output is still parsed, so later checks can show what was printed. Lines with no known
// prefix stay in text alone.
probe_output run_probe(const std::string& path, const std::string& arguments = "") {
  probe_output out;
  testing::run_result result = run_command(shell_quote(path) + " " + arguments);
  out.text = result.output;
  EXPECT_EQ(result.status, 0) << result.output;
  std::istringstream lines(result.output);
  std::string line;
  while (std::getline(lines, line)) {
    // rfind with position 0 tests for a prefix without searching further. The number cut off is
    // the prefix's length with its space: 6 for "frame ", 7 for "expect ".
    if (line.rfind("frame ", 0) == 0)
      out.frames.push_back(line.substr(6));
    else if (line.rfind("expect ", 0) == 0)
      out.expects.push_back(line.substr(7));
    else if (line.rfind("error ", 0) == 0)
      out.errors.push_back(line.substr(6));
  }
  return out;
}

// The frames the probe should have reported first: each expected function in probe.cc at
// its expected line.
std::vector<std::string> expected_frames(const probe_output& out) {
  std::vector<std::string> frames;
  for (const auto& e : out.expects) {
    size_t space = e.find(' ');
    // The second substr keeps the space, so "probe_inner 12" becomes "probe_inner probe.cc 12". An
    // expect line without a space would make it throw.
    frames.push_back(e.substr(0, space) + " probe.cc" + e.substr(space));
  }
  return frames;
}

// The count is capped at the frames present, so a short trace gives a shorter list and a failed
// comparison rather than a read past the end.
std::vector<std::string> first_frames(const probe_output& out, size_t count) {
  return std::vector<std::string>(out.frames.begin(),
                                  out.frames.begin() +
                                      static_cast<long>(std::min(count, out.frames.size())));
}

// Fills message on success as well, so callers can print it in either case.
bool objcopy(const std::string& arguments, std::string* message) {
  testing::run_result r = run_command("objcopy " + arguments);
  *message = r.output;
  return r.status == 0;
}

TEST(CollectBacktrace, EveryDwarfVersionGivesFunctionFileAndLineInOrder) {
  for (const char* name : {"backtrace_probe_dwarf2", "backtrace_probe_dwarf3",
                           "backtrace_probe_dwarf4", "backtrace_probe_dwarf5"}) {
    probe_output out = run_probe(probe_path(name));
    std::vector<std::string> want = expected_frames(out);
    // Checked before the frames are compared, so a probe that announces nothing fails here and
    // shows its output.
    ASSERT_EQ(want.size(), 3u) << out.text;
    EXPECT_EQ(first_frames(out, 3), want) << name << "\n" << out.text;
    ASSERT_GE(out.frames.size(), 4u) << name;
    // The probe announces no line for main, so only the function and file are compared.
    EXPECT_EQ(out.frames[3].rfind("main probe.cc ", 0), 0u) << name << "\n" << out.text;
    EXPECT_TRUE(out.errors.empty()) << name << "\n" << out.text;
  }
}

// Inlined calls have no stack frame of their own: the unwinder gives one pc for them, and the
// lookup must call back once for each level, from the innermost outwards.
TEST(CollectBacktrace, InlineChainThreeDeepInnermostFirst) {
  probe_output out = run_probe(probe_path("backtrace_probe_inline"), "--inline");
  std::vector<std::string> want = expected_frames(out);
  ASSERT_EQ(want.size(), 4u) << out.text;
  EXPECT_EQ(first_frames(out, 4), want) << out.text;
}

TEST(CollectBacktrace, CompressedDebugSectionsGiveIdenticalFrames) {
  std::string plain = probe_path("backtrace_probe_dwarf4");
  probe_output reference = run_probe(plain);
  // Guards the comparison below: two empty traces would be equal too.
  ASSERT_FALSE(reference.frames.empty());
  testing::temp_dir dir;
  for (const char* form : {"zlib", "zstd", "zlib-gnu"}) {
    std::string copy = dir.path + "/probe-" + form;
    std::string message;
    if (!objcopy(std::string("--compress-debug-sections=") + form + " " + shell_quote(plain) + " " +
                     shell_quote(copy),
                 &message)) {
      std::printf("skipped: objcopy cannot make the %s form: %s\n", form, message.c_str());
      // Leaves out only this form; the others are still tried.
      continue;
    }
    probe_output out = run_probe(copy);
    // Compares the whole trace, including the frames beyond main, not just the announced ones.
    EXPECT_EQ(out.frames, reference.frames) << form << "\n" << out.text;
    EXPECT_TRUE(out.errors.empty()) << form << "\n" << out.text;
  }
}

// The frames of a program whose functions are named by symbols alone.
const std::vector<std::string> names_only = {"probe_inner - 0", "probe_middle - 0",
                                             "probe_outer - 0"};

// A compressed debug section that does not decode leaves the program as one without debug
// information: the symbol table names the functions, silently.
TEST(CollectBacktrace, UndecodableSectionFallsBackToTheSymbolTable) {
  struct {
    const char* form;
    const char* section;
    long at; // from the section's end when negative, else after its compression header
    // Mask for an exclusive or, so a nonzero value is certain to change the byte.
    unsigned char flip;
  } cases[] = {
      {"zlib", ".debug_info", -1, 0xff}, // the Adler-32 trailer
      {"zlib", ".debug_line", -1, 0xff},
      {"zstd", ".debug_info", 4, 0x08}, // the frame descriptor's reserved bit
  };
  testing::temp_dir dir;
  for (auto& c : cases) {
    std::string copy = dir.path + "/probe-" + c.form;
    std::string message;
    // GTEST_SKIP returns from the test body, so a form that objcopy lacks ends the remaining cases
    // as well.
    if (!objcopy(std::string("--compress-debug-sections=") + c.form + " " +
                     shell_quote(probe_path("backtrace_probe_dwarf4")) + " " + shell_quote(copy),
                 &message))
      GTEST_SKIP() << "objcopy cannot compress with " << c.form << ": " << message;
    std::vector<unsigned char> file = testing::read_file(copy);
    testing::section_location info;
    ASSERT_TRUE(testing::find_section(file, c.section, &info));
    // 24 is the size of the 64-bit ELF compression header. For at = 4 the byte changed is offset +
    // 28, just past the four-byte Zstandard magic number. For at = -1 it is the section's last
    // byte: offset 1000 and size 500 give byte 1499.
    file[c.at < 0 ? info.offset + info.size + c.at : info.offset + 24 + c.at] ^= c.flip;
    testing::write_file(copy, file);
    // The file was just rewritten and has to be executable for run_probe.
    chmod(copy.c_str(), 0755);
    probe_output out = run_probe(copy);
    EXPECT_TRUE(out.errors.empty()) << c.form << " " << c.section << "\n" << out.text;
    EXPECT_EQ(first_frames(out, 3), names_only) << c.form << " " << c.section << "\n" << out.text;
  }
}

// objcopy compresses a section larger than its window (2 MiB at its level) into a frame
// with a window descriptor rather than a single segment. The probe's string section,
// grown past 3 MiB with strings no entry points at, gets one.
TEST(CollectBacktrace, LargeZstdSectionsGiveIdenticalFrames) {
  std::string plain = probe_path("backtrace_probe_dwarf4");
  probe_output reference = run_probe(plain);
  ASSERT_FALSE(reference.frames.empty());
  testing::temp_dir dir;
  std::string strings = dir.path + "/strings", grown = dir.path + "/grown",
              copy = dir.path + "/probe-zstd";
  std::string message;
  // The output file is named although it isn't used, because objcopy without one rewrites its
  // input, here the shared probe.
  ASSERT_TRUE(objcopy("--dump-section .debug_str=" + shell_quote(strings) + " " +
                          shell_quote(plain) + " " + shell_quote(dir.path + "/unused"),
                      &message))
      << message;
  std::vector<unsigned char> text = testing::read_file(strings);
  // A fixed seed gives the same strings in every run. The unsigned arithmetic wraps at 32 bits,
  // and the shift drops the low bits, which vary least in such a generator.
  uint32_t seed = 1;
  // 3 << 20 is 3145728 bytes, past the 2 MiB window of 2097152. Strings are only appended, so the
  // offsets that debug entries already hold stay right.
  while (text.size() < (3u << 20)) {
    seed = seed * 1103515245 + 12345;
    std::string name = "unused_name_" + std::to_string(seed >> 8);
    text.insert(text.end(), name.begin(), name.end());
    text.push_back(0);
  }
  testing::write_file(strings, text);
  ASSERT_TRUE(objcopy("--update-section .debug_str=" + shell_quote(strings) + " " +
                          shell_quote(plain) + " " + shell_quote(grown),
                      &message))
      << message;
  if (!objcopy("--compress-debug-sections=zstd " + shell_quote(grown) + " " + shell_quote(copy),
               &message))
    GTEST_SKIP() << "objcopy cannot compress with zstd: " << message;
  std::vector<unsigned char> file = testing::read_file(copy);
  testing::section_location info;
  ASSERT_TRUE(testing::find_section(file, ".debug_str", &info));
  // Makes the two reads below valid: the compression header takes 24 bytes, then come four bytes
  // of magic number and the frame descriptor at index 28.
  ASSERT_GT(info.size, 24u + 5);
  ASSERT_EQ(file[info.offset], 2) << "not zstd";
  // Bit 5 of the descriptor marks a single-segment frame. If it were set, the test would pass
  // without ever reaching the window descriptor it is meant to cover.
  ASSERT_EQ(file[info.offset + 24 + 4] & 0x20, 0) << "objcopy wrote a single-segment frame";
  probe_output out = run_probe(copy);
  EXPECT_EQ(out.frames, reference.frames) << out.text;
  EXPECT_TRUE(out.errors.empty()) << out.text;
}

// Uses a static probe because --strip-all keeps the dynamic symbol table of a dynamically linked
// program, which could still name functions.
TEST(CollectBacktrace, StrippedProgramReportsMissingDebugInfo) {
  std::string probe = probe_path("backtrace_probe_static");
  if (access(probe.c_str(), X_OK) != 0)
    GTEST_SKIP() << "no statically linked probe in this build (sanitizers)";
  testing::temp_dir dir;
  std::string copy = dir.path + "/probe-stripped";
  std::string message;
  ASSERT_TRUE(objcopy("--strip-all " + shell_quote(probe) + " " + shell_quote(copy), &message))
      << message;
  probe_output out = run_probe(copy);
  // Needed before the loop, which would accept an empty list. Several errors are fine:
  // report_no_debug_info returns 0 after its message, so the walk continues and the next frame can
  // report it again.
  ASSERT_FALSE(out.errors.empty()) << out.text;
  for (const auto& e : out.errors)
    EXPECT_EQ(e, "-1 no debug info in ELF executable (make sure to compile with -g)");
  EXPECT_TRUE(out.frames.empty()) << out.text;
}

// Builds the program in steps: strip the probe bare, take its debug file, drop the debug sections
// from that so the symbols remain, compress the result and add it to the bare program as a
// section. Names can then come from the embedded symbols alone, without files or lines.
TEST(CollectBacktrace, MiniDebugInfoGivesFunctionNames) {
  testing::temp_dir dir;
  std::string probe = probe_path("backtrace_probe_dwarf4");
  std::string stripped = dir.path + "/stripped", keep = dir.path + "/keep",
              mini = dir.path + "/mini", final_path = dir.path + "/probe-mini";
  std::string message;
  ASSERT_TRUE(objcopy("--strip-all " + shell_quote(probe) + " " + shell_quote(stripped), &message))
      << message;
  ASSERT_TRUE(
      objcopy("--only-keep-debug " + shell_quote(probe) + " " + shell_quote(keep), &message))
      << message;
  ASSERT_TRUE(objcopy("--strip-debug " + shell_quote(keep) + " " + shell_quote(mini), &message))
      << message;
  // xz replaces its input with a file of the same name plus .xz, which is the name added below.
  testing::run_result xz = run_command("xz --format=xz --check=crc32 " + shell_quote(mini));
  if (xz.status != 0)
    GTEST_SKIP() << "xz cannot compress: " << xz.output;
  ASSERT_TRUE(objcopy("--add-section .olm_debugdata=" + shell_quote(mini + ".xz") + " " +
                          shell_quote(stripped) + " " + shell_quote(final_path),
                      &message))
      << message;
  probe_output out = run_probe(final_path);
  EXPECT_EQ(first_frames(out, 3), names_only) << out.text;
}

// A copy of the probe without debug sections (symbols kept) and its debug file.
struct split_probe {
  // Owns the directory, so the object has to stay alive while the programs made in it are run.
  testing::temp_dir dir;
  std::string stripped, debug_file;
  split_probe() {
    std::string probe = probe_path("backtrace_probe_dwarf4");
    stripped = dir.path + "/stripped";
    debug_file = dir.path + "/probe.debug";
    std::string message;
    // EXPECT rather than ASSERT, since the fatal form returns from the function, which a
    // constructor or a function with a result doesn't allow.
    EXPECT_TRUE(
        objcopy("--strip-debug " + shell_quote(probe) + " " + shell_quote(stripped), &message))
        << message;
    EXPECT_TRUE(objcopy("--only-keep-debug " + shell_quote(probe) + " " + shell_quote(debug_file),
                        &message))
        << message;
  }
  // Adds a section made of bytes to the stripped copy, giving a new program.
  std::string with_section(const char* name, const std::vector<unsigned char>& bytes,
                           const std::string& result) {
    // Each call overwrites this file; objcopy has already copied the earlier contents into its
    // program.
    std::string contents = dir.path + "/section";
    testing::write_file(contents, bytes);
    std::string path = dir.path + "/" + result, message;
    EXPECT_TRUE(objcopy(std::string("--add-section ") + name + "=" + shell_quote(contents) + " " +
                            shell_quote(stripped) + " " + shell_quote(path),
                        &message))
        << message;
    return path;
  }
};

TEST(CollectBacktrace, DebugLinkWithRightCrcIsUsedWrongCrcFallsThrough) {
  split_probe split;
  std::vector<unsigned char> debug = testing::read_file(split.debug_file);
  // The link's checksum covers every byte of the debug file.
  uint32_t crc = update_crc32(debug.data(), debug.size());
  for (bool right : {true, false}) {
    std::vector<unsigned char> link;
    for (char c : std::string("probe.debug"))
      link.push_back(static_cast<unsigned char>(c));
    link.push_back(0);
    // Pads the name so that the checksum starts on a multiple of 4. "probe.debug" is 11 bytes, 12
    // with its terminator, so no padding is added here and the section comes to 16 bytes.
    while (link.size() % 4 != 0)
      link.push_back(0);
    // Flipping one bit spoils the checksum alone; the name still leads to the existing file.
    uint32_t stored = right ? crc : crc ^ 1;
    // Stores the low byte first: 0x11223344 becomes 44 33 22 11.
    for (int i = 0; i < 4; ++i)
      link.push_back(static_cast<unsigned char>(stored >> (8 * i)));
    std::string program =
        split.with_section(".olm_debuglink", link, right ? "probe-link" : "probe-badlink");
    probe_output out = run_probe(program);
    if (right)
      EXPECT_EQ(first_frames(out, 3), expected_frames(out)) << out.text;
    else
      EXPECT_EQ(first_frames(out, 3), names_only) << out.text;
  }
}

TEST(CollectBacktrace, BuildIdFindsItsDebugFile) {
  split_probe split;
  const unsigned char id[] = {0xab, 0xcd, 0x01, 0x23, 0x45, 0x67, 0x89, 0x0f};
  // An ELF note: three little-endian words for the name size (4), the id size (8) and the type
  // (3), then the name with its terminator, then the id.
  std::vector<unsigned char> note = {4, 0, 0, 0, sizeof id, 0, 0, 0, 3, 0, 0, 0, 'O', 'L', 'M', 0};
  note.insert(note.end(), id, id + sizeof id);
  std::string program = split.with_section(".note.olm.build-id", note, "probe-buildid");
  std::string root = split.dir.path + "/debug";
  ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((root + "/.build-id").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((root + "/.build-id/ab").c_str(), 0755), 0);
  // The first id byte names the directory and the other seven the file, two hex digits each: 0x01
  // is written 01 and 0x0f is 0f. Moving the file also takes it away from beside the program, so
  // the id is what leads to it.
  ASSERT_EQ(rename(split.debug_file.c_str(), (root + "/.build-id/ab/cd01234567890f.debug").c_str()),
            0);
  probe_output out = run_probe(program, "--debug-root " + shell_quote(root));
  EXPECT_EQ(first_frames(out, 3), expected_frames(out)) << out.text;
  // Without the debug root the program has symbols only.
  probe_output plain = run_probe(program);
  EXPECT_EQ(first_frames(plain, 3), names_only) << plain.text;
}

// In-process behaviour of the walk itself.
struct walk_record {
  std::vector<uintptr_t> pcs;
  // 0 means never stop; otherwise the number of frames after which to stop.
  int stop_after = 0;
};

// Returns 7 once enough frames are recorded. Any nonzero value stops the walk; an unusual one
// shows that collect_backtrace hands back the callback's own result.
int remember(void* data, uintptr_t pc, const char*, int, const char*) {
  auto* r = static_cast<walk_record*>(data);
  r->pcs.push_back(pc);
  return r->stop_after != 0 && static_cast<int>(r->pcs.size()) >= r->stop_after ? 7 : 0;
}

TEST(CollectBacktrace, SkipCountsAndEarlyStop) {
  backtrace_state* state = create_backtrace_state(nullptr, 0, nullptr, nullptr);
  ASSERT_NE(state, nullptr);
  walk_record all;
  EXPECT_EQ(collect_backtrace(state, 0, remember, nullptr, &all), 0);
  ASSERT_GT(all.pcs.size(), 2u);
  walk_record skipped;
  collect_backtrace(state, 1, remember, nullptr, &skipped);
  // Both walks start in this function, so their stacks match below it and skipping one frame
  // should lose exactly one callback.
  EXPECT_EQ(skipped.pcs.size() + 1, all.pcs.size());
  walk_record none;
  // More frames to skip than the stack has: the callback never runs and the result keeps its
  // initial 0.
  EXPECT_EQ(collect_backtrace(state, 100000, remember, nullptr, &none), 0);
  EXPECT_TRUE(none.pcs.empty());
  walk_record first;
  first.stop_after = 1;
  EXPECT_EQ(collect_backtrace(state, 0, remember, nullptr, &first), 7);
  EXPECT_EQ(first.pcs.size(), 1u);
}

struct symbol_seen {
  std::string name;
  uintptr_t value = 0;
  int calls = 0;
};

// A null name is recorded as "-" to tell a lookup that found nothing from a callback that never
// ran, which leaves name empty and calls at 0.
void remember_symbol(void* data, uintptr_t, const char* name, uintptr_t value, uintptr_t) {
  auto* seen = static_cast<symbol_seen*>(data);
  seen->name = name != nullptr ? name : "-";
  seen->value = value;
  ++seen->calls;
}

TEST(DescribeSymbol, NamesTheFunctionContainingAnAddressAtItsLoadAddress) {
  backtrace_state* state = create_backtrace_state(nullptr, 0, nullptr, nullptr);
  auto address = reinterpret_cast<uintptr_t>(&backtrace_test_symbol_target);
  symbol_seen seen;
  // One byte past the start, so the lookup has to find the symbol whose range holds the address,
  // not one that begins there.
  EXPECT_EQ(describe_symbol(state, address + 1, remember_symbol, nullptr, &seen), 1);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.name, "backtrace_test_symbol_target");
  // Compared with a run-time pointer, so in a position-independent program the value must include
  // the load offset.
  EXPECT_EQ(seen.value, address);
  symbol_seen none;
  // No function lies at address 1. The callback must still run once, with a null name.
  describe_symbol(state, 1, remember_symbol, nullptr, &none);
  EXPECT_EQ(none.calls, 1);
  EXPECT_EQ(none.name, "-");
}

} // namespace
} // namespace backtrace
