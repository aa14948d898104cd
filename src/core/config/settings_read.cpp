/*
 * Turns JSON into the settings records, refusing what does not fit with a message that names what
 * was found and what was expected. An entry point wraps its input in a value view and calls
 * read_value, whose overload follows from the output type. Records pass through read_record and
 * read_fields, driven by the member table in Spec, and each member leads back to read_value.
 * Separator and Mode take two passes: one finds the tag, the next reads the chosen alternative.
 * The first fault met ends the read and travels up to the entry point, which gives it its outward
 * form.
 */
#include "core/config/settings_read.h"

#include <array>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "core/config/json_text_view.h"
#include "core/config/json_value_view.h"

// The record rules below are written once, over a value view `V`: either a
// detail::TextValue (a profile text) or a detail::JsonValue (a parsed argument).

namespace velisk::config {
namespace {

using detail::Fault;
using detail::Kind;
using detail::Number;
using St = Status<Fault>;

// Everything inside a tagged record is read in full before its variant is known,
// so it is held to this nesting limit; skipped members elsewhere are not.
constexpr std::uint32_t kMaxNesting = 127;

// Returns the fault of a Status or Result. Named per use, as uses nest in lambdas.
#define VELISK_TRY_CAT2(a, b) a##b
// The extra layer lets __COUNTER__ expand before ## pastes it; pasting directly would give every
// use the same name.
#define VELISK_TRY_CAT(a, b) VELISK_TRY_CAT2(a, b)
// `name` is the identifier being declared, which cannot stand in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define VELISK_TRY_NAMED(name, expr)                                    \
  do {                                                                  \
    if (auto name = (expr); !name) return Err{std::move(name.error())}; \
  } while (0)
// NOLINTEND(bugprone-macro-parentheses)
#define VELISK_TRY(expr) VELISK_TRY_NAMED(VELISK_TRY_CAT(try_status_, __COUNTER__), expr)

// `pos` counts the bytes consumed, as Fault does, so callers pass fault_pos(), end_pos() or a
// member's name_pos rather than a raw index.
Err<Fault> fault(std::string message, std::size_t pos) { return Err{Fault{std::move(message), pos}}; }

// Describing the value can itself fail, and that fault is then returned in place of the type
// message.
template <class V>
St type_error(V& v, std::string_view expected) {
  auto found = v.describe();
  if (!found) return Err{std::move(found.error())};
  return fault("invalid type: " + *found + ", expected " + std::string(expected), v.fault_pos());
}

// With kCharsetNames and "hex" this gives "unknown variant `hex`, expected one of `digits`,
// `letters`, `alnum`".
template <std::size_t N>
std::string unknown_variant(std::string_view found, const std::array<std::string_view, N>& names) {
  std::string m = "unknown variant `" + std::string(found) + "`, expected one of ";
  for (std::size_t i = 0; i < N; ++i) {
    if (i) m += ", ";
    m += "`" + std::string(names[i]) + "`";
  }
  return m;
}

// Exact, case-sensitive match. The index found is later cast to an enumerator or used to pick a
// variant alternative, so a name table must keep the order of the type it names.
template <std::size_t N>
std::optional<std::size_t> find_name(std::string_view s, const std::array<std::string_view, N>& names) {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == s) return i;
  return std::nullopt;
}

// ---- Every reader, declared first so that the member readers see them all ----

template <class V>
St read_value(V& v, bool& out);
template <class V>
St read_value(V& v, std::uint32_t& out);
template <class V>
St read_value(V& v, std::uint64_t& out);
template <class V>
St read_value(V& v, std::string& out);
template <class V>
St read_value(V& v, std::optional<std::string>& out);
template <class V, class T>
St read_value(V& v, std::vector<T>& out);
template <class V>
St read_value(V& v, PatternKind& out);
template <class V>
St read_value(V& v, Charset& out);
template <class V>
St read_value(V& v, Separator& out);
template <class V>
St read_value(V& v, Mode& out);
template <class V>
St read_value(V& v, ColumnRule& out);
template <class V>
St read_value(V& v, JsonRule& out);
template <class V>
St read_value(V& v, WordRule& out);
template <class V>
St read_value(V& v, PatternRule& out);
template <class V>
St read_value(V& v, SplitConfig& out);
template <class V>
St read_value(V& v, AnonConfig& out);
template <class V>
St read_value(V& v, Profile& out);

// ---- Scalars ----

template <class V>
St read_value(V& v, bool& out) {
  // Nothing is converted: the number 1 or the string "true" is refused.
  if (v.kind() != Kind::Bool) return type_error(v, "a boolean");
  auto b = v.boolean();
  if (!b) return Err{std::move(b.error())};
  out = *b;
  return ok_unit;
}

// Shared by both widths; `width` is the type name shown in messages. A float is an "invalid type"
// even when its value is whole, as 5.0 is, while a negative or too large integer is an "invalid
// value".
template <class V, class U>
St read_unsigned(V& v, U& out, std::string_view width) {
  if (v.kind() != Kind::Number) return type_error(v, width);
  auto n = v.number();
  if (!n) return Err{std::move(n.error())};
  const std::string expected = ", expected " + std::string(width);
  if (n->form == Number::Form::Float)
    return fault("invalid type: " + detail::describe_number(*n) + expected, v.fault_pos());
  // `fits` is tested before `value`, which means nothing without it, and for a 64-bit U it is the
  // only upper bound. The comparison must come before the cast: 4294967296 read as u32 would
  // otherwise wrap to 0.
  if (n->form == Number::Form::Negative || !n->fits || n->value > std::numeric_limits<U>::max())
    return fault("invalid value: " + detail::describe_number(*n) + expected, v.fault_pos());
  out = static_cast<U>(n->value);
  return ok_unit;
}

template <class V>
St read_value(V& v, std::uint32_t& out) {
  return read_unsigned(v, out, "u32");
}
template <class V>
St read_value(V& v, std::uint64_t& out) {
  return read_unsigned(v, out, "u64");
}

template <class V>
St read_value(V& v, std::string& out) {
  if (v.kind() != Kind::String) return type_error(v, "a string");
  auto s = v.string();
  if (!s) return Err{std::move(s.error())};
  out = std::move(*s);
  return ok_unit;
}

// The one member where null is a value: a column rule's name.
template <class V>
St read_value(V& v, std::optional<std::string>& out) {
  if (v.kind() == Kind::Null) {
    VELISK_TRY(v.describe());  // checks the literal itself
    out.reset();
    return ok_unit;
  }
  // Read into a local string, so a fault leaves `out` as it was.
  std::string s;
  VELISK_TRY(read_value(v, s));
  out = std::move(s);
  return ok_unit;
}

// Elements are gathered in a list of their own, in the order given. The first bad element ends the
// read with `out` unchanged, and on success the old contents are replaced, not added to.
template <class V, class T>
St read_value(V& v, std::vector<T>& out) {
  if (v.kind() != Kind::Array) return type_error(v, "a sequence");
  std::vector<T> items;
  VELISK_TRY(v.elements([&](V& e) -> St {
    T item{};
    VELISK_TRY(read_value(e, item));
    items.push_back(std::move(item));
    return ok_unit;
  }));
  out = std::move(items);
  return ok_unit;
}

// A name in a string, or an object whose single member has that name and null.
template <class V, class E, std::size_t N>
St read_unit_enum(V& v, E& out, const std::array<std::string_view, N>& names, std::string_view expecting) {
  if (v.kind() == Kind::String) {
    auto s = v.string();
    if (!s) return Err{std::move(s.error())};
    const auto i = find_name(*s, names);
    if (!i) return fault(unknown_variant(*s, names), v.fault_pos());
    // Relies on the enumerators counting up from 0 in the order of `names`.
    out = static_cast<E>(*i);
    return ok_unit;
  }
  if (v.kind() != Kind::Object) return type_error(v, expecting);
  std::size_t count = 0;
  E found{};
  VELISK_TRY(v.members([&](std::string_view name, std::size_t name_pos, V& value) -> St {
    // Only the first member is judged; later ones are just counted. So an unknown first name is
    // reported as such even when more members follow.
    if (count++ > 0) return ok_unit;  // refused below, once the object is read through
    const auto i = find_name(name, names);
    if (!i) return fault(unknown_variant(name, names), name_pos);
    // The name must carry null: {"email": 1} gives "invalid type: integer `1`, expected unit
    // variant".
    if (value.kind() != Kind::Null) return type_error(value, "unit variant");
    VELISK_TRY(value.describe());
    found = static_cast<E>(*i);
    return ok_unit;
  }));
  // Catches the empty object as well as one with two or more members. It has to wait for the end
  // of the walk, as the count is not final before.
  if (count != 1) return fault("invalid value: map, expected map with a single key", v.end_pos());
  out = found;
  return ok_unit;
}

template <class V>
St read_value(V& v, PatternKind& out) {
  return read_unit_enum(v, out, kPatternKindNames, "enum PatternKind");
}
template <class V>
St read_value(V& v, Charset& out) {
  return read_unit_enum(v, out, kCharsetNames, "enum Charset");
}

// ---- Records: object form and positional form ----

enum class Need {
  // Absent member or missing element is a fault, in both forms.
  Required,
  Default,                 // absent member or missing trailing element keeps the default
  DefaultUnlessPositional  // absent member keeps the default; the positional form needs it
};

// One row of a record's member table. `name` is the JSON spelling, which may differ from the C++
// member (hasHeader for has_header). The row's place in the table is also its place in the
// positional form, so reordering rows changes which arrays are accepted.
template <class V, class R>
struct Field {
  std::string_view name;
  St (*read)(V&, R&);
  Need need;
};

// Text for fault messages only. `positional` is a fixed string, so its element count must be kept
// in step with the member table by hand.
struct Shape {
  std::string_view expecting;   // "struct Profile"
  std::string_view positional;  // "struct Profile with 3 elements"; empty when all have defaults
};

// Makes a pointer to member into a plain function of the type Field::read wants. The member's type
// picks the read_value overload, so a new row needs no reader of its own unless its type is new.
template <class V, class R, auto M>
St member(V& v, R& r) {
  return read_value(v, r.*M);
}

// Reads the members of `out` (already holding its defaults). `tag`, for a variant
// of a tagged record, names the tag member to pass over; in the positional form
// the tag is the first element.
template <class V, class R, std::size_t N>
St read_fields(V& v, R& out, const Shape& shape, const std::array<Field<V, R>, N>& fields, std::string_view tag = {}) {
  if (v.kind() == Kind::Object) {
    std::array<bool, N> seen{};
    VELISK_TRY(v.members([&](std::string_view name, std::size_t name_pos, V& value) -> St {
      // The first pass over a tagged record has already read the tag and refused a second one.
      if (!tag.empty() && name == tag) return ok_unit;
      for (std::size_t i = 0; i < N; ++i) {
        if (fields[i].name != name) continue;
        // Refused at the second name, before its value is read, so neither occurrence silently
        // wins.
        if (seen[i]) return fault("duplicate field `" + std::string(name) + "`", name_pos);
        seen[i] = true;
        // A member given as null counts as present and goes to its reader: "quotes": null is a
        // fault, not a request for the default.
        return fields[i].read(value, out);
      }
      // Unknown names are accepted and their values left unread here.
      return ok_unit;
    }));
    // Runs only after the whole object, since members may come in any order. The first gap in
    // table order is the one reported: an empty WordRule object names `word`, not `replacement`.
    for (std::size_t i = 0; i < N; ++i)
      if (!seen[i] && fields[i].need == Need::Required)
        return fault("missing field `" + std::string(fields[i].name) + "`", v.end_pos());
    return ok_unit;
  }
  if (v.kind() == Kind::Array) {
    // Shifts the elements by one when a tag leads them: in ["spaces", 2] the 2 is element 1 and
    // goes to fields[0].
    const std::size_t first = tag.empty() ? 0 : 1;
    std::size_t count = 0;
    VELISK_TRY(v.elements([&](V& e) -> St {
      const std::size_t i = count++;
      // Extra elements are still counted, so the length message can give the true number.
      if (i < first || i - first >= N) return ok_unit;  // the tag, or one too many (refused below)
      return fields[i - first].read(e, out);
    }));
    // Cannot wrap below zero for a tagged record: read_tagged_body has already refused an empty
    // array.
    const std::size_t given = count - first;
    const std::string expected(shape.positional.empty() ? std::string_view("fewer elements in array")
                                                        : shape.positional);
    // The tag is not part of the length. Five elements for SplitConfig give "invalid length 5,
    // expected fewer elements in array", as that record has no `positional` text.
    if (given > N) return fault("invalid length " + std::to_string(given) + ", expected " + expected, v.end_pos());
    // The length reported is the index of the first gap that matters, not the number given. For
    // Profile, ["a"] gives 1, but `version` has a default and is passed over, so the message says
    // "invalid length 2".
    for (std::size_t i = given; i < N; ++i)
      if (fields[i].need != Need::Default)
        return fault("invalid length " + std::to_string(i) + ", expected " + expected, v.end_pos());
    return ok_unit;
  }
  return type_error(v, shape.expecting);
}

// The shape and member table of each record. Variants without members of their
// own have an empty table: whatever stands beside their tag is skipped.
template <class R>
struct Spec;

// With no rows, the object form ignores members beside the tag, but the positional form refuses an
// element after it: ["tab", 1] fails with length 1 against 0.
struct NoMembers {
  static constexpr Shape shape{"unit variant", ""};
  template <class V, class R>
  static constexpr std::array<Field<V, R>, 0> fields_for{};
};

// Fixes the record type of the shared empty table, because read_record asks for `fields` by view
// type alone.
#define VELISK_UNIT_SPEC(T)                                     \
  template <>                                                   \
  struct Spec<T> : NoMembers {                                  \
    template <class V>                                          \
    static constexpr auto fields = NoMembers::fields_for<V, T>; \
  }
VELISK_UNIT_SPEC(SepAuto);
VELISK_UNIT_SPEC(SepTab);
VELISK_UNIT_SPEC(SepSemicolon);
VELISK_UNIT_SPEC(SepComma);
VELISK_UNIT_SPEC(SepPipe);
VELISK_UNIT_SPEC(ModeFakeMac);
VELISK_UNIT_SPEC(ModeFakeIp);
VELISK_UNIT_SPEC(ModeClear);
VELISK_UNIT_SPEC(ModeDelete);
#undef VELISK_UNIT_SPEC

template <>
struct Spec<SepSpaces> {
  static constexpr Shape shape{"struct variant Separator::Spaces", "struct variant Separator::Spaces with 1 element"};
  template <class V>
  static constexpr std::array<Field<V, SepSpaces>, 1> fields{
      {{"min", &member<V, SepSpaces, &SepSpaces::min>, Need::Required}}};
};
// An empty `value` is accepted, but the member must be there.
template <>
struct Spec<SepCustom> {
  static constexpr Shape shape{"struct variant Separator::Custom", "struct variant Separator::Custom with 1 element"};
  template <class V>
  static constexpr std::array<Field<V, SepCustom>, 1> fields{
      {{"value", &member<V, SepCustom, &SepCustom::value>, Need::Required}}};
};
// The positions are taken as they stand: neither their order nor repeats are checked here, and an
// empty list passes.
template <>
struct Spec<SepFixed> {
  static constexpr Shape shape{"struct variant Separator::Fixed", "struct variant Separator::Fixed with 1 element"};
  template <class V>
  static constexpr std::array<Field<V, SepFixed>, 1> fields{
      {{"positions", &member<V, SepFixed, &SepFixed::positions>, Need::Required}}};
};
// The array form is tag, text, start, as in ["numbering", "PC", 10].
template <>
struct Spec<ModeNumbering> {
  static constexpr Shape shape{"struct variant Mode::Numbering", "struct variant Mode::Numbering with 2 elements"};
  template <class V>
  static constexpr std::array<Field<V, ModeNumbering>, 2> fields{
      {{"text", &member<V, ModeNumbering, &ModeNumbering::text>, Need::Required},
       {"start", &member<V, ModeNumbering, &ModeNumbering::start>, Need::Required}}};
};
// `charset` goes through read_unit_enum, so both "letters" and {"letters": null} are accepted.
template <>
struct Spec<ModeRandom> {
  static constexpr Shape shape{"struct variant Mode::Random", "struct variant Mode::Random with 1 element"};
  template <class V>
  static constexpr std::array<Field<V, ModeRandom>, 1> fields{
      {{"charset", &member<V, ModeRandom, &ModeRandom::charset>, Need::Required}}};
};
// `ch` may be left out, so {"type": "mask"} and ["mask"] both give "X". A given string is kept
// whatever its length.
template <>
struct Spec<ModeMask> {
  static constexpr Shape shape{"struct variant Mode::Mask", ""};
  template <class V>
  static constexpr std::array<Field<V, ModeMask>, 1> fields{
      {{"ch", &member<V, ModeMask, &ModeMask::ch>, Need::Default}}};
};
template <>
struct Spec<ModeFixed> {
  static constexpr Shape shape{"struct variant Mode::Fixed", "struct variant Mode::Fixed with 1 element"};
  template <class V>
  static constexpr std::array<Field<V, ModeFixed>, 1> fields{
      {{"value", &member<V, ModeFixed, &ModeFixed::value>, Need::Required}}};
};

// `name` can be left out of an object but not of an array, where `mode` stands after it; null
// holds its place, as in [0, null, {"type": "clear"}].
template <>
struct Spec<ColumnRule> {
  static constexpr Shape shape{"struct ColumnRule", "struct ColumnRule with 3 elements"};
  template <class V>
  static constexpr std::array<Field<V, ColumnRule>, 3> fields{
      {{"index", &member<V, ColumnRule, &ColumnRule::index>, Need::Required},
       {"name", &member<V, ColumnRule, &ColumnRule::name>, Need::DefaultUnlessPositional},
       {"mode", &member<V, ColumnRule, &ColumnRule::mode>, Need::Required}}};
};
template <>
struct Spec<JsonRule> {
  static constexpr Shape shape{"struct JsonRule", "struct JsonRule with 2 elements"};
  template <class V>
  static constexpr std::array<Field<V, JsonRule>, 2> fields{
      {{"path", &member<V, JsonRule, &JsonRule::path>, Need::Required},
       {"mode", &member<V, JsonRule, &JsonRule::mode>, Need::Required}}};
};
template <>
struct Spec<WordRule> {
  static constexpr Shape shape{"struct WordRule", "struct WordRule with 2 elements"};
  template <class V>
  static constexpr std::array<Field<V, WordRule>, 2> fields{
      {{"word", &member<V, WordRule, &WordRule::word>, Need::Required},
       {"replacement", &member<V, WordRule, &WordRule::replacement>, Need::Required}}};
};
// The two members with defaults come last, so ["mac", true] is a full rule with empty text and
// start 1.
template <>
struct Spec<PatternRule> {
  static constexpr Shape shape{"struct PatternRule", "struct PatternRule with 4 elements"};
  template <class V>
  static constexpr std::array<Field<V, PatternRule>, 4> fields{
      {{"kind", &member<V, PatternRule, &PatternRule::kind>, Need::Required},
       {"enabled", &member<V, PatternRule, &PatternRule::enabled>, Need::Required},
       {"text", &member<V, PatternRule, &PatternRule::text>, Need::Default},
       {"start", &member<V, PatternRule, &PatternRule::start>, Need::Default}}};
};
template <>
struct Spec<SplitConfig> {
  static constexpr Shape shape{"struct SplitConfig", ""};
  template <class V>
  static constexpr std::array<Field<V, SplitConfig>, 4> fields{
      {{"separator", &member<V, SplitConfig, &SplitConfig::separator>, Need::Default},
       {"hasHeader", &member<V, SplitConfig, &SplitConfig::has_header>, Need::Default},
       {"skipLines", &member<V, SplitConfig, &SplitConfig::skip_lines>, Need::Default},
       {"quotes", &member<V, SplitConfig, &SplitConfig::quotes>, Need::Default}}};
};
// Every row has a default, so both {} and [] are accepted. An array fills the members from the
// left and may stop anywhere; a row inserted before the end would shift the meaning of later
// elements.
template <>
struct Spec<AnonConfig> {
  static constexpr Shape shape{"struct AnonConfig", ""};
  template <class V>
  static constexpr std::array<Field<V, AnonConfig>, 8> fields{
      {{"split", &member<V, AnonConfig, &AnonConfig::split>, Need::Default},
       {"columns", &member<V, AnonConfig, &AnonConfig::columns>, Need::Default},
       {"jsonRules", &member<V, AnonConfig, &AnonConfig::json_rules>, Need::Default},
       {"normalize", &member<V, AnonConfig, &AnonConfig::normalize>, Need::Default},
       {"globalValues", &member<V, AnonConfig, &AnonConfig::global_values>, Need::Default},
       {"words", &member<V, AnonConfig, &AnonConfig::words>, Need::Default},
       {"wordsIgnoreCase", &member<V, AnonConfig, &AnonConfig::words_ignore_case>, Need::Default},
       {"patterns", &member<V, AnonConfig, &AnonConfig::patterns>, Need::Default}}};
};
// `version` has a default but stands between two required members, so an array cannot leave it
// out: in ["a", {}] the object is read as `version` and refused.
template <>
struct Spec<Profile> {
  static constexpr Shape shape{"struct Profile", "struct Profile with 3 elements"};
  template <class V>
  static constexpr std::array<Field<V, Profile>, 3> fields{
      {{"name", &member<V, Profile, &Profile::name>, Need::Required},
       {"version", &member<V, Profile, &Profile::version>, Need::Default},
       {"config", &member<V, Profile, &Profile::config>, Need::Required}}};
};

// A record starts from its own defaults (not from what the enclosing record
// holds: an empty `split` has quotes true) and replaces `out` only when complete.
template <class V, class R>
St read_record(V& v, R& out, std::string_view tag = {}) {
  R fresh{};
  // `template` is needed because Spec<R> depends on R; without it the `<` would be parsed as a
  // comparison.
  VELISK_TRY(read_fields(v, fresh, Spec<R>::shape, Spec<R>::template fields<V>, tag));
  out = std::move(fresh);
  return ok_unit;
}

template <class V>
St read_value(V& v, ColumnRule& out) {
  return read_record(v, out);
}
template <class V>
St read_value(V& v, JsonRule& out) {
  return read_record(v, out);
}
template <class V>
St read_value(V& v, WordRule& out) {
  return read_record(v, out);
}
template <class V>
St read_value(V& v, PatternRule& out) {
  return read_record(v, out);
}
template <class V>
St read_value(V& v, SplitConfig& out) {
  return read_record(v, out);
}
template <class V>
St read_value(V& v, AnonConfig& out) {
  return read_record(v, out);
}
template <class V>
St read_value(V& v, Profile& out) {
  return read_record(v, out);
}

// ---- Tagged records ----

struct TagSpec {
  std::string_view tag;        // "kind"
  std::string_view expecting;  // "internally tagged enum Separator"
};

// Gives the index of the tag's name, which is also that of the variant alternative: "pipe" gives
// 4. Unlike read_unit_enum, it takes only a string, not the single-member object.
template <class V, std::size_t N>
Result<std::size_t, Fault> read_tag(V& v, const std::array<std::string_view, N>& names) {
  if (v.kind() != Kind::String) {
    auto e = type_error(v, "variant identifier");
    return Err{std::move(e.error())};
  }
  auto s = v.string();
  if (!s) return Err{std::move(s.error())};
  const auto i = find_name(*s, names);
  if (!i) return Err{Fault{unknown_variant(*s, names), v.fault_pos()}};
  return *i;
}

template <class V, class Var, std::size_t... I>
St read_alternative(V& v, Var& out, std::size_t index, std::string_view tag, std::index_sequence<I...>) {
  St status = ok_unit;
  // The fold only picks the alternative; its value is not needed.
  static_cast<void>(((I == index ? (
                                       status = [&]() -> St {
                                         std::variant_alternative_t<I, Var> alt{};
                                         // VELISK_TRY returns from the enclosing lambda, which is
                                         // how the fault ends up in `status`.
                                         VELISK_TRY(read_record(v, alt, tag));
                                         out = std::move(alt);
                                         return ok_unit;
                                       }(),
                                       true)
                                 : false) ||
                     ...));
  return status;
}

// First pass finds the tag, then read_alternative walks the same value again from its start. The
// caller must have made sure that `v` is an object or an array, as anything but an object is
// walked as an array.
template <class V, class Var, std::size_t N>
St read_tagged_body(V& v, Var& out, const TagSpec& split_shape, const std::array<std::string_view, N>& names) {
  // Empty until the tag is met, which serves to detect both a repeated tag and a missing one.
  std::optional<std::size_t> index;
  if (v.kind() == Kind::Object) {
    VELISK_TRY(v.members([&](std::string_view name, std::size_t, V& value) -> St {
      if (name != split_shape.tag) return ok_unit;
      // The position 0 here and below is a filler that read_tagged overwrites. The repeat must be
      // caught in this pass, since read_fields passes over every member named like the tag.
      if (index) return fault("duplicate field `" + std::string(split_shape.tag) + "`", 0);
      auto i = read_tag(value, names);
      if (!i) return Err{std::move(i.error())};
      index = *i;
      return ok_unit;
    }));
    if (!index) return fault("missing field `" + std::string(split_shape.tag) + "`", 0);
  } else {
    bool first = true;
    VELISK_TRY(v.elements([&](V& e) -> St {
      // True only for the first element, the tag; the others wait for the second pass.
      if (!std::exchange(first, false)) return ok_unit;
      auto i = read_tag(e, names);
      if (!i) return Err{std::move(i.error())};
      index = *i;
      return ok_unit;
    }));
    if (!index) return fault("invalid length 0, expected " + std::string(split_shape.expecting), 0);
  }
  // `names` must have as many entries as Var has alternatives, since the index comes from the one
  // and the sequence from the other.
  return read_alternative(v, out, *index, split_shape.tag, std::make_index_sequence<std::variant_size_v<Var>>{});
}

// The tag may stand anywhere, so the whole record is read before its variant is
// known; every fault found after that is reported at the record's end.
template <class V, class Var, std::size_t N>
St read_tagged(V& v, Var& out, const TagSpec& split_shape, const std::array<std::string_view, N>& names) {
  // Settled before anything is read through, so a value of the wrong kind is reported at its own
  // position and not at its end.
  if (v.kind() != Kind::Object && v.kind() != Kind::Array) return type_error(v, split_shape.expecting);
  // In a text this reads the whole record, so broken syntax or excess depth keeps the position
  // where it was met, and end_pos() is known for the line below. For a parsed value it does
  // nothing.
  VELISK_TRY(v.check_nesting(kMaxNesting));
  auto status = read_tagged_body(v, out, split_shape, names);
  // Replaces the position of any fault from either pass, including those set deep inside a
  // member's reader.
  if (!status) status.error().consumed = v.end_pos();
  return status;
}

template <class V>
St read_value(V& v, Separator& out) {
  return read_tagged(v, out, TagSpec{"kind", "internally tagged enum Separator"}, kSeparatorKinds);
}
template <class V>
St read_value(V& v, Mode& out) {
  return read_tagged(v, out, TagSpec{"type", "internally tagged enum Mode"}, kModeTypes);
}

#undef VELISK_TRY
#undef VELISK_TRY_NAMED
#undef VELISK_TRY_CAT
#undef VELISK_TRY_CAT2

// Only the message is kept, as a parsed value has no positions to report.
template <class T>
Result<T, std::string> from_value(const nlohmann::json& value) {
  detail::JsonValue v(value);
  T out{};
  if (auto s = read_value(v, out); !s) return Err{std::move(s.error().message)};
  return out;
}

}  // namespace

