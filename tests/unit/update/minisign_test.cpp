/*
 * Signs a small file with a key made for the test, then reads the key and signature back and
 * verifies them, whole or with one part altered. Two signatures are involved: one over the file's
 * hash, and one over that first signature joined to the trusted comment. Further tests cover the
 * texts that the readers refuse, the match between the signed comment and the release on offer,
 * and the strict base64 decoding that the key and signature lines depend on.
 */
#include "core/update/minisign.h"

#include <gtest/gtest.h>

#include "core/update/base64.h"
#include "unit/update/test_signer.h"

namespace velisk::update {
namespace {

using testing::TestSigner;

constexpr std::string_view kFile = "#!/bin/sh\necho installer\n";
// The fields are separated by tabs, and check_release_names looks for the version and file among
// them.
constexpr std::string_view kComment = "timestamp:1700000000\tfile:velisk-1.4.0-installer\tversion:1.4.0";

// The signature file with one of its four lines replaced.
std::string with_line(const std::string& signature, std::size_t index, const std::string& line) {
  std::string out;
  std::size_t start = 0;
  // The signature must have four lines, each ended by a line feed. The new line is passed without
  // one, since it is added here for every line.
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t end = signature.find('\n', start);
    out += (i == index ? line : signature.substr(start, end - start)) + "\n";
    start = end + 1;
  }
  return out;
}

// Lines count from 0, and the line feed is left out of the result. The text must hold at least
// index line feeds, because npos + 1 wraps to 0 and the search would start over.
std::string line_of(const std::string& signature, std::size_t index) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) start = signature.find('\n', start) + 1;
  return signature.substr(start, signature.find('\n', start) - start);
}

// Success becomes nullopt, so a table row can hold either outcome and be compared in one step.
std::optional<std::string> error_of(const Status<std::string>& r) {
  if (r) return std::nullopt;
  return r.error();
}

// The first step that fails gives the error: the key is read first, then the signature, and the
// file is verified last.
Status<std::string> verify(const std::string& key_text, const std::string& signature_text, std::string_view file) {
  auto key = read_public_key(key_text);
  if (!key) return Err{key.error()};
  auto signature = read_signature(signature_text);
  if (!signature) return Err{signature.error()};
  return verify_file(*key, *signature, file);
}

