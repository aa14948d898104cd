#include "core/search/literal_automaton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace velisk::search {
namespace {

using Matches = std::vector<LiteralMatch>;

// Rows for the root alone, or for every state: deep states and full rows
// must agree.
const AutomatonLimits kRootRowOnly{.row_bytes = 0};

LiteralAutomaton build_ok(const std::vector<std::string>& patterns, const AutomatonLimits& limits = {}) {
  auto built = LiteralAutomaton::build(patterns, limits);
  EXPECT_TRUE(built.ok());
  return std::move(built).value();
}

Matches by_end(const LiteralAutomaton& a, std::string_view text) {
  Matches out;
  a.for_each_match(text, [&out](const LiteralMatch& m) { out.push_back(m); });
  return out;
}

// find_all in the order of for_each_match.
Matches all_of(const LiteralAutomaton& a, std::string_view text) {
  Matches out;
  a.find_all(text, out);
  std::stable_sort(out.begin(), out.end(), [](const LiteralMatch& x, const LiteralMatch& y) {
    return x.end != y.end ? x.end < y.end : x.start < y.start;
  });
  return out;
}

// Every occurrence, by end, then longer first, then pattern number.
Matches naive_all(const std::vector<std::string>& patterns, std::string_view text) {
  Matches out;
  for (std::size_t end = 1; end <= text.size(); ++end)
    for (std::uint32_t p = 0; p < patterns.size(); ++p) {
      const std::string& pat = patterns[p];
      if (!pat.empty() && pat.size() <= end && text.substr(end - pat.size(), pat.size()) == pat)
        out.push_back({p, end - pat.size(), end});
    }
  std::stable_sort(out.begin(), out.end(), [](const LiteralMatch& a, const LiteralMatch& b) {
    return a.end != b.end ? a.end < b.end : a.end - a.start > b.end - b.start;
  });
  return out;
}

Matches naive_leftmost_longest(const std::vector<std::string>& patterns, std::string_view text) {
  Matches out;
  std::size_t at = 0;
  while (at < text.size()) {
    bool found = false;
    for (std::size_t s = at; s < text.size() && !found; ++s) {
      LiteralMatch best;
      for (std::uint32_t p = 0; p < patterns.size(); ++p) {
        const std::string& pat = patterns[p];
        if (pat.empty() || text.substr(s, pat.size()) != pat) continue;
        if (!found || pat.size() > best.end - best.start) best = {p, s, s + pat.size()};
        found = true;
      }
      if (found) {
        out.push_back(best);
        at = best.end;
      }
    }
    if (!found) break;
  }
  return out;
}

struct SearchCase {
  const char* name;
  std::vector<std::string> patterns;
  std::string text;
  Matches all;
  Matches leftmost_longest;
};

class SearchLiteralAutomaton : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SearchLiteralAutomaton, FindsTheMatchesOfBothModes) {
  const SearchCase& c = GetParam();
  for (const AutomatonLimits& limits : {AutomatonLimits{}, kRootRowOnly}) {
    const LiteralAutomaton a = build_ok(c.patterns, limits);
    EXPECT_EQ(by_end(a, c.text), c.all);
    EXPECT_EQ(all_of(a, c.text), c.all);
    EXPECT_EQ(a.find_leftmost_longest(c.text), c.leftmost_longest);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchLiteralAutomaton,
    ::testing::Values(
        SearchCase{
            "nested_suffixes", {"he", "she", "his", "hers"}, "ushers", {{1, 1, 4}, {0, 2, 4}, {3, 2, 6}}, {{1, 1, 4}}},
        // The longer match starts first but is found after the shorter one.
        SearchCase{"earlier_start_found_later", {"bc", "abcd"}, "abcd", {{0, 1, 3}, {1, 0, 4}}, {{1, 0, 4}}},
        SearchCase{"longest_at_one_start",
                   {"a", "ab", "abc"},
                   "abcab",
                   {{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {0, 3, 4}, {1, 3, 5}},
                   {{2, 0, 3}, {1, 3, 5}}},
        // A pending longer candidate fails: the shorter one is kept and the
        // search goes on right after it.
        SearchCase{"failed_extension", {"ab", "abcdx", "cd"}, "abcdy", {{0, 0, 2}, {2, 2, 4}}, {{0, 0, 2}, {2, 2, 4}}},
        SearchCase{"repeated_pattern_first_number", {"ab", "x", "ab"}, "ab", {{0, 0, 2}, {2, 0, 2}}, {{0, 0, 2}}},
        SearchCase{"empty_pattern_never_matches", {"", "a"}, "aa", {{1, 0, 1}, {1, 1, 2}}, {{1, 0, 1}, {1, 1, 2}}},
        SearchCase{"empty_text", {"a"}, "", {}, {}}, SearchCase{"no_pattern", {}, "abc", {}, {}},
        SearchCase{"runs_overlap", {"aa"}, "aaaa", {{0, 0, 2}, {0, 1, 3}, {0, 2, 4}}, {{0, 0, 2}, {0, 2, 4}}},
        SearchCase{"nul_and_ff_bytes",
                   {std::string("\0\xff", 2), "\xff"},
                   std::string("x\0\xff\xff", 4),
                   {{0, 1, 3}, {1, 2, 3}, {1, 3, 4}},
                   {{0, 1, 3}, {1, 3, 4}}},
        SearchCase{"utf8_bytes",
                   {"\xc3\xa9t\xc3\xa9", "t\xc3\xa9"},
                   "l'\xc3\xa9t\xc3\xa9",
                   {{0, 2, 7}, {1, 4, 7}},
                   {{0, 2, 7}}}),
    [](const auto& p) { return std::string(p.param.name); });

// Random lists over a few bytes, so that patterns overlap, repeat, and are
// prefixes and suffixes of one another; NUL, FF and UTF-8 lead bytes included.
// Texts are made of pieces of the patterns, so that long partial matches fail.
TEST(SearchLiteralAutomatonRandom, AgreesWithANaiveSearch) {
  std::mt19937 gen(20240611);
  const std::string bytes("ab\0\xff\xc3\xa9", 6);
  for (int trial = 0; trial < 600; ++trial) {
    const std::string_view alphabet = std::string_view(bytes).substr(0, trial % 2 ? 2 : 6);
    auto word = [&](std::size_t max_len) {
      std::string w;
      const std::size_t n = gen() % max_len;
      for (std::size_t i = 0; i < n; ++i) w.push_back(alphabet[gen() % alphabet.size()]);
      return w;
    };
    std::vector<std::string> patterns;
    const std::size_t count = 1 + gen() % 16;
    for (std::size_t i = 0; i < count; ++i) {
      std::string w = word(10);
      if (!patterns.empty() && gen() % 3 == 0) {
        // A suffix, a prefix or a repeat of an earlier pattern.
        const std::string& prev = patterns[gen() % patterns.size()];
        const std::size_t cut = prev.empty() ? 0 : gen() % prev.size();
        w = gen() % 2 ? prev.substr(cut) : prev.substr(0, prev.size() - cut);
      }
      patterns.push_back(w);
    }
    std::string text;
    // Some texts long enough for eight interleaved stretches.
    const std::size_t pieces = trial < 10 ? 1 : gen() % (trial % 4 == 0 ? 300 : 30);
    for (std::size_t i = 0; i < pieces; ++i) {
      const std::string& p = patterns[gen() % patterns.size()];
      text += gen() % 2 ? word(3) : p.substr(gen() % (p.size() + 1));
    }
    const Matches all = naive_all(patterns, text);
    const Matches leftmost_longest = naive_leftmost_longest(patterns, text);
    for (const AutomatonLimits& limits : {AutomatonLimits{}, kRootRowOnly}) {
      const LiteralAutomaton a = build_ok(patterns, limits);
      ASSERT_EQ(by_end(a, text), all) << "trial " << trial;
      ASSERT_EQ(all_of(a, text), all) << "trial " << trial;
      ASSERT_EQ(a.find_leftmost_longest(text), leftmost_longest) << "trial " << trial;
    }
  }
}

// Short patterns over every byte, with rows for the first few levels only.
TEST(SearchLiteralAutomatonRandom, AgreesOnAWideList) {
  std::mt19937 gen(77);
  std::vector<std::string> patterns;
  for (int i = 0; i < 6000; ++i) {
    std::string w;
    const std::size_t n = 2 + gen() % 3;
    for (std::size_t k = 0; k < n; ++k) w.push_back(static_cast<char>(gen() % 256));
    patterns.push_back(w);
  }
  std::string text;
  for (int i = 0; i < 1500; ++i) {
    if (gen() % 8 == 0) text += patterns[gen() % patterns.size()];
    text.push_back(static_cast<char>(gen() % 256));
  }
  const LiteralAutomaton a = build_ok(patterns, {.row_bytes = 64 << 10});
  const Matches all = naive_all(patterns, text);
  EXPECT_EQ(by_end(a, text), all);
  EXPECT_EQ(all_of(a, text), all);
  EXPECT_EQ(a.find_leftmost_longest(text), naive_leftmost_longest(patterns, text));
}

// Long lists over few bytes, whose tries are deep and share long paths, with
// row budgets from the root alone to every state: however the states are
// laid out and numbered, the matches and their order are the naive ones.
TEST(SearchLiteralAutomatonRandom, AgreesOnDeepListsInEveryLayout) {
  std::mt19937 gen(31337);
  for (int trial = 0; trial < 4; ++trial) {
    std::vector<std::string> patterns;
    for (int i = 0; i < 1500; ++i) {
      std::string w;
      if (!patterns.empty() && gen() % 4 == 0) {
        const std::string& prev = patterns[gen() % patterns.size()];
        w = gen() % 2 ? prev.substr(gen() % prev.size()) : prev + "abcde"[gen() % 5];
      } else {
        for (std::size_t k = 0, n = 1 + gen() % 12; k < n; ++k) w.push_back("abcde"[gen() % (trial % 2 ? 2 : 5)]);
      }
      patterns.push_back(w);
    }
    std::string text;
    while (text.size() < 6000) {
      const std::string& p = patterns[gen() % patterns.size()];
      text += gen() % 3 ? p.substr(0, 1 + gen() % p.size()) : std::string(1, "abcdef"[gen() % 6]);
    }
    const Matches all = naive_all(patterns, text);
    const Matches leftmost_longest = naive_leftmost_longest(patterns, text);
    for (std::uint64_t rows :
         {std::uint64_t{0}, std::uint64_t{1} << 10, std::uint64_t{16} << 10, std::uint64_t{16} << 20}) {
      const LiteralAutomaton a = build_ok(patterns, {.row_bytes = rows});
      ASSERT_EQ(by_end(a, text), all) << "trial " << trial << ", rows " << rows;
      ASSERT_EQ(all_of(a, text), all) << "trial " << trial << ", rows " << rows;
      ASSERT_EQ(a.find_leftmost_longest(text), leftmost_longest) << "trial " << trial << ", rows " << rows;
    }
  }
}

// A pattern longer than the interleaved stretches, matched across several of
// them: the search must still report every occurrence once.
TEST(SearchLiteralAutomatonRandom, AgreesWhenAMatchSpansStretches) {
  const std::vector<std::string> patterns = {std::string(40, 'a'), "aa", "ab"};
  const LiteralAutomaton a = build_ok(patterns);
  for (const std::string& text : {std::string(100, 'a'), std::string(700, 'a') + "b", "x" + std::string(70, 'a') + "b",
                                  std::string(50, 'a') + "b", "ab" + std::string(41, 'a')}) {
    const Matches all = naive_all(patterns, text);
    EXPECT_EQ(all_of(a, text), all) << text.size();
    EXPECT_EQ(by_end(a, text), all) << text.size();
  }
}

// A build whose steps run as tasks, on threads or in reverse order, makes
// the automaton of a build on one thread: the same states, tables and
// matches, whatever the row budget.
TEST(SearchLiteralAutomatonLimits, ABuildOnThreadsMakesTheSameAutomaton) {
  std::mt19937 gen(9001);
  std::vector<std::string> patterns;
  for (int i = 0; i < 30000; ++i) {
    std::string w;
    // Shared prefixes and suffixes, some patterns inside others, every length.
    const std::size_t n = 3 + gen() % 12;
    for (std::size_t k = 0; k < n; ++k) w.push_back("abcdefghij@."[gen() % (k < 3 ? 4 : 12)]);
    if (i % 7 == 0 && !patterns.empty()) {
      const std::string& prev = patterns[gen() % patterns.size()];
      w = prev.substr(gen() % (prev.size() - 2));
    }
    patterns.push_back(w);
  }
  std::string text;
  while (text.size() < 8000) {
    const std::string& p = patterns[gen() % patterns.size()];
    text += gen() % 3 ? p.substr(0, 1 + gen() % p.size()) : std::string(1, "abcdefghij@. x"[gen() % 14]);
  }
  std::size_t batches = 0;
  const auto reversed = [&batches](std::size_t count, const std::function<void(std::size_t)>& task) {
    ++batches;
    for (std::size_t k = count; k > 0; --k) task(k - 1);
  };
  const auto threaded = [](std::size_t count, const std::function<void(std::size_t)>& task) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&] {
        for (std::size_t k; (k = next.fetch_add(1)) < count;) task(k);
      });
    for (std::thread& t : threads) t.join();
  };
  for (std::uint64_t rows : {std::uint64_t{0}, std::uint64_t{64} << 10, std::uint64_t{16} << 20}) {
    const LiteralAutomaton one = build_ok(patterns, {.row_bytes = rows});
    const Matches all = all_of(one, text);
    const Matches leftmost_longest = one.find_leftmost_longest(text);
    ASSERT_GT(all.size(), 500u);
    for (const auto& parallel :
         {std::function<void(std::size_t, const std::function<void(std::size_t)>&)>(reversed), {threaded}}) {
      AutomatonLimits limits{.row_bytes = rows};
      limits.parallel = parallel;
      limits.threads = 4;
      const LiteralAutomaton many = build_ok(patterns, limits);
      EXPECT_EQ(many.state_count(), one.state_count()) << rows;
      EXPECT_EQ(many.memory_bytes(), one.memory_bytes()) << rows;
      EXPECT_EQ(by_end(many, text), by_end(one, text)) << rows;
      EXPECT_EQ(all_of(many, text), all) << rows;
      EXPECT_EQ(many.find_leftmost_longest(text), leftmost_longest) << rows;
    }
  }
  EXPECT_GT(batches, 10u);  // the steps were cut into tasks
}

