#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/json/scan.h"

namespace velisk::json {
namespace {

// A random document of nested objects and arrays, with escaped keys, empty
// containers and a fault now and then.
void random_value(std::mt19937& rng, std::string& out, int depth) {
  static const std::vector<std::string> scalars = {"1",     "-2.5e3", "true",       "false",       "null",
                                                   "\"a\"", "\"\"",   "\"x\\\"y\"", "\"\\u00e9\"", "\"a:b,c[\""};
  static const std::vector<std::string> keys = {"\"k\"", "\"name\"", "\"a\\u0062\"", "\"\"", "\"k\""};
  const unsigned roll = depth > 4 ? 0 : static_cast<unsigned>(rng() % 4);
  if (roll <= 1) {
    out += scalars[rng() % scalars.size()];
  } else if (roll == 2) {
    out += '[';
    const unsigned n = static_cast<unsigned>(rng() % 4);
    for (unsigned i = 0; i < n; ++i) {
      if (i) out += ", ";
      random_value(rng, out, depth + 1);
    }
    out += ']';
  } else {
    out += '{';
    const unsigned n = static_cast<unsigned>(rng() % 4);
    for (unsigned i = 0; i < n; ++i) {
      if (i) out += ',';
      out += keys[rng() % keys.size()] + ": ";
      random_value(rng, out, depth + 1);
    }
    out += '}';
  }
}

// An array of a few random values, at the top or under a member; one in ten
// has a stray structural byte put in somewhere.
std::string random_document(std::mt19937& rng) {
  std::string text = rng() % 2 ? "[" : "{\"top\": [";
  const unsigned n = 1 + static_cast<unsigned>(rng() % 5);
  for (unsigned i = 0; i < n; ++i) {
    if (i) text += ",\n";
    random_value(rng, text, 0);
  }
  text += text[0] == '[' ? "]" : "]}";
  if (rng() % 10 == 0) text.insert(rng() % text.size(), 1, "},:\"["[rng() % 5]);
  return text;
}

// The scan of values holds the full scan's scalars, owners, members and keys,
// and fails where it fails, whatever parts are asked for.
TEST(JsonValueScan, HoldsWhatTheFullScanHolds) {
  std::mt19937 rng(99);
  JsonValueScan reused;
  for (int round = 0; round < 500; ++round) {
    const std::string text = random_document(rng);

    const auto full = scan_json(text);
    for (const JsonValueParts parts : {JsonValueParts{}, JsonValueParts{true, false}, JsonValueParts{true, true}}) {
      const auto values = scan_json_values(text, parts, reused);
      ASSERT_EQ(values.ok(), full.ok()) << text;
      if (!full.ok()) {
        EXPECT_EQ(values.error(), full.error()) << text;
        EXPECT_TRUE(reused.values.empty());
        continue;
      }
      ASSERT_EQ(reused.values.size(), full->items.size()) << text;
      for (std::size_t i = 0; i < reused.values.size(); ++i) {
        const JsonItem& item = full->items[i];
        const JsonValue& v = reused.values[i];
        EXPECT_EQ(v, (JsonValue{item.start, item.end, item.path_id, item.kind})) << text;
        EXPECT_EQ(reused.path(v.path_id), full->path(item.path_id)) << text;
        if (parts.owners) {
          EXPECT_EQ(reused.owners[i], item.owner.value_or(JsonOwner{JsonValueScan::kNoObject, 0})) << text;
        }
      }
      EXPECT_EQ(reused.keys, parts.keys ? full->keys : std::vector<JsonKeySpan>{}) << text;
      EXPECT_EQ(reused.objects.size(), parts.owners ? full->objects.size() : 0u) << text;
      for (std::size_t o = 0; o < reused.objects.size(); ++o) {
        const auto a = reused.objects[o];
        const auto b = full->objects[o];
        EXPECT_EQ(std::vector<JsonMember>(a.begin(), a.end()), std::vector<JsonMember>(b.begin(), b.end())) << text;
      }
      EXPECT_EQ(reused.owners.empty(), !parts.owners || reused.values.empty());
    }
  }
}

// The index a document keeps holds the scan's scalars (their kinds read again
// from the text), paths and keys, and fails where the scan fails.
TEST(JsonValueIndex, HoldsTheValuesAndKeysOfTheScan) {
  std::mt19937 rng(7);
  JsonValueIndex index;
  for (int round = 0; round < 500; ++round) {
    const std::string text = random_document(rng);

    JsonValueScan scan;
    const auto scanned = scan_json_values(text, JsonValueParts{true, false}, scan);
    const auto indexed = index_json(text, index);
    ASSERT_EQ(indexed.ok(), scanned.ok()) << text;
    if (!scanned.ok()) {
      EXPECT_EQ(indexed.error(), scanned.error()) << text;
      EXPECT_EQ(index.value_count() + index.key_count(), 0u) << text;
      continue;
    }
    ASSERT_EQ(index.value_count(), scan.values.size()) << text;
    for (std::size_t i = 0; i < scan.values.size(); ++i) {
      EXPECT_EQ(index.value(i, text), scan.values[i]) << text;
      EXPECT_EQ(index.path(index.value(i, text).path_id), scan.path(scan.values[i].path_id)) << text;
    }
    std::vector<JsonKeySpan> keys;
    for (std::size_t k = 0; k < index.key_count(); ++k) keys.push_back(index.key(k, text));
    EXPECT_EQ(keys, scan.keys) << text;
    EXPECT_EQ(index.path_count(), scan.path_count()) << text;
  }
}

}  // namespace
}  // namespace velisk::json
