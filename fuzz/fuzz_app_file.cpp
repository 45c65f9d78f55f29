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
#include "archive_mutator.h"
#include "fuzz_file_input.h"
#include "model/startup/abort_check.h"
#include "runtime/archive/archive_tokens.h"
#include "runtime/archive/ascii_filer.h"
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

std::string& resaved_path() {
  static std::string path = fuzz_scratch_dir() + "/resaved.app";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tb_printf = &quiet_printf;
  rt::set_error_hook(&abort_hook);
  rt::freeze_classes();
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
