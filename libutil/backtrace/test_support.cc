/*
 * Runs shell commands, manages scratch directories and moves whole files between disk and byte
 * vectors, so that a test can find an ELF section in a copy, edit its bytes and write it back. The
 * functions share no state; only temp_dir owns something, the directory it deletes at the end. A
 * command that cannot be started gives status -1, a directory that cannot be made an empty path,
 * and a section that is not found false. write_file reports nothing.
 */
#include "libutil/backtrace/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

namespace backtrace::testing {

run_result run_command(const std::string& command) {
  run_result result{"", -1};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr)
    return result;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    result.output.append(buffer, got);
  // The output is read to its end before the wait, so a command that writes a lot does not block
  // on a full pipe.
  int status = pclose(pipe);
  // Follows the shell's convention for signals: exit code 3 gives 3, death by signal 9 gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

temp_dir::temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "backtrace-test-XXXXXX").string();
  // mkdtemp overwrites the pattern in place, so it needs a writable, null-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) != nullptr)
    path = buffer.data();
}

temp_dir::~temp_dir() {
  if (!path.empty()) {
    // The overload taking an error code reports failures there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
}

std::vector<unsigned char> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

bool find_section(const std::vector<unsigned char>& file, const char* name,
                  section_location* location) {
  if (file.size() < sizeof(Elf64_Ehdr))
    return false;
  Elf64_Ehdr ehdr;
  // Headers are copied out because their place in the byte vector need not be aligned for them.
  std::memcpy(&ehdr, file.data(), sizeof ehdr);
  if (ehdr.e_shoff + uint64_t(ehdr.e_shnum) * sizeof(Elf64_Shdr) > file.size() ||
      ehdr.e_shstrndx >= ehdr.e_shnum)
    return false;
  auto header = [&](uint64_t index) {
    Elf64_Shdr shdr;
    std::memcpy(&shdr, file.data() + ehdr.e_shoff + index * sizeof shdr, sizeof shdr);
    return shdr;
  };
  Elf64_Shdr names = header(ehdr.e_shstrndx);
  // Index 0 is ELF's reserved null section, so the search starts at 1.
  for (uint64_t i = 1; i < ehdr.e_shnum; ++i) {
    Elf64_Shdr shdr = header(i);
    if (names.sh_offset + shdr.sh_name < file.size() &&
        std::strcmp(reinterpret_cast<const char*>(file.data() + names.sh_offset + shdr.sh_name),
                    name) == 0) {
      location->header_offset = ehdr.e_shoff + i * sizeof(Elf64_Shdr);
      location->offset = shdr.sh_offset;
      location->size = shdr.sh_size;
      return true;
    }
  }
  return false;
}

std::string probe_path(const char* name) {
  return std::string(BACKTRACE_PROBE_DIR) + "/" + name;
}

std::string shell_quote(const std::string& text) {
  // Inside single quotes the shell leaves everything but the quote itself alone. Each quote
  // therefore closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

} // namespace backtrace::testing
