// A session for tests: the interpreter state of a capturing session whose output goes to a
// temporary file, fed with script text through the input loop.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "script/interp.h"

class ScriptSession {
 public:
  explicit ScriptSession(bool interactive = false) {
    previous_ = bi::BIC;
    state_ = bi::SessionBegin(nullptr, 1, nullptr);
    bi::BIC = state_;
    out_ = std::tmpfile();
    state_->console_out = bi::bi_channel{out_, -1, 0, 0, 0};
    state_->console_in = bi::bi_channel{nullptr, -1, 0, 0, 0};
    state_->interactive = interactive;
    bi::AllocFastTab();
    bi::PrepareRun(0);
  }
  ~ScriptSession() {
    bi::SessionEnd(state_);
    bi::Free(state_);
    bi::BIC = previous_;
    std::fclose(out_);
  }
  ScriptSession(const ScriptSession&) = delete;
  ScriptSession& operator=(const ScriptSession&) = delete;

  bi::bi_state* state() { return state_; }

  // Reads the text line by line as a script file is read; answers the count of lines in error.
  int Feed(const std::string& text, int32_t file_number = 0) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    FILE* in = fmemopen(buffer.data(), text.size() ? text.size() : 1, "r");
    int errors = bi::ReadEvalLoop(in, file_number, 0);
    std::fclose(in);
    return errors;
  }

  // Everything written since the last call.
  std::string Output() {
    std::fflush(out_);
    long end = std::ftell(out_);
    std::string text(static_cast<size_t>(end), '\0');
    std::rewind(out_);
    size_t got = std::fread(text.data(), 1, text.size(), out_);
    text.resize(got);
    std::fclose(out_);
    out_ = std::tmpfile();
    state_->console_out.stream = out_;
    return text;
  }

  // The listing of the whole program.
  std::string Listing() {
    Output();
    bi::ListLines(out_, 1, bi::kEndLineNumber);
    return Output();
  }

  // Output of one line typed without a line number.
  std::string Do(const std::string& line) {
    Output();
    Feed(line + "\n", -1);
    return Output();
  }

 private:
  bi::bi_state* previous_;
  bi::bi_state* state_;
  FILE* out_;
};
