#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace zovk {

// The PDF LibreOffice writes for `document`: its directory, its file name with the extension
// changed to ".pdf" (/tmp/Offer.DOCX gives /tmp/Offer.pdf).
std::string ConvertedPdfPath(const std::string& document);

// The LibreOffice command that converts `document` into a PDF beside it, without a window, on the
// user installation (profile) directory `profile_dir`.
std::vector<std::string> OfficeConversionArgv(const std::string& profile_dir, const std::string& document);

// Converts `document` with LibreOffice on the user's own profile, one conversion at a time per
// user, offline and with the profile set to fetch nothing the document links. Returns the PDF's path only
// when LibreOffice exited 0 and the PDF is there and new (it exits 0 after many failures); empty otherwise.
std::optional<std::string> ConvertOfficeDocument(ProcessRunner& processes, const std::string& document);

}  // namespace zovk
