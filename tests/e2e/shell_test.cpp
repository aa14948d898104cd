// The shell's pieces that need no window: the embedded page, the checks on a
// posted call and the scripts that carry answers back to the page.
#include <gtest/gtest.h>

#include <string>

#include "platform/gtk/assets.h"
#include "platform/gtk/bridge_protocol.h"
#include "platform/gtk/page_policy.h"

namespace velisk::gtk {
namespace {

TEST(ShellAssets, EveryPageFileInflatesToItsSize) {
  for (const char* path : {"/index.html", "/app.js", "/style.css"}) {
    const EmbeddedAsset* asset = find_asset(path);
    ASSERT_NE(asset, nullptr) << path;
    auto body = inflate_asset(*asset);
    ASSERT_TRUE(body.has_value()) << path;
    EXPECT_EQ(body->size(), asset->raw_size) << path;
  }
  EXPECT_EQ(find_asset("/index.html")->mime, "text/html");
  EXPECT_EQ(find_asset("/app.js")->mime, "text/javascript");
  EXPECT_EQ(find_asset("/style.css")->mime, "text/css");
  EXPECT_EQ(find_asset("/"), find_asset("/index.html"));
  auto page = inflate_asset(*find_asset("/index.html"));
  EXPECT_NE(page->find("<script type=\"module\" src=\"app.js\">"), std::string::npos);
}

TEST(ShellAssets, UnknownPathsHaveNoFile) {
  for (const char* path : {"", "/nope.js", "/INDEX.HTML", "/index.html/", "/../index.html", "index.html"})
    EXPECT_EQ(find_asset(path), nullptr) << path;
}

TEST(ShellAssets, DamagedDataIsRefused) {
  const EmbeddedAsset& good = *find_asset("/style.css");
  EmbeddedAsset cut = good;
  cut.gz_size = good.gz_size / 2;
  EXPECT_FALSE(inflate_asset(cut).has_value());
  EmbeddedAsset wrong_size = good;
  wrong_size.raw_size = good.raw_size + 1;
  EXPECT_FALSE(inflate_asset(wrong_size).has_value());
}

TEST(ShellPolicy, OnlyThePageOriginCounts) {
  EXPECT_TRUE(is_page_uri("app://localhost/index.html"));
  EXPECT_TRUE(is_page_uri("app://localhost/"));
  for (const char* uri : {"app://localhost", "app://localhost.evil/index.html", "app://other/index.html",
                          "https://localhost/", "file:///etc/passwd", "about:blank", ""})
    EXPECT_FALSE(is_page_uri(uri)) << uri;
}

TEST(ShellPolicy, ContentSecurityPolicyIsStrict) {
  const std::string csp(kContentSecurityPolicy);
  for (const char* part : {"default-src 'none'", "script-src 'self'", "style-src 'self'",
                           "img-src 'self' data:", "connect-src 'none'", "base-uri 'none'",
                           "form-action 'none'", "frame-ancestors 'none'"})
    EXPECT_NE(csp.find(part), std::string::npos) << part;
  EXPECT_EQ(csp.find("unsafe"), std::string::npos);
}

TEST(BridgeCall, ArgumentsAreReadAsAnObject) {
  auto call = make_call(7, "table_entries", R"({"offset":1,"limit":2})");
  ASSERT_TRUE(call.ok());
  EXPECT_EQ(call->id, 7u);
  EXPECT_EQ(call->cmd, "table_entries");
  EXPECT_EQ(call->args["limit"], 2);

  for (const char* none : {"", "null", "{}"}) {
    auto empty = make_call(1, "cancel", none);
    ASSERT_TRUE(empty.ok()) << none;
    EXPECT_TRUE(empty->args.is_object()) << none;
    EXPECT_TRUE(empty->args.empty()) << none;
  }
}

TEST(BridgeCall, UnreadableArgumentsGetTheirRejectionText) {
  struct Case {
    const char* args;
    const char* text;
  };
  const Case cases[] = {
      {"[1,2]", "invalid args for command `table_info`: expected an object"},
      {"3", "invalid args for command `table_info`: expected an object"},
      {R"("x")", "invalid args for command `table_info`: expected an object"},
      {"{", "invalid args for command `table_info`: malformed JSON at byte 2"},
      {R"({"text":"\ud800"})", "invalid args for command `table_info`: malformed JSON at byte 16"},
  };
  for (const auto& c : cases) {
    auto call = make_call(1, "table_info", c.args);
    ASSERT_FALSE(call.ok()) << c.args;
    EXPECT_EQ(call.error(), c.text) << c.args;
    // The page reads "not found" as a missing command.
    EXPECT_EQ(call.error().find("not found"), std::string::npos);
  }
  EXPECT_EQ(std::string(kBadCommandName).find("not found"), std::string::npos);
}

TEST(BridgeScripts, StringLiteralsCannotBeBrokenOutOf) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain é 😀", "\"plain é 😀\""},
      {R"(a"b\c)", R"("a\"b\\c")"},
      {"</script><!--&", R"("\u003c/script\u003e\u003c!--\u0026")"},
      {"line\nfeed\r\ttab", R"("line\nfeed\r\ttab")"},
      {std::string("nul\0x", 5), R"("nul\u0000x")"},
      {"\x7f", R"("\u007f")"},
      {"\xe2\x80\xa8|\xe2\x80\xa9", R"("\u2028|\u2029")"},
      {"bad\xff|\xc3|\xed\xa0\x80|\xc0\xaf", R"("bad\ufffd|\ufffd|\ufffd\ufffd\ufffd|\ufffd\ufffd")"},
  };
  for (const auto& c : cases) EXPECT_EQ(js_string_literal(c.in), c.out) << c.in;
}

TEST(BridgeScripts, AnswersCarryTheirJsonAsText) {
  EXPECT_EQ(settle_script(12, true, R"({"count":0})"), R"(window.__velisk.settle(12,true,"{\"count\":0}");)");
  EXPECT_EQ(settle_script(3, false, R"("Command x not found")"),
            R"(window.__velisk.settle(3,false,"\"Command x not found\"");)");
  EXPECT_EQ(channel_script(2, R"({"done":1})"), R"(window.__velisk.message(2,"{\"done\":1}");)");
  EXPECT_EQ(event_script("menu", R"("open")"), R"(window.__velisk.event("menu","\"open\"");)");
  // Even a reply that is not JSON cannot run as script: it stays inside the string.
  EXPECT_EQ(settle_script(1, true, "0);alert(1"), R"(window.__velisk.settle(1,true,"0);alert(1");)");
}

TEST(BridgeScripts, JsonStringsReplaceInvalidUtf8) {
  EXPECT_EQ(json_string("Command Cancel not found"), R"("Command Cancel not found")");
  EXPECT_EQ(json_string("a\"b"), R"("a\"b")");
  EXPECT_EQ(json_string("x\xff"), "\"x\xef\xbf\xbd\"");
}

TEST(BridgeScripts, BootstrapDefinesTheEntryPoints) {
  const std::string script(bridge_bootstrap_script());
  for (const char* name : {"window.webkit", "messageHandlers", "__velisk", "invoke(", "channel(", "listen(",
                           "settle(", "message(", "event(", "__channel", "Object.freeze"})
    EXPECT_NE(script.find(name), std::string::npos) << name;
  EXPECT_NE(script.find(std::string("handlers.") + std::string(kBridgeHandler)), std::string::npos);
}

}  // namespace
}  // namespace velisk::gtk
