// Any bytes through the XML tokenizer, strict and as lenient as for HTML pages, read a few
// bytes at a time: reading ends in EOF or an error that every later call repeats, tokens
// stay within what the input can hold, and the input offset only grows.
#include "golib/encoding/xml/xml.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace golib;

namespace {

void check(bool ok) {
  if (!ok)
    std::abort();
}

class Trickle final : public io::Reader {
public:
  Trickle(std::string_view text, size_t step) : text_(text), step_(step) {}
  io::IOResult Read(std::span<char> p) override {
    if (pos_ == text_.size())
      return {0, io::ErrEOF};
    size_t n = std::min({p.size(), text_.size() - pos_, step_});
    std::copy_n(text_.data() + pos_, n, p.data());
    pos_ += n;
    return {n, nullptr};
  }

private:
  std::string_view text_;
  size_t step_;
  size_t pos_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16))
    return 0;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool strict : {true, false}) {
    Trickle r(text, 1 + size % 13);
    xml::Decoder d(r);
    d.Strict = strict;
    if (!strict) {
      d.AutoClose = xml::HTMLAutoClose();
      d.Entity = xml::HTMLEntity();
    }
    d.CharsetReader = [](std::string_view cs) -> error {
      return cs == "ascii" ? error() : errors::New("no");
    };
    int64_t offset = 0;
    size_t tokens = 0;
    error last;
    for (;;) {
      auto [tok, err] = d.Token();
      check(d.InputOffset() >= offset && d.InputOffset() <= static_cast<int64_t>(size));
      offset = d.InputOffset();
      if (err) {
        last = err;
        break;
      }
      // Each token takes at least one byte, but for the end elements made for "<x/>" and
      // auto-closed elements.
      check(++tokens <= 2 * size + 2);
      if (auto* c = std::get_if<xml::CharData>(&tok))
        check(c->Data.size() <= 4 * size);
    }
    auto [tok, again] = d.Token();
    check(again && again.Error() == last.Error());
    (void)tok;
  }
  return 0;
}
