// Crash reproduction for -freport-bug. A compiler proper that ended with the internal-error
// status is rerun with a fixed random seed, without addresses in its dumps and without
// address-space randomisation, so that two runs of a real compiler bug give the same output.
// Only when they do is the failure worth a report: then the error output, the command and
// the preprocessed source go into one file that outlives the driver.
#include "driver/crash_report.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/personality.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/spec_state.h"
#include "libutil/memory.h"
#include "libutil/pipeline.h"
#include "libutil/temp_file.h"

namespace driver {

void (*configuration_printer)(FILE* stream) = nullptr;

namespace {

// Files are compared and copied in pieces of at most this many bytes: one line, or the first
// part of a longer one.
constexpr size_t piece_size = 255;

// Reads the next piece into buffer; returns its length, 0 at the end of the file.
size_t read_piece(FILE* file, char* buffer) {
  size_t length = 0;
  while (length < piece_size) {
    int c = std::getc(file);
    if (c == EOF)
      break;
    buffer[length++] = static_cast<char>(c);
    if (c == '\n')
      break;
  }
  return length;
}

bool is_lower_hex(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// For a piece "0x<1 to 16 lowercase hex digits> ...", the offset just after the blank that
// follows the address; 0 when the piece does not have that form.
size_t text_after_address(const char* piece, size_t length) {
  if (length < 2 || piece[0] != '0' || piece[1] != 'x')
    return 0;
  size_t digits = 0;
  while (digits < 16 && 2 + digits < length &&
         is_lower_hex(static_cast<unsigned char>(piece[2 + digits])))
    digits++;
  if (digits == 0 || 2 + digits >= length || piece[2 + digits] != ' ')
    return 0;
  return 2 + digits + 1;
}

struct file_closer {
  void operator()(FILE* file) const { std::fclose(file); }
};
using file_ptr = std::unique_ptr<FILE, file_closer>;

// The -E run and the attempt files of one reproduction.
struct attempt_files {
  char* out[3] = {};
  char* err[3] = {};

  ~attempt_files() {
    for (int i = 0; i < 3; i++) {
      release(out[i]);
      release(err[i]);
    }
  }
  static void release(char*& name) {
    if (!name)
      return;
    unlink(name);
    std::free(name);
    name = nullptr;
  }
};

// Copies the error output into the output file, every line behind "// ".
void comment_error_output(const char* err_name, const char* out_name) {
  file_ptr err(std::fopen(err_name, "r"));
  if (!err)
    return;
  file_ptr out(std::fopen(out_name, "w"));
  if (!out)
    return;
  char piece[piece_size];
  bool line_start = true;
  while (size_t length = read_piece(err.get(), piece)) {
    if (line_start)
      std::fputs("// ", out.get());
    std::fwrite(piece, 1, length, out.get());
    line_start = piece[length - 1] == '\n';
  }
}

// Turns the personality's address-space randomisation off for as long as the object lives;
// the reproduction's children inherit it, later programs of the run do not.
class no_address_randomisation {
public:
  no_address_randomisation() {
    int current = personality(0xffffffff);
    if (current == -1)
      return;
    old_ = current;
    if (personality(static_cast<unsigned long>(current) | ADDR_NO_RANDOMIZE) == -1)
      old_ = -1;
  }
  ~no_address_randomisation() {
    if (old_ != -1)
      personality(static_cast<unsigned long>(old_));
  }
  no_address_randomisation(const no_address_randomisation&) = delete;
  no_address_randomisation& operator=(const no_address_randomisation&) = delete;

private:
  int old_ = -1;
};

void report_not_reproducible() {
  print_notice(stderr, "The bug is not reproducible, so it is likely a hardware or OS problem.\n");
}

} // namespace

bool outputs_match(const char* first_name, const char* second_name) {
  file_ptr first(std::fopen(first_name, "r"));
  file_ptr second(std::fopen(second_name, "r"));
  if (!first || !second)
    return false;
  char a[piece_size];
  char b[piece_size];
  bool line_start = true;
  for (;;) {
    const size_t a_length = read_piece(first.get(), a);
    const size_t b_length = read_piece(second.get(), b);
    if (a_length == 0)
      return b_length == 0;
    if (b_length == 0)
      return false;
    size_t a_from = 0;
    size_t b_from = 0;
    if (line_start) {
      a_from = text_after_address(a, a_length);
      b_from = text_after_address(b, b_length);
      if (a_from == 0 || b_from == 0)
        a_from = b_from = 0;
    }
    if (a_length - a_from != b_length - b_from ||
        std::memcmp(a + a_from, b + b_from, a_length - a_from) != 0)
      return false;
    line_start = a[a_length - 1] == '\n';
  }
}

attempt_result run_reproduction_attempt(const char* const* argv, const char* out_name,
                                        const char* err_name, bool system_info, bool append) {
  if (system_info && configuration_printer) {
    if (file_ptr err{std::fopen(err_name, "a")}) {
      configuration_printer(err.get());
      std::fputc('\n', err.get());
    }
  }

  process_pipeline* pipeline = pipeline_create(PEX_PIPES, argv[0], nullptr);
  int run_flags = PEX_LAST_PROGRAM | PEX_SEARCH_PATH;
  if (append)
    run_flags |= PEX_APPEND_STDOUT | PEX_APPEND_STDERR;
  int error_number = 0;
  const char* failure = pipeline_run(pipeline, run_flags, argv[0], const_cast<char* const*>(argv),
                                     out_name, err_name, &error_number);
  if (failure) {
    errno = error_number;
    if (error_number)
      fatal_error(0, "cannot execute %qs: %s: %m", argv[0], failure);
    fatal_error(0, "cannot execute %qs: %s", argv[0], failure);
  }

  attempt_result result = attempt_result::failed_to_run;
  int status = 0;
  // A child killed by a signal has zero exit-status bits; it did not succeed, so it counts
  // as failed to run rather than as a clean exit.
  if (pipeline_get_status(pipeline, 1, &status) && WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 4)
      result = attempt_result::internal_error;
    else if (WEXITSTATUS(status) == 0)
      result = attempt_result::success;
  }
  pipeline_free(pipeline);
  return result;
}

void reproduce_crash(const char* const* argv) {
  if (!current_input.name || !std::strcmp(current_input.name, "-"))
    return;

  size_t count = 0;
  long output_option = -1;
  bool quiet = false;
  for (; argv[count]; count++) {
    const char* word = argv[count];
    if (!std::strcmp(word, "-E") || !std::strcmp(word, "-ftime-report"))
      return;
    if (!std::strncmp(word, "-o", 2)) {
      if (output_option >= 0)
        return;
      output_option = static_cast<long>(count);
    }
    if (!std::strcmp(word, "-quiet"))
      quiet = true;
  }
  if (output_option < 0 || !quiet)
    return;
  const size_t output = static_cast<size_t>(output_option);
  // "-o" as the last word has no file name to replace.
  if (!std::strcmp(argv[output], "-o") && output + 1 == count)
    return;

  // The words, the two options that make runs comparable, then room for "-E" and the end.
  std::vector<const char*> vector(argv, argv + count);
  vector.push_back("-frandom-seed=0");
  vector.push_back("-fdump-noaddr");
  vector.push_back(nullptr);
  vector.reserve(vector.size() + 1);
  if (!std::strcmp(vector[output], "-o"))
    vector[output + 1] = "-";
  else
    vector[output] = "-o-";

  no_address_randomisation fixed_addresses;
  attempt_files files;
  for (int attempt = 0; attempt < 3; attempt++) {
    files.out[attempt] = new_temp_file(".out");
    files.err[attempt] = new_temp_file(".err");
    const bool last = attempt == 2;
    if (run_reproduction_attempt(vector.data(), files.out[attempt], files.err[attempt], last,
                                 last) != attempt_result::internal_error) {
      report_not_reproducible();
      return;
    }
  }
  if (!outputs_match(files.out[0], files.out[1]) || !outputs_match(files.err[0], files.err[1])) {
    report_not_reproducible();
    return;
  }

  char* report = files.out[2];
  comment_error_output(files.err[2], report);
  {
    file_ptr out(std::fopen(report, "a+"));
    if (!out)
      return;
    std::fputs("\n//", out.get());
    for (size_t i = 0; vector[i]; i++) {
      std::fputc(' ', out.get());
      std::fputs(vector[i], out.get());
    }
    std::fputs("\n\n", out.get());
  }

  vector.back() = "-E";
  vector.push_back(nullptr);
  if (run_reproduction_attempt(vector.data(), report, files.err[2], false, true) ==
      attempt_result::success) {
    print_notice(stderr,
                 "Preprocessed source stored into %s file, please attach this to your "
                 "bugreport.\n",
                 report);
    // The report outlives the run: it is no longer one of the attempt files.
    std::free(report);
    files.out[2] = nullptr;
  }
}

} // namespace driver
