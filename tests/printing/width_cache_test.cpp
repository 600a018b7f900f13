/*
 * Tests WidthCache, which wraps a canvas, remembers the widths of short texts for the current font
 * and passes drawing and height calls straight through. CountingCanvas counts the measurements
 * that reach the wrapped canvas and can add a constant to each width. That lets a test tell a
 * remembered width from a fresh one.
 */
#include "printing/width_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fakes.h"

namespace zovk::testing {
namespace {

class CountingCanvas : public FakeCanvas {
 public:
  using FakeCanvas::FakeCanvas;
  int TextWidth(std::string_view text) override {
    ++measures;
    // The added extra shows whether a width came from the cache or from a new measurement.
    return FakeCanvas::TextWidth(text) + extra;
  }
  int measures = 0;
  int extra = 0;
};

TEST(WidthCache, ShortTextsAreMeasuredOncePerFont) {
  std::vector<std::string> events;
  CountingCanvas inner(events);
  WidthCache cache(inner);
  EXPECT_EQ(cache.TextWidth(" word"), 50);
  EXPECT_EQ(cache.TextWidth(" word"), 50);
  EXPECT_EQ(cache.TextWidth("word "), 50);
  // " word" and "word " are separate entries, so three calls cost two measurements.
  EXPECT_EQ(inner.measures, 2);

  // Another font: the old widths no longer hold.
  inner.extra = 1;
  // SetFont reaches the wrapped canvas, as the Font event shows, and drops the remembered widths.
  // The next " word" is measured again and reads 51.
  cache.SetFont(CanvasFont{});
  EXPECT_EQ(cache.TextWidth(" word"), 51);
  EXPECT_EQ(inner.measures, 3);
  EXPECT_EQ(events.front().rfind("Font ", 0), 0u);

  // Long texts (whole lines) are measured every time.
  const std::string line(WidthCache::kMaxTextBytes + 1, 'x');
  cache.TextWidth(line);
  cache.TextWidth(line);
  // Texts over kMaxTextBytes are never stored, so two more calls raise the count from 3 to 5.
  EXPECT_EQ(inner.measures, 5);
}

TEST(WidthCache, DrawingPassesThrough) {
  std::vector<std::string> events;
  FakeCanvas inner(events);
  WidthCache cache(inner);
  cache.TextOut(3, 4, "hi");
  EXPECT_EQ(cache.TextHeight("x"), 50);
  EXPECT_EQ(events, std::vector<std::string>{"Text 3,4 hi"});
}

}  // namespace
}  // namespace zovk::testing