// Reads one profile and requires that only white space surround it. The views point into `text`,
// which must stay alive during the call.
Result<Profile, ReadError> profile_from_json(std::string_view text) {
  const detail::TextSource src(text);
  // Turns the bytes consumed into a line and column; every fault of this function leaves through
  // here.
  auto fail = [&](const Fault& f) {
    const auto p = detail::text_position(text, f.consumed);
    return Err{ReadError{f.message, p.line, p.column}};
  };
  const std::size_t start = src.skip_ws(0);
  // Comes before the root view is built, as a TextValue must begin at the first byte of a value.
  if (auto s = src.check_value_start(start); !s) return fail(s.error());
  // Level 0, as nothing encloses the root. It keeps a pointer to `src`, so `src` must outlive it.
  detail::TextValue root(src, start, 0);
  Profile profile;
  if (auto s = read_value(root, profile); !s) return fail(s.error());
  auto end = root.skip();
  if (!end) return fail(end.error());
  // The record readers stop at the end of the root, so text after it, as in "{...} x", is noticed
  // only here and reported at the first byte that is not white space.
  const std::size_t rest = src.skip_ws(*end);
  if (rest < text.size()) return fail(src.fault_at(rest, "trailing characters"));
  return profile;
}

Result<Profile, std::string> profile_from_value(const nlohmann::json& value) { return from_value<Profile>(value); }
Result<AnonConfig, std::string> anon_config_from_value(const nlohmann::json& value) {
  return from_value<AnonConfig>(value);
}
// An empty object gives `quotes` true here, while an empty object given to anon_config_from_value
// yields a split with `quotes` false.
Result<SplitConfig, std::string> split_config_from_value(const nlohmann::json& value) {
  return from_value<SplitConfig>(value);
}

}  // namespace velisk::config
