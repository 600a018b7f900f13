/*
 * Reads a queue's papers and input slots, from its PPD when it has one or else from the
 * scheduler's media-default, and lays a chosen paper out as a page geometry. ReadQueueMedia marks
 * the PPD's defaults and then the user's saved paper, so the choice left marked becomes
 * default_paper. QueueMedia's lookups return the first match in list order. LayOut takes the PPD's
 * imageable area, measured from the bottom-left corner of a portrait sheet, to a top-left origin,
 * and swaps the axes for landscape.
 */
#include "platform/cups_media.h"

#include <cups/ppd.h>

#include <cstring>
#include <string>

#include "platform/cups_ppd.h"
#include "platform/cups_support.h"

namespace zovk {
namespace {

// PWG sizes are in hundredths of a millimetre: 21000 × 72 / 2540 ≈ 595.3 pt.
constexpr double kPointsPerHundredthMm = 72.0 / 2540.0;

// US Letter, 612 × 792 pt, all printable: left and bottom margins are 0, and right and top are the
// sheet's edges.
QueuePaper Letter() { return QueuePaper{"Letter", "Letter", 612, 792, 0, 0, 612, 792}; }

// The scheduler's media-default of a queue, as a whole sheet (a queue without a PPD tells no margins).
QueuePaper SchedulerDefault(const char* queue) {
  char uri[HTTP_MAX_URI];
  // The queue name is percent-encoded into a printer URI on the local scheduler.
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                   queue);
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "media-default");
  // cupsDoRequest frees the request; IppPtr owns the response.
  IppPtr response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
  ipp_attribute_t* attr =
      response ? ippFindAttribute(response.get(), "media-default", IPP_TAG_ZERO) : nullptr;
  const char* name = attr ? ippGetString(attr, 0, nullptr) : nullptr;
  pwg_media_t* media = name ? pwgMediaForPWG(name) : nullptr;
  // A legacy name such as "a4" is tried when the PWG lookup finds nothing.
  if (!media && name) media = pwgMediaForLegacy(name);
  // No response, no attribute, an unknown name or a zero size all fall back to Letter.
  if (!media || media->width <= 0 || media->length <= 0) return Letter();
  const double width = media->width * kPointsPerHundredthMm;
  const double length = media->length * kPointsPerHundredthMm;
  // Keyword and text are both the PPD-style name when the PWG table has one, else the name as the
  // scheduler gave it.
  const std::string keyword = media->ppd ? media->ppd : name;
  return QueuePaper{keyword, keyword, width, length, 0, 0, width, length};
}

// The paper the user saved for the queue (lpoptions "PageSize" or "media", a keyword or a PWG
// name) replaces the PPD's default. By hand rather than cupsMarkOptions, which leaks in libcups 2.4.
void MarkSavedPaper(ppd_file_t* ppd, ppd_option_t* page_size, const cups_dest_t& dest) {
  if (!page_size) return;
  // Both options are tried in this order, and a later mark replaces an earlier one, so a saved
  // PageSize wins over a saved media.
  for (const char* name : {"media", "PageSize"}) {
    const char* value = cupsGetOption(name, dest.num_options, dest.options);
    if (!value) continue;
    // Only the part before the first comma is kept: "A4,tray1" gives "A4".
    std::string paper(value, std::strcspn(value, ","));
    // A name the PPD lacks is read as a PWG name and mapped to its PPD keyword. A value that maps
    // to no PPD choice is skipped.
    if (!ppdFindChoice(page_size, paper.c_str())) {
      pwg_media_t* media = pwgMediaForPWG(paper.c_str());
      if (!media || !media->ppd || !ppdFindChoice(page_size, media->ppd)) continue;
      paper = media->ppd;
    }
    ppdMarkOption(ppd, "PageSize", paper.c_str());
  }
}

}  // namespace

