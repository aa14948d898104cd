// The least work any tool does to number three columns of a CSV: one thread
// reads the file, splits its lines at line feeds and its cells at commas
// (the generated data has no quotes), and puts the values of columns 1, 2
// and 3 into one open-addressing hash set per column. No output is written:
// the floor leaves out even that. Prints the distinct counts, so that the
// work cannot be left out.
//
//   split_hash_floor FILE.csv
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// FNV-1a over 8 bytes at a time, then mixed: quick for short values.
std::uint64_t hash_of(std::string_view s) {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ s.size();
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    h = (h ^ w) * 0x100000001b3ULL;
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, s.data() + i, s.size() - i);
  h = (h ^ tail) * 0x100000001b3ULL;
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ULL;
  return h ^ (h >> 32);
}

class ViewSet {
 public:
  ViewSet() : slots_(1 << 16), hashes_(1 << 16) {}
  void insert(std::string_view v) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    const std::uint64_t h = hash_of(v) | 1;
    place(v, h);
  }
  std::size_t size() const { return count_; }

 private:
  void place(std::string_view v, std::uint64_t h) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      if (hashes_[i] == 0) {
        hashes_[i] = h;
        slots_[i] = v;
        ++count_;
        return;
      }
      if (hashes_[i] == h && slots_[i] == v) return;
    }
  }
  void grow() {
    std::vector<std::string_view> old_slots(slots_.size() * 2);
    std::vector<std::uint64_t> old_hashes(hashes_.size() * 2);
    old_slots.swap(slots_);
    old_hashes.swap(hashes_);
    count_ = 0;
    for (std::size_t i = 0; i < old_slots.size(); ++i)
      if (old_hashes[i] != 0) place(old_slots[i], old_hashes[i]);
  }
  std::vector<std::string_view> slots_;
  std::vector<std::uint64_t> hashes_;
  std::size_t count_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: split_hash_floor FILE.csv\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  struct stat st = {};
  if (fd < 0 || fstat(fd, &st) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  // Read, not mapped: every tool compared reads its input.
  std::vector<char> data(size);
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = read(fd, data.data() + done, size - done);
    if (n <= 0) {
      std::perror(argv[1]);
      return 1;
    }
    done += static_cast<std::size_t>(n);
  }
  close(fd);
  ViewSet sets[3];
  const std::string_view text(data.data(), size);
  std::size_t pos = text.find('\n');  // the header line is not numbered
  pos = pos == std::string_view::npos ? size : pos + 1;
  while (pos < size) {
    const void* eol_at = std::memchr(text.data() + pos, '\n', size - pos);
    const std::size_t eol = eol_at ? static_cast<std::size_t>(static_cast<const char*>(eol_at) - text.data()) : size;
    const std::string_view line = text.substr(pos, eol - pos);
    std::size_t start = 0;
    for (int column = 0; column <= 3; ++column) {
      const std::size_t comma = line.find(',', start);
      const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
      if (column > 0) sets[column - 1].insert(line.substr(start, end - start));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    pos = eol + 1;
  }
  std::printf("%zu %zu %zu\n", sets[0].size(), sets[1].size(), sets[2].size());
  return 0;
}
