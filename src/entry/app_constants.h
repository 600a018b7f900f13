/*
 * Compile-time program name, version, settings file name, URL scheme prefix and error caption.
 */
#pragma once

namespace zovk {

inline constexpr char AppVersion[] = "4.0.18.601";
inline constexpr char AppTitle[] = "Quillora for Linux";
inline constexpr char ConfigFileName[] = "zovk4.config";
inline constexpr char UrlSchemePrefix[] = "quilloraiv:";
inline constexpr char ErrorCaption[] = "Quillora Error";

}  // namespace zovk
