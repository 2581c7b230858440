// Unit Output: the one text output of every Ada tool. Text is collected one line at a time
// in a process-wide buffer; each finished line goes out, with the current indentation in
// front of it, in a single write to the current destination (standard output, standard error
// or a descriptor the caller opened), or to an installed hook. A write that fails ends the
// tool with status 2 after "fatal error: disk full" on standard error.
//
// Only the line feed and the blank mean anything here: ending a line removes trailing
// blanks (never tabs), a line feed written as a character ends the line, and every other
// byte is written as it is. A line longer than 32767 characters is sent in pieces that
// continue one another on the destination.
#pragma once

#include "ada/frontend/types.h"

#include <cstdint>
#include <string_view>

namespace Output {

using Types::Int;

inline constexpr Int Buffer_Max = 32767; // characters of a pending line

using Output_Proc = void (*)(std::string_view line);

// --- Writing

void Write_Character(char c);
void Write_String(std::string_view s);
void Write_Text_Line(std::string_view s);
void Write_End_Of_Line();
void Write_End_Of_Line_Keeping_Blanks();
void Write_Blanks(Int count);
void Write_Integer(Int value);
void Write_Integer_64(int64_t value);

// --- The pending line

Int Current_Column();           // 1 on an empty line; the indentation is not counted
char Last_Buffered_Character(); // NUL when the line is empty
void Drop_Last_Character();
void Erase_Character(char c); // removes the last character only when it is c
void Increase_Indentation();  // + 3, modulo 40
void Decrease_Indentation();  // - 3, modulo 40 (0 becomes 37)
Int Current_Indentation();

struct Saved_Line_Buffer {
  char Buffer[Buffer_Max + 1];
  Int Next_Column;
  Int Indentation;
};
// Takes the pending line and the indentation out (the line is then empty, indentation 0);
// Reattach puts them back, replacing what is pending. Neither writes anything.
void Detach_Line_Buffer(Saved_Line_Buffer& saved);
void Reattach_Line_Buffer(const Saved_Line_Buffer& saved);

// --- Destinations

void Use_Standard_Output();
void Use_Standard_Error();
void Use_Output_File(int fd); // the caller opened it and closes it
// A stack of three saved destinations; Save neither flushes nor switches, Restore flushes.
void Save_Destination();
void Restore_Destination();
// While a hook is installed it receives every flushed piece instead of the destination.
void Set_Output_Hook(Output_Proc hook);
void Clear_Output_Hook();

// --- Debugging writes: one whole line on standard error, then back to the destination.

void Debug_Write(std::string_view text);
void Debug_Write(std::string_view label, std::string_view text);
// A literal is a text, not a Boolean.
inline void Debug_Write(const char* text) {
  Debug_Write(std::string_view(text));
}
inline void Debug_Write(std::string_view label, const char* text) {
  Debug_Write(label, std::string_view(text));
}
void Debug_Write(char c);
void Debug_Write(std::string_view label, char c);
void Debug_Write(Int value);
void Debug_Write(std::string_view label, Int value);
void Debug_Write(bool value);
void Debug_Write(std::string_view label, bool value);

} // namespace Output
