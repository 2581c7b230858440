// Any bytes as a signed note and as key texts: Open refuses or gives a text that ends in a
// newline with signatures of the known key only. Any text that Sign accepts opens again to
// the same text with that one signature, and a changed byte of the signed note never
// verifies as another text. Key texts that parse keep their name free of "+".
#include "x/mod/sumdb/note/note.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok) {
  if (!ok)
    std::abort();
}

struct Key {
  std::shared_ptr<note::Signer> signer;
  std::shared_ptr<note::Verifier> verifier;
};

const Key& TestKey() {
  static const Key k = [] {
    auto kp = note::GenerateKey("fuzz.test").value;
    return Key{note::NewSigner(kp.skey).value, note::NewVerifier(kp.vkey).value};
  }();
  return k;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const Key& key = TestKey();
  note::VerifierList list({key.verifier});
  auto [n, err] = note::Open(in, list);
  if (!err) {
    check(!n.Text.empty() && n.Text.back() == '\n');
    for (const auto& s : n.Sigs)
      check(s.Name == "fuzz.test");
  }
  auto [signedNote, serr] = note::Sign({std::string(in), {}, {}}, {key.signer.get()});
  if (!serr) {
    auto [back, oerr] = note::Open(signedNote, list);
    check(!oerr && back.Text == in && back.Sigs.size() == 1);
    if (!in.empty()) {
      std::string bad = signedNote;
      bad[size % bad.size()] ^= 0x20;
      auto [b, berr] = note::Open(bad, list);
      check(berr || b.Text == in);
    }
  }
  if (auto [v, verr] = note::NewVerifier(in); !verr)
    check(v->Name().find('+') == std::string::npos);
  (void)note::NewSigner(in);
  return 0;
}
