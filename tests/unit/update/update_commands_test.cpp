/*
 * Runs the update check and install commands against a fake updater and a shell that records
 * events, with no network. A command first needs a feed and a key, then asks the updater for an
 * offer, and then tests the offer's address against the feed's host. Only after that may install
 * start the download, whose chunks become progress events. The fake notes how far a command got,
 * which lets the tests prove that a step was not reached.
 */
#include "commands/update_commands.h"

#include <gtest/gtest.h>

#include "unit/inline_shell.h"

#include <utility>
#include <vector>

#include "core/update/version.h"

namespace velisk::commands {
namespace {

using platform::OfferedUpdate;
using platform::UpdateConfig;

constexpr const char* kFeed = "https://updates.example.com/velisk/latest.json";

using RecordingShell = velisk::testing::InlineShell;

// Offers what it is given; a download delivers `chunks` with `total` announced.
class FakeUpdater : public platform::Updater {
 public:
  // The call is counted before anything else, and an error takes precedence over an offer.
  Result<std::optional<OfferedUpdate>, std::string> check(const UpdateConfig&) override {
    ++checks;
    if (check_error) return Err{*check_error};
    return offer;
  }
  std::string install(const UpdateConfig&, const OfferedUpdate& offered,
                      const platform::ChunkListener& on_chunk) override {
    // The address is noted before any chunk is delivered, so an empty installed_url proves that
    // install was never called.
    installed_url = offered.url;
    // The listener gets the size of each chunk, not a running sum; the adding up is left to the
    // code under test.
    for (const auto bytes : chunks) on_chunk(bytes, total);
    // The fake install ends in this error every time, so the tests that reach it expect a failure
    // even after a full download.
    return "signature du paquet invalide";
  }

  std::optional<OfferedUpdate> offer;
  std::optional<std::string> check_error;
  std::vector<std::uint64_t> chunks;
  // No value means that the server announced no length.
  std::optional<std::uint64_t> total;
  int checks = 0;
  std::optional<std::string> installed_url;
};

// The version and the other fixed values are the same for every offer; tests vary only the address
// and the notes.
OfferedUpdate offer_at(std::string url, std::optional<std::string> notes = std::nullopt) {
  return OfferedUpdate{"9.0.0", std::move(notes), std::move(url), "velisk-9.0.0", 9, "sig"};
}

TEST(UpdateCommands, ABlankFeedOrKeyAsksNothingOfTheUpdater) {
  // A value made of blanks counts as missing, and the no-break space U+00A0 is a blank here, as
  // are spaces and tabs.
  const UpdateConfig configs[] = {{"", "key"}, {kFeed, ""}, {kFeed, "   "}, {" \t\u00a0", "key"}, {"", ""}};
  for (const auto& config : configs) {
    FakeUpdater updater;
    RecordingShell shell;
    EXPECT_EQ(run_update_check(config, &updater).error(), AppError(ErrorCode::updaterNotConfigured));
    EXPECT_EQ(run_update_install(config, &updater, shell).error(), AppError(ErrorCode::updaterNotConfigured));
    // Both commands used this updater, so zero covers the check that install makes as well.
    EXPECT_EQ(updater.checks, 0) << config.feed_url << " / " << config.pubkey;
  }
  // The configuration is judged before the updater is used, so a null updater gives the same
  // error.
  EXPECT_EQ(run_update_check({"", ""}, nullptr).error(), AppError(ErrorCode::updaterNotConfigured));
}

TEST(UpdateCommands, CheckRepliesUpdateInfoOrNull) {
  FakeUpdater updater;
  const UpdateConfig config{kFeed, "key"};
  EXPECT_EQ(*run_update_check(config, &updater), "null");
  // The expected text takes the running version from the build, so the test holds for whatever
  // version is built.
  const std::string current(update::running_version_text());
  updater.offer = offer_at("https://updates.example.com/velisk/pkg");
  EXPECT_EQ(*run_update_check(config, &updater), R"({"version":"9.0.0","current":")" + current + R"(","notes":null})");
  updater.offer = offer_at("https://updates.example.com/velisk/pkg", "Corrections « ici »");
  EXPECT_EQ(*run_update_check(config, &updater),
            R"({"version":"9.0.0","current":")" + current + R"(","notes":"Corrections « ici »"})");
  // The offer from the step above is still set, so this also shows that a failed check does not
  // report it.
  updater.check_error = "le serveur a répondu HTTP 404";
  EXPECT_EQ(run_update_check(config, &updater).error(), AppError::update("le serveur a répondu HTTP 404"));
}

TEST(UpdateCommands, APackageOffTheFeedsHostOrNotOverHttpsIsNeverDownloaded) {
  // The host must be the same in full, so a subdomain of the feed's host is refused too, and so is
  // an address with no host.
  for (const char* url : {"https://cdn.updates.example.com/pkg", "http://updates.example.com/pkg",
                          "ftp://updates.example.com/pkg", "https://evil.test/pkg", "/velisk/pkg"}) {
    FakeUpdater updater;
    RecordingShell shell;
    updater.offer = offer_at(url);
    const UpdateConfig config{kFeed, "key"};
    // The check already refuses the offer, so an update that could not be installed is not
    // announced.
    EXPECT_EQ(run_update_check(config, &updater).error(), AppError::update("adresse de téléchargement non autorisée"))
        << url;
    EXPECT_EQ(run_update_install(config, &updater, shell).error(),
              AppError::update("adresse de téléchargement non autorisée"))
        << url;
    EXPECT_EQ(updater.installed_url, std::nullopt) << url;
  }
}

TEST(UpdateCommands, InstallWithNothingOnOfferDownloadsNothing) {
  FakeUpdater updater;
  RecordingShell shell;
  // Having nothing to install is a success with a null result, not an error.
  EXPECT_EQ(*run_update_install({kFeed, "key"}, &updater, shell), "null");
  EXPECT_EQ(updater.installed_url, std::nullopt);
}

TEST(UpdateCommands, OneProgressEventPerChunkWithAndWithoutContentLength) {
  struct Case {
    std::optional<std::uint64_t> total;
    std::vector<std::string> payloads;
  };
  const Case cases[] = {
      {9, {R"({"downloaded":2,"total":9})", R"({"downloaded":6,"total":9})", R"({"downloaded":9,"total":9})"}},
      {std::nullopt,
       {R"({"downloaded":2,"total":null})", R"({"downloaded":6,"total":null})", R"({"downloaded":9,"total":null})"}},
  };
  for (const auto& c : cases) {
    FakeUpdater updater;
    RecordingShell shell;
    // The port differs from the feed's and the download still goes ahead, because ports are not
    // compared.
    updater.offer = offer_at("https://updates.example.com:8443/velisk/pkg");
    // The totals reported are 2, then 2 + 4 = 6, then 6 + 3 = 9.
    updater.chunks = {2, 4, 3};
    updater.total = c.total;
    EXPECT_EQ(run_update_install({kFeed, "key"}, &updater, shell).error(),
              AppError::update("signature du paquet invalide"));
    // The loop below indexes the events by the expected count, so a different number has to stop
    // the test first.
    ASSERT_EQ(shell.events.size(), c.payloads.size());
    for (std::size_t i = 0; i < c.payloads.size(); ++i) {
      EXPECT_EQ(shell.events[i].first, "update-progress");
      EXPECT_EQ(shell.events[i].second, c.payloads[i]);
    }
  }
}

}  // namespace
}  // namespace velisk::commands
