#pragma once

#include <cstdint>
#include <string>

#include "platform/printer.h"

namespace zovk {

// Widens the gaps of `piece` until it is wider than `width` less one blank: the piece is trimmed,
// then each pass walks the runs of blanks from right to left and puts one blank more beside every
// run of at least as many blanks as the pass's number, one blank at a time, until the width is
// passed. A piece already wide enough comes back unchanged; one with no gap only trimmed.
// The widths are measured on `canvas`; a piece grows by at most kMaxJustifyBlanks blanks.
std::string JustifyPiece(std::string piece, std::int64_t width, Canvas& canvas);

inline constexpr std::size_t kMaxJustifyBlanks = std::size_t{1} << 20;

}  // namespace zovk