// Display text is searched before keyword, so a name that is one paper's text and another paper's
// keyword finds the first paper.
const QueuePaper* QueueMedia::FindPaper(std::string_view name) const {
  for (const QueuePaper& p : papers) {
    if (p.text == name) return &p;
  }
  return FindPaperByKeyword(name);
}

const QueuePaper* QueueMedia::FindPaperByKeyword(std::string_view keyword) const {
  for (const QueuePaper& p : papers) {
    if (p.keyword == keyword) return &p;
  }
  return nullptr;
}

// Slots are searched the other way round: keyword first, then text.
const QueueChoice* QueueMedia::FindSlot(std::string_view name) const {
  for (const QueueChoice& s : slots) {
    if (s.keyword == name) return &s;
  }
  for (const QueueChoice& s : slots) {
    if (s.text == name) return &s;
  }
  return nullptr;
}

QueueMedia ReadQueueMedia(const cups_dest_t& dest) {
  QueueMedia media;
  PpdPtr ppd = OpenQueuePpd(dest.name);
  if (!ppd) {
    media.default_paper = SchedulerDefault(dest.name);
    return media;
  }
  media.has_ppd = true;
  // Defaults are marked first so that the saved paper marked next replaces them.
  ppdMarkDefaults(ppd.get());
  ppd_option_t* page_size = ppdFindOption(ppd.get(), "PageSize");
  MarkSavedPaper(ppd.get(), page_size, dest);
  if (ppd_option_t* option = page_size) {
    for (int i = 0; i < option->num_choices; ++i) {
      const ppd_choice_t& choice = option->choices[i];
      // The Custom choice has no fixed size and is left out of the list.
      if (std::strcmp(choice.choice, "Custom") == 0) continue;
      QueuePaper paper{choice.choice, *choice.text ? choice.text : choice.choice};
      if (ppd_size_t* size = ppdPageSize(ppd.get(), choice.choice)) {
        paper.width = size->width;
        paper.length = size->length;
        paper.left = size->left;
        paper.bottom = size->bottom;
        paper.right = size->right;
        paper.top = size->top;
      }
      media.papers.push_back(paper);
      // The choice still marked, the saved paper or else the PPD's default, becomes the default.
      if (choice.marked) media.default_paper = paper;
    }
  }
  // With no choice marked, the first listed paper becomes the default, or Letter when the list is
  // empty.
  if (media.default_paper.keyword.empty()) {
    media.default_paper = media.papers.empty() ? Letter() : media.papers.front();
  }
  if (ppd_option_t* option = ppdFindOption(ppd.get(), "InputSlot")) {
    for (int i = 0; i < option->num_choices; ++i) {
      const ppd_choice_t& choice = option->choices[i];
      media.slots.push_back({choice.choice, *choice.text ? choice.text : choice.choice});
    }
  }
  return media;
}

PageGeometry LayOut(const QueuePaper& paper, Orientation orientation, int xdpi, int ydpi) {
  PageGeometry page;
  page.xdpi = xdpi;
  page.ydpi = ydpi;
  // PPD margins are measured from the bottom; for Letter with an imageable top of 780, the top
  // margin is 792 − 780 = 12 pt.
  const double top_margin = paper.length - paper.top;
  // For landscape the sheet is turned a quarter turn: length runs across, the bottom margin
  // becomes the left one and the left margin the top one, and the printable extents swap.
  if (orientation == Orientation::kLandscape) {
    page.sheet_width_pt = paper.length;
    page.sheet_height_pt = paper.width;
    page.left_pt = paper.bottom;
    page.top_pt = paper.left;
    page.printable_width_pt = paper.top - paper.bottom;
    page.printable_height_pt = paper.right - paper.left;
  } else {
    page.sheet_width_pt = paper.width;
    page.sheet_height_pt = paper.length;
    page.left_pt = paper.left;
    page.top_pt = top_margin;
    page.printable_width_pt = paper.right - paper.left;
    page.printable_height_pt = paper.top - paper.bottom;
  }
  return page;
}

}  // namespace zovk
