/*
 * Feeds JSON texts to read_manifest and checks either the fields it returns or the exact French
 * message it fails with. One complete manifest must be read field by field, notes may be left out,
 * and a table of broken manifests ties each fault to its message.
 */
#include "core/update/manifest.h"

#include <gtest/gtest.h>

namespace velisk::update {
namespace {

// The extra array is a member no assertion reads: its presence must not make the manifest fail.
constexpr const char* kGood = R"({
  "version": "1.4.0", "file": "velisk-1.4.0-installer", "url": "https://updates.example.com/velisk/pkg",
  "size": 1234, "notes": "Corrections", "signature": "sig", "extra": [1, 2]
})";

TEST(Manifest, ReadsOurLayout) {
  const auto m = read_manifest(kGood);
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->version, "1.4.0");
  // The version is kept twice, as the text received and as three numbers that can be compared.
  EXPECT_EQ(m->parsed, (Version{1, 4, 0}));
  EXPECT_EQ(m->file_name, "velisk-1.4.0-installer");
  EXPECT_EQ(m->url, "https://updates.example.com/velisk/pkg");
  EXPECT_EQ(m->size, 1234u);
  EXPECT_EQ(m->notes, "Corrections");
  EXPECT_EQ(m->signature, "sig");
}

TEST(Manifest, NotesMayBeNullOrAbsent) {
  // Null and a missing member both give no notes, while a number in the same place is refused in
  // the table below.
  for (const char* json : {R"({"version":"1.4.0","file":"p","url":"u","size":1,"signature":"s","notes":null})",
                           R"({"version":"1.4.0","file":"p","url":"u","size":1,"signature":"s"})"}) {
    const auto m = read_manifest(json);
    ASSERT_TRUE(m) << json;
    EXPECT_EQ(m->notes, std::nullopt);
  }
}

TEST(Manifest, RefusesWhatItCannotUse) {
  struct Case {
    const char* json;
    const char* error;
  };
  // The first two rows fail as a whole document; each later row spoils one member of a usable
  // manifest, so its message can come from that member only. A member of the wrong type may share
  // the message of a missing one: version 140 without quotes counts as absent, and so do the sizes
  // -1 and 1.5. A file name must be a plain name, so a path that climbs, an absolute path and a
  // leading dot are refused.
  const Case cases[] = {
      {"{", "manifeste illisible : JSON invalide"},
      {"[]", "manifeste illisible : objet attendu"},
      {R"({"file":"p","url":"u","size":1,"signature":"s"})", "manifeste illisible : version absente"},
      {R"({"version":140,"file":"p","url":"u","size":1,"signature":"s"})", "manifeste illisible : version absente"},
      {R"({"version":"1.4","file":"p","url":"u","size":1,"signature":"s"})",
       "manifeste illisible : version non numérique"},
      {R"({"version":"1.4.0","url":"u","size":1,"signature":"s"})", "manifeste illisible : nom de fichier absent"},
      {R"({"version":"1.4.0","file":"../../bin/sh","url":"u","size":1,"signature":"s"})",
       "manifeste illisible : nom de fichier invalide"},
      {R"({"version":"1.4.0","file":"/tmp/x","url":"u","size":1,"signature":"s"})",
       "manifeste illisible : nom de fichier invalide"},
      {R"({"version":"1.4.0","file":".hidden","url":"u","size":1,"signature":"s"})",
       "manifeste illisible : nom de fichier invalide"},
      {R"({"version":"1.4.0","file":"p","size":1,"signature":"s"})", "manifeste illisible : adresse absente"},
      {R"({"version":"1.4.0","file":"p","url":"u","signature":"s"})", "manifeste illisible : taille absente"},
      {R"({"version":"1.4.0","file":"p","url":"u","size":-1,"signature":"s"})", "manifeste illisible : taille absente"},
      {R"({"version":"1.4.0","file":"p","url":"u","size":1.5,"signature":"s"})",
       "manifeste illisible : taille absente"},
      {R"({"version":"1.4.0","file":"p","url":"u","size":1,"notes":3,"signature":"s"})",
       "manifeste illisible : notes illisibles"},
      {R"({"version":"1.4.0","file":"p","url":"u","size":1})", "manifeste illisible : signature absente"},
  };
  for (const auto& c : cases) {
    const auto m = read_manifest(c.json);
    // The error is read only after this check, since a manifest that was accepted has none. The
    // JSON is printed to show which row failed.
    ASSERT_FALSE(m) << c.json;
    EXPECT_EQ(m.error(), c.error) << c.json;
  }
}

}  // namespace
}  // namespace velisk::update
