// The line buffer, its flush and the destinations of unit Output.
#include "ada/frontend/output.h"

#include "ada/rtl/os_lib.h"

#include <cstring>
#include <string>

namespace Output {

namespace {

constexpr char LF = '\n';
constexpr int Max_Saved_Destinations = 3;
constexpr Int Indented_Limit = 32766; // indentation + pending length, line feed included

// Line_Buffer[0 .. Next_Column - 2] is the pending line (positions 1 .. Next_Column - 1);
// the last slot takes only the line feed that ends a full line.
char Line_Buffer[Buffer_Max + 1];
Int Next_Column = 1;
Int Indentation = 0;
int Current_Destination = System::OS_Lib::Standout;
int Destination_Stack[Max_Saved_Destinations];
int Destination_Depth = 0;
Output_Proc Output_Hook = nullptr;
// Where an indented line is put together so that it still goes out in one write.
char Indented_Area[Indented_Limit];

[[noreturn]] void Disk_Full() {
  if (Current_Destination != System::OS_Lib::Standerr) {
    Current_Destination = System::OS_Lib::Standerr;
    Next_Column = 1;
    Write_String("fatal error: disk full");
    Write_End_Of_Line(); // fails again into this function when standard error is gone
  }
  System::OS_Lib::OS_Exit(2);
}

void Send(const char* text, Int length) {
  if (Output_Hook) {
    Output_Hook(std::string_view(text, static_cast<std::size_t>(length)));
    return;
  }
  if (System::OS_Lib::Write(Current_Destination, text, static_cast<std::size_t>(length)) != length)
    Disk_Full();
}

void Flush_Buffer() {
  Int length = Next_Column - 1;
  if (length == 0)
    return;
  // Reset first: the disk-full report writes through this buffer.
  Next_Column = 1;
  if (Indentation == 0 || Indentation + length > Indented_Limit ||
      (length == 1 && Line_Buffer[0] == LF)) {
    Send(Line_Buffer, length);
  } else {
    std::memset(Indented_Area, ' ', static_cast<std::size_t>(Indentation));
    std::memcpy(Indented_Area + Indentation, Line_Buffer, static_cast<std::size_t>(length));
    Send(Indented_Area, Indentation + length);
  }
}

void Check_Position() {
  Ada::Assertions::Assert(Next_Column >= 1 && Next_Column <= Buffer_Max + 1,
                          "output:" + std::to_string(__LINE__));
}

// Digits of a non-positive value, most significant first: the most negative value has no
// positive counterpart.
template <typename T> void Write_Non_Positive(T value) {
  if (value <= -10)
    Write_Non_Positive(static_cast<T>(value / 10));
  Write_Character(static_cast<char>('0' - value % 10));
}

template <typename T> void Write_Signed(T value) {
  if (value < 0) {
    Write_Character('-');
    Write_Non_Positive(value);
  } else {
    Write_Non_Positive(static_cast<T>(-value));
  }
}

} // namespace

void Write_Character(char c) {
  if (Next_Column == Buffer_Max + 1)
    Flush_Buffer();
  if (c == LF) {
    Write_End_Of_Line();
    return;
  }
  Check_Position();
  Line_Buffer[Next_Column - 1] = c;
  ++Next_Column;
}

void Write_String(std::string_view s) {
  for (char c : s) {
    // The usual case stores directly; full buffers and line feeds take the general path.
    if (c != LF && Next_Column <= Buffer_Max)
      Line_Buffer[Next_Column++ - 1] = c;
    else
      Write_Character(c);
  }
}

void Write_Text_Line(std::string_view s) {
  Write_String(s);
  Write_End_Of_Line();
}

void Write_End_Of_Line() {
  while (Next_Column > 1 && Line_Buffer[Next_Column - 2] == ' ')
    --Next_Column;
  Write_End_Of_Line_Keeping_Blanks();
}

void Write_End_Of_Line_Keeping_Blanks() {
  Check_Position();
  Line_Buffer[Next_Column - 1] = LF;
  ++Next_Column;
  Flush_Buffer();
}

void Write_Blanks(Int count) {
  for (Int i = 0; i < count; ++i)
    Write_Character(' ');
}

void Write_Integer(Int value) {
  Write_Signed(value);
}

void Write_Integer_64(int64_t value) {
  Write_Signed(value);
}

Int Current_Column() {
  return Next_Column;
}

char Last_Buffered_Character() {
  return Next_Column > 1 ? Line_Buffer[Next_Column - 2] : '\0';
}

void Drop_Last_Character() {
  if (Next_Column > 1)
    --Next_Column;
}

void Erase_Character(char c) {
  if (Next_Column > 1 && Line_Buffer[Next_Column - 2] == c)
    --Next_Column;
}

void Increase_Indentation() {
  Indentation = (Indentation + 3) % 40;
}

void Decrease_Indentation() {
  Indentation = (Indentation - 3 + 40) % 40;
}

Int Current_Indentation() {
  return Indentation;
}

void Detach_Line_Buffer(Saved_Line_Buffer& saved) {
  std::memcpy(saved.Buffer, Line_Buffer, static_cast<std::size_t>(Next_Column - 1));
  saved.Next_Column = Next_Column;
  saved.Indentation = Indentation;
  Next_Column = 1;
  Indentation = 0;
}

void Reattach_Line_Buffer(const Saved_Line_Buffer& saved) {
  Next_Column = saved.Next_Column;
  Indentation = saved.Indentation;
  Check_Position();
  std::memcpy(Line_Buffer, saved.Buffer, static_cast<std::size_t>(Next_Column - 1));
}

void Use_Standard_Output() {
  Use_Output_File(System::OS_Lib::Standout);
}

void Use_Standard_Error() {
  Use_Output_File(System::OS_Lib::Standerr);
}

void Use_Output_File(int fd) {
  Flush_Buffer();
  Current_Destination = fd;
}

void Save_Destination() {
  Ada::Assertions::Assert(Destination_Depth < Max_Saved_Destinations,
                          "output:" + std::to_string(__LINE__));
  Destination_Stack[Destination_Depth++] = Current_Destination;
}

void Restore_Destination() {
  Ada::Assertions::Assert(Destination_Depth > 0, "output:" + std::to_string(__LINE__));
  Flush_Buffer();
  Current_Destination = Destination_Stack[--Destination_Depth];
}

void Set_Output_Hook(Output_Proc hook) {
  Output_Hook = hook;
}

void Clear_Output_Hook() {
  Output_Hook = nullptr;
}

namespace {

// The label and a blank go out at the switch to standard error, then the form without a
// label writes the rest of the line (one more saved destination).
template <typename T> void Labelled(std::string_view label, T value) {
  Save_Destination();
  Use_Standard_Error();
  Write_String(label);
  Write_Character(' ');
  Debug_Write(value);
  Restore_Destination();
}

} // namespace

void Debug_Write(std::string_view text) {
  Save_Destination();
  Use_Standard_Error();
  Write_String(text);
  Write_End_Of_Line();
  Restore_Destination();
}

void Debug_Write(std::string_view label, std::string_view text) {
  Labelled(label, text);
}

void Debug_Write(char c) {
  const char quoted[] = {'\'', c, '\''};
  Debug_Write(std::string_view(quoted, 3));
}

void Debug_Write(std::string_view label, char c) {
  Labelled(label, c);
}

void Debug_Write(Int value) {
  Save_Destination();
  Use_Standard_Error();
  Write_Integer(value);
  Write_End_Of_Line();
  Restore_Destination();
}

void Debug_Write(std::string_view label, Int value) {
  Labelled(label, value);
}

void Debug_Write(bool value) {
  Save_Destination();
  Use_Standard_Error();
  Debug_Write(std::string_view(value ? "True" : "False"));
  Restore_Destination();
}

void Debug_Write(std::string_view label, bool value) {
  Labelled(label, value);
}

} // namespace Output
