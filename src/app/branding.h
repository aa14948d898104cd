#pragma once
// The product's identity and the addresses the program needs at run time, from
// the one JSON document compiled into it (assets/branding.json).
#include <string>
#include <string_view>

#include "core/result.h"

namespace velisk {

// Members in the document's order. An update feed or key left empty means the
// build has no updates.
struct Branding {
  std::string name;
  std::string publisher;
  std::string copyright;
  std::string update_url;
  std::string updater_pubkey;
  std::string legal_url;
  bool operator==(const Branding&) const = default;
};

// Reads a branding document: an object whose known members are strings; other
// members are skipped, a member given twice is refused, and name, publisher and
// copyright must be there. Err is the reader's message.
Result<Branding, std::string> read_branding(std::string_view document);

// The document as compiled into the program.
std::string_view branding_document();

// The compiled-in record, read on the first call only; later callers, from any
// thread, share it. A document that cannot be read stops the program with
// "branding.json invalide" and the reader's message.
const Branding& load_branding();

}  // namespace velisk
