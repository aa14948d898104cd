// A simdjson reference for the JSON row: one thread parses the whole
// document into simdjson's DOM and walks every value of it, counting the
// values and the bytes of their strings. No output is written. Built by
// bench/side_by_side.sh where libsimdjson-dev is installed; Velisk itself
// does not use simdjson.
//
//   simdjson_walk FILE.json
#include <cstdint>
#include <cstdio>

#include <simdjson.h>

namespace {

struct Counts {
  std::uint64_t values = 0;
  std::uint64_t string_bytes = 0;
};

void walk(simdjson::dom::element e, Counts& c) {
  ++c.values;
  switch (e.type()) {
    case simdjson::dom::element_type::ARRAY:
      for (simdjson::dom::element child : e.get_array()) walk(child, c);
      break;
    case simdjson::dom::element_type::OBJECT:
      for (simdjson::dom::key_value_pair field : e.get_object()) {
        c.string_bytes += field.key.size();
        walk(field.value, c);
      }
      break;
    case simdjson::dom::element_type::STRING: c.string_bytes += e.get_string().value_unsafe().size(); break;
    default: break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: simdjson_walk FILE.json\n");
    return 2;
  }
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (const auto error = parser.load(argv[1]).get(root)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], simdjson::error_message(error));
    return 1;
  }
  Counts c;
  walk(root, c);
  std::printf("%llu values, %llu string bytes\n", static_cast<unsigned long long>(c.values),
              static_cast<unsigned long long>(c.string_bytes));
  return 0;
}
