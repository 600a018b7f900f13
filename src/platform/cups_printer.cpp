/*
 * Implements the CUPS printer object. The destination list, per-printer resolutions and
 * per-printer media are each fetched from libcups on first need and cached for the object's life,
 * keyed by the displayed name. Settings such as paper, tray, orientation and copies are kept on
 * the object; BeginDoc copies them into a Document, so changes made while drawing do not affect
 * the job in progress. EndDoc finishes the canvas and hands the job file to SubmitPdf for the
 * printer chosen at BeginDoc.
 */
#include "platform/cups_printer.h"

#include <cups/cups.h>
#include <cups/ppd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/cups_job.h"
#include "platform/cups_ppd.h"
#include "platform/cups_support.h"
#include "platform/temp_files.h"
#include "platform/text.h"

namespace zovk {
namespace {

// Statuses up to IPP_STATUS_OK_CONFLICTING are successes. NOT_FOUND is also not counted as a
// failure, so an answer that finds nothing still passes.
bool IsFailure(ipp_status_t status) {
  return status > IPP_STATUS_OK_CONFLICTING && status != IPP_STATUS_ERROR_NOT_FOUND;
}

// Only the first value of the attribute is read. Per-centimetre values are turned into dpi, for
// example 118 dpcm becomes lround(299.72) = 300. `units` starts at per-inch in case the call
// leaves it unset.
std::optional<Resolution> FromIpp(ipp_attribute_t* attr) {
  if (!attr || ippGetValueTag(attr) != IPP_TAG_RESOLUTION) return std::nullopt;
  ipp_res_t units = IPP_RES_PER_INCH;
  int y = 0;
  int x = ippGetResolution(attr, 0, &y, &units);
  if (units == IPP_RES_PER_CM) {
    x = static_cast<int>(std::lround(x * 2.54));
    y = static_cast<int>(std::lround(y * 2.54));
  }
  if (x <= 0 || y <= 0) return std::nullopt;
  return Resolution{x, y};
}

// Fetches and opens the queue's PPD, which costs a temporary file, and parses its
// DefaultResolution. Gives nothing when there is no PPD, no such attribute, or text that does not
// parse.
std::optional<Resolution> FromPpd(const std::string& queue) {
  PpdPtr ppd = OpenQueuePpd(queue);
  if (!ppd) return std::nullopt;  // raw queue, or no PPD to be had
  ppd_attr_t* attr = ppdFindAttr(ppd.get(), "DefaultResolution", nullptr);
  return (attr && attr->value) ? ParseCupsResolution(attr->value) : std::nullopt;
}

}  // namespace

// Lower-casing lets "DPI" and "DpCm" match. "dpi" is tested first. "dpcm" is tested before "dpc"
// so that the right number of letters is stripped.
std::optional<Resolution> ParseCupsResolution(std::string_view text) {
  const std::string lower = AsciiLower(text);
  bool per_cm = false;
  std::string_view rest = lower;
  if (rest.ends_with("dpi")) {
    rest.remove_suffix(3);
  } else if (rest.ends_with("dpcm") || rest.ends_with("dpc")) {
    rest.remove_suffix(rest.ends_with("dpcm") ? 4 : 3);
    per_cm = true;
  } else {
    return std::nullopt;
  }
  // The digits must fill the whole text and give a positive int. A sign other than '-', any space,
  // and values beyond int's range all fail. A '-' gives a negative value, which the > 0 test
  // rejects.
  auto number = [](std::string_view digits, int* out) {
    if (digits.empty()) return false;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), *out);
    return ec == std::errc() && end == digits.data() + digits.size() && *out > 0;
  };
  int x = 0;
  int y = 0;
  // With an 'x', "1200x600" gives x = 1200 and y = 600. Without one, "600" gives 600 for both.
  const size_t cross = rest.find('x');
  if (cross == std::string_view::npos) {
    if (!number(rest, &x)) return std::nullopt;
    y = x;
  } else if (!number(rest.substr(0, cross), &x) || !number(rest.substr(cross + 1), &y)) {
    return std::nullopt;
  }
  if (per_cm) {
    x = static_cast<int>(std::lround(x * 2.54));
    y = static_cast<int>(std::lround(y * 2.54));
  }
  return Resolution{x, y};
}

