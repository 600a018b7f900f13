#pragma once

#include <cups/cups.h>

#include <string>
#include <utility>
#include <vector>

namespace zovk {

// Hands a finished PDF to the queue of `dest` as one job named `title`, with `options` as job
// options. Raises PrinterError with CUPS's error text; a job that was created before the failure
// is cancelled, so nothing half-sent stays queued.
void SubmitPdf(const cups_dest_t& dest, const std::string& title,
               const std::vector<std::pair<std::string, std::string>>& options, const std::string& pdf);

}  // namespace zovk
