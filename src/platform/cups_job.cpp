/*
 * Creates one CUPS job and sends each PDF stored back to back in a file as one of its documents.
 * It reads them with pread, which leaves the file's offset where it was, and when any step throws
 * it cancels the job over a fresh connection.
 */
#include "platform/cups_job.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/cups_support.h"
#include "platform/printer.h"

namespace zovk {
namespace {

// Only statuses up to IPP_STATUS_OK_CONFLICTING count as success; any higher code is a failure.
bool Failed(ipp_status_t status) { return status > IPP_STATUS_OK_CONFLICTING; }

}  // namespace

void SubmitPdf(const cups_dest_t& dest, const std::string& title,
               const std::vector<std::pair<std::string, std::string>>& options, int pdf_fd,
               const std::vector<off_t>& pdf_ends) {
  // The CUPS calls take a non-const destination; the pointer is only handed on to them.
  auto* d = const_cast<cups_dest_t*>(&dest);
  const std::string queue = dest.name;
  const auto fail = [&queue](const std::string& what) {
    throw PrinterError("Unable to " + what + " on printer \"" + queue + "\": " + CupsError());
  };
  // An empty list means no PDF was completed, so no job is created.
  if (pdf_ends.empty()) throw PrinterError("Unable to send a document without pages");
  DestInfoPtr info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, d));
  if (!info) fail("read the printer's capabilities");
  CupsOptions job_options;
  for (const auto& [name, value] : options) job_options.Add(name, value);
  int job_id = 0;
  const char* job_name = title.empty() ? nullptr : title.c_str();
  if (Failed(cupsCreateDestJob(CUPS_HTTP_DEFAULT, d, info.get(), &job_id, job_name, job_options.count(),
                               job_options.get())) ||
      job_id <= 0) {
    fail("create the print job");
  }
  try {
    const char* document_name = title.empty() ? "document" : title.c_str();
    std::vector<char> block(std::size_t{1} << 16);
    off_t at = 0;
    for (std::size_t i = 0; i < pdf_ends.size(); ++i) {
      // Only the final document is sent with last = 1: with three PDFs, the third.
      const int last = i + 1 == pdf_ends.size() ? 1 : 0;
      if (cupsStartDestDocument(CUPS_HTTP_DEFAULT, d, info.get(), job_id, document_name, CUPS_FORMAT_PDF, 0,
                                nullptr, last) != HTTP_STATUS_CONTINUE) {
        fail("send the document");
      }
      // at carries over from one PDF to the next, because they lie one after another from offset
      // 0.
      while (at < pdf_ends[i]) {
        const auto wanted =
            static_cast<std::size_t>(std::min<off_t>(pdf_ends[i] - at, static_cast<off_t>(block.size())));
        // EINTR retries the read, and 0 bytes before the recorded end means the file is shorter
        // than the offsets say.
        const ssize_t n = ::pread(pdf_fd, block.data(), wanted, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw PrinterError(std::string("Unable to read the document: ") + std::strerror(errno));
        if (n == 0) throw PrinterError("Unable to read the document: it ends early");
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, block.data(), static_cast<size_t>(n)) !=
            HTTP_STATUS_CONTINUE) {
          fail("send the document");
        }
        at += n;
      }
      if (Failed(cupsFinishDestDocument(CUPS_HTTP_DEFAULT, d, info.get()))) fail("finish the print job");
    }
  } catch (...) {
    // A second connection: the default one may still be inside the unfinished document request.
    if (http_t* http =
            httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr)) {
      // The outcome of the cancel is ignored, and the first exception is rethrown.
      cupsCancelDestJob(http, d, job_id);
      httpClose(http);
    }
    throw;
  }
}

}  // namespace zovk
