// Switch scanning for Vole::Command_Line.
#include "ada/rtl/getopt.h"

#include "ada/rtl/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <utility>

namespace Vole::Command_Line {

namespace {

// Name is a view into the specification passed to Getopt, so a Switch_Spec must not outlive that
// text.
struct Switch_Spec {
  std::string_view Name;
  char Kind; // ' ' none, ':', '?', '!'
};

// Splits at blanks and skips the empty words that repeated blanks leave. A final ':', '?' or '!'
// becomes the kind only when something stands before it, so no name is ever empty: "v o: O?" gives
// v with ' ', o with ':' and O with '?'.
std::vector<Switch_Spec> Parse_Specification(std::string_view specification) {
  std::vector<Switch_Spec> specs;
  std::size_t start = 0;
  while (start < specification.size()) {
    std::size_t end = specification.find(' ', start);
    if (end == std::string_view::npos)
      end = specification.size();
    std::string_view word = specification.substr(start, end - start);
    start = end + 1;
    if (word.empty())
      continue;
    char kind = ' ';
    char last = word.back();
    if (word.size() > 1 && (last == ':' || last == '?' || last == '!')) {
      kind = last;
      word.remove_suffix(1);
    }
    specs.push_back({word, kind});
  }
  return specs;
}

} // namespace

// Taken is sized from the member because the parameter has already been moved from; this needs
// Arguments to be declared before Taken in the class.
Opt_Parser::Opt_Parser(std::vector<std::string> arguments)
    : Arguments(std::move(arguments)), Taken(Arguments.size(), false) {}

// Offset carries the scan between calls: 0 means a new argument must be found, a larger value is
// where the next switch starts in Arguments[Index]. With "v q", "-vq" gives 'v' and leaves Offset
// at 2; the next call reads "q", returns 'q' and sets Offset back to 0.
char Opt_Parser::Getopt(std::string_view specification) {
  Switch.clear();
  Param.clear();
  // Find the next argument that is a switch, unless in the middle of a group.
  if (Offset == 0) {
    while (!Switches_Ended && Index < Arguments.size()) {
      const std::string& argument = Arguments[Index];
      if (argument == "--") {
        Taken[Index] = true;
        Switches_Ended = true;
        break;
      }
      if (argument.size() > 1 && argument[0] == '-')
        break;
      // A plain argument, or a lone "-", is passed without being marked in Taken, which is how
      // Get_Argument finds it later.
      ++Index;
    }
    if (Switches_Ended || Index >= Arguments.size()) {
      // Also set when the arguments run out, so that Get_Argument stops holding back and later
      // calls return '\0' at once.
      Switches_Ended = true;
      return '\0';
    }
    Taken[Index] = true;
    Offset = 1;
  }
  const std::string& argument = Arguments[Index];
  std::string_view text = std::string_view(argument).substr(Offset);
  bool in_group = Offset > 1;

  const std::vector<Switch_Spec> specs = Parse_Specification(specification);
  const Switch_Spec* best = nullptr;
  for (const Switch_Spec& spec : specs) {
    if (text.substr(0, spec.Name.size()) != spec.Name)
      continue;
    // Without a parameter the name must end the text, or be one letter that a group may
    // continue after.
    if (spec.Kind == ' ' && spec.Name.size() != text.size() && spec.Name.size() != 1)
      continue;
    // Past the first letter of a group only one-letter names match, but such a name may take a
    // parameter: "-vofile" with "v o:" gives v, then o with "file".
    if (in_group && spec.Name.size() != 1)
      continue;
    // The longest name wins whatever the order of the specification; of equal names the first
    // stays.
    if (!best || spec.Name.size() > best->Name.size())
      best = &spec;
  }
  auto finish_argument = [this] {
    Offset = 0;
    ++Index;
  };
  if (!best) {
    Switch = std::string(text);
    // Moving on before raising lets a caller that handles the exception go on with the next
    // argument.
    finish_argument();
    Ada::Exceptions::Raise_Exception(Invalid_Switch, "-" + Switch);
  }
  std::string name(best->Name);
  char kind = best->Kind;
  Switch = name;
  std::string_view rest = text.substr(name.size());
  switch (kind) {
  case ' ':
    if (rest.empty())
      finish_argument();
    else
      Offset += name.size();
    break;
  case '?':
    Param = std::string(rest);
    finish_argument();
    break;
  case '!':
    finish_argument();
    if (rest.empty())
      Ada::Exceptions::Raise_Exception(Invalid_Parameter, "-" + Switch);
    Param = std::string(rest);
    break;
  // Accepts both "-ofile" and "-o file". Index already stands at the following argument here,
  // which is taken as the parameter even when it begins with '-', and marked so that Get_Argument
  // does not return it.
  case ':':
    finish_argument();
    if (!rest.empty()) {
      Param = std::string(rest);
    } else if (Index < Arguments.size()) {
      Param = Arguments[Index];
      Taken[Index] = true;
      ++Index;
    } else {
      Ada::Exceptions::Raise_Exception(Invalid_Parameter, "-" + Switch);
    }
    break;
  }
  // Names with the same first letter return the same character; Switch tells them apart.
  return name[0];
}

std::string Opt_Parser::Get_Argument() {
  while (Next_Argument < Arguments.size()) {
    std::size_t i = Next_Argument++;
    // Before the switches ended, only the arguments already passed are certain.
    if (!Switches_Ended && i >= Index) {
      // Steps back so that this argument is looked at again once Getopt has passed it; it may yet
      // prove to be a switch or a parameter.
      Next_Argument = i;
      return "";
    }
    if (!Taken[i])
      return Arguments[i];
  }
  return "";
}

namespace {

constexpr int Max_Response_File_Depth = 64;

// The files being read, outer first, by device and inode: a file met again while it is
// still being read names itself (directly or through others), which would never end.
using Open_Files = std::vector<std::pair<dev_t, ino_t>>;

// Appends to out in reading order, so the arguments of a nested file land where its "@name" stood.
void Read_Response_File(const std::string& file_name, bool recursive, bool ignore_missing,
                        int depth, Open_Files& open, std::vector<std::string>& out) {
  if (depth > Max_Response_File_Depth)
    Ada::Exceptions::Raise_Exception(Response_File_Error,
                                     "too many nested response files at " + file_name);
  std::FILE* file = std::fopen(file_name.c_str(), "rb");
  if (!file) {
    if (errno == ENOENT && ignore_missing)
      return;
    Ada::Exceptions::Raise_Exception(Response_File_Error, "cannot read " + file_name);
  }
  struct stat info;
  if (::fstat(::fileno(file), &info) == 0) {
    const std::pair<dev_t, ino_t> id{info.st_dev, info.st_ino};
    if (std::find(open.begin(), open.end(), id) != open.end()) {
      std::fclose(file);
      Ada::Exceptions::Raise_Exception(Response_File_Error,
                                       "response file names itself: " + file_name);
    }
    open.push_back(id);
  } else {
    // A placeholder that keeps the pop at the end matched with a push when the file's identity is
    // unknown.
    open.emplace_back(0, 0);
  }
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    text.append(buffer, n);
  bool failed = std::ferror(file);
  // The file is closed before its text is split, so nested files do not add up open handles.
  std::fclose(file);
  if (failed)
    Ada::Exceptions::Raise_Exception(Response_File_Error, "cannot read " + file_name);

  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i]))
      ++i;
    if (i == text.size())
      break;
    std::string argument;
    bool quoted = false;
    // Quotes may open and close inside an argument and are dropped: a"b c"d gives "ab cd", and ""
    // gives an empty argument.
    for (; i < text.size() && (quoted || !is_space(text[i])); ++i) {
      if (text[i] == '"')
        quoted = !quoted;
      else
        argument += text[i];
    }
    if (recursive && argument.size() > 1 && argument[0] == '@')
      Read_Response_File(argument.substr(1), recursive, ignore_missing, depth + 1, open, out);
    else
      out.push_back(std::move(argument));
  }
  // Only files still being read count as a cycle; the same file may be named again afterwards.
  open.pop_back();
}

} // namespace

std::vector<std::string> Response_File_Arguments(const std::string& file_name, bool recursive,
                                                 bool ignore_missing) {
  std::vector<std::string> arguments;
  Open_Files open;
  Read_Response_File(file_name, recursive, ignore_missing, 1, open, arguments);
  return arguments;
}

// Built on the first call and then shared, so all callers advance one scan position.
Opt_Parser& Command_Line_Parser() {
  static std::unique_ptr<Opt_Parser> parser;
  if (!parser) {
    std::vector<std::string> arguments;
    for (int i = 1; i <= Ada::Command_Line::Argument_Count(); ++i)
      arguments.emplace_back(Ada::Command_Line::Argument(i));
    parser = std::make_unique<Opt_Parser>(std::move(arguments));
  }
  return *parser;
}

} // namespace Vole::Command_Line
