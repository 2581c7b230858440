// The reader of the binder file's object and option list, and the escaping of response-file
// entries (declared in volelink.h).
#include "ada/link/volelink.h"

namespace Volelink {

namespace {

// The next line of TEXT from POS, without its terminator; POS moves past the terminator.
std::string_view Next_Line(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  std::size_t end = text.find_first_of("\r\n", start);
  if (end == std::string_view::npos) {
    pos = text.size();
    return text.substr(start);
  }
  pos = end + 1;
  if (text[end] == '\r' && pos < text.size() && text[pos] == '\n')
    ++pos;
  return text.substr(start, end - start);
}

// A marker line: the marker, then nothing but blanks (the binder ends the end marker with
// three).
bool Is_Marker(std::string_view line, std::string_view marker) {
  if (!line.starts_with(marker))
    return false;
  return line.find_first_not_of(' ', marker.size()) == std::string_view::npos;
}

} // namespace

bool Read_Binder_List(std::string_view text, Binder_List& list) {
  list = Binder_List{};
  std::size_t pos = 0;
  bool in_list = false;
  bool in_options = false;
  while (pos < text.size()) {
    const std::string_view line = Next_Line(text, pos);
    if (!in_list) {
      in_list = Is_Marker(line, Begin_Info);
      continue;
    }
    if (Is_Marker(line, End_Info))
      return true;
    if (line.size() <= Leader_Length)
      continue;
    const std::string_view item = line.substr(Leader_Length);
    list.Byte_Count += item.size() + 1;
    if (!in_options && item[0] == '-')
      in_options = true;
    (in_options ? list.Options : list.Objects).emplace_back(item);
  }
  return false;
}

std::string Escape_Response_Entry(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    switch (c) {
    case ' ':
    case '\t':
    case '\r':
    case '\v':
    case '\f':
    case '"':
    case '\'':
    case '\\':
      out += '\\';
      break;
    default:
      break;
    }
    out += c;
  }
  return out;
}

} // namespace Volelink
