#pragma once

#include <string>
#include <vector>

#include "platform/printer.h"

namespace zovk {

enum class TextAlignment { kLeft, kCenter, kRight, kJustified };

// The settings line of a text job, fields already split at "|".
struct TextJobSettings {
  Orientation orientation = Orientation::kPortrait;
  TextAlignment alignment = TextAlignment::kLeft;
  CanvasFont font;
  // Margins in inches.
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
};

// Field 0 alone: exactly "0" is portrait, anything else landscape. Raises std::out_of_range
// ("List index (0) out of bounds") when there is no field.
Orientation TextJobOrientation(const std::vector<std::string>& fields);

// All thirteen fields, read in their order; the first problem raises: std::out_of_range with the
// list's index text for the first missing field, ConvertError for an alignment, size or margin
// that is no number (or a size that does not fit).
TextJobSettings ParseTextJobSettings(const std::vector<std::string>& fields);

}  // namespace zovk
