/*
 * Builds JPEG byte streams segment by segment and checks ReadEmbeddableJpegHeader. It must return
 * width, height and component count only for the cases marked embeddable, and nothing for other
 * frame kinds, broken streams or non-JPEG input.
 */
#include "platform/jpeg_header.h"

#include <gtest/gtest.h>

#include <string>

namespace zovk::testing {
namespace {

// Segments of a JPEG file, byte by byte.
std::string Segment(int marker, const std::string& body) {
  // The two-byte length counts itself but not the marker, high byte first: a 14-byte body gives
  // length 16, written as 0x00 0x10.
  const std::size_t length = body.size() + 2;
  return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                     static_cast<char>(length)} +
         body;
}

// A frame header: precision, height, width, then one (id, sampling, table) triple a component.
std::string Frame(int marker, int precision, int width, int height, int components) {
  // Height comes before width, each as two bytes, high byte first. A 4000 by 3000 frame writes
  // 0x0B 0xB8 for height 3000, then 0x0F 0xA0 for width 4000.
  std::string body{static_cast<char>(precision), static_cast<char>(height >> 8),
                   static_cast<char>(height),    static_cast<char>(width >> 8),
                   static_cast<char>(width),     static_cast<char>(components)};
  // Component ids count from 1, each with sampling byte 0x11 and table 0, so a three-component
  // frame body is 6 + 9 = 15 bytes.
  for (int c = 0; c < components; ++c) body += std::string{static_cast<char>(c + 1), '\x11', '\x00'};
  return Segment(marker, body);
}

const std::string kStart("\xFF\xD8", 2);
const std::string kApp0 = Segment(0xE0, std::string("JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00", 14));
const std::string kTables = Segment(0xDB, std::string(65, '\x01')) + Segment(0xC4, std::string(20, '\x00'));
// A scan segment plus trailing data bytes. The cases that omit it, or put it before the frame,
// expect no header.
const std::string kScan = Segment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6)) + "\x12\x34\xFF\x00\x56";

TEST(JpegHeader, EmbeddableFramesAndTheRest) {
  // Each case gives the expected verdict and, only when embeddable, the expected dimensions; the
  // zeros of the other cases are never compared.
  const struct {
    const char* name;
    std::string bytes;
    bool embeddable;
    int width, height, components;
  } cases[] = {
      {"baseline colour", kStart + kApp0 + kTables + Frame(0xC0, 8, 4000, 3000, 3) + kScan, true, 4000, 3000,
       3},
      {"baseline grey", kStart + kTables + Frame(0xC0, 8, 640, 480, 1) + kScan, true, 640, 480, 1},
      {"extended sequential", kStart + Frame(0xC1, 8, 16000, 16000, 3) + kScan, true, 16000, 16000, 3},
      {"progressive", kStart + kApp0 + Frame(0xC2, 8, 12, 34, 3) + kTables + kScan, true, 12, 34, 3},
      {"fill bytes before a marker", kStart + "\xFF\xFF" + Frame(0xC0, 8, 5, 6, 1) + kScan, true, 5, 6, 1},
      {"CMYK", kStart + Frame(0xC0, 8, 10, 10, 4) + kScan, false, 0, 0, 0},
      {"two components", kStart + Frame(0xC0, 8, 10, 10, 2) + kScan, false, 0, 0, 0},
      {"12-bit samples", kStart + Frame(0xC1, 12, 10, 10, 3) + kScan, false, 0, 0, 0},
      {"lossless", kStart + Frame(0xC3, 8, 10, 10, 3) + kScan, false, 0, 0, 0},
      {"arithmetic coding", kStart + Frame(0xC9, 8, 10, 10, 3) + kScan, false, 0, 0, 0},
      {"hierarchical", kStart + Frame(0xC5, 8, 10, 10, 3) + kScan, false, 0, 0, 0},
      {"no width", kStart + Frame(0xC0, 8, 0, 10, 3) + kScan, false, 0, 0, 0},
      {"two frames", kStart + Frame(0xC0, 8, 10, 10, 3) + Frame(0xC0, 8, 20, 20, 3) + kScan, false, 0, 0, 0},
      {"scan before any frame", kStart + kScan + Frame(0xC0, 8, 10, 10, 3), false, 0, 0, 0},
      {"no scan", kStart + kTables + Frame(0xC0, 8, 10, 10, 3), false, 0, 0, 0},
      {"frame cut short", kStart + Frame(0xC0, 8, 10, 10, 3).substr(0, 12), false, 0, 0, 0},
      {"segment longer than the file", kStart + Segment(0xE1, "x").substr(0, 3) + "\xF0" + kScan, false, 0, 0,
       0},
      {"garbage between segments", kStart + "junk" + Frame(0xC0, 8, 10, 10, 3) + kScan, false, 0, 0, 0},
      {"no start of image", Frame(0xC0, 8, 10, 10, 3) + kScan, false, 0, 0, 0},
      {"PNG", std::string("\x89PNG\r\n\x1a\n", 8), false, 0, 0, 0},
      {"empty", "", false, 0, 0, 0},
  };
  // ASSERT rather than EXPECT on presence, so a wrong verdict stops the test before header-> is
  // read on an empty optional.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto header = ReadEmbeddableJpegHeader(c.bytes);
    ASSERT_EQ(header.has_value(), c.embeddable);
    if (!header) continue;
    EXPECT_EQ(header->width, c.width);
    EXPECT_EQ(header->height, c.height);
    EXPECT_EQ(header->components, c.components);
  }
}

}  // namespace
}  // namespace zovk::testing
