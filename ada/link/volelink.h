// Unit Volelink: the link driver's reading of the binder file. The binder writes, inside a
// comment block of the binder body, the objects and linker options of the program, one per
// line after eight characters of comment leader:
//
//   --  BEGIN Object file/option list
//      --   ./pkg.o
//      --   -L./
//      --   -lvole
//   --  END Object file/option list
//
// The reader takes the whole text of that file and gives the items back in order, objects
// (items not beginning with '-') first and, from the first item that begins with '-', the
// options. Lines are taken whole whatever their length, so a long object path stays one
// entry. The program turns the options into link arguments (volelink.cc).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Volelink {

inline constexpr std::string_view Begin_Info = "--  BEGIN Object file/option list";
inline constexpr std::string_view End_Info = "--  END Object file/option list";
// The comment leader in front of each item.
inline constexpr std::size_t Leader_Length = 8;

struct Binder_List {
  std::vector<std::string> Objects;
  std::vector<std::string> Options;
  // Every item's length plus one (its separator), objects and options alike: what the
  // command line would hold, compared with the command-length limit.
  std::size_t Byte_Count = 0;
};

// Reads the list out of TEXT. A marker line may end in blanks. A line ends at a line feed, a
// carriage return or a carriage return and line feed. False when the end marker is missing (no
// begin marker, or the text ends inside the list). A list line shorter than the leader carries no
// item and is passed over: an empty argument would reach the linker as a file name.
bool Read_Binder_List(std::string_view text, Binder_List& list);

// NAME as one entry of a response file read by the compiler driver's "@file" reader: a
// backslash before each blank (but the line feed, which never occurs in a list item),
// quotation mark, apostrophe and backslash, so
// that the reader gives NAME back unchanged.
std::string Escape_Response_Entry(std::string_view name);

} // namespace Volelink
