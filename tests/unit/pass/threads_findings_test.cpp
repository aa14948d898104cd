// Inputs the thread differential's fuzz target found, kept as unit cases: on
// one thread and on threads, the same answer and the same table.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <string_view>

#include "core/engine/task_runner.h"
#include "core/pass/json_pass.h"
#include "core/pass/text_pass.h"
#include "core/update/base64.h"
#include "unit/pass/fine_runner.h"
#include "unit/pass/run_threads_input.h"
#include "unit/pass/threads_test_support.h"

namespace velisk::pass {
namespace {

using threads_test::entries_of;
using threads_test::NullChannel;
using threads_test::test_seed;

struct Finding {
  const char* name;
  const char* base64;
  const char* one_thread_holds;  // a piece of the output, where the fault showed
};

class ThreadsFindings : public ::testing::TestWithParam<Finding> {};

TEST_P(ThreadsFindings, OneThreadWritesWhatThreadsWrite) {
  const Finding& f = GetParam();
  const auto bytes = update::decode_base64(f.base64);
  ASSERT_TRUE(bytes.has_value());
  const threads_input::Input input = threads_input::read_input(*bytes);
  const PassFn run_pass = input.json ? run_json_pass : run_text_pass;
  for (int round = 0; round < 5; ++round) {
    FineRunner runner(input.threads, input.chunk_bytes);
    std::atomic<bool> cancel{false};
    NullChannel channel;
    engine::ProgressReporter one_reporter(cancel, channel), many_reporter(cancel, channel);
    MappingTable one(test_seed()), many(test_seed());
    const PassResult a = run_pass(input.document, input.config, one, one_reporter, {}, engine::sequential_runner());
    const PassResult b = run_pass(input.document, input.config, many, many_reporter, {}, runner);
    ASSERT_TRUE(a.ok()) << a.error().message;
    EXPECT_NE(a->output.find(f.one_thread_holds), std::string::npos) << a->output;
    // Threads that found their records out of step give the run back to one thread.
    if (!b.ok() && b.error().kind == PassError::Kind::OutOfStep) continue;
    ASSERT_TRUE(b.ok()) << b.error().message;
    EXPECT_EQ(a->output, b->output);
    EXPECT_EQ(a->stats, b->stats);
    EXPECT_EQ(a->split, b->split);
    EXPECT_EQ(a->bounds, b->bounds);
    EXPECT_EQ(entries_of(one), entries_of(many));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThreadsFindings,
    ::testing::Values(
        // A masked cell that opens with a lone continuation byte: the
        // separator before it stays.
        Finding{
            "lone_continuation_byte_after_separator",
            "bm9tO21hYztpcDtjb2RlO21haWw7bm90ZTt2aWRlO3N1cHAKQW5uZSBNYXJ0aW47MDA6MUE6MkI6M0M6NEQ6NUU7MTAuMC4wLjE7NDcx"
            "MTthbm5lQGV4LmZyO3NlY3JldDtwbGVpbjt4MQpCcnVubyBQZXRpdDswMDoxYToyYjozYzo0ZDo1ZjuDOTIuMTY4LjEuMjA7NDcxMTti"
            "cnVub0BleC5mcjthdXRyZTtwbGVpbjt4MgpBbm5lIE1hcnRpbjswMDoxQToyQjozQzo0RDo1RTsxMC4wLjAuMTswODE1O2FubmVAZXgu"
            "ZnI7c2VjcmV0O3BsZWluO3gzCg==",
            "00:1a:2b:3c:4d:5f;************;4711;"},
        Finding{
            "stray_bytes_in_cells",
            "bm9tO21hYztpcDtjb2RlO21haWw7bm90ZTt2aWRlO3N1cHAKQW5uZSFNYXJ0aW47RAABYSxiLAoxY14yLDMKMSydLDMKNCw1LDYNCjAz"
            "OjAwOjAwOjAwwTAwOjAxLHgseQpwbGVpbjt4MQpCcnVubyBQZXRpdDswMDoxYToyYjozYzo0ZDo1ZjFBOjJCOjNDOjREOjVFOzEwLjAu"
            "MC4xOzA4MTU7YW5uZUBleC5mcjtzZnIKTWFyaWU7ImRpYnJ1bm9AZXguQToyQjozQzo0RDo1RTsxMC4wLjAuMTtwODE1O2FubmVAZXgu"
            "ZnI7c2VjcmV0O3BsZWluO3gzCg==",
            ""}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace velisk::pass
