#include "platform/cups_media.h"

#include <gtest/gtest.h>

namespace zovk {
namespace {

// Papers are named as PaperNames() lists them (labels) or by keyword; trays as the job names
// them, usually the keyword lpoptions shows. A label that is another choice's keyword shows
// which comes first.
TEST(QueueMedia, LabelsFirstForPapersKeywordsFirstForTrays) {
  QueueMedia media;
  media.papers = {{"Letter", "US Letter"}, {"A4", "A4"}, {"A4Small", "A4"}, {"Photo", "Letter"}};
  media.slots = {{"Tray1", "Tray 2"}, {"Tray2", "Tray1"}, {"Manual", "Manual"}};
  const struct {
    std::string name;
    std::string paper;  // keyword found, "" for none
    std::string slot;
  } cases[] = {
      {"Letter", "Photo", ""},
      {"US Letter", "Letter", ""},
      {"A4", "A4", ""},
      {"A4Small", "A4Small", ""},
      {"Tray1", "", "Tray1"},
      {"Tray 2", "", "Tray1"},
      {"Manual", "", "Manual"},
      {"a4", "", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QueuePaper* paper = media.FindPaper(c.name);
    EXPECT_EQ(paper ? paper->keyword : "", c.paper);
    const QueueChoice* slot = media.FindSlot(c.name);
    EXPECT_EQ(slot ? slot->keyword : "", c.slot);
  }
}

TEST(QueueMedia, LandscapeTurnsTheSheetAndItsMargins) {
  // Letter with margins left 18, bottom 36, right 18, top 36 (a PPD's ImageableArea 18 36 594 756).
  const QueuePaper letter{"Letter", "US Letter", 612, 792, 18, 36, 594, 756};
  const PageGeometry portrait = LayOut(letter, Orientation::kPortrait, 600, 300);
  EXPECT_EQ(portrait.sheet_width_pt, 612);
  EXPECT_EQ(portrait.left_pt, 18);
  EXPECT_EQ(portrait.top_pt, 36);
  EXPECT_EQ(portrait.PageWidth(), 4800);
  EXPECT_EQ(portrait.PageHeight(), 3000);
  const QueuePaper narrow{"N", "N", 200, 400, 10, 20, 180, 370};  // margins L10 B20 R20 T30
  const PageGeometry landscape = LayOut(narrow, Orientation::kLandscape, 72, 72);
  EXPECT_EQ(landscape.sheet_width_pt, 400);
  EXPECT_EQ(landscape.sheet_height_pt, 200);
  EXPECT_EQ(landscape.left_pt, 20) << "the bottom margin";
  EXPECT_EQ(landscape.top_pt, 10) << "the left margin";
  EXPECT_EQ(landscape.PageWidth(), 350);
  EXPECT_EQ(landscape.PageHeight(), 170);
}

}  // namespace
}  // namespace zovk
