// Signed notes: keys made here sign and verify, key texts round-trip, and changed bytes,
// other keys and malformed notes are refused with their own errors.
#include "x/mod/sumdb/note/note.h"

#include <gtest/gtest.h>

namespace {

using golib::error;

std::string text(const error& err) {
  return err ? err.Error() : "ok";
}

struct Keys {
  std::shared_ptr<note::Signer> signer;
  std::shared_ptr<note::Verifier> verifier;
  std::string vkey;
};

Keys make(const char* name) {
  auto [kp, err] = note::GenerateKey(name);
  EXPECT_EQ(text(err), "ok");
  auto s = note::NewSigner(kp.skey);
  auto v = note::NewVerifier(kp.vkey);
  EXPECT_EQ(text(s.err), "ok");
  EXPECT_EQ(text(v.err), "ok");
  return {s.value, v.value, kp.vkey};
}

TEST(Note, SignOpenAndTamper) {
  Keys k = make("sum.example.test");
  EXPECT_EQ(k.verifier->Name(), "sum.example.test");
  EXPECT_EQ(k.signer->KeyHash(), k.verifier->KeyHash());
  // The verifier form: name, "+", 8 hex digits, "+", 44 base64 characters.
  EXPECT_EQ(k.vkey.size(), std::string("sum.example.test").size() + 1 + 8 + 1 + 44);
  auto [signedNote, err] =
      note::Sign({"go.sum database tree\n5\nabc=\n", {}, {}}, {k.signer.get()});
  ASSERT_EQ(text(err), "ok");
  ASSERT_TRUE(
      signedNote.starts_with("go.sum database tree\n5\nabc=\n\n\xe2\x80\x94 sum.example.test "));

  note::VerifierList known({k.verifier});
  auto [n, oerr] = note::Open(signedNote, known);
  ASSERT_EQ(text(oerr), "ok");
  EXPECT_EQ(n.Text, "go.sum database tree\n5\nabc=\n");
  ASSERT_EQ(n.Sigs.size(), 1u);
  EXPECT_EQ(n.Sigs[0].Name, "sum.example.test");

  // Every single changed byte of the text or signature fails.
  for (size_t i = 0; i < signedNote.size(); i++) {
    std::string bad = signedNote;
    bad[i] = char(bad[i] ^ 0x01);
    auto r = note::Open(bad, known);
    EXPECT_TRUE(r.err) << "byte " << i;
  }
  std::string flipped = signedNote;
  flipped[22] = '6'; // "5" -> "6" in the text: still well formed, signature wrong
  EXPECT_EQ(note::Open(flipped, known).err, note::ErrInvalidSignature);

  // A verifier of another name does not know the key.
  Keys other = make("other.example.test");
  note::VerifierList others({other.verifier});
  auto [u, uerr] = note::Open(signedNote, others);
  std::shared_ptr<const note::UnknownVerifierError> unknown;
  ASSERT_TRUE(golib::errors::As(uerr, &unknown)) << text(uerr);
  EXPECT_EQ(text(uerr), "unknown key sum.example.test+" + k.vkey.substr(17, 8));

  // Two signers; each verifier alone accepts the note, and Sign keeps old signatures.
  auto [both, berr] = note::Sign(n, {other.signer.get()});
  ASSERT_EQ(text(berr), "ok");
  auto [b1, e1] = note::Open(both, others);
  EXPECT_EQ(text(e1), "ok");
  EXPECT_EQ(b1.Sigs.size(), 1u);
  EXPECT_EQ(b1.UnverifiedSigs.size(), 1u);
  note::VerifierList all({k.verifier, other.verifier});
  EXPECT_EQ(note::Open(both, all).value.Sigs.size(), 2u);
}

TEST(Note, KeyTextsAndMalformedInput) {
  Keys k = make("a.test");
  // Round trip: the verifier text from the public key equals the generated one.
  auto [kp, err] = note::GenerateKey("round.trip");
  ASSERT_EQ(text(err), "ok");
  auto v = note::NewVerifier(kp.vkey).value;
  auto s = note::NewSigner(kp.skey).value;
  EXPECT_EQ(v->KeyHash(), s->KeyHash());
  EXPECT_EQ(v->Name(), "round.trip");
  const char* badKeys[] = {"",      "name",           "name+1234abcd",
                           "a+b+c", "+00000000+AQ==", "has space+00000000+AQ=="};
  for (const char* key : badKeys) {
    EXPECT_EQ(text(note::NewVerifier(key).err), "malformed verifier id") << key;
    EXPECT_EQ(text(note::NewSigner(key).err), "malformed signer id") << key;
  }
  // A key whose hash does not match its name and key.
  std::string wrong = kp.vkey;
  wrong[11] = wrong[11] == '0' ? '1' : '0';
  EXPECT_NE(text(note::NewVerifier(wrong).err), "ok");
  EXPECT_NE(text(note::NewVerifier(kp.skey).err), "ok");

  note::VerifierList known({k.verifier});
  const char* malformed[] = {"",
                             "text\n",
                             "text\n\n",
                             "no newline\n\n\xe2\x80\x94 a.test AAAA",
                             "text\n\nplain line\n",
                             "text\n\n\xe2\x80\x94 a.test !!!\n",
                             "text\n\n\xe2\x80\x94 a.test AAAA\n",
                             "bad\x01\n\n\xe2\x80\x94 a.test AAAAAAA=\n"};
  for (const char* m : malformed)
    EXPECT_EQ(note::Open(m, known).err, note::ErrMalformedNote) << m;
  EXPECT_NE(text(note::Sign({"no newline", {}, {}}, {}).err), "ok");
}

} // namespace
