// Writes the benchmark's generated files: a CSV of people (names, e-mails,
// phones, IPs, MACs and a free-text note) or the same records as a JSON
// document, of about the size asked, and the list of words that the notes
// draw from. The same arguments always give the same bytes.
//
//   velisk_bench_data csv  <bytes> <file>
//   velisk_bench_data json <bytes> <file>
//   velisk_bench_data words <count> <file>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "../bench_data.h"

namespace {

using velisk::bench::append_word;
using velisk::bench::Lcg;

// Generates people, then rows that each pick one of them at random and add an address pair and a
// note, and writes the rows as CSV or JSON until the size asked is reached. Words, people and rows
// each draw from a generator with its own fixed seed, so the word list can be written alone and
// still match the notes. All draws within one generator form a single sequence: an added, removed
// or reordered draw changes everything generated after it.
constexpr std::string_view kLower = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kHex = "0123456789abcdef";
constexpr std::size_t kPeople = 200'000;  // rows repeat people, as a customer file does
constexpr std::size_t kVocabulary = 5'000;

struct Person {
  std::string first, last, email, phone;
};

std::string capitalised(Lcg& rng, std::size_t min, std::size_t spread) {
  std::string w;
  append_word(w, rng, min, spread, kLower);
  // Needs a non-empty word of lowercase letters, so min must be at least 1; the callers pass 4.
  w[0] = static_cast<char>(w[0] - 'a' + 'A');
  return w;
}

std::vector<std::string> vocabulary() {
  Lcg rng{7};
  std::vector<std::string> words;
  words.reserve(kVocabulary);
  for (std::size_t i = 0; i < kVocabulary; ++i) {
    std::string w;
    // Gives 4 to 10 letters, since the spread of 7 adds 0 to 6. Repeated words are not filtered
    // out.
    append_word(w, rng, 4, 7, kLower);
    words.push_back(std::move(w));
  }
  return words;
}

std::vector<Person> people() {
  Lcg rng{11};
  std::vector<std::string> firsts, lasts;
  for (int i = 0; i < 1000; ++i) firsts.push_back(capitalised(rng, 4, 6));
  for (int i = 0; i < 20000; ++i) lasts.push_back(capitalised(rng, 4, 8));
  static constexpr const char* kDomains[] = {"exemple.fr", "courriel.com", "societe.org", "poste.net"};
  std::vector<Person> out;
  out.reserve(kPeople);
  char phone[32];
  for (std::size_t i = 0; i < kPeople; ++i) {
    Person p;
    p.first = firsts[rng.next() % firsts.size()];
    p.last = lasts[rng.next() % lasts.size()];
    // The row number modulo 97 follows the name: person 100 named Abcd Efgh gets Abcd.Efgh3 before
    // the at sign, lowercased by the next step.
    p.email = p.first + "." + p.last + std::to_string(i % 97) + "@" + kDomains[rng.next() % 4];
    for (char& c : p.email) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    std::snprintf(phone, sizeof phone, "0%u %02u %02u %02u %02u", 1 + rng.next() % 7, rng.next() % 100,
                  rng.next() % 100, rng.next() % 100, rng.next() % 100);
    p.phone = phone;
    out.push_back(std::move(p));
  }
  return out;
}

void append_ip(std::string& out, Lcg& rng) {
  char buf[20];
  // The last octet stays within 1 to 254, and the longest result, 14 characters, fits the buffer
  // with its terminator.
  std::snprintf(buf, sizeof buf, "10.%u.%u.%u", rng.next() % 256, rng.next() % 256, 1 + rng.next() % 254);
  out += buf;
}

void append_mac(std::string& out, Lcg& rng) {
  for (int k = 0; k < 6; ++k) {
    if (k) out += ':';
    out += kHex[rng.next() % 16];
    out += kHex[rng.next() % 16];
  }
}

// A note of a few words; now and then it names someone's e-mail or phone.
void append_note(std::string& out, Lcg& rng, const std::vector<std::string>& words, const Person& p) {
  const std::size_t n = 3 + rng.next() % 6;
  for (std::size_t i = 0; i < n; ++i) {
    if (i) out += ' ';
    out += words[rng.next() % words.size()];
  }
  // One note in ten or so gets the e-mail and as many the phone; rolls 2 to 9 leave the words
  // alone.
  const std::uint32_t roll = rng.next() % 10;
  if (roll == 0) out += " contact " + p.email;
  if (roll == 1) out += " tel " + p.phone;
}

struct Row {
  std::string id, ip, mac, note;
  // Points into the vector given to next_row, which must outlive the row and not be resized
  // meanwhile.
  const Person* person;
};

Row next_row(std::uint64_t n, Lcg& rng, const std::vector<Person>& ps, const std::vector<std::string>& words) {
  Row r;
  r.id = std::to_string(n);
  r.person = &ps[rng.next() % ps.size()];
  append_ip(r.ip, rng);
  append_mac(r.mac, rng);
  append_note(r.note, rng, words, *r.person);
  return r;
}

void append_json_string(std::string& out, std::string_view key, std::string_view value) {
  out += '"';
  out += key;
  out += "\": \"";
  out += value;  // generated values hold no quote nor backslash
  out += '"';
}

// A short write counts as failure; an empty string succeeds, as 0 bytes are asked and 0 written.
bool write_all(std::FILE* f, const std::string& s) { return std::fwrite(s.data(), 1, s.size(), f) == s.size(); }

int make_rows(bool json, std::uint64_t target, std::FILE* f) {
  const auto words = vocabulary();
  const auto ps = people();
  Lcg rng{2026};
  std::string chunk;
  // Twice the flush threshold of 1 MiB, so the row that crosses it still fits without a
  // reallocation.
  chunk.reserve(1 << 21);
  std::uint64_t written = 0;
  chunk += json ? "[\n" : "id,prenom,nom,email,telephone,ip,mac,note\n";
  for (std::uint64_t n = 1;; ++n) {
    const Row r = next_row(n, rng, ps, words);
    const Person& p = *r.person;
    if (json) {
      // The comma goes before every record but the first, so the array never ends in one.
      if (n > 1) chunk += ",\n";
      chunk += "{\"id\": " + r.id + ", ";
      append_json_string(chunk, "prenom", p.first);
      chunk += ", ";
      append_json_string(chunk, "nom", p.last);
      chunk += ", \"contact\": {";
      append_json_string(chunk, "email", p.email);
      chunk += ", ";
      append_json_string(chunk, "telephone", p.phone);
      chunk += "}, ";
      append_json_string(chunk, "ip", r.ip);
      chunk += ", ";
      append_json_string(chunk, "mac", r.mac);
      chunk += ", ";
      append_json_string(chunk, "note", r.note);
      chunk += '}';
    } else {
      // Fields need no quoting because no generated value holds a comma, a quote or a line end.
      chunk += r.id + ',' + p.first + ',' + p.last + ',' + p.email + ',' + p.phone + ',' + r.ip + ',' + r.mac + ',' +
               r.note + '\n';
    }
    // Counts flushed and pending bytes together. With a target of 100, the header and first row
    // already pass it, so one row is written. The check follows the append, so even a target of 0
    // gives a row, and the file overshoots by part of a row and, for JSON, the closing bracket.
    const bool last = written + chunk.size() >= target;
    if (last && json) chunk += "\n]\n";
    if (last || chunk.size() > (1 << 20)) {
      if (!write_all(f, chunk)) return 1;
      written += chunk.size();
      chunk.clear();
    }
    if (last) return 0;
  }
}

int make_words(std::uint64_t count, std::FILE* f) {
  const auto words = vocabulary();
  std::string out;
  // Steps through the vocabulary by five: i = 3 gives word 15, and i = 1000 is back at word 0. The
  // second bound caps the output at 5,000 lines.
  for (std::uint64_t i = 0; i < count && i < words.size(); ++i) out += words[i * 5 % words.size()] + '\n';
  return write_all(f, out) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s csv|json|words <bytes|count> <file>\n", argv[0]);
    return 2;
  }
  const std::string_view what = argv[1];
  const std::uint64_t amount = std::strtoull(argv[2], nullptr, 10);
  // Binary mode keeps each line feed one byte on Windows too, so sizes and contents match across
  // platforms.
  std::FILE* f = std::fopen(argv[3], "wb");
  if (!f) {
    std::perror(argv[3]);
    return 1;
  }
  // Stays 2 unless a kind matches, which is how the unknown kind is told apart below.
  int rc = 2;
  if (what == "csv" || what == "json") rc = make_rows(what == "json", amount, f);
  if (what == "words") rc = make_words(amount, f);
  // Buffered bytes may reach the disk only at close, so a failure here overrides an earlier
  // success.
  if (std::fclose(f) != 0) rc = 1;
  if (rc == 2) std::fprintf(stderr, "unknown kind: %s\n", argv[1]);
  return rc;
}
