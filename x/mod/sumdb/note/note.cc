// Signed notes over golib's Ed25519, SHA-256 and base64. Parsing is strict: the text must be
// UTF-8 without control bytes other than newlines, and a note holds at most 100 signatures.
#include "x/mod/sumdb/note/note.h"

#include "golib/crypto/ed25519/ed25519.h"
#include "golib/crypto/sha256/sha256.h"
#include "golib/encoding/base64/base64.h"
#include "golib/fmt/fmt.h"
#include "golib/unicode/unicode.h"
#include "golib/unicode/utf8/utf8.h"

#include <cstdio>

namespace note {

namespace {

using namespace golib;

// Reads, checks and writes signed text, and the key strings that go with it. Open splits a message
// into text and signature lines, asks the caller's Verifiers for the key of each line and files
// the line as verified or unverified; Sign writes the same layout back. A key is picked by its
// name and a 32-bit hash over the name, an algorithm byte and the public key. That algorithm byte
// leads the decoded key in both verifier and signer strings, and is taken off before the Ed25519
// calls. No state is kept between calls.
constexpr uint8_t algEd25519 = 1;
constexpr std::string_view kDash = "\xe2\x80\x94 "; // "— "

// A '+' would break the fields of a key string and a space would end the name early in a signature
// line, so neither may occur. A decoding error shows as RuneError of size 1; a properly encoded
// U+FFFD is three bytes long and passes.
bool IsValidName(std::string_view name) {
  if (name.empty())
    return false;
  std::string_view s = name;
  while (!s.empty()) {
    auto [r, size] = utf8::DecodeRuneInString(s);
    if ((r == utf8::RuneError && size == 1) || r == '+' || unicode::IsSpace(r) || r < 0x20 ||
        r == 0x7f)
      return false;
    s.remove_prefix(static_cast<size_t>(size));
  }
  return true;
}

// The key passed in starts with its algorithm byte. The newline cannot occur in a valid name, so
// name and key cannot run into each other. The first four digest bytes are read high byte first:
// 12 34 56 78 gives 0x12345678.
uint32_t KeyHashOf(std::string_view name, std::string_view key) {
  std::string data(name);
  data += '\n';
  data += key;
  auto sum = sha256::Sum256(data);
  return uint32_t(sum[0]) << 24 | uint32_t(sum[1]) << 16 | uint32_t(sum[2]) << 8 | sum[3];
}

// Zero padding keeps the fixed width ParseHex8 insists on: 0x2a becomes "0000002a". The ninth byte
// holds the terminator.
std::string Hex8(uint32_t v) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08x", v);
  return buf;
}

// Parses 8 lower-case hexadecimal digits.
bool ParseHex8(std::string_view s, uint32_t* out) {
  if (s.size() != 8)
    return false;
  uint32_t v = 0;
  for (char c : s) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0)
      return false;
    v = v << 4 | uint32_t(d);
  }
  *out = v;
  return true;
}

// Splits "NAME+HASH+BASE64" and decodes the key; false for any malformed part.
bool SplitKey(std::string_view text, std::string* name, uint32_t* hash, std::string* key) {
  size_t a = text.find('+');
  if (a == std::string_view::npos)
    return false;
  // Only the first two '+' separate fields; later ones belong to the base64 part, whose alphabet
  // includes '+'.
  size_t b = text.find('+', a + 1);
  if (b == std::string_view::npos)
    return false;
  *name = std::string(text.substr(0, a));
  if (!IsValidName(*name) || !ParseHex8(text.substr(a + 1, b - a - 1), hash))
    return false;
  auto [k, err] = base64::StdEncoding.DecodeString(text.substr(b + 1));
  // Encoding the key again must give the same characters, so a key has one accepted spelling.
  if (err || k.empty() || base64::StdEncoding.EncodeToString(k) != text.substr(b + 1))
    return false;
  *key = std::move(k);
  // The outputs are already written when the hash disagrees, so callers must not use them after
  // false.
  return KeyHashOf(*name, *key) == *hash;
}

class Ed25519Verifier final : public Verifier {
public:
  Ed25519Verifier(std::string name, uint32_t hash, std::string pub)
      : name_(std::move(name)), hash_(hash), pub_(std::move(pub)) {}
  const std::string& Name() const override { return name_; }
  uint32_t KeyHash() const override { return hash_; }
  bool Verify(std::string_view msg, std::string_view sig) const override {
    return ed25519::Verify(pub_, msg, sig);
  }

private:
  std::string name_;
  uint32_t hash_;
  std::string pub_;
};

class Ed25519Signer final : public Signer {
public:
  Ed25519Signer(std::string name, uint32_t hash, std::string priv)
      : name_(std::move(name)), hash_(hash), priv_(std::move(priv)) {}
  const std::string& Name() const override { return name_; }
  uint32_t KeyHash() const override { return hash_; }
  Result<std::string> Sign(std::string_view msg) const override {
    return {ed25519::Sign(priv_, msg), nullptr};
  }

private:
  std::string name_;
  uint32_t hash_;
  std::string priv_;
};

