// The application-file loader over arbitrary bytes: no crash, no leak, no sanitizer report. Every
// file it accepts is taken down the paths a loaded application goes: saved again (and that file
// must load), its layout as read deep-copied, and the layout and application released as the
// desktop releases them. The real application classes are linked in, and the corpus holds files of each
// family written by the program's own saver (tools/app_file_seeds).
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/application_file.h"
#include "core/hooks.h"
#include "fuzz_file_input.h"
#include "model/startup/abort_check.h"
#include "runtime/archive_tokens.h"
#include "runtime/ascii_filer.h"
#include "runtime/class.h"
#include "runtime/error_hook.h"

namespace {

int quiet_printf(const char*, ...) { return 0; }

// Loading and saving report only programming errors to the hook: any report is a finding.
void abort_hook(rt::Object*, const char*, va_list) { std::abort(); }

// A class that cannot be copied is refused by deepCopy through the error hook; nothing else may be.
void copy_hook(rt::Object*, const char* fmt, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, fmt, args);
  if (!std::strstr(text, "Method: |deepCopy|") || !std::strstr(text, "cannot be copied")) std::abort();
}

void release(App* app, AppVwCfg* cfg) {
  cfg->freeFrontConfigs();
  cfg->free();
  app->free();
}

void release_layout(rt::Object* root) {
  static_cast<AppVwCfg*>(root)->freeFrontConfigs();
  root->free();
}

// The layout as the file holds it, before an application is bound to it: deep-copied, then the
// copy and the original released by their own classes.
void deep_copy(const uint8_t* data, size_t size) {
  rt::ReadResult r = rt::archive_read_bytes(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!r.root || !r.root->is<AppVwCfg>()) std::abort();  // the loader took what the reader refuses
  rt::ErrorHook keep = rt::set_error_hook(&copy_hook);
  rt::Object* copy = r.root->deepCopy();
  rt::set_error_hook(keep);
  if (copy) {
    if (!copy->is<AppVwCfg>()) std::abort();
    release_layout(copy);
  }
  release_layout(r.root);
}

// The saver flushes its file to the disk: on a memory file system, where that costs nothing, when
// there is one.
std::string& resaved_path() {
  static std::string path = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/ts_fuzz_" +
                            std::to_string(getpid()) + ".resaved.app";
  return path;
}

// ---- the structure-aware mutator

struct Span {
  size_t at, len;
  char letter;  // of a typed token; '*' for a counted text
};

// The typed tokens and counted texts of the bytes, up to the first malformed token.
std::vector<Span> spans_of(const std::string& bytes) {
  std::vector<Span> out;
  rt::archive::TokenReader reader(bytes);
  rt::archive::Token t;
  std::string err;
  for (;;) {
    const size_t at = bytes.size() - reader.left();
    if (!reader.next(t, err) || t.type == rt::archive::TokenType::End) break;
    if (t.type == rt::archive::TokenType::Typed)
      out.push_back({at, t.text.size() + 1, t.letter});
    else if (t.type == rt::archive::TokenType::Text && !t.nullText)
      out.push_back({at, size_t(t.text.data() + t.text.size() - bytes.data()) - at, '*'});
  }
  return out;
}

// The lines of the records (every line after the header).
std::vector<std::string> records_of(const std::string& bytes, std::string* header) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    end = end == std::string::npos ? bytes.size() : end + 1;
    lines.push_back(bytes.substr(start, end - start));
    start = end;
  }
  if (lines.empty()) return lines;
  *header = lines.front();
  lines.erase(lines.begin());
  return lines;
}

std::string edge_number(char letter, std::string_view old, std::minstd_rand& rng) {
  if (letter == 'd' || letter == 'f' || letter == 'e') {
    static const char* const reals[] = {"0", "-1", "1e308", "-1e308", "nan", "inf", "-0", "4.9e-324", "65536"};
    return reals[rng() % std::size(reals)];
  }
  const long long v = std::strtoll(std::string(old).c_str(), nullptr, 10);
  const long long edges[] = {0, 1, -1, v + 1, v - 1, 2 * v, 255, 32767, 65535, 2147483647, -2147483647 - 1, 4294967295LL};
  return std::to_string(edges[rng() % std::size(edges)]);
}

