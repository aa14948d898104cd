// The shell's pieces that need no window: the embedded page, the app://
// answers, the navigation policy, the page's loads, the reading and checks of a
// posted call, the scripts that carry answers back to the page and the zoom
// levels the keys step through, and the window's size on the screen it opens on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "shell/gtk/assets.h"
#include "shell/gtk/bridge_protocol.h"
#include "shell/gtk/page_loads.h"
#include "shell/gtk/page_policy.h"
#include "shell/gtk/posted_call.h"
#include "shell/gtk/scheme_answer.h"
#include "shell/gtk/window_fit.h"
#include "shell/gtk/zoom_levels.h"

namespace velisk::gtk {
namespace {

TEST(ShellAssets, EveryPageFileInflatesToItsSize) {
  for (const char* path : {"/index.html", "/app.js", "/style.css"}) {
    const EmbeddedAsset* asset = find_asset(path);
    ASSERT_NE(asset, nullptr) << path;
    auto body = inflate_asset(*asset);
    ASSERT_TRUE(body.has_value()) << path;
    // The inflated length is compared with the size recorded beside the data, so a stale or
    // truncated asset shows up here.
    EXPECT_EQ(body->size(), asset->raw_size) << path;
  }
  EXPECT_EQ(find_asset("/index.html")->mime, "text/html");
  EXPECT_EQ(find_asset("/app.js")->mime, "text/javascript");
  EXPECT_EQ(find_asset("/style.css")->mime, "text/css");
  // This compares pointers: the root path has to yield the very same asset entry as /index.html,
  // not a copy of it.
  EXPECT_EQ(find_asset("/"), find_asset("/index.html"));
  auto page = inflate_asset(*find_asset("/index.html"));
  EXPECT_NE(page->find("<script type=\"module\" src=\"app.js\">"), std::string::npos);
}

TEST(ShellZoom, KeysStepThroughTheLevelsAndStopAtTheEnds) {
  struct Case {
    double now;
    // The sign gives the direction, and 0 goes back to 1.0 from whatever level is current.
    int step;
    double next;
  };
  for (const Case c : {Case{1.0, 1, 1.1},
                       {1.0, -1, 0.9},
                       {1.75, 1, 2.0},
                       {2.0, 1, 2.5},
                       {3.0, 1, 3.0},
                       {0.5, -1, 0.5},
                       {0.67, -1, 0.5},
                       {2.5, 0, 1.0},
                       {0.5, 0, 1.0},
                       // a level set elsewhere moves to the next step in that direction
                       {1.3, 1, 1.5},
                       {1.3, -1, 1.25},
                       {0.666667, 1, 0.8},
                       {9.0, -1, 3.0},
                       {0.1, 1, 0.5}})
    EXPECT_DOUBLE_EQ(next_zoom_level(c.now, c.step), c.next) << c.now << " " << c.step;
}

// A stored text has to parse in full and name one of the levels. 1.3 and 40 are valid numbers but
// not levels, and 1.25x has a trailing letter, so each falls back to 1.0, as do null, empty text
// and nan.
TEST(ShellZoom, OnlyAReachableStoredLevelIsTakenBack) {
  EXPECT_DOUBLE_EQ(stored_zoom_level("1.25"), 1.25);
  EXPECT_DOUBLE_EQ(stored_zoom_level("2.00"), 2.0);
  EXPECT_DOUBLE_EQ(stored_zoom_level("0.67"), 0.67);
  for (const char* text : {static_cast<const char*>(nullptr), "", "abc", "1.25x", "1.3", "40", "-1", "nan"})
    EXPECT_DOUBLE_EQ(stored_zoom_level(text), 1.0) << (text ? text : "null");
}

// Lookup is by exact path: letter case counts, the leading slash is required, a trailing one is
// not ignored, and dot segments are not resolved to a file.
TEST(ShellAssets, UnknownPathsHaveNoFile) {
  for (const char* path : {"", "/nope.js", "/INDEX.HTML", "/index.html/", "/../index.html", "index.html"})
    EXPECT_EQ(find_asset(path), nullptr) << path;
}

TEST(ShellAssets, DamagedDataIsRefused) {
  const EmbeddedAsset& good = *find_asset("/style.css");
  EmbeddedAsset cut = good;
  // Half the compressed bytes make a stream that ends too early, which must give no value instead
  // of a partial body.
  cut.gz_size = good.gz_size / 2;
  EXPECT_FALSE(inflate_asset(cut).has_value());
  EmbeddedAsset wrong_size = good;
  // Here the stream is intact and only the recorded size is off by one, so the length check alone
  // has to refuse it.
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
  for (const char* part : {"default-src 'none'", "script-src 'self'", "style-src 'self'", "img-src 'self' data:",
                           "connect-src 'none'", "base-uri 'none'", "form-action 'none'", "frame-ancestors 'none'"})
    EXPECT_NE(csp.find(part), std::string::npos) << part;
  // One search covers 'unsafe-inline', 'unsafe-eval' and any other source keyword with that word
  // in it, whichever directive holds it.
  EXPECT_EQ(csp.find("unsafe"), std::string::npos);
}

TEST(BridgeCall, ArgumentsAreReadAsAnObject) {
  auto call = make_call(7, "table_entries", R"({"offset":1,"limit":2})");
  ASSERT_TRUE(call.ok());
  EXPECT_EQ(call->id, 7u);
  EXPECT_EQ(call->cmd, "table_entries");
  EXPECT_EQ(call->args["limit"], 2);

  // Absent, null and empty arguments end up as the same empty object, so code that reads a call
  // need not tell them apart.
  for (const char* none : {"", "null", "{}"}) {
    auto empty = make_call(1, "cancel", none);
    ASSERT_TRUE(empty.ok()) << none;
    EXPECT_TRUE(empty->args.is_object()) << none;
    EXPECT_TRUE(empty->args.empty()) << none;
  }
}

TEST(BridgeCall, UnreadableArgumentsGetTheirRejectionText) {
  struct Case {
    std::string args;
    const char* text;
  };
  const Case cases[] = {
      {"[1,2]", "invalid args for command `table_info`: expected an object"},
      {"3", "invalid args for command `table_info`: expected an object"},
      {R"("x")", "invalid args for command `table_info`: expected an object"},
      {"{", "invalid args for command `table_info`: malformed JSON at byte 2"},
      {R"({"text":"\ud800"})", "invalid args for command `table_info`: malformed JSON at byte 16"},
      // The reader would stop at a NUL and take what comes before it.
      {std::string("{}\0garbage", 10), "invalid args for command `table_info`: malformed JSON at byte 3"},
      {std::string("\0", 1), "invalid args for command `table_info`: malformed JSON at byte 1"},
      // Numbers beyond a double, anywhere in the arguments.
      {R"({"offset":1e400})", "invalid args for command `table_info`: number out of range"},
      {R"({"x":[-1e309]})", "invalid args for command `table_info`: number out of range"},
  };
  for (const auto& c : cases) {
    auto call = make_call(1, "table_info", c.args);
    ASSERT_FALSE(call.ok()) << c.args;
    EXPECT_EQ(call.error(), c.text) << c.args;
    // The page reads "not found" as a missing command.
    EXPECT_EQ(call.error().find("not found"), std::string::npos);
  }
  // The constant for a bad command name is held to the same rule as the texts above.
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
      // Plain runs between escapes of every kind, at both ends.
      {"x\"y\\z<w>v&u\x01t\xe2\x80\xa8s\xc3\xa9r\xffq", R"("x\"y\\z\u003cw\u003ev\u0026u\u0001t\u2028s)"
                                                        "\xc3\xa9"
                                                        R"(r\ufffdq")"},
      {"\"" + std::string(300, 'a') + "\n", "\"\\\"" + std::string(300, 'a') + "\\n\""},
  };
  // Inputs and outputs are std::string, so the case with an embedded NUL is compared over its full
  // five bytes.
  for (const auto& c : cases) EXPECT_EQ(js_string_literal(c.in), c.out) << c.in;
}

// The JSON is quoted a second time as a JavaScript string: {"count":0} arrives as text with its
// quotes escaped, and is data to the script that carries it, never an expression. The numbers and
// the true or false flag are written bare.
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

// The script is searched as text and not run, so this proves that the names are present, not how
// they behave.
TEST(BridgeScripts, BootstrapDefinesTheEntryPoints) {
  const std::string script(bridge_bootstrap_script());
  for (const char* name : {"window.webkit", "messageHandlers", "__velisk", "invoke(", "channel(", "listen(", "settle(",
                           "message(", "event(", "__channel", "Object.freeze", "nativeCall"})
    EXPECT_NE(script.find(name), std::string::npos) << name;
  // The expected name is built from kBridgeHandler, so the script and the constant cannot drift
  // apart unnoticed.
  EXPECT_NE(script.find(std::string("handlers.") + std::string(kBridgeHandler)), std::string::npos);
  // A classic script, injected as it is.
  EXPECT_EQ(script.find("\nimport "), std::string::npos);
  // An import or export statement at the start of a line would be a syntax error in a classic
  // script, and nothing in it would run.
  EXPECT_EQ(script.find("\nexport "), std::string::npos);
}

TEST(BridgeScripts, EachLoadIsStampedWithItsTokenAndFirstNumber) {
  const std::string script(bridge_bootstrap_script());
  ASSERT_NE(script.find(kLoadStamp), std::string::npos);
  // 8589934592 is 2 to the power 33, so a number cut to 32 bits on its way into the text would
  // fail the search below.
  const std::string stamped = stamped_bootstrap_script("0f3a", 8589934592);
  EXPECT_EQ(stamped.find(kLoadStamp), std::string::npos);
  EXPECT_NE(stamped.find("['0f3a', 8589934592]"), std::string::npos);
  // The length differs by exactly one stamp swapped for its replacement, which shows that the rest
  // of the script was neither lost nor duplicated.
  EXPECT_EQ(stamped.size(), script.size() - kLoadStamp.size() + std::string("['0f3a', 8589934592]").size());
  // Whatever the token held, nothing of it leaves the string literal.
  EXPECT_NE(stamped_bootstrap_script("a'];alert(1)//", 1).find("['aalert1', 1]"), std::string::npos);
}

// start() reserves a range of numbers for a load and commit() puts that load's document on show. A
// message is heard when its token is that of the committed load and its id lies strictly above the
// load's first number and below first plus kSpan. The first number itself is refused, and first
// plus kSpan is already outside the range.
TEST(PageLoadsTest, OnlyTheDocumentOnShowIsHeardAndAnswered) {
  constexpr std::uint64_t kSpan = PageLoads::kNumbersPerLoad;
  PageLoads loads;
  // With no load started, an empty token must not match an empty initial state.
  EXPECT_FALSE(loads.accepts("", 1));
  const PageLoads::Load first = loads.start("aaa");
  EXPECT_FALSE(loads.accepts("aaa", first.first + 1)) << "no document of the load yet";
  loads.commit();
  struct Case {
    const char* token;
    std::uint64_t id;
    bool heard;
  };
  const Case cases[] = {
      {"aaa", first.first + 1, true},
      {"aaa", first.first + kSpan - 1, true},
      {"bbb", first.first + 1, false},
      {"", first.first + 1, false},
      {"aaa", first.first, false},
      {"aaa", first.first + kSpan, false},
      {"aaa", 1, false},
  };
  for (const auto& c : cases) EXPECT_EQ(loads.accepts(c.token, c.id), c.heard) << c.token << " " << c.id;

  // The first load is answered until the second one's document replaces it;
  // then its replies are dropped, and no id of the second is one of the first's.
  const PageLoads::Load second = loads.start("bbb");
  // Starting the second load changes nothing for the first; the switch happens at commit(), in
  // both directions at once.
  EXPECT_TRUE(loads.is_current(first.first + 1));
  EXPECT_FALSE(loads.accepts("bbb", second.first + 1));
  loads.commit();
  EXPECT_FALSE(loads.is_current(first.first + 1));
  EXPECT_FALSE(loads.accepts("aaa", first.first + 1));
  EXPECT_TRUE(loads.accepts("bbb", second.first + 1));
  // The ranges do not overlap, so a late reply to the first load cannot settle a call made by the
  // second.
  EXPECT_GE(second.first, first.first + kSpan);
}

TEST(PageLoadsTest, NumbersStayExactForThePage) {
  PageLoads loads;
  std::uint64_t highest = 0;
  // That is 2,097,154 starts with no commit, enough to show whether the numbers stay bounded over
  // a very long session.
  for (int i = 0; i < (1 << 21) + 2; ++i) highest = std::max(highest, loads.start("t").first);
  // The left side is the last id of the highest range. A JavaScript number is a double, which
  // holds integers exactly up to 2 to the power 53 minus 1; beyond that, two ids could read as
  // one.
  EXPECT_LE(highest + PageLoads::kNumbersPerLoad - 1, (std::uint64_t{1} << 53) - 1);
}

// A message as the page's script would post it, built in JavaScriptCore.
class PostedCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = jsc_context_new();
    first_ = loads_.start("tok").first;
    // Without this commit no message would be heard, and the tests that expect a call would fail
    // for the wrong reason.
    loads_.commit();
  }
  void TearDown() override { g_object_unref(context_); }

  std::optional<PostedCall> read(const std::string& source) {
    // The parentheses make a leading brace start an object literal; bare, it would open a block
    // statement. The length -1 means the source ends at its NUL, so a NUL meant for the script has
    // to be written as a JavaScript escape.
    JSCValue* value = jsc_context_evaluate(context_, ("(" + source + ")").c_str(), -1);
    auto call = read_posted_call(value, loads_);
    // The value is released before the call is returned, so the tests read the call's texts after
    // their source is gone.
    g_object_unref(value);
    return call;
  }
  // Callers pass 1 or more, since 0 would give the load's first number, which is not accepted.
  std::string id(std::uint64_t k) const { return std::to_string(first_ + k); }

  JSCContext* context_ = nullptr;
  PageLoads loads_;
  std::uint64_t first_ = 0;
};