// The text of a note is UTF-8 without control bytes other than newline.
bool IsValidText(std::string_view s) {
  while (!s.empty()) {
    auto [r, size] = utf8::DecodeRuneInString(s);
    if ((r == utf8::RuneError && size == 1) || (r < 0x20 && r != '\n'))
      return false;
    s.remove_prefix(static_cast<size_t>(size));
  }
  return true;
}

// Verified and unverified signatures count together towards this limit.
constexpr size_t kMaxSignatures = 100;

} // namespace

const error ErrMalformedNote = errors::New("malformed note");
const error ErrInvalidSignature = errors::New("invalid signature");
const error ErrUnverifiedNote = errors::New("note has no verifiable signatures");

std::string UnknownVerifierError::Error() const {
  return "unknown key " + Name + "+" + Hex8(KeyHash);
}

Result<std::shared_ptr<Verifier>> NewVerifier(std::string_view vkey) {
  std::string name, key;
  uint32_t hash = 0;
  // One algorithm byte and then the raw public key; the verifier is given only the latter.
  if (!SplitKey(vkey, &name, &hash, &key) || key.size() != 1 + ed25519::PublicKeySize ||
      uint8_t(key[0]) != algEd25519)
    return {nullptr, errors::New("malformed verifier id")};
  return {std::make_shared<Ed25519Verifier>(std::move(name), hash, key.substr(1)), nullptr};
}

Result<std::shared_ptr<Signer>> NewSigner(std::string_view skey) {
  constexpr std::string_view prefix = "PRIVATE+KEY+";
  std::string name, key;
  uint32_t hash = 0;
  // The prefix holds '+' itself and has to go before the fields are searched for.
  if (!skey.starts_with(prefix))
    return {nullptr, errors::New("malformed signer id")};
  // The hash covers the public key: check it once the seed gives the key.
  std::string_view rest = skey.substr(prefix.size());
  size_t a = rest.find('+'), b = a == std::string_view::npos ? a : rest.find('+', a + 1);
  if (b == std::string_view::npos)
    return {nullptr, errors::New("malformed signer id")};
  name = std::string(rest.substr(0, a));
  auto [k, err] = base64::StdEncoding.DecodeString(rest.substr(b + 1));
  if (!IsValidName(name) || !ParseHex8(rest.substr(a + 1, b - a - 1), &hash) || err ||
      k.size() != 1 + ed25519::SeedSize || uint8_t(k[0]) != algEd25519)
    return {nullptr, errors::New("malformed signer id")};
  std::string priv = ed25519::NewKeyFromSeed(k.substr(1));
  // An Ed25519 private key is the seed followed by the public key, so the second half rebuilds the
  // bytes the hash was made from.
  std::string pub = std::string(1, char(algEd25519)) + priv.substr(ed25519::SeedSize);
  if (KeyHashOf(name, pub) != hash)
    return {nullptr, errors::New("malformed signer id")};
  return {std::make_shared<Ed25519Signer>(std::move(name), hash, std::move(priv)), nullptr};
}

Result<std::string> NewEd25519VerifierKey(std::string_view name, std::string_view publicKey) {
  if (!IsValidName(name))
    return {"", errors::New("invalid name")};
  if (publicKey.size() != ed25519::PublicKeySize)
    return {"", errors::New("invalid public key")};
  std::string key = std::string(1, char(algEd25519)) + std::string(publicKey);
  return {std::string(name) + "+" + Hex8(KeyHashOf(name, key)) + "+" +
              base64::StdEncoding.EncodeToString(key),
          nullptr};
}

Result<KeyPair> GenerateKey(std::string_view name) {
  if (!IsValidName(name))
    return {{}, errors::New("invalid name")};
  auto [kp, err] = ed25519::GenerateKey();
  if (err)
    return {{}, err};
  std::string pub = std::string(1, char(algEd25519)) + kp.pub;
  // Only the seed is stored, as NewKeyFromSeed derives the rest. Both strings carry the hash of
  // the public key, so signer and verifier agree on it.
  std::string seed = std::string(1, char(algEd25519)) + kp.priv.substr(0, ed25519::SeedSize);
  std::string h = Hex8(KeyHashOf(name, pub));
  KeyPair out;
  out.skey =
      "PRIVATE+KEY+" + std::string(name) + "+" + h + "+" + base64::StdEncoding.EncodeToString(seed);
  out.vkey = std::string(name) + "+" + h + "+" + base64::StdEncoding.EncodeToString(pub);
  return {std::move(out), nullptr};
}

// The verifier stays owned by the list, so the pointer must not outlive it. If two entries match,
// the first is returned.
Result<const Verifier*> VerifierList::Find(std::string_view name, uint32_t hash) const {
  for (const auto& v : list_)
    if (v->Name() == name && v->KeyHash() == hash)
      return {v.get(), nullptr};
  return {nullptr, MakeError<UnknownVerifierError>(std::string(name), hash)};
}

