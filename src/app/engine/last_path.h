#pragma once
// A last-used file path the application keeps as the default name of its file dialogs.
#include <string>

#include "runtime/char_string.h"
#include "runtime/owners.h"

class LastPath {
 public:
  // nil leaves the path as it was.
  void set(const char* path) {
    if (path) path_ = path;
  }
  const std::string& path() const { return path_; }
  bool empty() const { return path_.empty(); }
  // The application's own text of the path, which callers neither keep nor free; nil while the
  // path is empty.
  rt::CharString* text() {
    if (path_.empty()) return nullptr;
    if (!text_) text_.reset(rt::make<rt::CharString>(""));
    text_->assignSTR(path_.c_str());
    return text_.get();
  }

 private:
  std::string path_;
  rt::Owned<rt::CharString> text_;
};
