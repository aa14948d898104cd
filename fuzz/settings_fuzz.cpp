// The profile reader: a fault's position lies in the text; a profile read is
// written and read back unchanged, and the tree reader takes it too.
#include <string>

#include <nlohmann/json.hpp>

#include "core/config/settings_read.h"
#include "core/config/settings_write.h"
#include "fuzz_check.h"

using namespace velisk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  const auto profile = config::profile_from_json(text);
  if (!profile) {
    FUZZ_CHECK(!profile.error().message.empty());
    FUZZ_CHECK(profile.error().line >= 1);
  } else {
    const std::string pretty = config::profile_to_pretty_json(*profile);
    const auto again = config::profile_from_json(pretty);
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(*again == *profile);
    std::string compact;
    config::profile_to_json(*profile, compact);
    const auto tree = nlohmann::json::parse(compact, nullptr, false);
    FUZZ_CHECK(!tree.is_discarded());
    const auto from_tree = config::profile_from_value(tree);
    FUZZ_CHECK(from_tree.ok() && *from_tree == *profile);
  }
  // The commands' reader, over whatever the tree parser makes of the text.
  const auto tree = nlohmann::json::parse(text, nullptr, false);
  if (!tree.is_discarded()) {
    (void)config::profile_from_value(tree);
    (void)config::anon_config_from_value(tree);
    (void)config::split_config_from_value(tree);
  }
  return 0;
}
