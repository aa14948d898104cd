/*
 * Turns the settings records into JSON text. Each record type has its own overload of write, which
 * emits one whole object and calls the overloads of the records nested in it, so a profile
 * descends through its config to the split, the rules and their modes. The profile functions and
 * the separator field go through these same overloads, which keeps the compact and the pretty form
 * alike in members and order. The output state lies in the Writer passed down, and each key must
 * be followed by exactly one value.
 */
#include "core/config/settings_write.h"

#include <variant>

namespace velisk::config {
namespace {

using json::Writer;

void write(Writer& w, const Separator& s) {
  w.begin_object();
  w.key("kind");
  // The tag is looked up by the variant's index, so kSeparatorKinds must list its names in the
  // order of the variant's alternatives.
  w.string(kSeparatorKinds[s.index()]);
  // Kinds without a branch here, such as SepTab, are written with their tag alone.
  if (const auto* spaces = std::get_if<SepSpaces>(&s)) {
    w.key("min");
    w.u64(spaces->min);
  } else if (const auto* custom = std::get_if<SepCustom>(&s)) {
    w.key("value");
    w.string(custom->value);
  } else if (const auto* fixed = std::get_if<SepFixed>(&s)) {
    w.key("positions");
    w.begin_array();
    for (const auto p : fixed->positions) w.u64(p);
    w.end_array();
  }
  w.end_object();
}

void write(Writer& w, const Mode& m) {
  w.begin_object();
  w.key("type");
  // Tied to the order of the alternatives in Mode, as the separator tag is to its variant.
  w.string(kModeTypes[m.index()]);
  if (const auto* numbering = std::get_if<ModeNumbering>(&m)) {
    w.key("text");
    w.string(numbering->text);
    w.key("start");
    w.u64(numbering->start);
  } else if (const auto* random = std::get_if<ModeRandom>(&m)) {
    w.key("charset");
    // The enum value serves as the array index, so reordering the charsets means reordering
    // kCharsetNames with them.
    w.string(kCharsetNames[static_cast<std::size_t>(random->charset)]);
  } else if (const auto* mask = std::get_if<ModeMask>(&m)) {
    w.key("ch");
    w.string(mask->ch);
  } else if (const auto* fixed = std::get_if<ModeFixed>(&m)) {
    w.key("value");
    w.string(fixed->value);
  }
  w.end_object();
}

void write(Writer& w, const SplitConfig& s) {
  w.begin_object();
  w.key("separator");
  write(w, s.separator);
  w.key("hasHeader");
  w.boolean(s.has_header);
  w.key("skipLines");
  w.u64(s.skip_lines);
  w.key("quotes");
  w.boolean(s.quotes);
  w.end_object();
}

void write(Writer& w, const ColumnRule& r) {
  w.begin_object();
  w.key("index");
  w.u64(r.index);
  w.key("name");
  // A missing name becomes null, while an empty one is still written as a string, so the two stay
  // distinct.
  if (r.name)
    w.string(*r.name);
  else
    w.null();
  w.key("mode");
  write(w, r.mode);
  w.end_object();
}

void write(Writer& w, const JsonRule& r) {
  w.begin_object();
  w.key("path");
  w.string(r.path);
  w.key("mode");
  write(w, r.mode);
  w.end_object();
}

void write(Writer& w, const WordRule& r) {
  w.begin_object();
  w.key("word");
  w.string(r.word);
  w.key("replacement");
  w.string(r.replacement);
  w.end_object();
}

void write(Writer& w, const PatternRule& r) {
  w.begin_object();
  w.key("kind");
  w.string(kPatternKindNames[static_cast<std::size_t>(r.kind)]);
  w.key("enabled");
  w.boolean(r.enabled);
  w.key("text");
  w.string(r.text);
  w.key("start");
  w.u64(r.start);
  w.end_object();
}

// The overloads for the list items must be declared above this template: they sit in an unnamed
// namespace, which argument-dependent lookup does not search. An empty list still gives its
// member, with an empty array.
template <class T>
void write_list(Writer& w, std::string_view name, const std::vector<T>& items) {
  w.key(name);
  w.begin_array();
  for (const auto& item : items) write(w, item);
  w.end_array();
}

void write(Writer& w, const AnonConfig& c) {
  w.begin_object();
  w.key("split");
  write(w, c.split);
  write_list(w, "columns", c.columns);
  write_list(w, "jsonRules", c.json_rules);
  w.key("normalize");
  w.boolean(c.normalize);
  w.key("globalValues");
  w.boolean(c.global_values);
  write_list(w, "words", c.words);
  w.key("wordsIgnoreCase");
  w.boolean(c.words_ignore_case);
  write_list(w, "patterns", c.patterns);
  w.end_object();
}

void write(Writer& w, const Profile& p) {
  w.begin_object();
  w.key("name");
  w.string(p.name);
  w.key("version");
  w.u64(p.version);
  w.key("config");
  write(w, p.config);
  w.end_object();
}

}  // namespace

void profile_to_json(const Profile& profile, std::string& out) {
  Writer w(out, Writer::Layout::Compact);
  write(w, profile);
}

std::string profile_to_pretty_json(const Profile& profile) {
  std::string out;
  Writer w(out, Writer::Layout::Pretty);
  write(w, profile);
  return out;
}

void write_separator_field(json::ObjectWriter& object, const Separator& separator) {
  // The key is written first, while the argument is evaluated; the Writer then puts the
  // separator's object behind it in the same text.
  Writer w(object.key("separator"), Writer::Layout::Compact);
  write(w, separator);
}

void write_number_list_field(json::ObjectWriter& object, std::string_view name,
                             std::span<const std::uint64_t> numbers) {
  json::write_u64_array(object.key(name), numbers);
}

}  // namespace velisk::config
