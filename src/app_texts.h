#pragma once

// The program's names and the texts that more than one subsystem shows.

#include <string>

namespace zovk {

inline constexpr char AppVersion[] = ZOVK_VERSION;  // the CMake project version
inline constexpr char AppTitle[] = "Quillora for Linux";
inline constexpr char UserAgent[] = "ZOVK/" ZOVK_VERSION "(Linux)";
inline constexpr char ConfigFileName[] = "zovk4.config";
inline constexpr char UrlSchemePrefix[] = "quilloraiv:";
inline constexpr char ErrorCaption[] = "Quillora Error";
inline constexpr char RegistrationErrorCaption[] = "ZOVK Error";
inline constexpr char AboutCaption[] = "About Quillora for Linux";
inline constexpr char ErrorReportTitle[] = "Error Report - Quillora Processor";

// A string list's text for a missing position.
inline std::string ListIndexError(long index) {
  return "List index (" + std::to_string(index) + ") out of bounds";
}

inline std::string MissingPrinterMessage(const std::string& name) {
  return "The specified printer name \"" + name + "\" does not exist or is not installed in this machine.";
}

}  // namespace zovk
