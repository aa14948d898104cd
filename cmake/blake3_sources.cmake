# velisk_find_blake3(OUT REGISTRY) sets OUT to the C source folder of the
# newest BLAKE3 crate under REGISTRY (REGISTRY/blake3-<version>/c holding
# blake3.c), or to "" when there is none. Debian ships the crate's sources in
# a folder named by its version, which moves from one release to the next
# (1.3.1 on Debian 12, 1.8.1 on Debian 13).
function(velisk_find_blake3 out registry)
  file(GLOB found LIST_DIRECTORIES false "${registry}/blake3-*/c/blake3.c")
  set(dir "")
  if(found)
    # Natural order: 1.10.0 comes after 1.9.0.
    list(SORT found COMPARE NATURAL ORDER DESCENDING)
    list(GET found 0 newest)
    get_filename_component(dir "${newest}" DIRECTORY)
  endif()
  set(${out} "${dir}" PARENT_SCOPE)
endfunction()
