// go.sum text and ".info" records, both read from outside: the first byte picks the reader.
// go.sum: reading never fails but for a line of other than three fields, and the table read
// writes back to text that reads to the same table. ".info": a record that decodes encodes
// to text that decodes to the same version and time.
#include "cmd/go/internal/modfetch/cache.h"
#include "cmd/go/internal/modfetch/fetch.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool ok) {
  if (!ok)
    std::abort();
}

void fuzzGoSum(std::string_view data) {
  modfetch::sumMap table;
  if (modfetch::readGoSum(table, "go.sum", data))
    return;
  std::string text;
  for (const auto& [m, hashes] : table)
    for (const std::string& h : hashes)
      text += m.Path + " " + m.Version + " " + h + "\n";
  modfetch::sumMap again;
  check(!modfetch::readGoSum(again, "go.sum", text));
  check(again == table);
}

void fuzzInfo(std::string_view data) {
  auto [info, err] = modfetch::decodeRevInfo(data);
  if (err)
    return;
  auto [text, eerr] = modfetch::encodeRevInfo(*info);
  if (eerr)
    return; // a time the encoding cannot hold
  auto [again, derr] = modfetch::decodeRevInfo(text);
  check(!derr);
  check(again->Version == info->Version);
  check(again->Time.Equal(info->Time));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1)
    fuzzInfo(in);
  else
    fuzzGoSum(in);
  return 0;
}