TEST(SearchLiteralAutomatonLimits, RefusesAListBeyondItsStatesAsAnError) {
  const std::vector<std::string> patterns = {"abc", "abd"};
  EXPECT_TRUE(LiteralAutomaton::build(patterns, {.max_states = 5}).ok());
  const auto refused = LiteralAutomaton::build(patterns, {.max_states = 4});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "liste trop grande pour la recherche");
}

// A build of many states asks its liveness as it goes: one that says stop
// fails it as cancelled, one that says go on changes nothing.
TEST(SearchLiteralAutomatonLimits, ABuildStopsWhenItsLivenessSaysSo) {
  struct Answer final : Liveness {
    bool go_on;
    int asked = 0;
    explicit Answer(bool g) : go_on(g) {}
    bool alive(std::uint64_t) override { return ++asked, go_on; }
  };
  std::vector<std::string> patterns;
  for (int i = 0; i < 20000; ++i) patterns.push_back("valeur-" + std::to_string(i * 7919));
  Answer stop(false), go(true);
  const auto stopped = LiteralAutomaton::build(patterns, {.live = &stop});
  ASSERT_FALSE(stopped.ok());
  EXPECT_TRUE(stopped.error().cancelled);
  EXPECT_EQ(stop.asked, 1);
  const auto built = LiteralAutomaton::build(patterns, {.live = &go});
  ASSERT_TRUE(built.ok());
  EXPECT_GT(go.asked, 5);
  EXPECT_EQ(all_of(*built, "x valeur-7919 y"), all_of(build_ok(patterns), "x valeur-7919 y"));
}

