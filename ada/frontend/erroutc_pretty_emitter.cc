// The pretty layout of messages with source excerpts.
//
// Every excerpt row starts with a gutter of W characters (7, or the digits of the line
// number plus two when wider) and a margin of four, so that column c of the source always
// falls in the same output column; tabs are expanded to the columns they span.
#include "ada/frontend/erroutc_pretty_emitter.h"

#include "ada/frontend/errid.h"
#include "ada/frontend/erroutc.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/output.h"
#include "ada/frontend/sinput.h"
#include "ada/rtl/lists.h"

#include <string>
#include <type_traits>
#include <vector>

namespace Erroutc::Pretty_Emitter {

namespace {

using Types::Int;
using Types::Source_Ptr;
using WAE = Warning_As_Error_Kind;

// --- The lists of one excerpt

struct Same_Span {
  bool operator()(const Labeled_Span& a, const Labeled_Span& b) const {
    // Labels are compared by address and length, not by their characters, so equal wording held in
    // two places counts as two different spans. A null label and an empty one differ as well,
    // because the printing code gives only the null one the meaning "no label".
    return a.Label.data() == b.Label.data() && a.Label.size() == b.Label.size() &&
           a.Span.Ptr == b.Span.Ptr && a.Span.First == b.Span.First && a.Span.Last == b.Span.Last &&
           a.Is_Primary == b.Is_Primary && a.Is_Region == b.Is_Region && a.Next == b.Next;
  }
};
// A named array is needed because a string literal cannot itself be a template argument.
constexpr char Labeled_Span_Lists_Name[] = "ERROUTC.PRETTY_EMITTER.LABELED_SPAN_LISTS";
using Labeled_Span_Lists =
    Vole::Lists::Doubly_Linked_List<Labeled_Span_Lists_Name, Labeled_Span, Same_Span>;

// One source line to print: First is its first character, Last its line feed (or the
// end-of-file character that follows a last line without one).
struct Printed_Line {
  Source_Ptr First = 0;
  Source_Ptr Last = 0;
  Int Number = 0;
  // Owned by the line but held as a plain pointer: copies of a Printed_Line share one span list,
  // and Free_Section deletes it once.
  Labeled_Span_Lists* Spans = nullptr;
};
struct Same_Line {
  bool operator()(const Printed_Line& a, const Printed_Line& b) const {
    // The number alone identifies a line, which is enough because a list of lines belongs to the
    // section of a single file.
    return a.Number == b.Number;
  }
};
constexpr char Lines_Lists_Name[] = "ERROUTC.PRETTY_EMITTER.LINES_LISTS";
using Lines_Lists = Vole::Lists::Doubly_Linked_List<Lines_Lists_Name, Printed_Line, Same_Line>;

struct File_Section {
  std::string File_Name;
  // The location named in the "-->" header, taken from the span that opened the section.
  Source_Ptr Ptr = Types::No_Location;
  // Allocated in Print_Labeled_Spans and released by Free_Section; copies of the section share it.
  Lines_Lists* Lines = nullptr;
};
struct Same_Section {
  bool operator()(const File_Section& a, const File_Section& b) const {
    return a.File_Name == b.File_Name;
  }
};
constexpr char File_Section_Lists_Name[] = "ERROUTC.PRETTY_EMITTER.FILE_SECTION_LISTS";
using File_Section_Lists =
    Vole::Lists::Doubly_Linked_List<File_Section_Lists_Name, File_Section, Same_Section>;

// Every element of a list, the iteration run to its end (an iterator left active would
// lock the list against changes).
template <typename List> auto All_Of(List& list) {
  // The decay strips any reference from what Next returns, so the vector holds copies. Callers may
  // change the list while walking the result, but pointers inside the copies still lead to the
  // same span and line lists.
  std::vector<std::decay_t<decltype(list.Iterate().Next())>> all;
  for (auto it = list.Iterate(); it.Has_Next();)
    all.push_back(it.Next());
  return all;
}

// --- Source text

Sinput::Source_File_Index File_Of(Source_Ptr p) {
  return Sinput::Source_File_Index_Of(p);
}

unsigned char Char_At(Source_Ptr p) {
  // The text is indexed by the source pointer itself, not by an offset from the start of the file.
  // The unsigned result keeps bytes above 127 from turning negative.
  return static_cast<unsigned char>(Sinput::Source_Text_Of(File_Of(p))[p]);
}

// The line feed that ends P's line, or the end-of-file character after a last line.
Source_Ptr Line_End_Of(Source_Ptr p) {
  Sinput::Source_File_Index x = File_Of(p);
  Sinput::Source_Buffer text = Sinput::Source_Text_Of(x);
  Source_Ptr last = Sinput::Last_Source_Ptr(x);
  while (p < last && text[p] != '\n')
    ++p;
  return p;
}

Int Line_Of(Source_Ptr p) {
  return Sinput::Physical_Line_Number(p);
}

Int Column_Of(Source_Ptr p) {
  return Sinput::Column_Number_Of(p);
}

std::string File_Name(Sinput::Source_File_Index x) {
  return Namet::Name_As_String(Opt::Full_Path_In_Messages ? Sinput::Full_Reference_Name_Of(x)
                                                          : Sinput::Reference_Name_Of(x));
}

// The characters FROM .. TO - 1 of one line, a tab as the blanks of the columns it spans.
void Write_Source_Chars(Source_Ptr from, Source_Ptr to) {
  for (Source_Ptr p = from; p < to; ++p) {
    unsigned char c = Char_At(p);
    if (c == '\t')
      Output::Write_Blanks(Column_Of(p + 1) - Column_Of(p));
    else
      Output::Write_Character(static_cast<char>(c));
  }
}

// --- Rows

void Write_Region_Bar(std::string_view colour) {
  // Blank, bar and two blanks fill the four columns of the margin, so text after a bar starts in
  // the same column as text after a plain margin. The colour sequences take up no column.
  Output::Write_Character(' ');
  Output::Write_String(colour);
  Output::Write_Character('|');
  Output::Write_String(SGR_Reset());
  Output::Write_Blanks(2);
}

// Writes six columns; with the "-" or "+" that Print_Fixes puts in front, the gutter is seven
// wide.
void Write_Fix_Gutter(Int number) {
  if (number < 1) {
    Output::Write_Blanks(4);
  } else {
    // Only the last four digits are kept so that the width stays fixed: 12345 shows as 2345.
    // Without the reduction the count of blanks below would go negative for longer numbers.
    std::string digits = std::to_string(number % 10000);
    Output::Write_Blanks(4 - static_cast<Int>(digits.size()));
    Output::Write_String(digits);
  }
  Output::Write_String(" |");
}

Int Gutter_Width(Int number) {
  Int digits = static_cast<Int>(std::to_string(number).size());
  // The two extra columns hold the blank and the bar after the number. Up to five digits fit the
  // minimum of 7; a six-digit line number gives 8.
  return digits + 2 > 7 ? digits + 2 : 7;
}

// W - 1 blanks, "|" and the margin of a row that is not a source row.
void Write_Row_Start(Int w, bool in_region, std::string_view region_colour) {
  Output::Write_Blanks(w - 1);
  Output::Write_Character('|');
  if (in_region)
    Write_Region_Bar(region_colour);
  else
    Output::Write_Blanks(4);
}

void Write_Coloured_Line(std::string_view colour, std::string_view text) {
  Output::Write_String(colour);
  Output::Write_String(text);
  Output::Write_String(SGR_Reset());
  Output::Write_End_Of_Line();
}

// Where the markers begin on a line that a span entered from an earlier one, so that the
// indentation is not underlined. On a line of blanks only, the result is the column of the line's
// end.
Int First_Non_Blank_Column(const Printed_Line& line) {
  Source_Ptr p = line.First;
  while (p < line.Last && (Char_At(p) == ' ' || Char_At(p) == '\t'))
    ++p;
  return Column_Of(p);
}

Int Last_Character_Column(const Printed_Line& line) {
  // Last is the line feed itself, so the search begins one before it; a carriage return in front
  // of the line feed is stepped over and gets no marker.
  Source_Ptr p = line.Last - 1;
  if (p >= line.First && Char_At(p) == '\r')
    --p;
  return Column_Of(p);
}

struct Marker_Style {
  // A view only: the string behind it has to outlive the call of Print_Span_Markers.
  std::string_view Flag;   // "^", or the footnote number
  bool Simple = true;      // labels under the markers rather than as footnotes
  bool In_Region = false;  // the margin shows the region's bar
  std::string_view Colour; // of the span
  std::string_view Region_Colour;
};

// Prints what belongs under one source row for one span. A span that reaches over several lines
// comes here once for each printed line it was added to, and start and end are cut to the part on
// that line.
void Print_Span_Markers(const Labeled_Span& s, const Printed_Line& line, Int w,
                        const Marker_Style& style) {
  char marker = s.Is_Primary ? '~' : '-';
  Int start =
      Line_Of(s.Span.First) == line.Number ? Column_Of(s.Span.First) : First_Non_Blank_Column(line);
  bool on_last = Line_Of(s.Span.Last) == line.Number;
  // A region gets no markers, since the bar in the margin already shows its extent. Its label
  // appears once, under the line where the region ends.
  if (s.Is_Region) {
    if (on_last) {
      Output::Write_Blanks(w - 1);
      Output::Write_String("| ");
      Write_Coloured_Line(style.Colour, s.Label);
    }
    return;
  }
  Int end = on_last ? Column_Of(s.Span.Last) : Last_Character_Column(line);
  auto markers = [&](Int from, Int to) {
    // An empty range, with from greater than to, writes nothing; the calls below rely on this when
    // the flag stands at either end of the span.
    for (Int c = from; c <= to; ++c)
      Output::Write_Character(marker);
  };
  Write_Row_Start(w, style.In_Region, style.Region_Colour);
  Output::Write_Blanks(start - 1);
  Output::Write_String(style.Colour);
  // The flag replaces as many markers as it has characters. With a primary span at columns 5 to 12
  // and its pointer at 8, the row is "~~~^~~~~"; a footnote flag "10" would take columns 8 and 9
  // and leave three markers after it.
  if (Line_Of(s.Span.Ptr) == line.Number) {
    Int flag = Column_Of(s.Span.Ptr);
    markers(start, flag - 1);
    Output::Write_String(style.Flag);
    markers(flag + static_cast<Int>(style.Flag.size()), end);
  } else {
    markers(start, end);
  }
  Output::Write_String(SGR_Reset());
  Output::Write_End_Of_Line();
  // Outside simple mode the label is held back, because the flag is then a number that refers to
  // the footnotes at the end of the section.
  if (style.Simple && s.Label.data() != nullptr) {
    Write_Row_Start(w, style.In_Region, style.Region_Colour);
    Output::Write_Blanks(start - 1);
    Write_Coloured_Line(style.Colour, s.Label);
  }
}

// --- Grouping

void Add_Line(Lines_Lists& lines, const Labeled_Span& s, Source_Ptr at) {
  Printed_Line line;
  line.First = Sinput::Line_Start_Of(at);
  line.Last = Line_End_Of(at);
  line.Number = Line_Of(at);
  line.Spans = new Labeled_Span_Lists;
  line.Spans->Append(s);
  // Points into the vector below, which therefore has to stay alive until Insert_Before has run.
  const Printed_Line* after = nullptr;
  std::vector<Printed_Line> all = All_Of(lines);
  for (const Printed_Line& l : all)
    if (l.Number > line.Number) {
      after = &l;
      break;
    }
  if (after)
    lines.Insert_Before(*after, line);
  else
    lines.Append(line);
}

void Add_Span_To_Line(Lines_Lists& lines, const Labeled_Span& s, Source_Ptr at) {
  Int number = Line_Of(at);
  for (const Printed_Line& l : All_Of(lines))
    if (l.Number == number) {
      // A span is offered once for each of its three locations, and these often share a line;
      // without this test its markers would be printed up to three times there. Appending through
      // the copy works because the copy shares the span list.
      if (!l.Spans->Contains(s))
        l.Spans->Append(s);
      return;
    }
  Add_Line(lines, s, at);
}

// A location of a span is shown when it lies in the text of the span's own file.
bool Shown(Source_Ptr p, Sinput::Source_File_Index x) {
  return p >= 0 && p <= Sinput::Last_Source_Ptr(x) && p >= Sinput::First_Source_Ptr(x);
}

// The defaults suit the excerpt of a main message; Print_Continuations overrides them. With
// Show_Lines off, the "-->" header can still be printed.
struct Excerpt_Style {
  bool Show_Header = true;
  Int Indent = 0;
  bool Show_Lines = true;
  std::string_view Colour;
};

void Print_File_Section(const File_Section& section, const Excerpt_Style& style) {
  if (style.Show_Header) {
    Output::Write_Blanks(style.Indent);
    Output::Write_String("--> ");
    Output::Write_String(section.File_Name);
    Output::Write_Character(':');
    // The header gives the logical line number while the gutter gives the physical one, so the two
    // can differ wherever those numberings do.
    Output::Write_Integer(Sinput::Logical_Line_Number(section.Ptr));
    Output::Write_Character(':');
    Int column = Column_Of(section.Ptr);
    // Columns below 10 are padded to two digits: column 5 is written as 05.
    if (column < 10)
      Output::Write_Character('0');
    Output::Write_Integer(column);
    Output::Write_End_Of_Line();
  }
  if (!style.Show_Lines)
    return;

  // Turns false at the first line that carries two or more labels and stays false for the rest of
  // the section. From there on labels are collected as footnotes, while lines already printed keep
  // theirs under the markers.
  bool simple = true;
  std::vector<Labeled_Span> footnotes;
  bool continues = false; // a region runs on from the previous printed line
  std::string_view region_colour = style.Colour;
  Int previous = 0;
  bool printed_any = false;
  for (const Printed_Line& line : All_Of(*section.Lines)) {
    std::vector<Labeled_Span> spans = All_Of(*line.Spans);
    Int labelled = 0;
    const Labeled_Span* region = nullptr;
    for (const Labeled_Span& s : spans) {
      if (s.Label.data() != nullptr)
        ++labelled;
      // The first region on a line decides its margin; further ones there affect neither the bar
      // nor its colour.
      if (s.Is_Region && !region)
        region = &s;
    }
    if (labelled >= 2)
      simple = false;
    bool starts_here = region && Line_Of(region->Span.First) == line.Number;
    bool ends_here = region && Line_Of(region->Span.Last) == line.Number;
    bool inside = starts_here || continues;
    // Left unchanged on a line without a region of its own, so that a bar running through it keeps
    // the colour of the region it belongs to.
    if (region)
      region_colour = region->Is_Primary ? style.Colour : SGR_Note();
    Int w = Gutter_Width(line.Number);

    if (printed_any && previous + 1 != line.Number) {
      Output::Write_Blanks(w - 1);
      Output::Write_Character(':');
      if (continues) {
        Output::Write_Character(' ');
        Write_Coloured_Line(region_colour, ":");
      } else {
        Output::Write_End_Of_Line();
      }
    }

    // The source row.
    std::string number = line.Number < 1 ? std::string() : std::to_string(line.Number);
    Output::Write_Blanks(w - 2 - static_cast<Int>(number.size()));
    Output::Write_String(number);
    Output::Write_String(" |");
    // The corner " +--" is as wide as the bar with its blanks, so the source text does not shift.
    // A region that starts and ends on this line gets one corner as well.
    if (starts_here || ends_here) {
      Output::Write_Character(' ');
      Output::Write_String(region_colour);
      Output::Write_String("+--");
      Output::Write_String(SGR_Reset());
    } else if (continues) {
      Write_Region_Bar(region_colour);
    } else {
      Output::Write_Blanks(4);
    }
    Write_Source_Chars(line.First, line.Last);
    Output::Write_End_Of_Line();

    for (const Labeled_Span& s : spans) {
      Marker_Style marker;
      marker.Simple = simple;
      marker.In_Region = inside;
      marker.Colour = s.Is_Primary ? style.Colour : SGR_Note();
      marker.Region_Colour = region_colour;
      std::string flag = "^";
      if (!simple && s.Label.data() != nullptr) {
        footnotes.push_back(s);
        // The size after the push is the number of this footnote. The final loop counts through
        // the vector in the same order, so its numbers match the flags.
        flag = std::to_string(footnotes.size());
      }
      // The view refers to the local flag, which lives until the end of this iteration and so
      // covers the call below.
      marker.Flag = flag;
      Print_Span_Markers(s, line, w, marker);
    }
    continues = inside && !ends_here;
    previous = line.Number;
    printed_any = true;
  }

  Int n = 0;
  for (const Labeled_Span& s : footnotes) {
    Output::Write_String("      | ");
    Output::Write_String(s.Is_Primary ? style.Colour : SGR_Note());
    Output::Write_Integer(++n);
    Output::Write_String(": ");
    Output::Write_String(s.Label);
    Output::Write_String(SGR_Reset());
    Output::Write_End_Of_Line();
  }
}

void Free_Section(const File_Section& section) {
  // The span lists go first, because the line list holds the pointers to them.
  for (const Printed_Line& line : All_Of(*section.Lines))
    delete line.Spans;
  delete section.Lines;
}

// Groups the spans by file name, so each file gets one section, in the order in which the chain
// first reaches it. Sections are printed only when all spans are sorted in, since a later span may
// add lines to an earlier section.
void Print_Labeled_Spans(Labeled_Span_Id first, const Excerpt_Style& style) {
  File_Section_Lists sections;
  for (Labeled_Span_Id id = first; id != 0; id = Location[id].Next) {
    const Labeled_Span& s = Location[id];
    if (s.Span.Ptr < 0)
      continue; // no source text to show
    Sinput::Source_File_Index x = File_Of(s.Span.Ptr);
    File_Section key;
    key.File_Name = File_Name(x);
    Lines_Lists* lines = nullptr;
    for (const File_Section& existing : All_Of(sections))
      if (existing.File_Name == key.File_Name)
        lines = existing.Lines;
    bool is_new = lines == nullptr;
    if (is_new)
      lines = new Lines_Lists;
    // At most three lines are shown for a span, those of its first, pointer and last locations.
    // What lies between them is left to the ":" row.
    for (Source_Ptr at : {s.Span.First, s.Span.Ptr, s.Span.Last})
      if (Shown(at, x))
        Add_Span_To_Line(*lines, s, at);
    if (is_new) {
      key.Ptr = s.Span.Ptr;
      key.Lines = lines;
      sections.Append(key);
    }
  }
  std::vector<File_Section> all = All_Of(sections);
  for (const File_Section& section : all)
    Print_File_Section(section, style);
  // The elements still in sections share these pointers, so nothing may go through them between
  // this loop and Destroy.
  for (const File_Section& section : all)
    Free_Section(section);
  sections.Destroy();
}

// --- One message

bool Has_Spans_Outside(const Message_Record& e, const std::string& name) {
  for (Labeled_Span_Id id = e.Locations; id != 0; id = Location[id].Next)
    if (Location[id].Span.Ptr >= 0 && File_Name(File_Of(Location[id].Span.Ptr)) != name)
      return true;
  return false;
}

std::string Span_File_Name(Labeled_Span_Id id) {
  Source_Ptr p = Location[id].Span.Ptr;
  return p >= 0 ? File_Name(File_Of(p)) : std::string();
}

void Print_Continuations(Message_Id e) {
  const Message_Record& m = Error[e];
  Labeled_Span_Id primary = Primary_Span(m);
  for (Message_Id c = Next_Continuation(e); c != No_Message; c = Next_Continuation(c)) {
    const Message_Record& cont = Error[c];
    Output::Write_String("      + ");
    Output::Write_String(cont.Text);
    Output::Write_End_Of_Line();
    Labeled_Span_Id cont_primary = Primary_Span(cont);
    // An excerpt is printed only if it shows something new: a continuation that points at the very
    // place of its main message, or for which either primary span is missing, gets just its text.
    if (primary == 0 || cont_primary == 0 ||
        Location[primary].Span.Ptr == Location[cont_primary].Span.Ptr)
      continue;
    Excerpt_Style style;
    std::string first_file = m.Locations != 0 ? Span_File_Name(m.Locations) : std::string();
    // The file is named when the reader could not infer it: the main message already spans several
    // files, or the continuation points into a different one.
    style.Show_Header =
        Has_Spans_Outside(m, first_file) || Span_File_Name(cont_primary) != Span_File_Name(primary);
    style.Indent = 6;
    style.Show_Lines = !(Opt::Terse_Messages && cont.Kind == Error_Msg_Type::Info);
    style.Colour = SGR_Note();
    Print_Labeled_Spans(cont.Locations, style);
  }
}

void Print_Fixes(const Message_Record& m) {
  for (Fix_Id f = m.Fixes; f != 0; f = Fix[f].Next) {
    Output::Write_String("      + Fix: ");
    Output::Write_String(Fix[f].Description);
    Output::Write_End_Of_Line();
    // Each edit is shown on its own against the unedited source, so two edits of one line give two
    // pairs of "-" and "+" rows.
    for (Edit_Id d = Fix[f].First_Edit; d != 0; d = Edit[d].Next) {
      const Edit_Record& edit = Edit[d];
      Output::Write_String("      --> ");
      if (edit.Span.First < 0) {
        Output::Write_End_Of_Line();
        continue; // no source line to show
      }
      Output::Write_String(File_Name(File_Of(edit.Span.First)));
      Output::Write_End_Of_Line();
      Source_Ptr first = Sinput::Line_Start_Of(edit.Span.First);
      Source_Ptr end = Line_End_Of(edit.Span.First);
      Int number = Line_Of(edit.Span.Ptr);
      Output::Write_Character('-');
      Write_Fix_Gutter(number);
      Write_Source_Chars(first, end);
      Output::Write_End_Of_Line();
      Output::Write_Character('+');
      Write_Fix_Gutter(number);
      // The added row is built from three pieces: the text before the edit, the replacement, and
      // the text after it. Replacing Y by Z in "X := Y;" writes "X := ", "Z" and ";".
      Write_Source_Chars(first, edit.Span.First < end ? edit.Span.First : end);
      Output::Write_String(edit.Replacement);
      // For a pure insertion, where Last is First - 1, the rest resumes at First and no character
      // is lost. An edit that reaches the end of the line leaves no rest to write.
      if (edit.Span.Last + 1 < end)
        Write_Source_Chars(edit.Span.Last + 1 > first ? edit.Span.Last + 1 : first, end);
      Output::Write_End_Of_Line();
    }
  }
}

void Print_Message(Message_Id e) {
  const Message_Record& m = Error[e];
  std::string_view colour = Message_SGR(m);
  Output::Write_String(colour);
  // Terse mode drops the brackets only for a message without an identifier; one that has an
  // identifier shows it in both modes.
  if (!(Opt::Terse_Messages && m.Diagnostic == Errid::No_Diagnostic_Id)) {
    Output::Write_Character('[');
    Output::Write_String(Errid::To_String(m.Diagnostic));
    Output::Write_Character(']');
  }
  Output::Write_Character(' ');
  Output::Write_String(Kind_Label(m));
  Output::Write_String(": ");
  Output::Write_String(SGR_Reset());
  Output::Write_String(m.Text);
  std::string tag = Switch_Tag(m);
  if (!tag.empty()) {
    Output::Write_Character(' ');
    Output::Write_String(tag);
  }
  if (m.Warn_Err == WAE::From_Pragma)
    Output::Write_String(" [warning-as-error]");
  Output::Write_End_Of_Line();

  Excerpt_Style style;
  // In terse mode an informational message keeps its location header but loses the source rows.
  style.Show_Lines = !(Opt::Terse_Messages && m.Kind == Error_Msg_Type::Info);
  style.Colour = colour;
  Print_Labeled_Spans(m.Locations, style);
  Print_Continuations(e);
  Print_Fixes(m);
  Output::Write_End_Of_Line();
}

} // namespace

void Print_Messages() {
  Output::Use_Standard_Error();
  for (Message_Id e = First_Message; e != No_Message; e = Error[e].Next)
    if (!Error[e].Deleted && !Error[e].Msg_Cont)
      Print_Message(e);
  Output::Use_Standard_Output();
}

} // namespace Erroutc::Pretty_Emitter