Result<Note> Open(std::string_view msg, const Verifiers& known) {
  // The text ends at the last blank line; the signature block after it is one or more
  // complete lines.
  if (msg.empty() || msg.back() != '\n')
    return {{}, ErrMalformedNote};
  // The last blank line counts, so the text may contain blank lines of its own. For "hi\n\n" plus
  // signatures, split is 2, the text is "hi\n" and the signatures start at 4.
  size_t split = msg.rfind("\n\n");
  if (split == std::string_view::npos || !IsValidText(msg))
    return {{}, ErrMalformedNote};
  Note n;
  n.Text = std::string(msg.substr(0, split + 1));
  std::string_view sigs = msg.substr(split + 2);
  if (sigs.empty())
    return {{}, ErrMalformedNote};
  std::vector<std::pair<std::string, uint32_t>> seen;
  error firstUnknown;
  while (!sigs.empty()) {
    size_t nl = sigs.find('\n');
    std::string_view line = sigs.substr(0, nl);
    // The message ends in a newline, so nl is always found here; without that, nl + 1 would wrap
    // to 0 and the loop would not advance.
    sigs.remove_prefix(nl + 1);
    if (!line.starts_with(kDash))
      return {{}, ErrMalformedNote};
    line.remove_prefix(kDash.size());
    size_t sp = line.find(' ');
    if (sp == std::string_view::npos || sp == 0)
      return {{}, ErrMalformedNote};
    std::string name(line.substr(0, sp));
    std::string_view b64 = line.substr(sp + 1);
    auto [raw, derr] = base64::StdEncoding.DecodeString(b64);
    // Four bytes of key hash and at least one of signature.
    if (derr || raw.size() < 5 || !IsValidName(name))
      return {{}, ErrMalformedNote};
    if (n.Sigs.size() + n.UnverifiedSigs.size() >= kMaxSignatures)
      return {{}, ErrMalformedNote};
    uint32_t hash = uint32_t(uint8_t(raw[0])) << 24 | uint32_t(uint8_t(raw[1])) << 16 |
                    uint32_t(uint8_t(raw[2])) << 8 | uint8_t(raw[3]);
    Signature sig{name, hash, std::string(b64)};
    auto [v, ferr] = known.Find(name, hash);
    if (ferr) {
      std::shared_ptr<const UnknownVerifierError> unknown;
      // Only an unknown key is tolerated; another error from the lookup ends the whole call.
      if (!errors::As(ferr, &unknown))
        return {{}, ferr};
      if (!firstUnknown)
        firstUnknown = ferr;
      n.UnverifiedSigs.push_back(std::move(sig));
      continue;
    }
    // One signature per key.
    bool dup = false;
    // Only known keys are recorded in seen, so repeated lines of an unknown key are not refused
    // here.
    for (auto& s : seen)
      dup |= s.first == name && s.second == hash;
    if (dup)
      return {{}, ErrMalformedNote};
    seen.emplace_back(name, hash);
    // The signature covers the text with its final newline but not the blank line. One bad
    // signature from a known key rejects the note, even if others were good.
    if (!v->Verify(n.Text, std::string_view(raw).substr(4)))
      return {{}, ErrInvalidSignature};
    n.Sigs.push_back(std::move(sig));
  }
  // The note comes back along with the error, so a caller can still read its text and unverified
  // signatures, but nothing has vouched for them.
  if (n.Sigs.empty())
    return {std::move(n), firstUnknown ? firstUnknown : ErrUnverifiedNote};
  return {std::move(n), nullptr};
}

Result<std::string> Sign(const Note& n, const std::vector<const Signer*>& signers) {
  if (n.Text.empty() || n.Text.back() != '\n' || !IsValidText(n.Text))
    return {"", errors::New("malformed note")};
  std::string out = n.Text + "\n";
  std::string lines;
  for (const Signer* s : signers) {
    auto [sig, err] = s->Sign(n.Text);
    if (err)
      return {"", err};
    std::string raw;
    uint32_t h = s->KeyHash();
    // High byte first, as Open reads it back.
    raw += char(h >> 24), raw += char(h >> 16), raw += char(h >> 8), raw += char(h);
    raw += sig;
    lines += std::string(kDash) + s->Name() + " " + base64::StdEncoding.EncodeToString(raw) + "\n";
  }
  // Keep the signatures of keys not signing now.
  for (const auto* list : {&n.Sigs, &n.UnverifiedSigs})
    for (const Signature& old : *list) {
      bool replaced = false;
      // Name and hash must both match, so a signature by another key of the same name is kept.
      for (const Signer* s : signers)
        replaced |= s->Name() == old.Name && s->KeyHash() == old.Hash;
      if (!replaced)
        out += std::string(kDash) + old.Name + " " + old.Base64 + "\n";
    }
  // Kept signatures come first and new ones last, in the order of signers.
  return {out + lines, nullptr};
}

} // namespace note
