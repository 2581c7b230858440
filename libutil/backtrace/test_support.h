// Helpers shared by the backtrace library's tests: running a program and capturing its
// output, temporary directories, and small ELF edits on copies of the probe programs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace backtrace::testing {

struct run_result {
  std::string output;
  int status;
};

// Runs a shell command line built by the test itself (never from outside input).
run_result run_command(const std::string& command);

// A fresh directory under the system temporary directory, removed by the destructor.
struct temp_dir {
  std::string path;
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
};

std::vector<unsigned char> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<unsigned char>& bytes);

// The file offset of the named section's header and its contents, or false.
struct section_location {
  uint64_t header_offset;
  uint64_t offset;
  uint64_t size;
};
bool find_section(const std::vector<unsigned char>& file, const char* name,
                  section_location* location);

// Path of a probe program in the build tree.
std::string probe_path(const char* name);

std::string shell_quote(const std::string& text);

} // namespace backtrace::testing
