/*
 * Writes a run's counts as one flat JSON object. One function appends the bare object to a string,
 * and the other puts the same object under "stats" in a reply that its caller has begun and must
 * end itself.
 */
#include "app/replies/result_stats_json.h"

namespace velisk::replies {

void write_result_stats_object(std::string& out, const engine::ResultStats& s) {
  json::ObjectWriter obj(out);
  json::write_u64(obj.key("records"), s.records);
  json::write_u64(obj.key("cellsReplaced"), s.cells_replaced);
  json::write_u64(obj.key("cellsUnrecognized"), s.cells_unrecognized);
  json::write_u64(obj.key("cellsCleared"), s.cells_cleared);
  json::write_u64(obj.key("columnsDeleted"), s.columns_deleted);
  json::write_u64(obj.key("wordsReplaced"), s.words_replaced);
  json::write_u64(obj.key("globalReplaced"), s.global_replaced);
  json::write_u64(obj.key("patternsReplaced"), s.patterns_replaced);
  json::write_u64_array(obj.key("overflowLines"), s.overflow_lines);
  json::write_u64(obj.key("overflowCount"), s.overflow_count);
  json::write_u64(obj.key("newEntries"), s.new_entries);
  json::write_u64(obj.key("irregularCount"), s.irregular_count);
  json::write_u64_array(obj.key("irregularLines"), s.irregular_lines);
  json::write_u64_array(obj.key("unrecognizedLines"), s.unrecognized_lines);
  // Written only when it is not zero, so a reader has to take a missing member as 0.
  if (s.out_of_step_restarts != 0) json::write_u64(obj.key("outOfStepRestarts"), s.out_of_step_restarts);
  obj.end();
}

void write_result_stats(json::ObjectWriter& reply, const engine::ResultStats& stats) {
  // The key has to be followed at once by its value, and the object is written straight into the
  // output that key() hands back.
  write_result_stats_object(reply.key("stats"), stats);
}

}  // namespace velisk::replies