size_t mutate_structure(std::string& s, std::minstd_rand& rng) {
  const std::vector<Span> spans = spans_of(s);
  std::string header;
  std::vector<std::string> records = records_of(s, &header);
  switch (rng() % 6) {
    case 0:
    case 1: {  // one token changed: a reference, a class, a text or a number
      if (spans.empty()) return 0;
      const Span& a = spans[rng() % spans.size()];
      std::string with;
      if (a.letter == '@') {
        with = "@" + std::to_string(rng() % (records.size() + 3));
      } else if (a.letter == '#' || a.letter == '*') {
        std::vector<const Span*> same;
        for (const Span& b : spans)
          if (b.letter == a.letter) same.push_back(&b);
        const Span& b = *same[rng() % same.size()];
        with = s.substr(b.at, b.len);
      } else if (std::strchr("cCsSiIlLfde", a.letter)) {
        with = std::string(1, a.letter) + edge_number(a.letter, std::string_view(s).substr(a.at + 1, a.len - 1), rng);
      } else {
        return 0;
      }
      s.replace(a.at, a.len, with);
      return s.size();
    }
    case 2: {  // two references made one: a record reached twice, or from the wrong place
      std::vector<const Span*> refs;
      for (const Span& b : spans)
        if (b.letter == '@' && s.compare(b.at, b.len, "@0") != 0) refs.push_back(&b);
      if (refs.size() < 2) return 0;
      const Span& a = *refs[rng() % refs.size()];
      const Span& b = *refs[rng() % refs.size()];
      s.replace(a.at, a.len, s.substr(b.at, b.len));
      return s.size();
    }
    default: {  // a record dropped, doubled or moved
      if (records.size() < 2) return 0;
      const size_t i = 1 + rng() % (records.size() - 1), j = 1 + rng() % (records.size() - 1);
      const unsigned how = rng() % 3;
      if (how == 0)
        records.erase(records.begin() + long(i));
      else if (how == 1)
        records.insert(records.begin() + long(j), records[i]);
      else
        std::swap(records[i], records[j]);
      s = header;
      for (const std::string& r : records) s += r;
      return s.size();
    }
  }
}

}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
  std::minstd_rand rng(seed);
  if (rng() % 4) {
    std::string s(reinterpret_cast<const char*>(data), size);
    const size_t n = mutate_structure(s, rng);
    if (n && n <= maxSize) {
      std::memcpy(data, s.data(), n);
      return n;
    }
  }
  return LLVMFuzzerMutate(data, size, maxSize);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tb_printf = &quiet_printf;
  rt::set_error_hook(&abort_hook);
  rt::freeze_classes();
  std::atexit([] { unlink(resaved_path().c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzz_input_file(data, size);
  if (!path) return 0;
  App* app = nullptr;
  AppVwCfg* cfg = nullptr;
  rt::CharString* why = loadAppFrom(path, &app, &cfg);
  userAbortFlag = 0;
  if (why) {
    if (app || cfg) std::abort();  // a refused file hands nothing back
    why->free();
    return 0;
  }
  if (!app || !cfg) std::abort();
  // What was accepted saves, and what it saves loads again.
  const std::string& again = resaved_path();
  if (rt::CharString* failed = saveAppTo(app, cfg, again.c_str())) {
    failed->free();
    std::abort();
  }
  App* app2 = nullptr;
  AppVwCfg* cfg2 = nullptr;
  if (rt::CharString* refused = loadAppFrom(again.c_str(), &app2, &cfg2)) {
    refused->free();
    std::abort();  // the saver wrote what the loader refuses
  }
  userAbortFlag = 0;
  release(app2, cfg2);
  deep_copy(data, size);
  release(app, cfg);
  return 0;
}
