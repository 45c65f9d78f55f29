/*
 * Keeps the current hook in one global pointer that is never null, since null is replaced by the
 * default, so reports call it unchecked. The variadic report only packs its arguments for vreport,
 * which calls the hook.
 */
#include "runtime/error_hook.h"

#include <cstdio>
#include <cstdlib>

#include "core/hooks.h"

namespace rt {
namespace {
ErrorHook g_hook = &default_error_hook;
}

ErrorHook set_error_hook(ErrorHook hook) {
  ErrorHook old = g_hook;
  g_hook = hook ? hook : &default_error_hook;
  return old;
}

ErrorHook error_hook() { return g_hook; }

void vreport(Object* context, const char* fmt, va_list args) { g_hook(context, fmt, args); }

void report(Object* context, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vreport(context, fmt, ap);
  va_end(ap);
}

void default_error_hook(Object*, const char* fmt, va_list args) {
  char text[2048];
  std::vsnprintf(text, sizeof text, fmt, args);
  tb_printf("%s\n", text);
  std::fflush(nullptr);
  std::exit(1);
}

}  // namespace rt
