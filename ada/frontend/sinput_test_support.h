// Test helpers of the source-file table: the line table of a loaded text recorded as the
// scanner records it, and the copy of a loaded file that an instantiation or an inlined body
// would make (its own stretch of locations over the same characters).
#pragma once

#include "ada/frontend/sinput.h"

#include <cstdlib>

namespace Frontend_Test {

// Makes X the scanner's text and records the start of every line that follows a line feed.
inline void Scan_Line_Feeds(Sinput::Source_File_Index x) {
  Sinput::Current_Source_File = x;
  Sinput::Current_Source_Text = Sinput::Source_File[x].Source_Text;
  for (Types::Source_Ptr p = Sinput::First_Source_Ptr(x); p < Sinput::Last_Source_Ptr(x);)
    if (Sinput::Current_Source_Text[p] == '\n')
      Sinput::Skip_Line_Terminators(p);
    else
      ++p;
}

// A new entry for a copy of X at the next free chunk: X's characters and one line, its
// template X; the caller links it to its instantiation or inlined call.
inline Sinput::Source_File_Index Copy_Of_File(Sinput::Source_File_Index x) {
  using Sinput::Source_File;
  Sinput::Source_File_Record copy = Source_File[x];
  Sinput::Source_File_Index last = Sinput::Last_Source_File();
  Types::Source_Ptr lo = (Source_File[last].Source_Last + Sinput::Chunk_Size) / Sinput::Chunk_Size *
                         Sinput::Chunk_Size;
  auto* bounds = static_cast<Sinput::Source_Bounds*>(std::malloc(sizeof(Sinput::Source_Bounds)));
  *bounds = {lo, lo + (copy.Source_Last - copy.Source_First)};
  copy.Source_Text.Bounds = bounds;
  copy.Source_First = bounds->First;
  copy.Source_Last = bounds->Last;
  copy.Template = x;
  auto* lines = static_cast<Types::Source_Ptr*>(std::malloc(sizeof(Types::Source_Ptr)));
  lines[0] = lo;
  copy.Lines_Table = lines;
  copy.Lines_Table_Max = 1;
  copy.Last_Source_Line = 1;
  copy.Logical_Lines_Table = nullptr;
  Source_File.Append(copy);
  Sinput::Source_File_Index made = Sinput::Last_Source_File();
  Source_File[made].Index = made;
  Sinput::Set_Chunk_Map(made);
  return made;
}

} // namespace Frontend_Test
