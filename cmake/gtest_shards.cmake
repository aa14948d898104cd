# velisk_gtest_shards(TARGET PREFIX LABEL COUNT) runs a GoogleTest program as
# COUNT ctest tests, PREFIX.shard0 … PREFIX.shard<COUNT-1>, each running its
# share of the cases (GoogleTest's own sharding) in one process. A process per
# case would start the program once for each of a thousand cases; a failing
# shard's output names the failed cases, and one case runs alone with
#   bin/<program> --gtest_filter='Suite.Case'
function(velisk_gtest_shards target prefix label count)
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    add_test(NAME ${prefix}.shard${index} COMMAND $<TARGET_FILE:${target}> --gtest_brief=1)
    set_tests_properties(${prefix}.shard${index} PROPERTIES
      LABELS ${label}
      ENVIRONMENT "GTEST_SHARD_INDEX=${index};GTEST_TOTAL_SHARDS=${count}")
  endforeach()
endfunction()