TEST_F(PostedCallTest, TextsAreReadWholePastANul) {
  // In the raw string \0 is two characters, which JavaScript turns into a real NUL. Reading the
  // text as a C string would cut the command down to table_info, a valid name.
  auto call = read("{load: 'tok', id: " + id(1) + R"(, cmd: 'table_info\0anything', args: '{}\0garbage'})");
  ASSERT_TRUE(call.has_value());
  EXPECT_EQ(call->id, first_ + 1);
  EXPECT_EQ(call->cmd, std::string("table_info\0anything", 19));
  EXPECT_EQ(call->args_json, std::string("{}\0garbage", 10));
  EXPECT_FALSE(call->args_not_text);
}

// The token must be a string equal to the current one, and the id a whole number of type number
// within the load's range. The cases break one condition each: token missing, wrong or numeric, id
// out of range, fractional, quoted or missing, and lastly a message that is not an object.
TEST_F(PostedCallTest, MessagesOfOtherDocumentsAreNotHeard) {
  const std::string messages[] = {
      "{id: " + id(1) + ", cmd: 'table_info', args: '{}'}",
      "{load: 'other', id: " + id(1) + ", cmd: 'table_info', args: '{}'}",
      "{load: 7, id: " + id(1) + ", cmd: 'table_info', args: '{}'}",
      "{load: 'tok', id: 1, cmd: 'table_info', args: '{}'}",
      "{load: 'tok', id: " + id(1) + ".5, cmd: 'table_info', args: '{}'}",
      "{load: 'tok', id: '" + id(1) + "', cmd: 'table_info', args: '{}'}",
      "{load: 'tok', cmd: 'table_info', args: '{}'}",
      "'tok'",
  };
  for (const auto& message : messages) EXPECT_FALSE(read(message).has_value()) << message;
}

