#pragma once
// The preview of a text document as the page reads it (PreviewResponse).
#include <string>

#include "core/engine/preview.h"

namespace velisk::replies {

// The PreviewResponse object: separator, confidence, ncols, maxCols, header,
// rows, totalRecords, irregularCount, irregularLines, hints, rawLines, headerSuspect,
// and truncated (true) only when something listed was cut.
void write_preview(std::string& out, const engine::Preview& preview);

// The shortest decimal digits that read back as the same float, always with a
// fraction or an exponent ("1.0", "0.925", "0.0").
std::string float_json_text(float value);

}  // namespace velisk::replies
