#pragma once
// The table's part of a run split across threads. A chunk of records is
// first run against a RecordingIssuer, which notes every call the records
// make to the table in order (the same value asked again in the chunk is
// noted as a repeat); then the calls of every chunk, in chunk order, are put
// to the table on one thread, so that numbers, random draws and entries come
// in the order a single pass gives them; then the chunk is run again against
// a ReplayingIssuer, which hands back those answers in the same order.
//
// A numbered column's value whose key the table holds already gets the token
// it holds, and asking changes nothing: such values are looked up beforehand,
// on every thread while nothing writes to the table, and the ordered step
// puts only the others.
//
// What a record does next depends on whether a value got a replacement and
// whether an address was kept as written, never on the replacement's text:
// the recording guesses both from the value, and the table's answers are
// checked against the guesses. A wrong guess leaves the table as the chunk
// would have left it up to that answer: the chunk is then done again against
// the table. A replay that asks other questions than were recorded puts the
// run out of step.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/engine/issuer.h"
#include "core/engine/numbering.h"
#include "core/liveness.h"

namespace velisk::pass {

class IssueTape {
 public:
  // `document`: texts inside it are noted as views, others are copied.
  explicit IssueTape(std::string_view document) : document_(document) {}

  void clear();
  bool empty() const { return entries_.empty(); }

  void note_value(const config::Mode& mode, std::string_view value, bool normalize, bool none);
  void note_word(const engine::WordPair& pair);
  void note_address(const AddressSpan& span, std::string_view original, bool kept, const AddressHint& hint);
  void note_numbered(std::string_view prefix, std::uint64_t start, std::string_view key, std::string_view original);
  // The hash key of the table's seed, which the noted keys and addresses are hashed with.
  void hash_with(const mapping::HashKey& key) {
    hash_key_ = key;
    hashed_ = true;
  }

  // Looks the noted values of numbered columns up in `table`, the one the
  // tape is then issued to, which nothing may change meanwhile; those found
  // are answered without asking it again.
  void look_up(const MappingTable& table);

  enum class Outcome : std::uint8_t {
    Issued,   // every call put to the table, its answer kept
    Belied,   // an answer contradicted the guess noted with its call: the calls after it were not put
    Stopped,  // `live` said stop
  };
  // Puts every noted call to `issuer` in order, once, and keeps the answers;
  // `live` is asked every kIssueCallsPerCheck calls.
  Outcome issue(engine::TableIssuer& issuer, Liveness& live);
  // How many calls the last issue put to the table.
  std::size_t calls_put() const { return calls_put_; }

  // What each kind of call noted, besides its text.
  static constexpr std::uint32_t kNoSame = 0xFFFFFFFF;
  struct ValueCall {
    const config::Mode* mode = nullptr;
    std::uint32_t first_same = kNoSame;  // the chunk's first entry of the same request
    // A first value of a numbered column: the hash of the key it is looked
    // up under, and that key in value_keys_ when it is not the value itself.
    std::uint32_t key_hash = 0;
    std::uint32_t key_at = kNoSame;
    bool normalize = false;
    bool none = false;   // guessed: no replacement
    bool keyed = false;  // key_hash holds
  };
  struct WordCall {
    const engine::WordPair* pair = nullptr;
  };
  struct AddressCall {
    std::uint32_t found = 0;  // its span and hint in spans_ and hints_
    bool kept = false;        // guessed: written as itself
  };
  struct NumberedCall {
    std::uint32_t found = 0;  // in numbered_
  };
  using Call = std::variant<ValueCall, WordCall, AddressCall, NumberedCall>;

  struct Entry {
    Call call;
    const char* text = nullptr;  // the value, or the original
    std::uint32_t text_size = 0;
    std::uint32_t answer_size = 0;
    const char* known = nullptr;  // the answer, answer_size long: found by look_up, or once issued
    std::string_view text_view() const { return {text, text_size}; }
  };

  class Reader;

 private:
  // A text the tape points to, with its hash under hash_key_.
  struct HashedText {
    const char* data = nullptr;
    std::uint32_t size = 0;
    std::uint32_t hash = 0;
    mapping::HashedKey key() const { return {{data, size}, hash}; }
  };
  // A detection's match: its key, then the other forms (see MatchKeys), and
  // its numbering among numberings_.
  struct Numbered {
    std::array<HashedText, 4> keys{};
    std::uint32_t count = 0;  // other forms
    std::uint32_t numbering = 0;
    engine::MatchKeys match_keys() const;
  };
  struct Numbering {
    std::string_view prefix;
    std::uint64_t start = 0;
  };
  // What issuing the calls shares from one call to the next.
  struct Issuing {
    engine::TableIssuer& issuer;
    bool hashed;  // the noted hashes hold under the issuer's key
    std::string written;
    std::size_t missed = 0;  // the first of missed_ not issued yet
  };
  // The other forms of a numbered value that look_up did not find, which a
  // new token is indexed under: gathered there, they spare the ordered step.
  struct MissedForms {
    std::uint32_t entry = 0;
    engine::MatchKeys keys;
  };

