# The BLAKE3 source search on small registries: the newest crate holding the C
# sources is taken, whatever its version; none gives "".
#   cmake -DSOURCE=<project> -DWORK=<scratch folder> -P blake3_sources_test.cmake
include(${SOURCE}/cmake/blake3_sources.cmake)

set(failures 0)
function(expect registry crates want)
  file(REMOVE_RECURSE "${registry}")
  file(MAKE_DIRECTORY "${registry}")
  foreach(crate IN LISTS crates)
    # "name/" is a crate without C sources; "name" has them.
    if(crate MATCHES "/$")
      file(MAKE_DIRECTORY "${registry}/${crate}c")
    else()
      file(WRITE "${registry}/${crate}/c/blake3.c" "")
    endif()
  endforeach()
  velisk_find_blake3(got "${registry}")
  if(want STREQUAL "")
    set(expected "")
  else()
    set(expected "${registry}/${want}/c")
  endif()
  if(NOT got STREQUAL expected)
    message(SEND_ERROR "crates [${crates}]: found '${got}', expected '${expected}'")
  endif()
endfunction()

set(r "${WORK}/registry")
expect("${r}" "blake3-1.3.1" "blake3-1.3.1")
expect("${r}" "blake3-1.8.1" "blake3-1.8.1")
expect("${r}" "blake3-1.3.1;blake3-1.8.1" "blake3-1.8.1")
expect("${r}" "blake3-1.9.0;blake3-1.10.0" "blake3-1.10.0")
# A newer crate whose C sources are not there does not hide an older one.
expect("${r}" "blake3-1.3.1;blake3-1.8.1/" "blake3-1.3.1")
# Other crates, and none at all.
expect("${r}" "blake3-1.8.1/;blake2-0.10.6;constant_time_eq-0.3.0" "")
expect("${r}" "" "")
file(REMOVE_RECURSE "${WORK}")
