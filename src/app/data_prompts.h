// The questions the data operations put to the user: a number in a range and a line of text.
// Each answers false when the user left with Escape. Scripts and tests that drive the operations
// without a desktop install their own answers in place of the toolkit's fields.
#pragma once
#include <string>

struct DataPrompts {
  // A number field under the description, starting at dflt, limited to [lo, hi].
  bool (*number)(const char* description, double dflt, double lo, double hi, double* out);
  // A text field of at most max_chars under the caption, starting at dflt; file names when
  // file_name is true.
  bool (*text)(const char* caption, const char* dflt, int max_chars, bool file_name, std::string* out);
  // A question answered Yes (true) or No; null asks with the toolkit's box.
  bool (*decide)(const char* question) = nullptr;
};

// The prompts in use; the toolkit's fields centred on the desktop unless replaced.
DataPrompts& data_prompts();
// Replaces the prompts (null: the toolkit's again) and answers the ones replaced.
DataPrompts set_data_prompts(const DataPrompts* prompts);
