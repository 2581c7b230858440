// Outside JSON (overlay files, .info records, vet flag lists, legacy manifests) through the
// decoder into a package-like record. What decodes must encode, and the encoding must decode
// and encode again to the same text; the indented form must be the compact one re-indented.
#include "go_json_fuzz_records.h"
#include "golib/encoding/json/json.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace golib;

namespace {

void check(bool ok) {
  if (!ok)
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  fuzz_records::Package p;
  error err = json::Unmarshal(text, &p);
  if (err) {
    check(!err.Error().empty());
    return 0;
  }
  auto [once, e1] = json::Marshal(p);
  if (e1) // a time outside years 0 to 9999 does not encode
    return 0;
  fuzz_records::Package q;
  check(!json::Unmarshal(once, &q));
  auto [twice, e2] = json::Marshal(q);
  check(!e2 && twice == once);
  auto [indented, e3] = json::MarshalIndent(p, "", "\t");
  std::string reindented;
  check(!e3 && !json::Indent(reindented, once, "", "\t") && reindented == indented);
  return 0;
}
