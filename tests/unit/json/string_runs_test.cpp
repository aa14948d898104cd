#include "core/json/string_runs.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/json/json_writer.h"

namespace velisk {
namespace {

// What the general reader makes of a quoted text: its string, or nothing.
std::optional<std::string> general_read(const std::string& quoted) {
  const auto v = nlohmann::json::parse(quoted, nullptr, false);
  if (v.is_discarded() || !v.is_string()) return std::nullopt;
  return v.get<std::string>();
}

std::optional<std::string> span_read(const std::string& quoted) {
  std::string out;
  const auto end = json::read_json_string(quoted, 0, out);
  if (!end || *end != quoted.size()) return std::nullopt;
  return out;
}

TEST(JsonStringRunsTest, ReadsWhatTheGeneralReaderReadsAndRefusesWhatItRefuses) {
  // Each text as it stands between the quotes; a run of 40 plain bytes puts
  // the case past the 16-byte steps.
  const std::string run(40, 'a');
  const std::string cases[] = {
      "",
      "plain",
      run,
      run + "\\n" + run,
      R"(\"\\\/\b\f\n\r\t)",
      "\\u0041\\u00e9\\u20AC\\uFFFF",
      "\\u0000 after a NUL",
      "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
      // Surrogates: a pair, a pair in upper case, a high half alone, before
      // another high half, before a plain \u, a low half alone, two low halves.
      "\\ud83d\\ude00",
      "\\uD83D\\uDE00" + run,
      "\\ud83d",
      "\\ud83d\\ud83d",
      "\\ud83d\\u0041",
      "\\ud83dx",
      "\\ude00",
      "\\ude00\\ude00",
      // Escapes cut short or unknown.
      "\\u12",
      "\\u12g4",
      "\\x41",
      "\\",
      "\\'",
      // Control bytes, raw; DEL is allowed.
      std::string("a\tb"),
      std::string("a\nb"),
      std::string("a\x01") + run,
      std::string("a\x7F"),
      // Ill-formed UTF-8: a lone continuation, an overlong form, a surrogate
      // in UTF-8, past U+10FFFF, cut short, cut short before an escape.
      run + "\x80",
      "\xC0\xAF",
      "\xED\xA0\x80",
      "\xF4\x90\x80\x80",
      "\xE2\x82",
      "\xE2\x82\\n",
      "\xE2\\u0041",
  };
  for (const std::string& inner : cases) {
    const std::string quoted = "\"" + inner + "\"";
    EXPECT_EQ(span_read(quoted), general_read(quoted)) << inner;
  }
  // No closing quote, or one that is escaped.
  EXPECT_EQ(span_read("\"abc"), std::nullopt);
  EXPECT_EQ(span_read("\"abc\\\""), std::nullopt);
  EXPECT_EQ(span_read(R"("a\\")"), std::optional<std::string>("a\\"));
}

TEST(JsonStringRunsTest, ReadsFromItsQuoteAndSaysWhereTheStringEnds) {
  const std::string text = R"(x "one" "two\"")";
  std::string out;
  EXPECT_EQ(json::read_json_string(text, 0, out), std::nullopt);
  out.clear();
  EXPECT_EQ(json::read_json_string(text, 2, out), std::optional<std::size_t>(7));
  EXPECT_EQ(out, "one");
  out.clear();
  EXPECT_EQ(json::read_json_string(text, 8, out), std::optional<std::size_t>(text.size()));
  EXPECT_EQ(out, "two\"");
}

// The escape one byte at a time: what the writer's runs must add up to.
std::string escaped_by_bytes(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

TEST(JsonStringRunsTest, WritesWhatAnEscapeByteByByteWrites) {
  std::string every_byte;
  for (int c = 0; c < 256; ++c) every_byte.push_back(static_cast<char>(c));
  const std::string run(37, 'z');
  const std::string cases[] = {
      "", "plain", run, run + "\"" + run, every_byte, every_byte + run + every_byte, "\\\\\"\"\n\n"};
  for (const std::string& text : cases) {
    std::string ours = "x";
    json::write_string(ours, text);
    EXPECT_EQ(ours, "x" + escaped_by_bytes(text)) << text;
    std::string back;
    if (text != every_byte && text.find('\x80') == std::string::npos) {
      ASSERT_TRUE(json::read_json_string(ours, 1, back));
      EXPECT_EQ(back, text);
    }
  }
}

TEST(JsonStringRunsTest, WritesInPiecesWhatAnEscapeByteByByteWrites) {
  std::string every_byte;
  for (int c = 0; c < 256; ++c) every_byte.push_back(static_cast<char>(c));
  const std::string run(37, 'z');
  const std::string long_text = every_byte + run + "\u00e9\u20ac\n" + std::string(300, 'y') + every_byte;
  struct Case {
    std::string text;
    std::size_t piece_bytes;
  };
  const Case cases[] = {
      {"", 1},         {"", 64},       {"plain", 1},           {"plain", 3},
      {"plain", 100},  {run, 16},      {run + "\"" + run, 37}, {every_byte, 1},
      {every_byte, 5}, {long_text, 7}, {long_text, 64},        {long_text, 1 << 20},
  };
  for (const Case& c : cases) {
    std::vector<std::string> pieces;
    std::string buffer;
    json::write_string_pieces(c.text, c.piece_bytes, buffer,
                              [&](std::string_view piece) { pieces.emplace_back(piece); });
    std::string joined;
    for (const std::string& piece : pieces) joined += piece;
    EXPECT_EQ(joined, escaped_by_bytes(c.text)) << c.text << " by " << c.piece_bytes;
    // Every piece but the last is full, and none is more than an escape past full.
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      EXPECT_LE(pieces[k].size(), c.piece_bytes + 6) << k;
      if (k + 1 < pieces.size()) {
        EXPECT_GE(pieces[k].size(), c.piece_bytes) << k;
      }
    }
    EXPECT_LE(pieces.size(), joined.size() / c.piece_bytes + 1) << c.text << " by " << c.piece_bytes;
  }
}

}  // namespace
}  // namespace velisk