// Large tables faulted in ahead (the nodes' room a stretch at a time) make
// the same automaton as without.
TEST(SearchLiteralAutomatonLimits, TablesFaultedInAheadBuildTheSameAutomaton) {
  std::vector<std::string> patterns;
  for (std::uint64_t i = 0; i < 60000; ++i)
    patterns.push_back("v" + std::to_string(i * 104729) + "-" + std::to_string(i));
  std::size_t calls = 0, bytes = 0;
  AutomatonLimits limits{.row_bytes = 0};
  limits.touch = [&](void* data, std::size_t size) {
    ++calls;
    bytes += size;
    // What a real toucher does: a write on every page of the range.
    auto* p = static_cast<volatile unsigned char*>(data);
    for (std::size_t at = 0; at < size; at += 4096) p[at] = 0;
  };
  const LiteralAutomaton touched = build_ok(patterns, limits);
  EXPECT_GT(calls, 1u);
  EXPECT_GT(bytes, std::size_t{8} << 20);
  std::string text;
  for (std::uint64_t i = 0; i < 60000; i += 37)
    text += "x v" + std::to_string(i * 104729) + "-" + std::to_string(i) + " y";
  EXPECT_EQ(all_of(touched, text), all_of(build_ok(patterns, {.row_bytes = 0}), text));
}

}  // namespace
}  // namespace velisk::search

