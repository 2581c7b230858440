// Line formats of the library information file and the object's assembly; see writer.h.
#include "tests/fakes/adaproper/writer.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace fake_ada {

namespace {

// Eight digits and the terminating null fill the nine bytes exactly, so 0x1a2b gives "00001a2b".
std::string hex8(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// An L line's quoted text: quotation marks doubled, other characters outside 32 .. 126 as
// {XX}.
std::string quoted_linker_option(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"') {
      // An opening brace is coded too, as {7B}, so that it can't be taken for the start of a code;
      // a line feed becomes {0A}.
      out += "\"\"";
    } else if (c < 32 || c > 126 || c == '{') {
      char code[5];
      std::snprintf(code, sizeof code, "{%02X}", c);
      out += code;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// A D line's file name, quoted when it holds a blank or a quotation mark.
std::string dependency_file_name(const std::string& name) {
  if (name.find_first_of(" \t\"") == std::string::npos)
    return name;
  std::string out = "\"";
  for (char c : name)
    out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

} // namespace

std::string no_restrictions() {
  return std::string(90, 'n') + std::string(20, 'n');
}

// Only what precedes the last percent sign is copied, and a name without one is used whole. For
// "a.b%s" the end is 3, and the dot at index 1 becomes two underscores.
std::string link_name(const std::string& unit) {
  std::string out;
  std::string::size_type end = unit.rfind('%');
  if (end == std::string::npos)
    end = unit.size();
  for (std::string::size_type i = 0; i < end; ++i) {
    if (unit[i] == '.')
      out += "__";
    else
      out += unit[i];
  }
  return out;
}

// The order of the lines is fixed here: V, M, A, P and R once for the file, then each U line
// followed directly by its own withs and L lines, then the D and G lines.
std::string ali_text(const ali_file& file) {
  std::string out;
  out.reserve(256 + 64 * file.dependencies.size());
  out += "V \"" + file.version + "\"\n";
  if (file.main_kind)
    out += std::string("M ") + file.main_kind + " W=b\n";
  for (const std::string& a : file.arguments)
    out += "A " + a + "\n";
  // The P line is written even when there are no codes after it.
  out += "P";
  for (const std::string& p : file.parameters)
    out += " " + p;
  out += "\n";
  out += "R " + (file.restrictions.empty() ? no_restrictions() : file.restrictions) + "\n";
  for (const unit_record& u : file.units) {
    out += "U " + u.name + " " + u.source + " " + hex8(u.version);
    for (const std::string& a : u.attributes)
      out += " " + a;
    out += "\n";
    for (const with_line& w : u.withs) {
      out += w.key;
      out += " " + w.unit;
      // The source decides for both names: when it is empty, ali is left out as well.
      if (!w.source.empty())
        out += " " + w.source + " " + w.ali;
      if (w.elaborate)
        out += " E";
      if (w.elaborate_all)
        out += " EA";
      out += "\n";
    }
    for (const std::string& l : u.linker_options)
      out += "L " + quoted_linker_option(l) + "\n";
  }
  for (const dependency& d : file.dependencies) {
    out += "D " + dependency_file_name(d.source) + " " + d.stamp + " " + hex8(d.checksum);
    if (!d.unit.empty())
      out += " " + d.unit;
    out += "\n";
  }
  for (const std::string& g : file.invocation_lines)
    out += "G " + g + "\n";
  return out;
}

namespace {

// Loads the address of SYMBOL into register 3 through the TOC.
void load_address(std::string& out, const std::string& symbol) {
  // The high part is adjusted because addi sign-extends the low one. For an offset of 0x18000 the
  // parts are 2 and -0x8000, and 0x20000 - 0x8000 gives the offset back. Register 2 must already
  // hold the TOC pointer, which function_prologue sets up.
  out += "\taddis 3,2," + symbol + "@toc@ha\n";
  out += "\taddi 3,3," + symbol + "@toc@l\n";
}

void function_prologue(std::string& out, const std::string& name) {
  out += "\t.text\n\t.globl " + name + "\n\t.type " + name + ",@function\n";
  out += name + ":\n";
  // At the global entry register 12 holds the function's own address, which is label 0, so adding
  // the distance to .TOC. gives the TOC pointer. Local callers, sharing that pointer, enter after
  // these two instructions.
  out += "0:\taddis 2,12,.TOC.-0b@ha\n\taddi 2,2,.TOC.-0b@l\n";
  out += "\t.localentry " + name + ",.-" + name + "\n";
  // The link register is stored before the stack pointer moves, so it lands in the caller's frame
  // at offset 16. The epilogue must release the same 112 bytes before it reads it back.
  out += "\tmflr 0\n\tstd 0,16(1)\n\tstdu 1,-112(1)\n";
}

// Register 3 is cleared, so every function built this way returns 0, whatever its calls returned.
void function_epilogue(std::string& out, const std::string& name) {
  out += "\tli 3,0\n\taddi 1,1,112\n\tld 0,16(1)\n\tmtlr 0\n\tblr\n";
  out += "\t.size " + name + ",.-" + name + "\n";
}

} // namespace

std::string assembly_text(const object_contents& contents) {
  std::string out = "\t.abiversion 2\n";
  for (const std::string& e : contents.elaboration_entities) {
    // An entity is a zero halfword of two bytes, aligned to two, which matches the lhz that reads
    // it in a binder's main.
    out += "\t.data\n\t.globl " + e + "\n\t.type " + e + ",@object\n\t.size " + e + ",2\n";
    out += "\t.p2align 1\n" + e + ":\n\t.short 0\n";
  }
  if (!contents.main_symbol.empty()) {
    if (!contents.main_text.empty()) {
      out += "\t.section .rodata\n.Ltext:\n\t.string \"";
      // Quotation marks and backslashes would end or alter the assembler string, so they get a
      // backslash; other characters pass unchanged.
      for (char c : contents.main_text)
        out += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
      out += "\"\n";
    }
    function_prologue(out, contents.main_symbol);
    if (!contents.main_text.empty()) {
      load_address(out, ".Ltext");
      // Register 3 is the first argument, so the address just loaded goes straight to puts. The
      // nop leaves the linker room to restore the TOC pointer after a call into a shared library.
      out += "\tbl puts\n\tnop\n";
    }
    function_epilogue(out, contents.main_symbol);
  }
  if (!contents.binder_main_program.empty()) {
    function_prologue(out, "main");
    // Each entity is loaded once, so an object missing from the link fails it.
    for (const std::string& r : contents.binder_references) {
      load_address(out, r);
      out += "\tlhz 4,0(3)\n";
    }
    out += "\tbl " + contents.binder_main_program + "\n\tnop\n";
    function_epilogue(out, "main");
  }
  // Marks the object as not needing an executable stack.
  out += "\t.section .note.GNU-stack,\"\",@progbits\n";
  return out;
}

std::string empty_object() {
  // An ELF64 little-endian header alone: relocatable, machine PowerPC64 (21), version 1,
  // ABI version 2 in the flags, no program or section headers.
  unsigned char header[64] = {0x7f, 'E', 'L', 'F', 2, 1, 1, 0};
  // Fields are little-endian, so setting the low byte is enough while the rest of the array stays
  // zero.
  header[16] = 1;  // ET_REL
  header[18] = 21; // EM_PPC64
  header[20] = 1;  // EV_CURRENT
  header[48] = 2;  // e_flags: ELF v2
  header[52] = 64; // e_ehsize
  // The size is passed because the header contains zero bytes, at which a plain C string would
  // end.
  return std::string(reinterpret_cast<const char*>(header), sizeof header);
}

namespace {

// The temporary file being written, removed by a signal that ends the program meanwhile (a
// compiler interrupted by its build must leave no stray file behind).
char pending_temporary[4096];
// Tells the signal handler that pending_temporary holds a complete name; it is set only after the
// name has been copied.
volatile sig_atomic_t pending = 0;

void remove_pending_and_die(int sig) {
  if (pending)
    unlink(pending_temporary);
  // With the default action back, raising the signal again ends the process by that signal, so the
  // parent sees the true cause.
  signal(sig, SIG_DFL);
  raise(sig);
}

void watch_signals() {
  static bool watching = false;
  if (watching)
    return;
  watching = true;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    struct sigaction old {};
    // A signal the parent chose to have ignored stays ignored.
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
      continue;
    struct sigaction action {};
    action.sa_handler = remove_pending_and_die;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
  }
}

} // namespace

bool write_file(const std::string& path, const std::string& text) {
  // The process number keeps concurrent writers apart, and staying in the target's directory lets
  // rename work within one file system.
  std::string temporary = path + ".tmp" + std::to_string(getpid());
  // Equality is refused too, because the terminating null needs a byte: at most 4095 characters
  // fit.
  if (temporary.size() >= sizeof pending_temporary)
    return false;
  watch_signals();
  std::memcpy(pending_temporary, temporary.c_str(), temporary.size() + 1);
  pending = 1;
  // Clears the flag on every way out, including the early returns below.
  struct pending_guard {
    ~pending_guard() { pending = 0; }
  } guard;
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0)
    return false;
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    // A write may take only part of the text, so the loop goes on from where it stopped.
    ssize_t n = write(fd, p, left);
    if (n <= 0) {
      close(fd);
      unlink(temporary.c_str());
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // The rename happens only after a successful close, so a failed write leaves any earlier file at
  // the path as it was.
  if (close(fd) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

} // namespace fake_ada
