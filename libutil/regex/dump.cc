// A readable listing of a compiled program, one instruction per line, for tests and for
// looking at what the compiler made of a pattern.
#include <cstdio>

#include "libutil/regex/program.h"

namespace regex {

// Decodes one instruction per pass and steps by instruction_length, so the number opening a line
// is a byte offset, the same unit as the targets printed after "->". An empty program gives an
// empty string.
std::string dump_program(const regex_pattern& pattern) {
  std::string out;
  const unsigned char* prog = pattern.program;
  uint64_t pc = 0;
  char line[64];
  while (pc < pattern.program_size) {
    const unsigned char* ins = prog + pc;
    // Checked before opcode_table is indexed. An unknown opcode has no known length, so the walk
    // cannot continue and the listing ends here.
    if (ins[0] >= opcode_count) {
      std::snprintf(line, sizeof line, "%llu: bad %u\n", (unsigned long long)pc, ins[0]);
      return out + line;
    }
    std::snprintf(line, sizeof line, "%llu: %s", (unsigned long long)pc, opcode_table[ins[0]].name);
    out += line;
    switch (ins[0]) {
    case op_literal:
      out += " \"";
      for (unsigned i = 0; i < ins[1]; ++i) {
        unsigned char c = ins[2 + i];
        // Quotes and backslashes are escaped too, so the closing quote stays unambiguous.
        if (c >= 32 && c < 127 && c != '"' && c != '\\') {
          out += char(c);
        } else {
          std::snprintf(line, sizeof line, "\\x%02x", c);
          out += line;
        }
      }
      out += '"';
      break;
    case op_set:
    case op_not_set:
      out += " ";
      // ins[1] is the bitmap's length in bytes. For 'a' (97) the test reads bit 1 of ins[14]. For
      // op_not_set these are the excluded bytes.
      for (unsigned c = 0; c < ins[1] * 8u; ++c)
        if (ins[2 + c / 8] >> (c % 8) & 1) {
          // Starts at 33, not 32: outside quotes a space would be invisible, so it prints as \x20.
          if (c >= 33 && c < 127) {
            out += char(c);
          } else {
            std::snprintf(line, sizeof line, "\\x%02x", c);
            out += line;
          }
        }
      break;
    case op_group_start:
    case op_group_end:
      std::snprintf(line, sizeof line, " %u %u", ins[1], ins[2]);
      out += line;
      break;
    case op_backref:
      std::snprintf(line, sizeof line, " %u", ins[1]);
      out += line;
      break;
    default:
      if (opcode_table[ins[0]].counted) {
        std::snprintf(line, sizeof line, " ->%lld #%u", (long long)jump_target(prog, int64_t(pc)),
                      read_count(ins + 3));
        out += line;
      } else if (opcode_table[ins[0]].distance) {
        std::snprintf(line, sizeof line, " ->%lld", (long long)jump_target(prog, int64_t(pc)));
        out += line;
      }
      break;
    }
    out += '\n';
    pc += instruction_length(ins);
  }
  return out;
}

} // namespace regex
