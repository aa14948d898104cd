#pragma once
// The file names proposed for a result: "{stem}_pseudonymise.{extension}"
// from its document's name, and the names of a batch saved into one folder.
//
// The document's name is read as a Windows path ("\" and "/" both separate,
// a drive or network prefix and a root are not names; a NUL byte cuts it
// too), and only its last component is kept, so no name built here holds a
// separator or can be "..": joined to a folder, it stays inside that folder.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velisk {

struct NameParts {
  std::string stem;       // "donnees" when the document's name has no file name
  std::string extension;  // "txt" when it has none; may be empty ("data.")
};

NameParts name_parts(std::string_view doc_name);

// "{stem}_pseudonymise.{extension}", at most kMaxFileNameBytes long: a longer
// name loses the end of its stem, on a character boundary, and the extension
// is cut only when it leaves no room for the stem's first character.
std::string suggested_name(std::string_view doc_name);

// One name per document name, in order: the suggested name, or, when a name
// given before is the same once both are lower-cased character by character,
// "{stem}_pseudonymise_{n}.{extension}" with the first n from 2 that is free,
// cut to the same length as above with the counter kept. Looks at no file.
std::vector<std::string> batch_file_names(std::span<const std::string_view> doc_names);

}  // namespace velisk
