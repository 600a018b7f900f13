#include "printing/office_conversion.h"

#include "platform/file_lock.h"
#include "platform/file_stamp.h"
#include "platform/miscutils.h"
#include "platform/temp_files.h"
#include "printing/office_link_blocking.h"

namespace zovk {
namespace {

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// A file URL for a local path: every byte but letters, digits and "-._~/" percent-encoded.
std::string FileUrl(const std::string& path) {
  ByteSet special;
  special.set();
  for (unsigned char c = 'a'; c <= 'z'; ++c) special.reset(c);
  for (unsigned char c = 'A'; c <= 'Z'; ++c) special.reset(c);
  for (unsigned char c = '0'; c <= '9'; ++c) special.reset(c);
  for (const char c : std::string_view("-._~/")) special.reset(static_cast<unsigned char>(c));
  return "file://" + PercentEncode(path, '%', special);
}

// LibreOffice's user installation: the user's own, in the program's cache directory.
std::string OfficeProfileDirectory() {
  const std::string profile = UserCacheDirectory() + "/libreoffice-profile";
  MakeOwnerOnlyDirectory(profile);
  return profile;
}

}  // namespace

std::string ConvertedPdfPath(const std::string& document) {
  const size_t slash = document.rfind('/');
  const size_t name_at = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = document.rfind('.');
  const std::string stem = dot == std::string::npos || dot < name_at ? document : document.substr(0, dot);
  return stem + ".pdf";
}

std::vector<std::string> OfficeConversionArgv(const std::string& profile_dir, const std::string& document) {
  return {"libreoffice",
          "-env:UserInstallation=" + FileUrl(profile_dir),
          "--headless",
          "--convert-to",
          "pdf",
          "-outdir",
          DirectoryOf(document),
          document};
}

std::optional<std::string> ConvertOfficeDocument(ProcessRunner& processes, const std::string& document) {
  const std::string profile = OfficeProfileDirectory();
  const std::string pdf = ConvertedPdfPath(document);
  // Two conversions on one profile make one of them fail without a word.
  const ScopedFileLock lock(profile + ".lock");
  // A document may link images and objects on any server the user can reach; none is fetched.
  BlockOfficeLinks(profile);
  const std::optional<FileStamp> before = StampFile(pdf);
  const int status = processes.RunOffline(OfficeConversionArgv(profile, document)).status;
  const std::optional<FileStamp> after = StampFile(pdf);
  if (status != 0 || !after || !after->regular_of_this_user || after == before) return std::nullopt;
  return pdf;
}

}  // namespace zovk
