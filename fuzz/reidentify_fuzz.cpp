// Restoring: a table file's text, a NUL byte, then the answer to restore (no NUL: the
// whole input is the answer, over a small fixed table). With an empty table a
// valid UTF-8 answer comes back unchanged; the reply is always valid JSON.
#include <nlohmann/json.hpp>
#include <string>

#include "app/replies/reidentify_json.h"
#include "core/mapping/table_text.h"
#include "core/reid/reidentify.h"
#include "core/text/decode.h"
#include "core/text/utf8.h"
#include "fuzz_check.h"

using namespace velisk;

namespace {

constexpr std::string_view kFixedTable =
    "identifiant;valeur_originale;type\r\n"
    "CLIENT_1;Anne Dupré;num:CLIENT_\r\n"
    "CLIENT_12;Bruno Lefèvre;num:CLIENT_\r\n"
    "NOM_AB;Zoë;mot\r\n"
    "02:1A:2B:3C:4D:5E;00:11:22:33:44:55;mac\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = fuzz::as_text(data, size);
  std::string_view table_text = kFixedTable;
  if (const auto nul = input.find('\0'); nul != std::string_view::npos) {
    table_text = input.substr(0, nul);
    input.remove_prefix(nul + 1);
  }
  // A table reaches the reader decoded, as the import decodes its file.
  const std::string table_utf8 = text::decode_text(std::string(table_text)).text;
  Seed seed{};
  const auto parsed = parse_table_text(table_utf8, seed);
  if (!parsed) return 0;

  const reid::ReidentifyResult result = reid::reidentify(input, parsed->table.entries());
  std::string json;
  replies::write_reidentify_result(json, 1, result);
  if (text::is_valid_utf8(input)) FUZZ_CHECK(nlohmann::json::accept(json));

  if (text::is_valid_utf8(input)) {
    const reid::ReidentifyResult untouched = reid::reidentify(input, TableEntries{});
    FUZZ_CHECK(untouched.text == input);
    FUZZ_CHECK(untouched.replaced == 0);
  }
  return 0;
}
