// Signed notes: a text signed by one or more keys, as the checksum database publishes its
// tree heads. A note is the text (ending in a newline), a blank line and one signature line
// per key: "— NAME BASE64" where BASE64 holds the 4-byte key hash and the signature.
// Keys in text form: a verifier key "NAME+HASH+BASE64" (HASH 8 hexadecimal digits, BASE64
// the algorithm byte 1 and the 32-byte Ed25519 public key), a signer key
// "PRIVATE+KEY+NAME+HASH+BASE64" (the algorithm byte and the 32-byte seed).
#pragma once

#include "golib/errors/errors.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace note {

using golib::error;
using golib::Result;

class Verifier {
public:
  virtual ~Verifier() = default;
  virtual const std::string& Name() const = 0;
  virtual uint32_t KeyHash() const = 0;
  virtual bool Verify(std::string_view msg, std::string_view sig) const = 0;
};

class Signer {
public:
  virtual ~Signer() = default;
  virtual const std::string& Name() const = 0;
  virtual uint32_t KeyHash() const = 0;
  virtual Result<std::string> Sign(std::string_view msg) const = 0;
};

// The verifier of a verifier key; "malformed verifier id" for a bad text.
Result<std::shared_ptr<Verifier>> NewVerifier(std::string_view vkey);
// The signer of a signer key; "malformed signer id" for a bad text.
Result<std::shared_ptr<Signer>> NewSigner(std::string_view skey);
// A new Ed25519 key pair for name: the signer and verifier key texts.
struct KeyPair {
  std::string skey, vkey;
};
Result<KeyPair> GenerateKey(std::string_view name);
// The verifier key text of an Ed25519 public key.
Result<std::string> NewEd25519VerifierKey(std::string_view name, std::string_view publicKey);

// Finds the verifier of a signature line: UnknownVerifierError when none matches.
class Verifiers {
public:
  virtual ~Verifiers() = default;
  virtual Result<const Verifier*> Find(std::string_view name, uint32_t hash) const = 0;
};
// A fixed list of verifiers.
class VerifierList final : public Verifiers {
public:
  explicit VerifierList(std::vector<std::shared_ptr<Verifier>> list) : list_(std::move(list)) {}
  Result<const Verifier*> Find(std::string_view name, uint32_t hash) const override;

private:
  std::vector<std::shared_ptr<Verifier>> list_;
};

// "unknown key NAME+HASH".
class UnknownVerifierError final : public golib::ErrorValue {
public:
  UnknownVerifierError(std::string name, uint32_t hash) : Name(std::move(name)), KeyHash(hash) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "*note.UnknownVerifierError"; }
  std::string Name;
  uint32_t KeyHash;
};

extern const error ErrMalformedNote;    // "malformed note"
extern const error ErrInvalidSignature; // "invalid signature"
extern const error ErrUnverifiedNote;   // "note has no verifiable signatures"

struct Signature {
  std::string Name;
  uint32_t Hash = 0;
  std::string Base64; // the hash and signature, as on the line
};

struct Note {
  std::string Text;
  std::vector<Signature> Sigs;           // verified
  std::vector<Signature> UnverifiedSigs; // from keys the verifiers do not know
};

// Parses msg and checks its signatures. A signature of a known key that does not verify is
// ErrInvalidSignature; a note with no signature of a known key gives the note's parts with
// ErrUnverifiedNote, or the UnknownVerifierError of its first line when it has one.
Result<Note> Open(std::string_view msg, const Verifiers& known);
// The note with n.Text signed by each signer, after n's existing signatures of other keys.
Result<std::string> Sign(const Note& n, const std::vector<const Signer*>& signers);

} // namespace note