// The destinations, default first, and their names.
class CupsPrinter::DestList {
 public:
  // `dests_` is already filled by Fetch here, because member initializers run before the body. An
  // empty list is an error only when libcups also reports a failure; otherwise it just means no
  // printers are installed.
  DestList() {
    if (dests_.size() <= 0 && IsFailure(cupsLastError())) {
      throw PrinterError("Unable to read the printer list from CUPS: " + CupsError());
    }
    // `order_` points into the array owned by `dests_`, so it stays valid as long as this DestList
    // lives.
    for (int i = 0; i < dests_.size(); ++i) order_.push_back(dests_.get(i));
    // CUPS sorts by name and flags one default; only that one moves to the front.
    auto def =
        std::find_if(order_.begin(), order_.end(), [](const cups_dest_t* d) { return d->is_default != 0; });
    // The rotate moves only the default to the front and keeps the rest in name order, for example
    // [a, b, c*, d] becomes [c, a, b, d]. With no flagged default the order is unchanged.
    if (def != order_.end()) std::rotate(order_.begin(), def, def + 1);
    for (const cups_dest_t* d : order_) {
      std::string name = d->name;
      if (d->instance) name += std::string("/") + d->instance;
      names_.push_back(std::move(name));
    }
  }

  const std::vector<std::string>& names() const { return names_; }
  // There is no bounds check. Callers pass positions from SelectedPosition or one stored at
  // BeginDoc.
  const cups_dest_t& at(int position) const { return *order_[static_cast<size_t>(position)]; }

 private:
  // CupsDests treats a null array as zero entries, whatever count libcups returned.
  static CupsDests Fetch() {
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    return CupsDests(count, dests);
  }

  CupsDests dests_ = Fetch();
  std::vector<const cups_dest_t*> order_;
  std::vector<std::string> names_;
};

CupsPrinter::CupsPrinter(JobFilePath job_file_path, int pages_per_pdf)
    : job_file_path_(std::move(job_file_path)), pages_per_pdf_(pages_per_pdf) {}

// `name` is appended directly to TempDirectory()'s text, with no separator added here.
std::string CupsPrinter::TempJobFilePath(const std::string& name) { return TempDirectory() + name; }
CupsPrinter::~CupsPrinter() = default;

// If the DestList constructor throws, `dests_` stays empty, so the next call asks CUPS again.
CupsPrinter::DestList& CupsPrinter::Dests() {
  if (!dests_) dests_ = std::make_unique<DestList>();
  return *dests_;
}

const std::vector<std::string>& CupsPrinter::Printers() { return Dests().names(); }

// Index -1 maps to entry 0, which is the flagged default after DestList's rotate. Any call here
// reads the list.
int CupsPrinter::SelectedPosition() {
  if (Dests().names().empty()) return -1;
  return index_ < 0 ? 0 : index_;
}

int CupsPrinter::PrinterIndex() { return SelectedPosition(); }

// Any other index forces the list to be read, so it can be checked against the count.
void CupsPrinter::SetPrinterIndex(int index) {
  if (index == -1) {  // always valid; the list is not needed to name the default printer
    index_ = -1;
    return;
  }
  const int count = static_cast<int>(Dests().names().size());
  if (index < -1 || index >= count) {
    throw PrinterError("Printer index " + std::to_string(index) + " is out of range (" +
                       std::to_string(count) + " printers installed)");
  }
  index_ = index;
}

