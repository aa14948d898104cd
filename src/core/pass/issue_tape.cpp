#include "core/pass/issue_tape.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <variant>

#include "core/addresses/address.h"
#include "core/engine/address_hints.h"
#include "core/engine/replace_value.h"
#include "core/mapping/lookup_keys.h"
#include "core/memory/thread_owned.h"
#include "core/run_tuning.h"

namespace velisk::pass {
namespace {

constexpr std::size_t kKeptBlock = std::size_t{1} << 16;

// The slot hash of a value request: its text and its rule's mode.
std::size_t value_hash(const config::Mode* mode, std::string_view value) {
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
  numberings_.clear();
  value_keys_.clear();
  hashed_ = false;
  kept_.clear();
  kept_left_ = 0;
  kept_next_ = nullptr;
  answers_.clear();
  pending_.clear();
  missed_.clear();
  looked_up_ = false;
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
std::uint32_t IssueTape::find_same(const config::Mode& mode, std::string_view value, bool normalize, std::size_t hash) {
  if (slot_count_ * 2 >= slots_.size()) {
    std::vector<std::uint32_t> old(std::max<std::size_t>(1024, slots_.size() * 2), 0);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (std::uint32_t v : old) {
      if (v == 0) continue;
      const Entry& e = entries_[v - 1];
      std::size_t h = value_hash(value_call(v - 1)->mode, e.text_view()) & mask;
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
    const ValueCall& same = *value_call(v - 1);
    if (same.mode == &mode && same.normalize == normalize && entries_[v - 1].text_view() == value) return v - 1;
  }
}

void IssueTape::note_value(const config::Mode& mode, std::string_view value, bool normalize, bool none) {
  const std::uint32_t same = find_same(mode, value, normalize, value_hash(&mode, value));
  // A repeat keeps the first one's text: the look-up compares with it.
  const std::string_view kept = same == kNoSame ? keep(value) : entries_[same].text_view();
  ValueCall call{&mode, same, 0, kNoSame, normalize, none, false};
  if (same == kNoSame && hashed_ && std::holds_alternative<config::ModeNumbering>(mode)) note_key(call, kept);
  entries_.push_back({call, kept.data(), size32(kept.size()), 0});
}

void IssueTape::note_key(ValueCall& call, std::string_view value) {
  // The key as ValueKeys finds it; the other forms only a new token needs,
  // and the ordered step gathers them then.
  std::string_view key = value;
  if (auto address = address_key(value)) {
    key = keep(*address);
  } else if (call.normalize) {
    engine::assign_normalized(forms_.normalized, value);
    key = keep(forms_.normalized);
  }
  if (key.data() != value.data()) {
    call.key_at = size32(value_keys_.size());
    value_keys_.push_back(key);
  }
  call.key_hash = mapping::slot_hash(hash_key_, key.data(), key.size());
  call.keyed = true;
}

std::optional<mapping::HashedKey> IssueTape::value_key(std::size_t i) const {
  const ValueCall* call = value_call(static_cast<std::uint32_t>(i));
  if (call == nullptr || !call->keyed) return std::nullopt;
  const std::string_view key = call->key_at == kNoSame ? entries_[i].text_view() : value_keys_[call->key_at];
  return mapping::HashedKey{key, call->key_hash};
}

void IssueTape::note_word(const engine::WordPair& pair) { entries_.push_back({WordCall{&pair}}); }

void IssueTape::note_address(const AddressSpan& span, std::string_view original, bool kept, const AddressHint& hint) {
  const std::string_view text = keep(original);
  entries_.push_back({AddressCall{size32(spans_.size()), kept}, text.data(), size32(text.size()), 0});
  spans_.push_back(span);
  hints_.push_back(hint);
}

void IssueTape::note_numbered(std::string_view prefix, std::uint64_t start, std::string_view key,
                              std::string_view original) {
  const std::string_view text = keep(original);
  entries_.push_back({NumberedCall{size32(numbered_.size())}, text.data(), size32(text.size()), 0});
  // The forms and every hash are the match's alone: worked out here, on the
  // recording thread, they spare the thread that issues in order.
  Numbered& n = numbered_.emplace_back();
  const auto hashed = [this](std::string_view form) {
    return HashedText{form.data(), size32(form.size()), mapping::slot_hash(hash_key_, form.data(), form.size())};
  };
  n.keys[0] = hashed(keep(key));
  forms_.collect(key, original);
  for (std::size_t i = 0; i < forms_.count; ++i) {
    const std::string_view form = forms_.texts[i];
    n.keys[i + 1] = hashed(form.data() == original.data() ? text : keep(form));
  }
  n.count = size32(forms_.count);
  // A detection's text lives as long as its rule: it is known by where it lies.
  std::size_t at = 0;
  while (at < numberings_.size() && (numberings_[at].prefix.data() != prefix.data() ||
                                     numberings_[at].prefix.size() != prefix.size() || numberings_[at].start != start))
    ++at;
  if (at == numberings_.size()) numberings_.push_back({prefix, start});
  n.numbering = size32(at);
}

engine::MatchKeys IssueTape::Numbered::match_keys() const {
  engine::MatchKeys out;
  out.key = keys[0].key();
  for (std::size_t i = 0; i < count; ++i) out.forms[i] = keys[i + 1].key();
  out.count = count;
  return out;
}

void IssueTape::prefetch(const engine::TableIssuer& issuer, std::size_t i, bool second, std::size_t& missed) const {
  if (i >= entries_.size()) return;
  while (missed < missed_.size() && missed_[missed].entry < i) ++missed;
  const Call& call = entries_[i].call;
  if (const auto* address = std::get_if<AddressCall>(&call)) {
    if (!second) issuer.prefetch_address(spans_[address->found], hints_[address->found]);
  } else if (const auto* numbered = std::get_if<NumberedCall>(&call)) {
    const Numbered& n = numbered_[numbered->found];
    issuer.prefetch_numbered(numberings_[n.numbering].prefix, n.match_keys(), second);
  } else if (missed < missed_.size() && missed_[missed].entry == i) {
    // A new token is indexed under the other forms too.
    issuer.prefetch_numbered(std::get<config::ModeNumbering>(*value_call(size32(i))->mode).text, missed_[missed].keys,
                             second);
  } else if (const auto key = value_key(i)) {
    issuer.prefetch_numbered(std::get<config::ModeNumbering>(*value_call(size32(i))->mode).text, *key, second);
  }
}

bool IssueTape::issue_call(Issuing& in, std::size_t i, const ValueCall& call) {
  if (in.hashed && call.keyed) {
    const auto& numbering = std::get<config::ModeNumbering>(*call.mode);
    if (in.missed < missed_.size() && missed_[in.missed].entry == i) {
      answers_ +=
          in.issuer.numbered(numbering.text, numbering.start, missed_[in.missed++].keys, entries_[i].text_view());
      return !call.none;
    }
    in.issuer.numbered(answers_, numbering.text, numbering.start, *value_key(i), entries_[i].text_view());
    return !call.none;
  }
  auto r = in.issuer.value(*call.mode, entries_[i].text_view(), call.normalize);
  if (r) answers_ += *r;
  return r.has_value() != call.none;
}

bool IssueTape::issue_call(Issuing& in, std::size_t, const WordCall& call) {
  in.issuer.word(*call.pair);
  return true;
}

bool IssueTape::issue_call(Issuing& in, std::size_t i, const AddressCall& call) {
  in.written.clear();
  const std::string_view original = entries_[i].text_view();
  if (in.hashed) {
    in.issuer.address(in.written, spans_[call.found], original, hints_[call.found]);
  } else {
    AddressHint hint = hints_[call.found];
    hint.hashed = false;
    in.issuer.address(in.written, spans_[call.found], original, hint);
  }
  answers_ += in.written;
  return (in.written == original) == call.kept;
}

bool IssueTape::issue_call(Issuing& in, std::size_t i, const NumberedCall& call) {
  const Numbered& n = numbered_[call.found];
  const Numbering& numbering = numberings_[n.numbering];
  const std::string_view original = entries_[i].text_view();
  answers_ += in.hashed ? in.issuer.numbered(numbering.prefix, numbering.start, n.match_keys(), original)
                        : in.issuer.numbered(numbering.prefix, numbering.start, n.keys[0].key().text, original);
  return true;
}

bool IssueTape::asks_table(std::size_t i) const {
  if (entries_[i].known != nullptr) return false;
  const ValueCall* call = value_call(size32(i));
  return call == nullptr || call->first_same == kNoSame;
}

void IssueTape::note_forms(std::uint32_t entry, const mapping::HashedKey& key) {
  // As a new token's look-up gathers them: from the value as it was written.
  const std::string_view original = entries_[entry].text_view();
  forms_.collect(key.text, original);
  MissedForms m{entry, {key, {}, forms_.count}};
  for (std::size_t i = 0; i < forms_.count; ++i) {
    const std::string_view form = forms_.texts[i];
    m.keys.forms[i] = mapping::hashed_key(hash_key_, form.data() == original.data() ? original : keep(form));
  }
  missed_.push_back(m);
}

void IssueTape::look_up(const MappingTable& table) {
  pending_.clear();
  missed_.clear();
  looked_up_ = true;
  const bool hashed = hashed_ && hash_key_ == table.hash_key();
  // The groups of the numbering texts met, known by where the text lies.
  struct Known {
    std::string_view text;
    const TableGroup* group = nullptr;
  };
  std::array<Known, 8> known{};
  std::size_t known_count = 0;
  const auto group_of = [&](std::string_view text) {
    for (std::size_t g = 0; g < known_count; ++g)
      if (known[g].text.data() == text.data() && known[g].text.size() == text.size()) return known[g].group;
    const TableGroup* group = table.find_group(engine::numbering_kind(text));
    if (known_count < known.size()) known[known_count++] = {text, group};
    return group;
  };
  std::vector<Probe>& probes = probes_;
  probes.clear();
  // Only the values of numbered columns: they come back again and again,
  // where most of a detection's matches are new and would be looked for twice.
  for (std::size_t i = 0; hashed && i < entries_.size(); ++i) {
    if (const auto* value = value_call(size32(i)); value != nullptr && value->keyed && !value->none) {
      const auto& numbering = std::get<config::ModeNumbering>(*value->mode);
      probes.push_back({size32(i), group_of(numbering.text), *value_key(i)});
    }
  }
  // The slots of the keys a few probes ahead are fetched while this one is
  // looked for, then the strings they hold.
  const auto fetch = [&](std::size_t j, bool second) {
    if (j >= probes.size() || probes[j].group == nullptr) return;
    if (second)
      probes[j].group->by_value.prefetch_keys(probes[j].key);
    else
      probes[j].group->by_value.prefetch(probes[j].key);
  };
  for (std::size_t j = 0; j < tuning::kSlotLookAhead; ++j) fetch(j, false);
  for (std::size_t j = 0; j < probes.size(); ++j) {
    fetch(j + tuning::kSlotLookAhead, false);
    fetch(j + tuning::kStringLookAhead, true);
    Entry& e = entries_[probes[j].entry];
    const TableGroup* group = probes[j].group;
    if (const auto token = group ? group->by_value.find(probes[j].key) : std::nullopt) {
      e.known = token->data();
      e.answer_size = size32(token->size());
    } else if (std::holds_alternative<ValueCall>(e.call)) {
      note_forms(probes[j].entry, probes[j].key);
    }
  }
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (asks_table(i)) pending_.push_back(size32(i));
}

IssueTape::Outcome IssueTape::issue(engine::TableIssuer& issuer, Liveness& live) {
  answers_.clear();
  calls_put_ = 0;
  if (!looked_up_) {
    pending_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (asks_table(i)) pending_.push_back(size32(i));
  }
  // The keys and addresses were hashed by a table of the same seed; should
  // this one hash otherwise, they are hashed again here.
  Issuing in{issuer, hashed_ && hash_key_ == issuer.hash_key(), {}, 0};
  // Only the calls that ask the table are put, and fetched for a few ahead:
  // those found ahead and the chunk's repeats are answered as they are read.
  const auto pending_at = [this](std::size_t p) { return p < pending_.size() ? pending_[p] : entries_.size(); };
  // The first of missed_ from the entries the two fetches ahead are at.
  std::size_t slot_missed = 0, string_missed = 0;
  if (in.hashed)
    for (std::size_t j = 0; j < tuning::kSlotLookAhead; ++j) prefetch(issuer, pending_at(j), false, slot_missed);
  answer_at_.resize(pending_.size());
  for (std::size_t p = 0; p < pending_.size(); ++p) {
    // The texts may lie outside the document: the check is told no position.
    if (p % tuning::kIssueCallsPerCheck == tuning::kIssueCallsPerCheck - 1 && !live.alive(0)) return Outcome::Stopped;
    if (in.hashed) {
      prefetch(issuer, pending_at(p + tuning::kSlotLookAhead), false, slot_missed);
      prefetch(issuer, pending_at(p + tuning::kStringLookAhead), true, string_missed);
    }
    const std::size_t i = pending_[p];
    Entry& e = entries_[i];
    const std::size_t before = answers_.size();
    answer_at_[p] = before;
    ++calls_put_;
    const bool as_guessed = std::visit([&](const auto& call) { return issue_call(in, i, call); }, e.call);
    if (answers_.size() - before > std::numeric_limits<std::uint32_t>::max()) return Outcome::Belied;
    e.answer_size = size32(answers_.size() - before);
    if (!as_guessed) return Outcome::Belied;
  }
  // Every answer is in: they stay where they are.
  for (std::size_t p = 0; p < pending_.size(); ++p) entries_[pending_[p]].known = answers_.data() + answer_at_[p];
  return Outcome::Issued;
}

std::string_view IssueTape::answer_of(const Entry& e) const {
  const ValueCall* call = std::get_if<ValueCall>(&e.call);
  // A value asked again in the chunk: the table would answer what it answered first.
  const Entry& first = call != nullptr && call->first_same != kNoSame ? entries_[call->first_same] : e;
  return {first.known, first.answer_size};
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
  static memory::ThreadOwned<std::optional<MappingTable>> owned;
  std::optional<MappingTable>& cache = owned.get();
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
  const IssueTape::Entry* e = nullptr;
  const auto* call = reader_.next<IssueTape::ValueCall>(e);
  if (call == nullptr || call->mode != &mode || call->normalize != normalize || e->text_view() != value) {
    in_step_ = false;
    return std::nullopt;
  }
  if (call->none) return std::nullopt;
  return std::string(reader_.answer());
}

void ReplayingIssuer::word(const engine::WordPair& pair) {
  const IssueTape::Entry* e = nullptr;
  const auto* call = reader_.next<IssueTape::WordCall>(e);
  if (call == nullptr || call->pair != &pair) in_step_ = false;
}

void ReplayingIssuer::address(std::string& out, const AddressSpan& span, std::string_view original) {
  const IssueTape::Entry* e = nullptr;
  const auto* call = reader_.next<IssueTape::AddressCall>(e);
  if (call == nullptr || e->text_view() != original || !(reader_.span(*call) == span)) {
    in_step_ = false;
    out += original;
    return;
  }
  out += reader_.answer();
}

std::string ReplayingIssuer::numbered(std::string_view, std::uint64_t, std::string_view, std::string_view original) {
  const IssueTape::Entry* e = nullptr;
  const auto* call = reader_.next<IssueTape::NumberedCall>(e);
  if (call == nullptr || e->text_view() != original) {
    in_step_ = false;
    return {};
  }
  return std::string(reader_.answer());
}

}  // namespace velisk::pass
