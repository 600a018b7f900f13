#pragma once

#include <cups/cups.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas_module.h"
#include "platform/printer.h"

namespace zovk {

// A paper of a queue: its PageSize choice and the sheet with its printable (imageable) area in
// points, measured from the sheet's bottom-left corner as a PPD gives them.
struct QueuePaper {
  std::string keyword;
  std::string text;  // the choice's label, the keyword when it has none
  double width = 0;
  double length = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
  double top = 0;
};

struct QueueChoice {
  std::string keyword;
  std::string text;
};

// What a queue offers for papers and trays, read from its PPD.
struct QueueMedia {
  bool has_ppd = false;
  std::vector<QueuePaper> papers;  // PageSize choices in PPD order; the custom size is no paper
  std::vector<QueueChoice> slots;  // InputSlot choices
  // The paper used when none is chosen: the PPD's default as the user's saved options change it;
  // for a queue without a PPD, the scheduler's media-default (Letter when it names none).
  QueuePaper default_paper;

  // The paper whose label is `name`, else the one whose keyword is; nullptr for neither.
  const QueuePaper* FindPaper(std::string_view name) const;
  const QueuePaper* FindPaperByKeyword(std::string_view keyword) const;
  // The InputSlot choice whose keyword is `name`, else the one whose label is; nullptr for neither.
  const QueueChoice* FindSlot(std::string_view name) const;
};

// Reads the PPD of the queue of `dest` (marked with the dest's saved options), or the scheduler's
// default media for a queue without one.
QueueMedia ReadQueueMedia(const cups_dest_t& dest);

// The page of `paper` turned for `orientation`: landscape is the sheet on its side with the
// margins turned with it, so a printer's filters print it turned without scaling.
PageGeometry LayOut(const QueuePaper& paper, Orientation orientation, int xdpi, int ydpi);

}  // namespace zovk