  std::string_view keep(std::string_view text);
  // The answer of an entry once issued.
  std::string_view answer_of(const Entry& e) const;
  // Whether issuing entry `i` asks the table: not a repeat in the chunk nor found ahead.
  bool asks_table(std::size_t i) const;
  // Starts fetching what issuing entry `i` reads (see TableIssuer::prefetch_address);
  // `missed`, the first of missed_ from an earlier entry on, is moved to `i`.
  void prefetch(const engine::TableIssuer& issuer, std::size_t i, bool second, std::size_t& missed) const;
  std::uint32_t find_same(const config::Mode& mode, std::string_view value, bool normalize, std::size_t hash);
  // Notes in `call` the key a first value of a numbered column is looked up under, hashed.
  void note_key(ValueCall& call, std::string_view value);
  // Notes the other forms of a value that look_up did not find under `key`.
  void note_forms(std::uint32_t entry, const mapping::HashedKey& key);
  // That key, or none.
  std::optional<mapping::HashedKey> value_key(std::size_t i) const;
  const ValueCall* value_call(std::uint32_t entry) const { return std::get_if<ValueCall>(&entries_[entry].call); }
  // Each puts its call to the table and appends the answer; false when it belies the guess.
  bool issue_call(Issuing& in, std::size_t i, const ValueCall& call);
  bool issue_call(Issuing& in, std::size_t i, const WordCall& call);
  bool issue_call(Issuing& in, std::size_t i, const AddressCall& call);
  bool issue_call(Issuing& in, std::size_t i, const NumberedCall& call);

  std::string_view document_;
  std::vector<Entry> entries_;
  std::vector<AddressSpan> spans_;
  std::vector<AddressHint> hints_;  // one per span
  std::vector<Numbered> numbered_;
  std::vector<Numbering> numberings_;         // the few of the detections, in the order met
  std::vector<std::string_view> value_keys_;  // the keys of values that are not the value itself
  engine::MatchForms forms_;                  // room of the forms of the last match noted
  mapping::HashKey hash_key_;                 // what the noted keys and addresses were hashed with
  bool hashed_ = false;
  std::vector<std::unique_ptr<char[]>> kept_;  // copies of texts that live outside the document
  std::size_t kept_left_ = 0;
  char* kept_next_ = nullptr;
  std::string answers_;
  // The entries that ask the table, in order; set by look_up, else by issue.
  std::vector<std::uint32_t> pending_;
  std::vector<std::size_t> answer_at_;  // where the answer of each of pending_ starts in answers_
  std::vector<MissedForms> missed_;     // in entry order
  // The numbered keys look_up looks for: its room, kept from chunk to chunk.
  struct Probe {
    std::uint32_t entry = 0;
    const TableGroup* group = nullptr;  // none before the table numbers with that text
    mapping::HashedKey key;
  };
  std::vector<Probe> probes_;
  bool looked_up_ = false;
  std::size_t calls_put_ = 0;
  // Open addressing over the value entries of this chunk: entry index + 1, 0 when free.
  std::vector<std::uint32_t> slots_;
  std::size_t slot_count_ = 0;
};

// Reads the answers back in the order of the calls.
class IssueTape::Reader {
 public:
  explicit Reader(const IssueTape& tape) : tape_(tape) {}
  // The next entry's call when it is a `Kind`, with its entry; else none
  // (and the tape is out of step).
  template <class Kind>
  const Kind* next(const Entry*& entry) {
    if (at_ == tape_.entries_.size()) return nullptr;
    const Entry& e = tape_.entries_[at_];
    const Kind* call = std::get_if<Kind>(&e.call);
    if (call == nullptr) return nullptr;
    ++at_;
    answer_ = tape_.answer_of(e);
    entry = &e;
    return call;
  }
  // The answer of the entry `next` gave last.
  std::string_view answer() const { return answer_; }
  bool finished() const { return at_ == tape_.entries_.size(); }
  const AddressSpan& span(const AddressCall& call) const { return tape_.spans_[call.found]; }

 private:
  const IssueTape& tape_;
  std::size_t at_ = 0;
  std::string_view answer_;
};

class RecordingIssuer final : public engine::Issuer {
 public:
  // `seed`: the table's, for the derivations it does ahead.
  RecordingIssuer(IssueTape& tape, const Seed& seed);
  std::optional<std::string> value(const config::Mode& mode, std::string_view value, bool normalize) override;
  void word(const engine::WordPair& pair) override;
  void address(std::string& out, const AddressSpan& span, std::string_view original) override;
  std::string numbered(std::string_view prefix, std::uint64_t start, std::string_view key,
                       std::string_view original) override;

 private:
  IssueTape& tape_;
  const Seed& seed_;
};

class ReplayingIssuer final : public engine::Issuer {
 public:
  explicit ReplayingIssuer(const IssueTape& tape) : reader_(tape) {}
  std::optional<std::string> value(const config::Mode& mode, std::string_view value, bool normalize) override;
  void word(const engine::WordPair& pair) override;
  void address(std::string& out, const AddressSpan& span, std::string_view original) override;
  std::string numbered(std::string_view prefix, std::uint64_t start, std::string_view key,
                       std::string_view original) override;
  // False when the replay asked anything that was not recorded in its place.
  bool in_step() const { return in_step_ && reader_.finished(); }

 private:
  IssueTape::Reader reader_;
  bool in_step_ = true;
};

}  // namespace velisk::pass
