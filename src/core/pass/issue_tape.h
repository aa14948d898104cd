#pragma once
// The table's part of a run split across threads. A chunk of records is
// first run against a RecordingIssuer, which notes every call the records
// make to the table in order (the same value asked again in the chunk is
// noted as a repeat); then the calls of every chunk, in chunk order, are put
// to the table on one thread, so that numbers, random draws and entries come
// in the order a single pass gives them; then the chunk is run again against
// a ReplayingIssuer, which hands back those answers in the same order.
//
// What a record does next depends on whether a value got a replacement and
// whether an address was kept as written, never on the replacement's text:
// the recording guesses both from the value, and the table's answers are
// checked against the guesses. A wrong guess, or a replay that asks other
// questions than were recorded, makes the run fall back to one thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/issuer.h"
#include "core/engine/numbering.h"
#include "core/liveness.h"

namespace velisk::pass {

class IssueTape {
 public:
  enum class Call : std::uint8_t { Value, Word, Address, Numbered };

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

  // Puts every noted call to `issuer` in order and keeps the answers. False
  // when an answer contradicts the guess noted with its call, or when `live`
  // (asked every few thousand calls) says stop.
  bool issue(engine::TableIssuer& issuer, Liveness* live = nullptr);

  class Reader;

 private:
  struct Entry {
    const void* what = nullptr;  // Value: the mode; Word: the pair
    const char* text = nullptr;  // the value, or the original
    std::uint32_t text_size = 0;
    std::uint32_t extra = 0;   // Value: index of the first same request; Address, Numbered: index in their lists
    std::uint32_t answer_size = 0;
    Call call = Call::Value;
    bool none = false;  // Value: no replacement; Address: kept as written
    bool normalize = false;
    std::string_view text_view() const { return {text, text_size}; }
  };
  struct Numbered {
    std::string_view prefix;
    std::uint64_t start = 0;
    engine::MatchKeys keys;
  };

  std::string_view keep(std::string_view text);
  // Starts fetching what issuing entry `i` reads (see TableIssuer::prefetch_address).
  void prefetch(const engine::TableIssuer& issuer, std::size_t i, bool second) const;
  std::uint32_t find_same(const config::Mode& mode, std::string_view value, bool normalize, std::size_t hash);

  std::string_view document_;
  std::vector<Entry> entries_;
  std::vector<AddressSpan> spans_;
  std::vector<AddressHint> hints_;  // one per span
  std::vector<Numbered> numbered_;
  engine::MatchForms forms_;  // room of the forms of the last match noted
  mapping::HashKey hash_key_;  // what the noted keys and addresses were hashed with
  bool hashed_ = false;
  std::vector<std::unique_ptr<char[]>> kept_;  // copies of texts that live outside the document
  std::size_t kept_left_ = 0;
  char* kept_next_ = nullptr;
  std::string answers_;
  // Open addressing over the value entries of this chunk: entry index + 1, 0 when free.
  std::vector<std::uint32_t> slots_;
  std::size_t slot_count_ = 0;
};

// Reads the answers back in the order of the calls.
class IssueTape::Reader {
 public:
  explicit Reader(const IssueTape& tape) : tape_(tape) {}
  // The next entry when it is of `call`, else none (and the tape is out of step).
  const Entry* next(Call call);
  std::string_view answer(const Entry& e) const { return {tape_.answers_.data() + e_answer_, e.answer_size}; }
  bool finished() const { return at_ == tape_.entries_.size(); }
  const AddressSpan& span(const Entry& e) const { return tape_.spans_[e.extra]; }

 private:
  const IssueTape& tape_;
  std::size_t at_ = 0;
  std::size_t answer_ = 0;   // where the next entry's answer starts
  std::size_t e_answer_ = 0; // where the last entry's answer starts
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
