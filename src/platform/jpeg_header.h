#pragma once

#include <optional>
#include <string_view>

namespace zovk {

// What a PDF needs to embed a JPEG file as it is.
struct JpegHeader {
  int width = 0;
  int height = 0;
  int components = 0;  // 1 grey, 3 colour
};

// Reads the frame header of a JPEG file: a baseline, extended or progressive Huffman-coded frame
// of 8-bit samples with 1 or 3 components, followed by a scan. Nothing for any other file (CMYK,
// 12-bit, lossless or arithmetic-coded, truncated before the scan, not a JPEG at all).
std::optional<JpegHeader> ReadEmbeddableJpegHeader(std::string_view bytes);

}  // namespace zovk
