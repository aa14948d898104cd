/*
 * Checks two desktop actions without a real desktop: opening the legal page and handling a menu
 * choice. A recording opener, a recording shell and an exit callback stand in for the system, so
 * each test can see what was asked for and what was not.
 */
#include "commands/desktop_commands.h"

#include <gtest/gtest.h>

#include "unit/inline_shell.h"

#include <vector>

namespace velisk::commands {
namespace {

class RecordingOpener : public platform::UrlOpener {
 public:
  // The address is recorded even when a failure is set; an empty failure means success.
  std::optional<std::string> open(const std::string& uri) override {
    opened.push_back(uri);
    return failure;
  }
  std::vector<std::string> opened;
  std::optional<std::string> failure;
};

using RecordingShell = velisk::testing::InlineShell;

TEST(LegalPageTest, ABlankAddressIsNotFoundAndOpensNothing) {
  // Unicode spaces and line separators count as blank too, not just ASCII ones.
  for (const char* blank : {"", "   ", "\t\r\n", "\u00A0\u2003\u3000", "\u2028 \u0085"}) {
    RecordingOpener opener;
    auto opened = open_legal_page(blank, &opener);
    ASSERT_FALSE(opened) << blank;
    EXPECT_EQ(opened.error().code(), ErrorCode::notFound);
    EXPECT_EQ(opened.error().detail(), "élément introuvable");
    EXPECT_TRUE(opener.opened.empty());
  }
}

TEST(LegalPageTest, TheAddressGoesAsStoredAndAFailureIsOther) {
  RecordingOpener opener;
  ASSERT_TRUE(open_legal_page(" https://legal.example/mentions ", &opener));
  ASSERT_TRUE(open_legal_page(" https://legal.example/mentions ", &opener));
  // The outer spaces are kept: only the blank check ignores them.
  EXPECT_EQ(opener.opened, (std::vector<std::string>(2, " https://legal.example/mentions ")));

  opener.failure = "aucune application pour https";
  auto failed = open_legal_page("https://legal.example/", &opener);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), AppError::other("aucune application pour https"));
}

TEST(MenuEventTest, QuitExitsWithZeroAndEveryOtherIdGoesToThePage) {
  RecordingShell page;
  std::vector<int> exits;
  for (const char* id : {"open", "quit", "lang_en", "Quit"})
    handle_menu_event(id, page, [&](int code) { exits.push_back(code); });
  EXPECT_EQ(exits, std::vector<int>{0});
  using Event = std::pair<std::string, std::string>;
  // Ids match by exact case, so "Quit" goes to the page, as a quoted JSON string.
  EXPECT_EQ(page.events, (std::vector<Event>{{"menu", R"("open")"}, {"menu", R"("lang_en")"}, {"menu", R"("Quit")"}}));
}

}  // namespace
}  // namespace velisk::commands
