#pragma once
// resolve_irregular {resultId, remove} and resolve_unrecognized {resultId,
// replace}: the user's answer to one open question of a result. The answer
// goes into a copy of the result, whose text is rebuilt and which then takes
// the record's place under the same id; the reply is a fresh preview.
#include <cstdint>
#include <string>

#include "app/command.h"
#include "app/result_render.h"

namespace velisk::commands {

enum class ResolveQuestion { Irregular, Unrecognized };

struct ResolvePreview {
  std::string preview;
  bool truncated = false;
  std::uint64_t size = 0;        // bytes of the text the preview was cut from
  std::uint64_t table_size = 0;  // entries of the table after the decision
  std::uint64_t short_count = 0;
  std::uint64_t masked = 0;
};

// {preview, truncated, size, tableSize, short, masked}
void write_resolve_preview(std::string& out, const ResolvePreview& preview);

// Points of a decision at which the unit tests hold a job.
enum class ResolveStep {
  Found,     // the result is looked up and copied
  Building,  // the texts are being built
};
class ResolveHold {
 public:
  virtual void at(ResolveStep step) = 0;

 protected:
  ~ResolveHold() = default;
};

// The job of both commands: `decision` true applies (lines removed, cells
// replaced), false keeps.
Result<ResolvePreview, AppError> run_resolve_job(AppState& state, std::uint32_t id, ResolveQuestion question,
                                                 bool decision, ResolveHold* hold = nullptr);

// async
void resolve_irregular(CommandContext& ctx, const platform::Call& call, Reply& reply);
void resolve_unrecognized(CommandContext& ctx, const platform::Call& call, Reply& reply);

}  // namespace velisk::commands
