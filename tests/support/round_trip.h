// The round trip of a file the program writes: read, write, read, write, read, write. Every
// writing must read again, and the second and third writings must agree (the first may still
// settle what the file left to its reader: a default, a spelling, a line end).
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/temp_dir.h"

// Reads the file at `from` and writes what was read to `to`; "" or why it could not.
using RoundTripStep = std::function<std::string(const std::string& from, const std::string& to)>;

// Where two texts first differ, with a little of each from there ("" when they agree): a large
// file's difference shown without the whole file.
inline std::string round_trip_difference(const std::string& a, const std::string& b) {
  if (a == b) return "";
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  return "at byte " + std::to_string(at) + ": \"" + a.substr(at, 80) + "\" against \"" + b.substr(at, 80) + "\"";
}

// The round trip of the file text (written to the directory first) through step; answers the
// second writing, "" when a step failed (the failure is reported). The writings are named alike
// (w1, w2, w3 and the extension): a file that records its own name is compared with that name
// as the third's.
inline std::string round_trip_three_writings(const TempDir& dir, const std::string& text, const std::string& ext,
                                             const RoundTripStep& step) {
  const std::string names[4] = {dir / ("w0" + ext), dir / ("w1" + ext), dir / ("w2" + ext), dir / ("w3" + ext)};
  TempDir::write(names[0], text);
  for (int i = 0; i < 3; ++i) {
    const std::string why = step(names[i], names[i + 1]);
    EXPECT_EQ(why, "") << "reading " << names[i] << " and writing it again";
    if (!why.empty()) return "";
  }
  std::string second = TempDir::read(names[2]);
  for (size_t at = second.find(names[2]); at != std::string::npos; at = second.find(names[2], at))
    second.replace(at, names[2].size(), names[3]);
  EXPECT_EQ(round_trip_difference(second, TempDir::read(names[3])), "") << "the second and third writings differ";
  return second;
}

// The text with the first `from` replaced by `to`, as a user edits a file (an empty `from` adds
// `to` at the end); a `from` not in the text is reported.
inline std::string user_edit(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text + to;
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << "no \"" << from << "\" to edit";
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The text with every LF written as CR LF, as an editor of another system saves it (and as the
// grid formats end their lines).
inline std::string with_crlf(const std::string& lf) {
  std::string out;
  for (char c : lf) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}