namespace velisk::search {
namespace {

// Patterns that begin with few distinct bytes, in a text mostly of other
// bytes: the leftmost-longest search skips to the bytes (or pairs of bytes)
// that begin a pattern, sixteen at a time, and must land on each of them
// wherever it falls.
TEST(SearchLiteralAutomatonRandom, AgreesWhenSkippingToPatternStarts) {
  std::mt19937 gen(4242);
  for (int trial = 0; trial < 200; ++trial) {
    const std::string starts = trial % 2 ? "q" : "qxz\xc3\xff";
    // One trial in three has at most four patterns of two bytes or more,
    // which the search finds by their first two bytes.
    const bool pairs = trial % 3 == 0;
    std::vector<std::string> patterns;
    for (std::size_t i = 0, count = 1 + gen() % (pairs ? 4 : 9); i < count; ++i) {
      std::string w(1, starts[gen() % starts.size()]);
      for (std::size_t k = 0, n = (pairs ? 1 : 0) + gen() % 5; k < n; ++k) w.push_back("qabx"[gen() % 4]);
      patterns.push_back(w);
    }
    std::string text;
    for (std::size_t i = 0, n = gen() % 400; i < n; ++i) {
      if (gen() % 10 == 0)
        text += patterns[gen() % patterns.size()];
      else
        text.push_back("abcdefgh q"[gen() % 10]);
    }
    for (const AutomatonLimits& limits : {AutomatonLimits{}, kRootRowOnly})
      ASSERT_EQ(build_ok(patterns, limits).find_leftmost_longest(text), naive_leftmost_longest(patterns, text))
          << "trial " << trial;
  }
}

}  // namespace
}  // namespace velisk::search
