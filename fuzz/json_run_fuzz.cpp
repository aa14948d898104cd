// A run of a valid JSON document writes valid JSON: the document read and
// composed as a new document is (escapes followed by combining marks
// included), then run with the rules and detections two bytes pick.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/config/settings.h"
#include "core/engine/document_text.h"
#include "core/engine/progress.h"
#include "core/json/scan.h"
#include "core/mapping/mapping_table.h"
#include "core/pass/json_pass.h"
#include "core/text/decode.h"
#include "fuzz_check.h"
#include "unit/pass/run_threads_input.h"

using namespace velisk;

namespace {

class NullChannel final : public engine::ProgressChannel {
 public:
  void send(engine::ProgressEvent) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes = fuzz::as_text(data, size);
  const std::uint8_t options = fuzz::take_byte(bytes);
  const std::uint8_t modes = fuzz::take_byte(bytes);
  std::string text = text::decode_text(std::string(bytes)).text;
  if (!json::check_json(text).ok()) return 0;
  const engine::DocumentFacts facts = engine::prepare_document_text(text);
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos || (text[first] != '[' && text[first] != '{')) return 0;
  FUZZ_CHECK(facts.json);
  FUZZ_CHECK(json::check_json(text).ok());

  const config::AnonConfig config = threads_input::settings_of(options, modes, true);
  std::atomic<bool> cancel{false};
  NullChannel channel;
  engine::ProgressReporter reporter(cancel, channel);
  Seed seed;
  seed.fill(5);
  MappingTable table(seed);
  const pass::PassResult run = pass::run_json_pass(text, config, table, reporter);
  if (!run.ok()) return 0;
  FUZZ_CHECK(json::check_json(run->output).ok());
  return 0;
}
