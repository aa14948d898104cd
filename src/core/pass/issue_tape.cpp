#include "core/pass/issue_tape.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <variant>

#include "core/addresses/address.h"
#include "core/engine/address_hints.h"
#include "core/engine/replace_value.h"

namespace velisk::pass {
namespace {

constexpr std::size_t kKeptBlock = std::size_t{1} << 16;
constexpr std::uint32_t kNoSame = std::numeric_limits<std::uint32_t>::max();

// The slot hash of a value request: its text and its rule's mode.
std::size_t value_hash(const void* mode, std::string_view value) {
  return std::hash<std::string_view>{}(value) ^ reinterpret_cast<std::uintptr_t>(mode);
}

// Whether an address mode finds something to replace in the value: the value alone says.
bool finds_address(const config::Mode& mode, std::string_view value) {
  if (std::holds_alternative<config::ModeFakeMac>(mode))
    return !scan_addresses(value, true, false).empty() || engine::is_bare_mac(value);
  return !scan_addresses(value, false, true).empty();
}

// Whether the pseudonym of an address is the address itself, as far as the
// address alone tells. A derived pseudonym equal to its address, or a table
// that maps one to itself, belies the guess, and the run starts again on one
// thread.
bool keeps_itself(const FoundAddress& a) {
  return a.is_hardware() ? keeps_hardware_address(a.hardware.bytes()) : keeps_ip_address(a.ip);
}

// The address written as the pseudonym of itself would be.
std::string written_as_itself(const FoundAddress& a) {
  if (a.is_hardware()) return format_hardware_address(a.hardware.bytes(), a.hardware.upper, a.hardware.style);
  return format_ip(a.ip, a.ip_upper);
}

std::uint32_t size32(std::size_t n) { return static_cast<std::uint32_t>(n); }

}  // namespace

void IssueTape::clear() {
  entries_.clear();
  spans_.clear();
  hints_.clear();
  numbered_.clear();
  hashed_ = false;
  kept_.clear();
  kept_left_ = 0;
  kept_next_ = nullptr;
  answers_.clear();
  std::fill(slots_.begin(), slots_.end(), 0);
  slot_count_ = 0;
}

std::string_view IssueTape::keep(std::string_view text) {
  if (text.empty()) return {};
  const char* base = document_.data();
  if (text.data() >= base && text.data() + text.size() <= base + document_.size()) return text;
  if (text.size() > kKeptBlock / 4) {
    kept_.push_back(std::make_unique<char[]>(text.size()));
    std::memcpy(kept_.back().get(), text.data(), text.size());
    return {kept_.back().get(), text.size()};
  }
  if (kept_left_ < text.size()) {
    kept_.push_back(std::make_unique<char[]>(kKeptBlock));
    kept_next_ = kept_.back().get();
    kept_left_ = kKeptBlock;
  }
  char* at = kept_next_;
  std::memcpy(at, text.data(), text.size());
  kept_next_ += text.size();
  kept_left_ -= text.size();
  return {at, text.size()};
}

// The first value entry of the chunk with the same mode, value and
// normalisation, or kNoSame; a new value takes a free slot.
std::uint32_t IssueTape::find_same(const config::Mode& mode, std::string_view value, bool normalize,
                                   std::size_t hash) {
  if (slot_count_ * 2 >= slots_.size()) {
    std::vector<std::uint32_t> old(std::max<std::size_t>(1024, slots_.size() * 2), 0);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (std::uint32_t v : old) {
      if (v == 0) continue;
      const Entry& e = entries_[v - 1];
      std::size_t h = value_hash(e.what, e.text_view()) & mask;
      while (slots_[h] != 0) h = (h + 1) & mask;
      slots_[h] = v;
    }
  }
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t h = hash & mask;; h = (h + 1) & mask) {
    const std::uint32_t v = slots_[h];
    if (v == 0) {
      slots_[h] = size32(entries_.size() + 1);
      ++slot_count_;
      return kNoSame;
    }
    const Entry& e = entries_[v - 1];
    if (e.what == &mode && e.normalize == normalize && e.text_view() == value) return v - 1;
  }
}

