/*
 * Follows a document through AppState: the name shown for its path, what load_document stores and
 * reports, and what close_document takes away. The results of a document live beside it in the
 * state and carry its id, so closing has to clean up both. A caller that already holds the
 * document must not feel the closing.
 */
#include "app/document.h"

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/stored_result.h"

namespace velisk {
namespace {

TEST(DisplayName, IsTheLastComponentOrFichier) {
  struct Case {
    const char* path;
    const char* name;
  };
  // Trailing slashes and a final "." are dropped before the last component is taken, so
  // "/home/u/." gives "u". A path left with no usable name, such as "/" or one ending in "..",
  // gives "fichier".
  const Case cases[] = {
      {"/home/u/Export.csv", "Export.csv"},
      {"/home/u/dossier/", "dossier"},
      {"/home/u/dossier//", "dossier"},
      {"Export.csv", "Export.csv"},
      {"/home/u/.", "u"},
      {"/home/u/..", "fichier"},
      {"/", "fichier"},
      {"", "fichier"},
      {".", "fichier"},
      {"a\\b.csv", "a\\b.csv"},  // a backslash is part of a Linux file name
  };
  for (const auto& c : cases) EXPECT_EQ(display_name(c.path), c.name) << c.path;
}

TEST(Documents, CloseRemovesTheDocumentAndOnlyItsResults) {
  AppState state(Seed{});
  auto a = load_document(state, "a", "x", text::TextEncoding::utf8, 1, 0);
  auto b = load_document(state, "b", "y", text::TextEncoding::utf8, 1, 0);
  ASSERT_TRUE(a && b);
  {
    // The inner scope drops the lock before close_document needs the same results.
    auto locked = state.results.lock();
    auto& results = *locked;
    (*results)[state.new_id()] = std::make_shared<const StoredResult>(StoredResult{a->id, "a"});
    (*results)[state.new_id()] = std::make_shared<const StoredResult>(StoredResult{b->id, "b"});
    (*results)[state.new_id()] = std::make_shared<const StoredResult>(StoredResult{a->id, "a"});
  }
  auto held = get_document(state, a->id);
  ASSERT_TRUE(held);

  ASSERT_TRUE(close_document(state, a->id));
  EXPECT_EQ(get_document(state, a->id).error().code(), ErrorCode::notFound);
  EXPECT_TRUE(get_document(state, b->id));
  {
    auto locked = state.results.lock();
    auto& results = *locked;
    ASSERT_EQ(results->size(), 1u);
    EXPECT_EQ(results->begin()->second->doc_id, b->id);
  }
  // A job that took the document before keeps reading it.
  EXPECT_EQ((*held)->text, "x");
  // Closing an id that is already gone still succeeds.
  EXPECT_TRUE(close_document(state, a->id));
}

TEST(Documents, StoreTheComposedTextAndItsFlags) {
  AppState state(Seed{});
  // The name is followed by "e" and a combining acute accent, which composition turns into one
  // two-byte "é".
  auto info = load_document(state, "n", "e\xCC\x81\n[1]", text::TextEncoding::windows1252, 7, 2);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->id, 1u);
  EXPECT_TRUE(info->normalized);
  EXPECT_FALSE(info->json);  // "é" comes before the bracket
  auto doc = get_document(state, info->id);
  ASSERT_TRUE(doc);
  EXPECT_EQ((*doc)->text, "\xC3\xA9\n[1]");
  EXPECT_EQ((*doc)->encoding, text::TextEncoding::windows1252);

  std::string out;
  write_doc_info(out, *info);
  // The size is the 7 passed in, which matches the text before composition; the stored text has 6
  // bytes. The repaired count is likewise the 2 given by the caller.
  EXPECT_EQ(out, R"({"id":1,"name":"n","size":7,"encoding":"windows1252","encodingLabel":"Windows-1252",)"
                 R"("eol":"LF","lines":2,"kind":"text","repaired":2,"normalized":true})");
}

}  // namespace
}  // namespace velisk
