#include "app/branding.h"

#include <cstdio>
#include <cstdlib>
#include <set>

#include <nlohmann/json.hpp>

#include "app/args.h"
#include "platform/framework.h"

namespace velisk {
namespace {

using Event = nlohmann::json::parse_event_t;
using TextField = std::string Branding::*;

struct Member {
  std::string_view key;
  TextField field;
  bool required;
};

constexpr Member kMembers[] = {
    {"name", &Branding::name, true},
    {"publisher", &Branding::publisher, true},
    {"copyright", &Branding::copyright, true},
    {"updateUrl", &Branding::update_url, false},
    {"updaterPubkey", &Branding::updater_pubkey, false},
    {"legalUrl", &Branding::legal_url, false},
};

}  // namespace

Result<Branding, std::string> read_branding(std::string_view document) {
  // The JSON reader keeps the last of two equal keys without a word: the
  // document's own keys are watched while it is read.
  std::set<std::string> keys;
  std::string duplicate;
  int depth = 0;
  const nlohmann::json::parser_callback_t watch = [&](int, Event event, nlohmann::json& parsed) {
    if (event == Event::object_start) {
      ++depth;
    } else if (event == Event::object_end) {
      --depth;
    } else if (event == Event::key && depth == 1 && duplicate.empty()) {
      auto key = parsed.get<std::string>();
      if (!keys.insert(key).second) duplicate = std::move(key);
    }
    return true;
  };
  auto parsed = platform::read_json_text(document, watch);
  if (!parsed) return Err{std::move(parsed.error())};
  if (!duplicate.empty()) return Err{"duplicate field `" + duplicate + "`"};
  const nlohmann::json& object = *parsed;
  if (!object.is_object()) return Err{invalid_type(object, "struct Branding")};

  Branding branding;
  for (const auto& member : kMembers) {
    const auto it = object.find(member.key);
    if (it == object.end()) {
      if (member.required) return Err{"missing field `" + std::string(member.key) + "`"};
      continue;
    }
    if (!it->is_string()) return Err{invalid_type(*it, "a string") + " for `" + std::string(member.key) + "`"};
    branding.*member.field = it->get<std::string>();
  }
  return branding;
}

const Branding& load_branding() {
  // A function-local static: its first caller reads, concurrent first callers wait.
  static const Branding branding = [] {
    auto read = read_branding(branding_document());
    if (!read) {
      // The document is part of the program: only a faulty build gets here.
      std::fprintf(stderr, "branding.json invalide: %s\n", read.error().c_str());
      std::fflush(stderr);
      std::_Exit(EXIT_FAILURE);
    }
    return std::move(read).value();
  }();
  return branding;
}

}  // namespace velisk