void IssueTape::note_value(const config::Mode& mode, std::string_view value, bool normalize, bool none) {
  const std::size_t hash = value_hash(&mode, value);
  const std::uint32_t same = find_same(mode, value, normalize, hash);
  Entry e;
  e.call = Call::Value;
  e.what = &mode;
  e.normalize = normalize;
  e.none = none;
  e.extra = same;
  // A repeat keeps the first one's text: the look-up compares with it.
  const std::string_view kept = same == kNoSame ? keep(value) : entries_[same].text_view();
  e.text = kept.data();
  e.text_size = size32(kept.size());
  entries_.push_back(e);
}

void IssueTape::note_word(const engine::WordPair& pair) {
  Entry e;
  e.call = Call::Word;
  e.what = &pair;
  entries_.push_back(e);
}

void IssueTape::note_address(const AddressSpan& span, std::string_view original, bool kept,
                             const AddressHint& hint) {
  Entry e;
  e.call = Call::Address;
  e.none = kept;
  const std::string_view text = keep(original);
  e.text = text.data();
  e.text_size = size32(text.size());
  e.extra = size32(spans_.size());
  spans_.push_back(span);
  hints_.push_back(hint);
  entries_.push_back(e);
}

void IssueTape::note_numbered(std::string_view prefix, std::uint64_t start, std::string_view key,
                              std::string_view original) {
  Entry e;
  e.call = Call::Numbered;
  const std::string_view text = keep(original);
  e.text = text.data();
  e.text_size = size32(text.size());
  e.extra = size32(numbered_.size());
  // The forms and every hash are the match's alone: worked out here, on the
  // recording thread, they spare the thread that issues in order.
  Numbered n{prefix, start, {}};
  n.keys.key = mapping::hashed_key(hash_key_, keep(key));
  forms_.collect(key, original);
  for (std::size_t i = 0; i < forms_.count; ++i) {
    const std::string_view form = forms_.texts[i];
    n.keys.forms[i] = mapping::hashed_key(hash_key_, form.data() == original.data() ? text : keep(form));
  }
  n.keys.count = forms_.count;
  numbered_.push_back(n);
  entries_.push_back(e);
}

void IssueTape::prefetch(const engine::TableIssuer& issuer, std::size_t i, bool second) const {
  if (i >= entries_.size()) return;
  const Entry& e = entries_[i];
  if (e.call == Call::Address) {
    if (!second) issuer.prefetch_address(spans_[e.extra], hints_[e.extra]);
  } else if (e.call == Call::Numbered) {
    const Numbered& n = numbered_[e.extra];
    issuer.prefetch_numbered(n.prefix, n.keys, second);
  }
}

bool IssueTape::issue(engine::TableIssuer& issuer, Liveness* live) {
  answers_.clear();
  std::vector<std::size_t> value_at;  // where each first value request's answer starts
  std::size_t at = 0;
  std::string written;
  // The keys and addresses were hashed by a table of the same seed; should
  // this one hash otherwise, they are hashed again here.
  const bool hashed = hashed_ && hash_key_ == issuer.hash_key();
  // The slots of a call are fetched kFirstAhead calls before it, the strings
  // they point to kSecondAhead calls before it.
  constexpr std::size_t kFirstAhead = 12, kSecondAhead = 6;
  if (hashed)
    for (std::size_t j = 0; j < kFirstAhead; ++j) prefetch(issuer, j, false);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    if (hashed) {
      prefetch(issuer, i + kFirstAhead, false);
      prefetch(issuer, i + kSecondAhead, true);
    }
    // The texts may lie outside the document: the check is told no position.
    if (live != nullptr && i % 4096 == 4095 && !live->alive(0)) return false;
    const std::size_t before = answers_.size();
    switch (e.call) {
      case Call::Value: {
        if (e.extra != kNoSame) {
          // A value asked again in the chunk: the table would answer what it answered first.
          const Entry& first = entries_[e.extra];
          answers_.append(answers_, value_at[e.extra], first.answer_size);
          break;
        }
        if (value_at.size() <= i) value_at.resize(entries_.size(), 0);
        value_at[i] = before;
        auto r = issuer.value(*static_cast<const config::Mode*>(e.what), e.text_view(), e.normalize);
        if (!r.has_value() != e.none) return false;
        if (r) answers_ += *r;
        break;
      }
      case Call::Word:
        issuer.word(*static_cast<const engine::WordPair*>(e.what));
        break;
      case Call::Address: {
        written.clear();
        if (hashed) {
          issuer.address(written, spans_[e.extra], e.text_view(), hints_[e.extra]);
        } else {
          AddressHint hint = hints_[e.extra];
          hint.hashed = false;
          issuer.address(written, spans_[e.extra], e.text_view(), hint);
        }
        if ((written == e.text_view()) != e.none) return false;
        answers_ += written;
        break;
      }
      case Call::Numbered: {
        const Numbered& n = numbered_[e.extra];
        answers_ += hashed ? issuer.numbered(n.prefix, n.start, n.keys, e.text_view())
                           : issuer.numbered(n.prefix, n.start, n.keys.key.text, e.text_view());
        break;
      }
    }
    if (answers_.size() - before > std::numeric_limits<std::uint32_t>::max()) return false;
    e.answer_size = size32(answers_.size() - before);
    at = answers_.size();
  }
  (void)at;
  return true;
}

