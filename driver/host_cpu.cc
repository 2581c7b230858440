// Host processor detection: the platform name from the auxiliary vector, its accepted
// processor name, and the option texts of "local_cpu_detect".
#include "driver/host_cpu.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "diagnostics/diagnostic.h"
#include "libutil/containers/vec.h"
#include "libutil/memory.h"
#include "libutil/strings.h"
#include "options/decode_errors.h"

namespace driver {

// The size is fixed by the header: a surplus name does not compile, while a missing one would
// leave a null entry that the strcmp in host_platform_name would read. Keep the constant and the
// list in step.
const char* const accepted_cpu_names[accepted_cpu_name_count] = {
    "401",       "403",         "405",    "405fp",  "440",     "440fp",   "464",     "464fp",
    "476",       "476fp",       "505",    "601",    "602",     "603",     "603e",    "604",
    "604e",      "620",         "630",    "740",    "7400",    "7450",    "750",     "801",
    "821",       "823",         "8540",   "8548",   "a2",      "e300c2",  "e300c3",  "e500mc",
    "e500mc64",  "e5500",       "e6500",  "860",    "970",     "cell",    "ec603e",  "G3",
    "G4",        "G5",          "titan",  "power3", "power4",  "power5",  "power5+", "power6",
    "power6x",   "power7",      "power8", "power9", "power10", "power11", "future",  "powerpc",
    "powerpc64", "powerpc64le", "rs64"};

namespace {

// Kernel platform names that stand for an accepted processor name.
struct kernel_name_row {
  const char* accepted;
  // An unused second slot is null, and the lookup skips it.
  const char* kernel[2];
};
// Consulted only after the name failed to match an accepted one: "ppc440gp" gives "440" and
// "power7+" gives "power7". The left-hand names must themselves be accepted names, since they are
// returned without another check.
const kernel_name_row kernel_names[] = {
    {"403", {"ppc403"}},       {"405", {"ppc405"}},     {"440", {"ppc440", "ppc440gp"}},
    {"476", {"ppc470"}},       {"601", {"ppc601"}},     {"603", {"ppc603"}},
    {"604", {"ppc604"}},       {"7400", {"ppc7400"}},   {"7450", {"ppc7450"}},
    {"750", {"ppc750"}},       {"823", {"ppc823"}},     {"8540", {"ppc8540"}},
    {"8548", {"ppc8548"}},     {"970", {"ppc970"}},     {"cell", {"ppc-cell-be"}},
    {"e500mc", {"ppce500mc"}}, {"e5500", {"ppce5500"}}, {"e6500", {"ppce6500"}},
    {"power7", {"power7+"}},
};

// The assembler option spec of each processor; the first matching row wins and the last
// row, without a name, matches anything.
struct asm_option_row {
  const char* cpu;
  const char* spec;
};
// The texts are specs, not finished options: for "power6", -maltivec is added only when neither
// -mvsx nor -maltivec was given. The nameless row must stay last, because it ends the search loop.
const asm_option_row asm_options[] = {
    {"cell", "-mcell"},
    {"power3", "-mppc64"},
    {"power4", "-mpower4"},
    {"power5", "-mpower5"},
    {"power5+", "-mpower5"},
    {"power6", "-mpower6 %{!mvsx:%{!maltivec:-maltivec}}"},
    {"power6x", "-mpower6 %{!mvsx:%{!maltivec:-maltivec}}"},
    {"power7", "-mpower7"},
    {"power8", "-mpower8"},
    {"power9", "-mpower9"},
    {"power10", "-mpower10"},
    {"power11", "-mpower11"},
    {"a2", "-ma2"},
    {"powerpc", "-mppc"},
    {"powerpc64", "-mppc64"},
    {"powerpc64le", "-mpower8"},
    {"rs64", "-mppc64"},
    {"401", "-mppc"},
    {"403", "-m403"},
    {"405", "-m405"},
    {"405fp", "-m405"},
    {"440", "-m440"},
    {"440fp", "-m440"},
    {"464", "-m440"},
    {"464fp", "-m440"},
    {"476", "-m476"},
    {"476fp", "-m476"},
    {"505", "-mppc"},
    {"601", "-m601"},
    {"602", "-mppc"},
    {"603", "-mppc"},
    {"603e", "-mppc"},
    {"ec603e", "-mppc"},
    {"604", "-mppc"},
    {"604e", "-mppc"},
    {"620", "-mppc64"},
    {"630", "-mppc64"},
    {"740", "-mppc"},
    {"750", "-mppc"},
    {"G3", "-mppc"},
    {"7400", "-mppc %{!mvsx:%{!maltivec:-maltivec}}"},
    {"7450", "-mppc %{!mvsx:%{!maltivec:-maltivec}}"},
    {"G4", "-mppc %{!mvsx:%{!maltivec:-maltivec}}"},
    {"801", "-mppc"},
    {"821", "-mppc"},
    {"823", "-mppc"},
    {"860", "-mppc"},
    {"970", "-mpower4 %{!mvsx:%{!maltivec:-maltivec}}"},
    {"G5", "-mpower4 %{!mvsx:%{!maltivec:-maltivec}}"},
    {"8540", "-me500"},
    {"8548", "-me500"},
    {"e300c2", "-me300"},
    {"e300c3", "-me300"},
    {"e500mc", "-me500mc"},
    {"e500mc64", "-me500mc64"},
    {"e5500", "-me5500"},
    {"e6500", "-me6500"},
    {"titan", "-mtitan"},
    {nullptr, "%{mcrypto|mdirect-move|mhtm: -mpower8;   mvsx: -mpower7;   mpowerpc64: -mppc64;   : "
              "%(asm_default)}"},
};

constexpr uint64_t auxv_end = 0;
constexpr uint64_t auxv_platform = 15;
// The platform entry comes early in the vector; the kernel's vector is shorter than this.
constexpr size_t auxv_read_limit = 1024;

const char* auxv_path = "/proc/self/auxv";
// Null until a lookup succeeds. It points at the platform text or at a table string and is never
// freed.
const char* cached_name = nullptr;

// The platform entry's value: the address of the platform name, or 0 when there is none
// or the vector cannot be read.
uint64_t read_platform_address() {
  // Close-on-exec keeps the descriptor from leaking into a child started meanwhile.
  int fd = open(auxv_path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return 0;
  unsigned char data[auxv_read_limit];
  size_t length = 0;
  // One read may return less than asked for, so reading goes on until end of file, an error or a
  // full buffer. An interrupted read is repeated; after any other error the entries already read
  // are still searched.
  while (length < sizeof data) {
    ssize_t n = read(fd, data + length, sizeof data - length);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    length += static_cast<size_t>(n);
  }
  close(fd);
  // An entry is two 64-bit words, type and then value. The bound drops a partial entry at the end:
  // with 40 bytes, offsets 0 and 16 are examined and the last 8 bytes are ignored.
  for (size_t offset = 0; offset + 16 <= length; offset += 16) {
    uint64_t type, value;
    // memcpy avoids reading the byte buffer through a pointer of another type, for which it may
    // not be aligned.
    memcpy(&type, data + offset, sizeof type);
    memcpy(&value, data + offset + 8, sizeof value);
    if (type == auxv_end)
      break;
    if (type == auxv_platform)
      return value;
  }
  return 0;
}

// Must not return: host_platform_name ends with this call and has no value to give after it.
[[noreturn]] void unsupported_platform(const char* name) {
  auto_vec<const char*> candidates;
  for (const char* accepted : accepted_cpu_names)
    candidates.push(accepted);
  char* list = nullptr;
  candidates_list_and_hint(name, &list, candidates);
  error_at(UNKNOWN_LOCATION, "unsupported cpu name returned from kernel for %<-mcpu=native%>: %s",
           name);
  // The list is never freed: the fatal error ends the process.
  fatal_error(UNKNOWN_LOCATION, "please use an explicit cpu name; valid cpu names are: %s", list);
}

} // namespace

// Dropping the cached name matters as much as the path, since otherwise the next lookup would
// answer from the cache and not open the new file.
void set_auxv_path_for_testing(const char* path) {
  auxv_path = path ? path : "/proc/self/auxv";
  cached_name = nullptr;
}

const char* host_platform_name() {
  if (cached_name)
    return cached_name;
  // A zero address is not cached, so a later call reads the vector again.
  uint64_t address = read_platform_address();
  if (address == 0)
    return nullptr;
  // The kernel placed the text in this process's memory.
  const char* name = reinterpret_cast<const char*>(static_cast<uintptr_t>(address));
  // Caches the platform text itself and not a copy, so a test's text must stay alive until the
  // path is set again.
  for (const char* accepted : accepted_cpu_names)
    if (strcmp(name, accepted) == 0)
      return cached_name = name;
  for (const kernel_name_row& row : kernel_names)
    for (const char* kernel : row.kernel)
      if (kernel && strcmp(name, kernel) == 0)
        return cached_name = row.accepted;
  unsupported_platform(name);
}

// The argument is checked before the host is asked, so an unknown one gives null without risking
// the fatal error for an unsupported platform.
char* local_cpu_detect_spec_function(int argc, const char* const* argv) {
  if (argc < 1)
    return nullptr;
  const char* argument = argv[0];
  bool option = strcmp(argument, "cpu") == 0 || strcmp(argument, "tune") == 0;
  if (!option && strcmp(argument, "asm") != 0)
    return nullptr;
  const char* cpu = host_platform_name();
  if (!cpu)
    cpu = "powerpc";
  // On a power9 host "cpu" gives "-mcpu=power9 "; the trailing blank separates the option from
  // whatever text follows.
  if (option)
    return concat_strings("-m", argument, "=", cpu, " ", nullptr);
  // The loop needs no bound because the last row has a null name. An accepted name without a row
  // of its own, such as "future", ends there too.
  const asm_option_row* row = asm_options;
  while (row->cpu && strcmp(row->cpu, cpu) != 0)
    row++;
  // Copied so that the caller gets heap text here as in the branch above, and not a pointer into
  // the table.
  return strdup_or_exit(row->spec);
}

} // namespace driver
