// Lexer, parser and listing over arbitrary script text: every line is read as from a script
// file in a session that only parses (no command, immediate statement or shell escape runs),
// the stored program is listed, and the listing is read back and listed again. With
// FUZZ_SCRIPT_ROUNDTRIP set in the environment, a second listing that differs from the first
// is a failure too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "script/interp.h"

namespace {

// Reads the text as one script file, or line by line so that no count of erroneous lines ends
// the reading early. lossy tells that a string literal was cut (too long or not terminated),
// after which a listing need not read back the same.
std::string ListingOf(const uint8_t* data, size_t size, bool by_line, bool* lossy) {
  bi::bi_state* s = bi::SessionBegin(nullptr, 1, nullptr);
  if (!s) return {};
  bi::BIC = s;
  char* messages = nullptr;
  size_t messages_size = 0;
  FILE* sink = open_memstream(&messages, &messages_size);
  if (!sink) {
    bi::SessionEnd(s);
    bi::Free(s);
    bi::BIC = nullptr;
    return {};
  }
  s->console_out = bi::bi_channel{sink, -1, 0, 0, 0};
  s->parse_only = 1;
  std::string listing;
  if (bi::AllocFastTab() == 0 && bi::PrepareRun(0) == 0 && size > 0) {
    size_t start = 0;
    while (start < size) {
      size_t end = size;
      if (by_line) {
        const void* nl = std::memchr(data + start, '\n', size - start);
        if (nl) end = static_cast<size_t>(static_cast<const uint8_t*>(nl) - data) + 1;
      }
      FILE* in = fmemopen(const_cast<uint8_t*>(data + start), end - start, "r");
      if (!in) break;
      bi::ReadEvalLoop(in, 0, 0);
      std::fclose(in);
      start = end;
    }
    bi::ListLines(sink, 1, bi::kEndLineNumber);
    char* text = nullptr;
    size_t length = 0;
    FILE* out = open_memstream(&text, &length);
    if (out) {
      s->exact_numbers = 1;
      if (!bi::WorkspaceEmpty()) bi::ListLines(out, 1, bi::kEndLineNumber);
      s->exact_numbers = 0;
      std::fclose(out);
      listing.assign(text, length);
      std::free(text);
    }
  }
  bi::SessionEnd(s);
  bi::Free(s);
  bi::BIC = nullptr;
  std::fclose(sink);
  *lossy = messages && (std::strstr(messages, "String not terminated.") || std::strstr(messages, "String too long."));
  std::free(messages);
  return listing;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bool lossy = false, relisted_lossy = false;
  std::string first = ListingOf(data, size, false, &lossy);
  std::string second = ListingOf(reinterpret_cast<const uint8_t*>(first.data()), first.size(), true, &relisted_lossy);
  if (std::getenv("FUZZ_SCRIPT_ROUNDTRIP") && !lossy && first != second) std::abort();
  return 0;
}
