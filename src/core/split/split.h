#pragma once
// Everything that cuts a text into lines, records and cells.
#include "core/lines/lines.h"
#include "core/split/cell_text.h"
#include "core/split/records.h"
#include "core/split/split_line.h"
#include "core/split/split_shape.h"
#include "core/split/trim.h"
