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

// The round trip of the file text (written to the directory first) through step; answers the
// second writing, "" when a step failed (the failure is reported).
inline std::string round_trip_three_writings(const TempDir& dir, const std::string& text, const std::string& ext,
                                             const RoundTripStep& step) {
  const std::string names[4] = {dir / ("given" + ext), dir / ("one" + ext), dir / ("two" + ext),
                                dir / ("three" + ext)};
  TempDir::write(names[0], text);
  for (int i = 0; i < 3; ++i) {
    const std::string why = step(names[i], names[i + 1]);
    EXPECT_EQ(why, "") << "reading " << names[i] << " and writing it again";
    if (!why.empty()) return "";
  }
  const std::string second = TempDir::read(names[2]);
  EXPECT_EQ(second, TempDir::read(names[3])) << "the second and third writings differ";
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

// The text with every line end a CR LF, as an editor of another system saves it.
inline std::string with_crlf(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}
