/*
 * Walks the JPEG marker segments from the start-of-image marker up to the first scan, keeping the
 * single frame header and checking that it can be embedded as is; any malformed or unsupported
 * structure yields nothing.
 */
#include "platform/jpeg_header.h"

#include <cstddef>

namespace zovk {
namespace {

int Byte(std::string_view b, std::size_t at) { return static_cast<unsigned char>(b[at]); }
int Word(std::string_view b, std::size_t at) { return Byte(b, at) << 8 | Byte(b, at + 1); }

}  // namespace

std::optional<JpegHeader> ReadEmbeddableJpegHeader(std::string_view b) {
  if (b.size() < 4 || Byte(b, 0) != 0xFF || Byte(b, 1) != 0xD8) return std::nullopt;
  std::optional<JpegHeader> frame;
  std::size_t at = 2;
  // Each step needs a marker and a length, four bytes; data ending before a scan leaves the loop
  // with nothing.
  while (at + 4 <= b.size()) {
    if (Byte(b, at) != 0xFF) return std::nullopt;
    const int marker = Byte(b, at + 1);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length field
      at += 2;
      continue;
    }
    // The length counts its own two bytes but not the marker, so a segment of length 8 spans 10
    // bytes from at.
    const std::size_t length = static_cast<std::size_t>(Word(b, at + 2));
    if (length < 2 || at + 2 + length > b.size()) return std::nullopt;
    const std::string_view segment = b.substr(at + 4, length - 2);
    if (marker == 0xDA) return frame;  // the first scan: the frame must have come before it
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      // Only one frame, and only the Huffman-coded DCT frames every PDF reader decodes.
      if (frame || (marker != 0xC0 && marker != 0xC1 && marker != 0xC2)) return std::nullopt;
      if (segment.size() < 6 || Byte(segment, 0) != 8) return std::nullopt;
      // The frame segment holds precision, then height, width and component count, so width is
      // read at offset 3 and height at 1.
      JpegHeader h{Word(segment, 3), Word(segment, 1), Byte(segment, 5)};
      if (h.width == 0 || h.height == 0 || (h.components != 1 && h.components != 3) ||
          segment.size() < 6 + 3 * static_cast<std::size_t>(h.components)) {
        return std::nullopt;
      }
      frame = h;
    }
    at += 2 + length;
  }
  return std::nullopt;
}

}  // namespace zovk
