// Any text as the binder's forced elaboration order file (-f): the reader's entries must be
// those of a plain line-by-line reading (blanks skipped, "--" comments, one entry a line with
// its trailing blanks dropped and " (spec)" or " (body)" turned into "%s" or "%b"), each with
// its line. Then the legacy engine's links are gathered over a closure of three units with
// that file: each duplicate is one counted error, and no more forced links are made than
// consecutive entries. The file is rewritten for each input; the tables and names start again.
#include "ada/bind/binde.h"
#include "ada/frontend/ali.h"
#include "ada/frontend/binderr.h"
#include "ada/frontend/butil.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/rtl/exceptions.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

void Drop(std::string_view) {}

bool Blank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

// The entries of TEXT, line by line.
std::vector<std::pair<std::string, int>> Reference(std::string_view text) {
  std::vector<std::pair<std::string, int>> entries;
  int line = 1;
  for (std::size_t start = 0; start <= text.size(); ++line) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
      end = text.size();
    std::string_view l = text.substr(start, end - start);
    start = end + 1;
    std::size_t p = 0;
    while (p < l.size() && Blank(l[p]))
      ++p;
    l.remove_prefix(p);
    if (l.empty() || l.substr(0, 2) == "--")
      continue;
    std::size_t comment = l.find("--");
    if (comment != std::string_view::npos)
      l = l.substr(0, comment);
    while (!l.empty() && Blank(l.back()))
      l.remove_suffix(1);
    std::string name(l);
    if (name.size() >= 7 && name.compare(name.size() - 7, 7, " (body)") == 0)
      name.replace(name.size() - 7, 7, "%b");
    else if (name.size() >= 7 && name.compare(name.size() - 7, 7, " (spec)") == 0)
      name.replace(name.size() - 7, 7, "%s");
    entries.emplace_back(name, line);
  }
  return entries;
}

std::string File_Name;

// q's body withs p; p and q's spec are independent.
const char Q_ALI[] = "V \"VOLE Lib v16\"\nP\nRN\nU q%b q.adb 00000000\nW p%s p.ads p.ali\n"
                     "U q%s q.ads 00000000\n\x1a";
const char P_ALI[] = "V \"VOLE Lib v16\"\nP\nRN\nU p%s p.ads 00000000\n\x1a";

} // namespace

namespace {
int One_Input(const uint8_t* data, size_t size) {
  static bool done = false;
  if (!done) {
    done = true;
    Types::Initialize();
    Namet::Start();
    Osint::Initialize();
    Osint::Set_Program(Osint::Binder);
    ALI::Initialize();
    Output::Set_Output_Hook(Drop);
    char path[] = "/tmp/forced-order-fuzz.XXXXXX";
    int fd = ::mkstemp(path);
    if (fd < 0)
      std::abort();
    ::close(fd);
    File_Name = path;
    std::atexit([] { ::unlink(File_Name.c_str()); });
    Opt::Error_Limit = 0;
  }
  std::FILE* f = std::fopen(File_Name.c_str(), "wb");
  if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
    std::abort();
  Opt::Forced_Order_File = File_Name;
  // The tables forget the names of the last input before the name table is emptied.
  ALI::Reset_ALI_Tables();
  Namet::Initialize();
  Binderr::Initialize_Binderr();

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::pair<std::string, int>> expected = Reference(text);
  std::size_t n = 0;
  for (Butil::Forced_Units_Iterator it = Butil::Iterate_Forced_Units(); Butil::Has_Next(it); ++n) {
    Types::Name_Id name;
    Types::Int line;
    Butil::Next(it, name, line);
    if (n >= expected.size() || Namet::Name_As_String(name) != expected[n].first ||
        line != expected[n].second) {
      std::fprintf(stderr, "entry %zu differs\n", n + 1);
      std::abort();
    }
  }
  if (n != expected.size()) {
    std::fprintf(stderr, "%zu entries, expected %zu\n", n, expected.size());
    std::abort();
  }

  // Gather the links with the file. A name too long for the name buffer ends the bind with
  // Program_Error; nothing else may escape.
  ALI::Scan_ALI(Namet::Lookup_Or_Enter_Name_From_String("q.ali"), std::string_view(Q_ALI), true);
  ALI::Scan_ALI(Namet::Lookup_Or_Enter_Name_From_String("p.ali"), std::string_view(P_ALI), true);
  std::set<std::string> seen;
  Types::Int duplicates = 0;
  for (const auto& e : expected)
    duplicates += seen.insert(e.first).second ? 0 : 1;
  Binde::New_Pass_Active = true;
  Binde::Reset_Legacy_Tables();
  try {
    Binde::Gather_Links();
  } catch (const Ada::Exceptions::Occurrence& e) {
    if (e.Id != Standard::Program_Error) {
      std::fprintf(stderr, "escaped: %s: %s\n", Ada::Exceptions::Exception_Name(e).c_str(),
                   e.Message.c_str());
      std::abort();
    }
    return 0;
  }
  Types::Int forced = 0;
  for (Types::Int s = 1; s <= Binde::Succ.Last(); ++s)
    forced += Binde::Succ[s].Reason == Binde::Forced ? 1 : 0;
  if (Binderr::Errors_Detected != duplicates ||
      (forced > 0 && static_cast<std::size_t>(forced) >= expected.size())) {
    std::fprintf(stderr, "%d errors for %d duplicates, %d forced links\n", Binderr::Errors_Detected,
                 duplicates, forced);
    std::abort();
  }
  return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    return One_Input(data, size);
  } catch (const Ada::Exceptions::Occurrence& e) {
    std::fprintf(stderr, "escaped: %s: %s\n", Ada::Exceptions::Exception_Name(e).c_str(),
                 e.Message.c_str());
    std::abort();
  }
}