TEST(Minisign, VerifiesAGoodSignatureAndRefusesEachTampering) {
  const TestSigner signer;
  const TestSigner other_key;  // same key id, another key
  const TestSigner other_id("\x11\x12\x13\x14\x15\x16\x17\x18");
  const std::string good = signer.sign(kFile, kComment);
  std::string flipped_signature = *decode_base64(line_of(good, 1));
  // The decoded line holds a 2-byte tag, an 8-byte key id and a 64-byte signature. Byte 20 is
  // therefore byte 10 of the signature, and the tag and id stay as they were.
  flipped_signature[20] = static_cast<char>(flipped_signature[20] ^ 1);

  struct Case {
    const char* name;
    std::string key;
    std::string signature;
    std::string file;
    std::optional<std::string> error;
  };
  // The expected messages depend on the order of the checks. A different key id is reported as
  // such. The trusted comment comes before the file: a flipped signature bit spoils both
  // signatures, yet the comment's error is the one reported. Changing the file leaves the
  // comment's signature valid, so only those rows reach the package error. With CRLF lines the
  // carriage returns must be dropped before decoding and before the comment is verified.
  const Case cases[] = {
      {"good", signer.public_key_text(), good, std::string(kFile), std::nullopt},
      {"good with CRLF lines", signer.public_key_text(),
       with_line(with_line(with_line(with_line(good, 0, line_of(good, 0) + "\r"), 1, line_of(good, 1) + "\r"), 2,
                           line_of(good, 2) + "\r"),
                 3, line_of(good, 3) + "\r"),
       std::string(kFile), std::nullopt},
      {"bad signature", signer.public_key_text(), with_line(good, 1, testing::base64(flipped_signature)),
       std::string(kFile), "commentaire signé invalide"},
      {"signed by another key", other_key.public_key_text(), good, std::string(kFile), "commentaire signé invalide"},
      {"wrong key id", other_id.public_key_text(), good, std::string(kFile), "signature faite avec une autre clé"},
      {"tampered trusted comment", signer.public_key_text(),
       with_line(good, 2, "trusted comment: timestamp:1700000000\tfile:velisk-1.4.0-installer\tversion:9.9.9"),
       std::string(kFile), "commentaire signé invalide"},
      {"tampered file", signer.public_key_text(), good, std::string(kFile) + " ", "signature du paquet invalide"},
      {"empty file", signer.public_key_text(), good, "", "signature du paquet invalide"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(verify(c.key, c.signature, c.file)), c.error) << c.name;
}

TEST(Minisign, TheTrustedCommentIsCheckedWithoutTheFile) {
  const TestSigner signer;
  const auto key = read_public_key(signer.public_key_text());
  const auto signature = read_signature(signer.sign(kFile, kComment));
  // Both results are dereferenced below, so the test has to stop here if either could not be read.
  ASSERT_TRUE(key && signature);
  EXPECT_TRUE(verify_trusted_comment(*key, *signature));
  // The returned comment no longer has the "trusted comment: " label that precedes it in the
  // signature file.
  EXPECT_EQ(signature->trusted_comment, kComment);
}

TEST(Minisign, RefusesUnreadableKeysAndSignatures) {
  const TestSigner signer;
  const std::string good = signer.sign(kFile, kComment);
  // The key text is base64 around a two-line file whose second line is base64 again. This takes
  // that inner line alone, which must not pass for the whole key.
  const std::string raw_key_line = line_of(*decode_base64(signer.public_key_text()), 1);
  std::string legacy = *decode_base64(line_of(good, 1));
  legacy[1] = 'd';  // "Ed": the whole file signed, without the hash

  // The last row has the right two-line form, but its inner line decodes to 10 bytes, enough for
  // the tag and the id and leaving no key.
  for (const std::string& key : {std::string(""), std::string("   "), std::string("not base64!"), raw_key_line,
                                 testing::base64("untrusted comment: x\n" + testing::base64("Ed12345678") + "\n")})
    EXPECT_EQ(read_public_key(key).error(), "clé publique des mises à jour illisible") << key;
  // Blanks and line feeds around the key text are accepted, though blanks alone are not a key.
  EXPECT_TRUE(read_public_key("  " + signer.public_key_text() + "\n"));

  for (const std::string& signature : {std::string(""), good.substr(0, good.rfind('\n', good.size() - 2) + 1),
                                       with_line(good, 2, "comment: x"), with_line(good, 3, "AAAA")})
    EXPECT_EQ(read_signature(signature).error(), "signature illisible") << signature;
  // A tag of another kind has its own message, and it is refused on reading, before any key is
  // involved.
  EXPECT_EQ(read_signature(with_line(good, 1, testing::base64(legacy))).error(),
            "signature d'un type non pris en charge");
}

TEST(Minisign, TheSignedCommentMustNameTheOfferedRelease) {
  struct Case {
    std::string_view comment;
    const char* version;
    const char* file;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {kComment, "1.4.0", "velisk-1.4.0-installer", std::nullopt},
      {"version:1.4.0 file:velisk-1.4.0-installer", "1.4.0", "velisk-1.4.0-installer", std::nullopt},
      // An older signed package relabelled as newer by the unsigned manifest.
      {"timestamp:1\tfile:velisk-1.2.0-installer\tversion:1.2.0", "9.9.9", "velisk-1.2.0-installer",
       "la signature ne porte pas sur la version proposée"},
      {kComment, "1.4.0", "velisk-1.5.0-installer", "la signature ne porte pas sur le fichier proposé"},
      {"timestamp:1\tfile:velisk-1.4.0-installer", "1.4.0", "velisk-1.4.0-installer",
       "la signature ne porte pas sur la version proposée"},
      {"version:1.4.0 version:9.9.9 file:p", "9.9.9", "p", "la signature ne porte pas sur la version proposée"},
      {"version:1.4.0.1 file:p", "1.4.0", "p", "la signature ne porte pas sur la version proposée"},
      {"version:1.4.0 file:p2", "1.4.0", "p", "la signature ne porte pas sur le fichier proposé"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(error_of(check_release_names(c.comment, c.version, c.file)), c.error) << c.comment;
}

TEST(Base64, DecodesOnlyExactText) {
  EXPECT_EQ(decode_base64("aGVsbG8="), "hello");
  EXPECT_EQ(decode_base64("aGVsbA=="), "hell");
  EXPECT_EQ(decode_base64(""), "");
  // Missing or misplaced padding, blanks and leftover bits are refused. In "aGVsbG9=" the 9 stands
  // for 61, binary 111101, whose last two bits belong to no byte and must be zero; the 8 in the
  // accepted text is 60, binary 111100.
  for (const char* bad : {"aGVsbG8", "aGVsbG9=", "aGVs bG8=", "a===", "aGVsbA=a", "aG=sbG8=", "aGVsbB=="})
    EXPECT_EQ(decode_base64(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace velisk::update
