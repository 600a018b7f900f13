/*
 * Sorts names case-insensitively under the environment's locale, held as a private locale object
 * so the process locale stays untouched. Each name gets its keys once before sorting: a wide
 * upper-cased form when the locale is multibyte and the name decodes, and a byte-wise upper-cased
 * form. The sort orders by these keys, then the names are moved back in that order.
 */
#include "platform/locale_sort.h"

#include <locale.h>
#include <wchar.h>
#include <wctype.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace zovk {
namespace {

class OwnedLocale {
 public:
  OwnedLocale() {
    // The empty name asks for the locale the environment names; if that cannot be made, the C
    // locale is tried instead.
    loc_ = ::newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (loc_ == static_cast<locale_t>(nullptr)) {
      loc_ = ::newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }
  }
  ~OwnedLocale() {
    if (loc_ != static_cast<locale_t>(nullptr)) ::freelocale(loc_);
  }
  OwnedLocale(const OwnedLocale&) = delete;
  OwnedLocale& operator=(const OwnedLocale&) = delete;
  locale_t get() const { return loc_; }

 private:
  locale_t loc_;
};

// The name upper-cased as wide characters of `loc`; empty when it does not decode.
std::optional<std::wstring> UpperWide(const std::string& name, locale_t loc) {
  // mbrtowc decodes by the calling thread's locale, so the owned locale is installed for this
  // thread only and restored before returning.
  const locale_t old = ::uselocale(loc);
  std::wstring wide;
  mbstate_t state{};
  const char* p = name.data();
  size_t left = name.size();
  bool ok = true;
  while (left > 0) {
    wchar_t wc = 0;
    const size_t n = ::mbrtowc(&wc, p, left, &state);
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
      ok = false;
      break;
    }
    // mbrtowc returns 0 for a NUL character, which still took one byte.
    const size_t used = n == 0 ? 1 : n;  // an embedded NUL byte
    wide += static_cast<wchar_t>(::towupper_l(static_cast<wint_t>(wc), loc));
    p += used;
    left -= used;
  }
  ::uselocale(old);
  if (!ok) return std::nullopt;
  return wide;
}

// Upper-cased byte by byte, for single-byte locales (the C locale among them) and for names a
// multibyte locale cannot decode.
std::string UpperBytes(const std::string& name, locale_t loc) {
  std::string up = name;
  for (char& c : up) c = static_cast<char>(::toupper_l(static_cast<unsigned char>(c), loc));
  return up;
}

bool IsMultibyte(locale_t loc) {
  const locale_t old = ::uselocale(loc);
  const bool multi = MB_CUR_MAX > 1;
  ::uselocale(old);
  return multi;
}

struct Key {
  std::optional<std::wstring> wide;
  std::string bytes;
};

}  // namespace

void SortNamesIgnoringCase(std::vector<std::string>& names) {
  const OwnedLocale loc;
  const bool multibyte = IsMultibyte(loc.get());
  std::vector<std::pair<Key, std::string>> keyed;
  keyed.reserve(names.size());
  for (std::string& name : names) {
    // Both keys are built once per name here rather than in every comparison.
    Key key{multibyte ? UpperWide(name, loc.get()) : std::nullopt, UpperBytes(name, loc.get())};
    keyed.emplace_back(std::move(key), std::move(name));
  }
  std::sort(keyed.begin(), keyed.end(), [&loc, multibyte](const auto& a, const auto& b) {
    // Names that decode come first, in collation order; the others after them, by bytes.
    if (a.first.wide.has_value() != b.first.wide.has_value()) return a.first.wide.has_value();
    if (a.first.wide) return ::wcscoll_l(a.first.wide->c_str(), b.first.wide->c_str(), loc.get()) < 0;
    // In a multibyte locale these are names that did not decode, so they are compared by plain
    // byte order rather than by collation.
    if (multibyte) return a.first.bytes < b.first.bytes;
    return ::strcoll_l(a.first.bytes.c_str(), b.first.bytes.c_str(), loc.get()) < 0;
  });
  names.clear();
  for (auto& entry : keyed) names.push_back(std::move(entry.second));
}

}  // namespace zovk
