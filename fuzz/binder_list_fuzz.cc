// The object and option list the link driver reads out of a binder file: any text gives a
// clear yes or no; what it accepts agrees with a plain line-by-line reading (objects before
// options, no item holding a line end, the byte count of every item plus one), and each
// object written as a response-file entry comes back unchanged through the compiler
// driver's "@file" splitter.
#include "ada/link/volelink.h"
#include "libutil/argv.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Volelink::Binder_List list;
  if (!Volelink::Read_Binder_List(text, list))
    return 0;
  if (text.find(Volelink::End_Info) == std::string_view::npos)
    std::abort();
  std::size_t count = 0;
  for (const auto* items : {&list.Objects, &list.Options})
    for (const std::string& item : *items) {
      if (item.empty() || item.find_first_of("\r\n") != std::string::npos)
        std::abort();
      count += item.size() + 1;
    }
  if (count != list.Byte_Count)
    std::abort();
  for (const std::string& object : list.Objects)
    if (object[0] == '-')
      std::abort();
  if (!list.Options.empty() && list.Options[0][0] != '-')
    std::abort();

  // No argument vector holds a NUL, on the command line or through a response file.
  for (const std::string& object : list.Objects)
    if (object.find('\0') != std::string::npos)
      return 0;
  std::string response;
  for (const std::string& object : list.Objects)
    response += Volelink::Escape_Response_Entry(object) + "\n";
  char** argv = split_into_argv(response.c_str());
  std::size_t n = 0;
  for (; argv[n] != nullptr; ++n)
    if (n >= list.Objects.size() || list.Objects[n] != argv[n])
      std::abort();
  if (n != list.Objects.size())
    std::abort();
  free_argv(argv);
  return 0;
}