// The shortcut applies only while the default is selected and the list is unread. A null from
// cupsGetNamedDest gives size 0, and the list is then read instead. With no printers the result is
// an empty string.
std::string CupsPrinter::PrinterName() {
  if (index_ < 0 && !dests_) {
    // The default printer alone costs one request; the whole list also browses the network.
    const CupsDests dest(1, cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
    if (dest.size() == 1) {
      std::string name = dest.get(0)->name;
      if (dest.get(0)->instance) name += std::string("/") + dest.get(0)->instance;
      return name;
    }
  }
  const int position = SelectedPosition();
  return position < 0 ? std::string() : Dests().names()[static_cast<size_t>(position)];
}

int CupsPrinter::Copies() { return copies_; }

// Any value is stored. BeginDoc sends at least 1 copy.
void CupsPrinter::SetCopies(int copies) { copies_ = copies; }

// The map is engaged before the request. If the request throws or returns no response, later
// lookups find an empty map and fall through to the PPD instead of asking again.
void CupsPrinter::LoadSchedulerResolutions() {
  scheduler_resolutions_.emplace();
  // One request for every queue of the scheduler, rather than one per printer.
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  static const char* const kAttributes[] = {"printer-name", "printer-resolution-default", "printer-type"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, kAttributes);
  // cupsDoRequest frees `request`. Only the response is owned here.
  IppPtr response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
  if (IsFailure(cupsLastError())) {
    throw PrinterError("Unable to read the printer resolutions from CUPS: " + CupsError());
  }
  if (!response) return;
  std::string name;
  std::optional<Resolution> resolution;
  bool is_class = false;
  // Stores one printer's collected attributes, keyed lower-case to match dest.name without regard
  // to case, then clears them for the next group.
  auto flush = [&] {
    // A class has no PPD or resolution of its own: its members' PPD answers for it.
    if (!name.empty() && !is_class) (*scheduler_resolutions_)[AsciiLower(name)] = resolution;
    name.clear();
    resolution.reset();
    is_class = false;
  };
  for (ipp_attribute_t* a = ippFirstAttribute(response.get()); a; a = ippNextAttribute(response.get())) {
    const char* attr_name = ippGetName(a);
    // An attribute with no name separates one printer's group from the next.
    if (!attr_name) {
      flush();
      continue;
    }
    // The operation attributes that head the response are skipped.
    if (ippGetGroupTag(a) != IPP_TAG_PRINTER) continue;
    if (std::string_view(attr_name) == "printer-name") {
      name = ippGetString(a, 0, nullptr);
    } else if (std::string_view(attr_name) == "printer-resolution-default") {
      resolution = FromIpp(a);
    } else if (std::string_view(attr_name) == "printer-type") {
      is_class = (ippGetInteger(a, 0) & CUPS_PRINTER_CLASS) != 0;
    }
  }
  // The last printer's group has no separator after it.
  flush();
}

// Results are cached by displayed name, so instances of one queue with different saved options are
// kept apart. The order tried is: printer-resolution, then Resolution, then the scheduler listing,
// then the PPD. A queue that is listed but has no default resolution gets kFallbackDpi; the PPD is
// read only for names absent from the listing, such as classes.
Resolution CupsPrinter::SelectedResolution() {
  const int position = SelectedPosition();
  // With no printers the fallback is returned and nothing is cached.
  if (position < 0) return Resolution{kFallbackDpi, kFallbackDpi};
  const std::string& key = Dests().names()[static_cast<size_t>(position)];
  if (auto it = resolutions_.find(key); it != resolutions_.end()) return it->second;

  const cups_dest_t& dest = Dests().at(position);
  std::optional<Resolution> found;
  for (const char* option : {"printer-resolution", "Resolution"}) {
    if (const char* value = cupsGetOption(option, dest.num_options, dest.options)) {
      // A value that does not parse moves on to the next option name.
      if ((found = ParseCupsResolution(value))) break;
    }
  }
  if (!found) {
    if (!scheduler_resolutions_) LoadSchedulerResolutions();
    const auto listed = scheduler_resolutions_->find(AsciiLower(dest.name));
    if (listed != scheduler_resolutions_->end()) {
      found = listed->second;
    } else {
      found = FromPpd(dest.name);
    }
  }
  // Caching means XDPI and then YDPI do the lookup only once.
  const Resolution result = found.value_or(Resolution{kFallbackDpi, kFallbackDpi});
  resolutions_[key] = result;
  return result;
}

int CupsPrinter::XDPI() { return SelectedResolution().x; }

int CupsPrinter::YDPI() { return SelectedResolution().y; }

// Entries of std::map stay put as others are added, so the returned reference stays valid across
// later printer changes.
const QueueMedia& CupsPrinter::SelectedMedia() {
  const int position = SelectedPosition();
  if (position < 0) throw PrinterError("No printer is installed");
  const std::string& key = Dests().names()[static_cast<size_t>(position)];
  auto it = media_.find(key);
  if (it == media_.end()) it = media_.emplace(key, ReadQueueMedia(Dests().at(position))).first;
  return it->second;
}

// An empty or unknown `paper_` falls back to the queue's default paper. The page is laid out at
// the selected printer's resolution.
PageGeometry CupsPrinter::SelectedPage() {
  const QueueMedia& media = SelectedMedia();
  const QueuePaper* paper = media.FindPaperByKeyword(paper_);
  return LayOut(paper ? *paper : media.default_paper, orientation_, XDPI(), YDPI());
}

std::vector<std::string> CupsPrinter::PaperNames() {
  std::vector<std::string> names;
  for (const QueuePaper& paper : SelectedMedia().papers) names.push_back(paper.text);
  return names;
}

// Lookup is by label or keyword, but the keyword is what gets stored. On failure the error is
// thrown and the previous paper is kept.
void CupsPrinter::SetPaperName(const std::string& name) {
  const QueuePaper* paper = SelectedMedia().FindPaper(name);
  if (!paper) throw PrinterError("Paper \"" + name + "\" is not supported");
  paper_ = paper->keyword;
}

// The tray is not checked here; BeginDoc matches it against the queue's InputSlot choices.
void CupsPrinter::SetBinName(const std::string& name) { bin_ = name; }

Orientation CupsPrinter::GetOrientation() { return orientation_; }

void CupsPrinter::SetOrientation(Orientation orientation) { orientation_ = orientation; }

void CupsPrinter::SetTitle(const std::string& title) { title_ = title; }

// SelectedMedia runs first, so with no printer installed nothing is created. A copies setting of 0
// or below is sent as 1. `document_` is set only at the end, so a throw part-way leaves no
// document in progress, and the partly built one is freed.
void CupsPrinter::BeginDoc() {
  if (document_) throw PrinterError("A document is already in progress");
  auto document = std::make_unique<Document>();
  const QueueMedia& media = SelectedMedia();
  document->position = SelectedPosition();
  document->page = SelectedPage();
  document->title = title_;
  document->options.emplace_back("copies", std::to_string(std::max(copies_, 1)));
  if (media.has_ppd) {
    const QueuePaper* paper = media.FindPaperByKeyword(paper_);
    document->options.emplace_back("PageSize", paper ? paper->keyword : media.default_paper.keyword);
  }
  if (const QueueChoice* slot = bin_.empty() ? nullptr : media.FindSlot(bin_)) {
    document->options.emplace_back("InputSlot", slot->keyword);
  }
  // The file name carries a new GUID, so each document gets its own file.
  document->file = std::make_unique<DocumentFile>(job_file_path_("zovk4-doc-" + NewGuidText() + ".pdf"));
  document->canvas =
      LoadedCanvasModule().CreateDocument(document->page, title_, document->file->fd(), pages_per_pdf_);
  document_ = std::move(document);
}

void CupsPrinter::RequireDocument(const char* operation) const {
  if (!document_) throw PrinterError(std::string("No document in progress to ") + operation);
}

void CupsPrinter::NewPage() {
  RequireDocument("begin a page in");
  document_->canvas->NewPage();
}

// Moving the document out first means no document is in progress even if Finish or SubmitPdf
// throws; the local then frees the canvas and the file. The job goes to the printer stored at
// BeginDoc, whatever is selected now.
void CupsPrinter::EndDoc() {
  RequireDocument("end");
  const std::unique_ptr<Document> document = std::move(document_);
  const std::vector<off_t> pdf_ends = document->canvas->Finish();
  SubmitPdf(Dests().at(document->position), document->title, document->options, document->file->fd(),
            pdf_ends);
}

// Destroys the canvas and then its file; nothing is sent.
void CupsPrinter::Abort() { document_.reset(); }

bool CupsPrinter::Printing() { return document_ != nullptr; }

// During a document the stored page is used; otherwise the page is computed from the current
// settings.
int CupsPrinter::PageWidth() { return (document_ ? document_->page : SelectedPage()).PageWidth(); }

int CupsPrinter::PageHeight() { return (document_ ? document_->page : SelectedPage()).PageHeight(); }

Canvas& CupsPrinter::GetCanvas() {
  RequireDocument("draw on");
  return document_->canvas->GetCanvas();
}

}  // namespace zovk
