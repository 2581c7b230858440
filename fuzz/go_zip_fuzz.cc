// Any bytes as a ZIP archive: the directory reads or gives an error; each entry's data
// (up to 16 MB) is read, never more than its recorded size. Then the input, cut into three
// entries, is written as an archive (stored and deflated by the first byte) that must read
// back the same.
#include "go_objects_fuzz.h"
#include "golib/archive/zip/zip.h"
#include "golib/bytes/bytes.h"

using namespace golib;
using go_objects_fuzz::check;

namespace {

void Read(std::string_view in) {
  auto [r, err] = zip::NewReader(in);
  if (err)
    return;
  for (const zip::File& f : r->Files) {
    (void)f.Mode();
    if (f.UncompressedSize64 > (16u << 20))
      continue;
    auto [data, rerr] = f.ReadAll();
    check(data.size() <= f.UncompressedSize64);
    if (!rerr)
      check(data.size() == f.UncompressedSize64);
  }
}

void RoundTrip(std::string_view in) {
  size_t third = in.size() / 3;
  std::string_view parts[3] = {in.substr(0, third), in.substr(third, third), in.substr(2 * third)};
  unsigned pick = in.empty() ? 0 : static_cast<unsigned char>(in[0]);
  bytes::Buffer out;
  {
    zip::Writer w(out);
    for (int i = 0; i < 3; ++i) {
      zip::FileHeader fh;
      fh.Name = "entry" + std::to_string(i);
      fh.Method = (pick >> i) & 1 ? zip::Deflate : zip::Store;
      fh.SetMode(0644);
      auto [ew, err] = w.CreateHeader(fh);
      check(!err);
      check(!io::WriteString(*ew, parts[i]).err);
    }
    check(!w.Close());
  }
  auto [r, err] = zip::NewReader(out.Bytes());
  check(!err && r->Files.size() == 3);
  for (int i = 0; i < 3; ++i) {
    auto [data, rerr] = r->Files[i].ReadAll();
    check(!rerr && data == parts[i]);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20))
    return 0;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  Read(in);
  RoundTrip(in);
  return 0;
}
