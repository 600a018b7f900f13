#pragma once

// Reading back documents the printer object printed: PDF tools of poppler-utils, images made
// with gdk-pixbuf.

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix_process.h"
#include "platform/printer.h"

namespace zovk::testing {

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string ToolText(const std::vector<std::string>& argv) {
  PosixProcessRunner runner;
  std::string text;
  for (const std::string& line : runner.ReadToolOutput(argv)) text += line + "\n";
  return text;
}

// "Pages", "Page size", "Title" ... of pdfinfo.
inline std::string PdfInfo(const std::string& pdf_path, const std::string& key) {
  std::smatch m;
  const std::string text = ToolText({"pdfinfo", pdf_path});
  if (!std::regex_search(text, m, std::regex("(^|\n)" + key + ":\\s*([^\n]*)"))) return "(no " + key + ")";
  return m[2];
}

struct Word {
  std::string text;
  double x_min, y_min, x_max, y_max;  // points from the page's top-left corner
  int page;
};

// Every word of the PDF with its box (pdftotext -bbox).
inline std::vector<Word> PdfWords(const std::string& pdf_path) {
  const std::string html = ToolText({"pdftotext", "-bbox", pdf_path, "-"});
  std::vector<Word> words;
  int page = 0;
  const std::regex word(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  std::istringstream lines(html);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("<page ") != std::string::npos) ++page;
    std::smatch m;
    if (std::regex_search(line, m, word)) {
      words.push_back({m[5], std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), page});
    }
  }
  return words;
}

// pdftotext's text without what it adds or drops between glyphs: blanks, line and page breaks,
// bidi marks and zero-width joiners.
inline std::string WithoutBlanksAndMarks(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const std::string_view rest = std::string_view(text).substr(i);
    if (text[i] == ' ' || text[i] == '\n' || text[i] == '\f') continue;
    if (rest.starts_with("\u200d") || rest.starts_with("\u200e") || rest.starts_with("\u200f") ||
        (rest.starts_with("\xe2\x80") && rest.size() > 2 && static_cast<unsigned char>(rest[2]) >= 0xaa &&
         static_cast<unsigned char>(rest[2]) <= 0xae)) {
      i += 2;
      continue;
    }
    out += text[i];
  }
  return out;
}

struct PdfImage {
  int width, height;
  std::string encoding;  // "image", "jpeg", ...
  int x_ppi, y_ppi;
};

inline std::vector<PdfImage> PdfImages(const std::string& pdf_path) {
  std::vector<PdfImage> images;
  std::istringstream lines(ToolText({"pdfimages", "-list", pdf_path}));
  for (std::string line; std::getline(lines, line);) {
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    std::istringstream f(line);
    std::string page, num, type, color, comp, bpc, enc, interp, object, id;
    int w = 0, h = 0, xppi = 0, yppi = 0;
    if (f >> page >> num >> type >> w >> h >> color >> comp >> bpc >> enc >> interp >> object >> id >> xppi >>
            yppi &&
        type == "image") {
      images.push_back({w, h, enc, xppi, yppi});
    }
  }
  return images;
}

// A page rendered grey at `dpi`: the box of its dark pixels (left, top, right, bottom, in pixels,
// right and bottom exclusive); all -1 for a blank page.
struct DarkBox {
  int left = -1, top = -1, right = -1, bottom = -1;
};

inline DarkBox RenderedDarkBox(const std::string& pdf_path, int page, int dpi) {
  const std::string out = pdf_path + ".render";
  PosixProcessRunner runner;
  const std::string p = std::to_string(page);
  EXPECT_EQ(runner.Run({"pdftoppm", "-gray", "-r", std::to_string(dpi), "-f", p, "-l", p, "-singlefile",
                        pdf_path, out}),
            0);
  const std::string pgm = ReadFile(out + ".pgm");
  std::istringstream in(pgm);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();
  const size_t start = static_cast<size_t>(in.tellg());
  DarkBox box;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (static_cast<unsigned char>(pgm[start + static_cast<size_t>(y * w + x)]) >= 128) continue;
      if (box.left < 0 || x < box.left) box.left = x;
      if (box.top < 0) box.top = y;
      box.right = std::max(box.right, x + 1);
      box.bottom = y + 1;
    }
  }
  return box;
}

// A page rendered in colour at `dpi`, its pixels as 0xRRGGBB.
struct RenderedPage {
  int width = 0, height = 0;
  std::string rgb;
  std::uint32_t Pixel(int x, int y) const {
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(rgb[at])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(rgb[at + 1])) << 8) |
           static_cast<unsigned char>(rgb[at + 2]);
  }
};

// Each channel of the two 0xRRGGBB colours within `tolerance`.
inline bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift : {16, 8, 0}) {
    if (std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)) > tolerance)
      return false;
  }
  return true;
}

inline RenderedPage RenderPage(const std::string& pdf_path, int page, int dpi) {
  const std::string out = pdf_path + ".colour";
  PosixProcessRunner runner;
  const std::string p = std::to_string(page);
  EXPECT_EQ(
      runner.Run({"pdftoppm", "-r", std::to_string(dpi), "-f", p, "-l", p, "-singlefile", pdf_path, out}), 0);
  const std::string ppm = ReadFile(out + ".ppm");
  std::istringstream in(ppm);
  std::string magic;
  int max = 0;
  RenderedPage rendered;
  in >> magic >> rendered.width >> rendered.height >> max;
  in.get();
  rendered.rgb = ppm.substr(static_cast<size_t>(in.tellg()));
  EXPECT_EQ(rendered.rgb.size(),
            static_cast<size_t>(rendered.width) * static_cast<size_t>(rendered.height) * 3);
  return rendered;
}

// A w x h image of one colour written by gdk-pixbuf as `type` ("png", "jpeg", "bmp", ...).
inline std::string MakeImage(const std::string& path, int w, int h, const char* type,
                             std::uint32_t rgb = 0x000000) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
  gdk_pixbuf_fill(pixbuf, (rgb << 8) | 0xff);
  GError* error = nullptr;
  const bool ok = gdk_pixbuf_save(pixbuf, path.c_str(), type, &error, nullptr) != FALSE;
  g_object_unref(pixbuf);
  if (!ok) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
  }
  return ReadFile(path);
}

inline std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline std::string BigEndian(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// A valid PNG whose header is rewritten to claim `width` x `height` (its pixel data stays tiny).
inline std::string PngClaiming(const std::string& png, std::uint32_t width, std::uint32_t height) {
  std::string out = png;
  const size_t ihdr = out.find("IHDR");  // length(4) "IHDR" width height ... crc
  out.replace(ihdr + 4, 8, BigEndian(width) + BigEndian(height));
  out.replace(ihdr + 17, 4, BigEndian(Crc32(out.substr(ihdr, 17))));
  return out;
}

}  // namespace zovk::testing