const IssueTape::Entry* IssueTape::Reader::next(Call call) {
  if (at_ == tape_.entries_.size()) return nullptr;
  const Entry& e = tape_.entries_[at_];
  if (e.call != call) return nullptr;
  ++at_;
  e_answer_ = answer_;
  answer_ += e.answer_size;
  return &e;
}

std::optional<std::string> RecordingIssuer::value(const config::Mode& mode, std::string_view value, bool normalize) {
  // Only the address modes may find nothing to replace; what the others
  // write does not change what the record does next.
  bool none = std::holds_alternative<config::ModeDelete>(mode);
  if (std::holds_alternative<config::ModeFakeMac>(mode) || std::holds_alternative<config::ModeFakeIp>(mode))
    none = !finds_address(mode, value);
  tape_.note_value(mode, value, normalize, none);
  if (none) return std::nullopt;
  return std::string();
}

void RecordingIssuer::word(const engine::WordPair& pair) { tape_.note_word(pair); }

// A table of the run's seed on each thread, for the IPv4 permutations that
// the derivations done ahead share.
MappingTable& derivation_cache(const Seed& seed) {
  thread_local std::optional<MappingTable> cache;
  if (!cache || cache->seed() != seed) cache.emplace(seed);
  return *cache;
}

RecordingIssuer::RecordingIssuer(IssueTape& tape, const Seed& seed) : tape_(tape), seed_(seed) {
  tape_.hash_with(derivation_cache(seed_).hash_key());
}

void RecordingIssuer::address(std::string& out, const AddressSpan& span, std::string_view original) {
  const bool kept = keeps_itself(span.address) && written_as_itself(span.address) == original;
  AddressHint hint;
  if (!kept) hint = engine::address_hint(span, derivation_cache(seed_));
  tape_.note_address(span, original, kept, hint);
  // What is written matters only as equal to the original or not.
  out += original;
  if (!kept) out += '\0';
}

std::string RecordingIssuer::numbered(std::string_view prefix, std::uint64_t start, std::string_view key,
                                      std::string_view original) {
  tape_.note_numbered(prefix, start, key, original);
  return {};
}

std::optional<std::string> ReplayingIssuer::value(const config::Mode& mode, std::string_view value, bool normalize) {
  const auto* e = reader_.next(IssueTape::Call::Value);
  if (e == nullptr || e->what != &mode || e->normalize != normalize || e->text_view() != value) {
    in_step_ = false;
    return std::nullopt;
  }
  if (e->none) return std::nullopt;
  return std::string(reader_.answer(*e));
}

void ReplayingIssuer::word(const engine::WordPair& pair) {
  const auto* e = reader_.next(IssueTape::Call::Word);
  if (e == nullptr || e->what != &pair) in_step_ = false;
}

void ReplayingIssuer::address(std::string& out, const AddressSpan& span, std::string_view original) {
  const auto* e = reader_.next(IssueTape::Call::Address);
  if (e == nullptr || e->text_view() != original || !(reader_.span(*e) == span)) {
    in_step_ = false;
    out += original;
    return;
  }
  out += reader_.answer(*e);
}

std::string ReplayingIssuer::numbered(std::string_view, std::uint64_t, std::string_view, std::string_view original) {
  const auto* e = reader_.next(IssueTape::Call::Numbered);
  if (e == nullptr || e->text_view() != original) {
    in_step_ = false;
    return {};
  }
  return std::string(reader_.answer(*e));
}

}  // namespace velisk::pass
