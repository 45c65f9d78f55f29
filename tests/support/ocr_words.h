// The words an outside OCR program reads in the X server's screenshot, with their places on the
// screen: what a person reads there.
#pragma once
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/xvfb.h"

namespace served {

struct Word {
  std::string text;
  int x, y, w, h;
};

// The words an outside OCR program reads in a screenshot, scaled up three times (the program's
// small fonts), with their places in it; dir holds the program's picture of it.
inline std::vector<Word> ocr_words(const std::string& display, const xvfb::Xwd& shot, const std::string& dir) {
  const std::string ppm = dir + "/screen.pgm";
  std::vector<Word> out;
  // Light text (white on the title bars' blue, on the buttons' teal) as black on white, which
  // the OCR program reads best.
  {
    std::FILE* f = std::fopen(ppm.c_str(), "wb");
    if (!f) return out;
    std::fprintf(f, "P5\n%d %d\n255\n", shot.width * 3, shot.height * 3);
    std::vector<unsigned char> row(size_t(shot.width) * 3);
    for (int y = 0; y < shot.height; ++y) {
      // Plain pointers: test code is built unoptimised.
      const uint32_t* from = shot.pixels.data() + size_t(y) * size_t(shot.width);
      unsigned char* to = row.data();
      for (int x = 0; x < shot.width; ++x, to += 3) {
        const uint32_t p = from[x];
        const int luma = (299 * int((p >> 16) & 255) + 587 * int((p >> 8) & 255) + 114 * int(p & 255)) / 1000;
        to[0] = to[1] = to[2] = luma > 160 ? 0 : 255;
      }
      for (int k = 0; k < 3; ++k) std::fwrite(row.data(), 1, row.size(), f);
    }
    std::fclose(f);
  }
  std::string tsv;
  if (xvfb::run_on(display, {"tesseract", ppm, "-", "--psm", "11", "tsv"}, &tsv) != 0) return out;
  std::istringstream in(tsv);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::istringstream cols(line);
    for (std::string c; std::getline(cols, c, '\t');) f.push_back(c);
    if (f.size() < 12 || f[0] != "5" || f[11].empty()) continue;
    out.push_back({f[11], std::stoi(f[6]) / 3, std::stoi(f[7]) / 3, std::stoi(f[8]) / 3, std::stoi(f[9]) / 3});
  }
  return out;
}

inline std::string joined(const std::vector<Word>& seen) {
  std::string s;
  for (const Word& w : seen) s += w.text + " ";
  return s;
}

}  // namespace served
