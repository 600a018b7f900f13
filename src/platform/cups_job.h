#pragma once

#include <cups/cups.h>
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace zovk {

// Hands the finished PDFs in the open file `pdf_fd`, one after the other from its start and each
// ending at its offset in `pdf_ends`, to the queue of `dest` as the documents of one job named
// `title`, with `options` as job options; they are read in blocks. Raises PrinterError with CUPS's
// error text; a job that was created before the failure is cancelled, so nothing half-sent stays
// queued.
void SubmitPdf(const cups_dest_t& dest, const std::string& title,
               const std::vector<std::pair<std::string, std::string>>& options, int pdf_fd,
               const std::vector<off_t>& pdf_ends);

}  // namespace zovk
