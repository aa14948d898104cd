#pragma once
// Big buffers backed by memory before they are filled. Touching fresh memory
// one page at a time costs more than filling it on this kind of machine, so
// a buffer of a whole document (read, decoded or written by a run) asks the
// system for all of its pages at once, in large pages where it can.
#include <cstddef>
#include <string>
#include <vector>

#include "core/memory/huge_pages.h"

namespace velisk::memory {

// Buffers below this size are left to be backed page by page as they fill.
inline constexpr std::size_t kPrefaultMinBytes = std::size_t{16} << 20;

// Has the whole pages inside [data, data + size) backed now, without changing
// a byte of them. Does nothing below kPrefaultMinBytes, or where the system
// cannot: the memory is then backed on first touch as usual.
void prefault(void* data, std::size_t size) noexcept;

// Reserves room for `capacity` bytes in `s` (as reserve does, keeping its
// text) and has the room beyond the text backed at once. For a buffer that
// will be filled.
void reserve_prefaulted(std::string& s, std::size_t capacity);

// Reserves room as reserve does, and asks that the room be backed in large
// pages as it fills, without backing any of it now. For a buffer whose final
// length is not known: room never written stays out of the memory in use.
void reserve_large_pages(std::string& s, std::size_t capacity);

// The same for a list: room for `count` elements, backed in large pages as
// it fills. A large list that grows element by element would otherwise fault
// its memory in one small page at a time.
template <class T>
void reserve_large_pages(std::vector<T>& v, std::size_t count) {
  v.reserve(count);
  advise_huge_pages(v.data() + v.size(), (v.capacity() - v.size()) * sizeof(T));
}

}  // namespace velisk::memory