// Once token and id are good, a wrong type elsewhere does not discard the message: the call comes
// back with its id and the bad part marked. A numeric cmd leaves the name empty, and an object as
// args sets args_not_text. Null args count as absent, with neither text nor mark.
TEST_F(PostedCallTest, NamesAndArgumentsOfOtherTypesAreMarked) {
  auto no_name = read("{load: 'tok', id: " + id(2) + ", cmd: 5}");
  ASSERT_TRUE(no_name.has_value());
  EXPECT_FALSE(no_name->cmd.has_value());
  auto object_args = read("{load: 'tok', id: " + id(3) + ", cmd: 'cancel', args: {}}");
  ASSERT_TRUE(object_args.has_value());
  EXPECT_TRUE(object_args->args_not_text);
  auto no_args = read("{load: 'tok', id: " + id(4) + ", cmd: 'cancel', args: null}");
  ASSERT_TRUE(no_args.has_value());
  EXPECT_FALSE(no_args->args_json.has_value());
  EXPECT_FALSE(no_args->args_not_text);
}

// This is narrower than is_page_uri: /app.js and /missing.html have the right origin but are not
// documents to show. A fragment is accepted because it stays within the same document, while a
// query is refused.
TEST(ShellPolicy, OnlyThePagesOwnDocumentsMayBeShown) {
  struct Case {
    const char* uri;
    bool shown;
  };
  const Case cases[] = {
      {"app://localhost/index.html", true},
      {"app://localhost/", true},
      {"app://localhost/index.html#part", true},
      {"app://localhost/index.html?x=1", false},
      {"app://localhost/missing.html", false},
      {"app://localhost/app.js", false},
      {"app://localhost/style.css", false},
      {"app://localhost", false},
      {"app://other/index.html", false},
      {"about:blank", false},
      {"file:///etc/passwd", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_page_document(c.uri), c.shown) << c.uri;
}

// The last case has a path that exists but a foreign host in its URI, and gets 403, so the origin
// is judged from the URI and not from the path. A known file asked for with POST gets 405.
TEST(ShellScheme, EveryRequestGetsAResponse) {
  struct Case {
    const char* uri;
    const char* method;
    const char* path;
    int status;
    const char* mime;
  };
  const Case cases[] = {
      {"app://localhost/index.html", "GET", "/index.html", 200, "text/html"},
      {"app://localhost/", "GET", "/", 200, "text/html"},
      {"app://localhost/app.js", "GET", "/app.js", 200, "text/javascript"},
      {"app://localhost/missing.html", "GET", "/missing.html", 404, "text/plain; charset=utf-8"},
      {"app://localhost/index.html", "POST", "/index.html", 405, "text/plain; charset=utf-8"},
      {"app://other/index.html", "GET", "/index.html", 403, "text/plain; charset=utf-8"},
  };
  for (const auto& c : cases) {
    const SchemeAnswer answer = answer_app_request(c.uri, c.method, c.path);
    EXPECT_EQ(answer.status, c.status) << c.uri;
    EXPECT_EQ(answer.mime, c.mime) << c.uri;
    EXPECT_FALSE(answer.body.empty()) << c.uri;
  }
  // The text has accented letters, which is why the error type names its charset.
  EXPECT_EQ(answer_app_request("app://localhost/missing.html", "GET", "/missing.html").body,
            "aucun fichier à cette adresse");
}

// Width and height are fitted separately: the smaller of the wanted size and the area less the
// frame. For 1366x736 with a 16x48 frame, the width could be 1350 but stays 1280, and the height
// drops to 688. The minimum is then capped by the result, so a height of 552 lowers 620 to 552. In
// the 100x80 case 32 rows would remain, less than half, so the height is 40.
TEST(ShellWindowFit, TheWindowKeepsInsideTheWorkAreaAndItsMinimumWhereItFits) {
  const WindowSize wanted{1280, 840};
  const WindowSize minimum{960, 620};
  struct Case {
    WindowSize area;
    WindowSize frame;
    WindowFit fit;
  };
  const Case cases[] = {
      // Room for all: the size asked for, whatever the frame.
      {{1920, 1080}, {16, 48}, {{1280, 840}, {960, 620}}},
      {{1280, 888}, {0, 48}, {{1280, 840}, {960, 620}}},
      // 1280x800 without a window manager, then with one's title bar.
      {{1280, 800}, {0, 0}, {{1280, 800}, {960, 620}}},
      {{1280, 800}, {16, 48}, {{1264, 752}, {960, 620}}},
      // A 1366x768 laptop less a 32-pixel panel.
      {{1366, 736}, {16, 48}, {{1280, 688}, {960, 620}}},
      // Screens smaller than the minimum: the minimum gives way.
      {{1024, 600}, {16, 48}, {{1008, 552}, {960, 552}}},
      {{800, 600}, {0, 0}, {{800, 600}, {800, 600}}},
      // No area known: what was asked for.
      {{0, 0}, {16, 48}, {wanted, minimum}},
      // A frame as large as the area still leaves half of it.
      {{100, 80}, {16, 48}, {{84, 40}, {84, 40}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fit_window(wanted, minimum, c.area, c.frame), c.fit)
        << c.area.width << "x" << c.area.height << " less " << c.frame.width << "x" << c.frame.height;
}

}  // namespace
}  // namespace velisk::gtk
