#pragma once

#include <cups/cups.h>

#include <string>
#include <utility>
#include <vector>

namespace zovk {

// Hands the finished PDF in the open file `pdf_fd` (read from its start, in blocks) to the queue
// of `dest` as one job named `title`, with `options` as job options. Raises PrinterError with CUPS's error
// text; a job that was created before the failure is cancelled, so nothing half-sent stays queued.
void SubmitPdf(const cups_dest_t& dest, const std::string& title,
               const std::vector<std::pair<std::string, std::string>>& options, int pdf_fd);

}  // namespace zovk
