// The object layer's one process-wide error hook. Programming errors of the object layer
// (error:, a by-name call that cannot be made, a broken contract) are handed to it with the
// object concerned. The default logs the message through tb_printf and ends the program with
// status 1; start-up installs the fatal-error report, and a caller may install a hook that only
// logs and returns, in which case the failing operation answers nil and goes on.
#pragma once
#include <cstdarg>

namespace rt {

class Object;

using ErrorHook = void (*)(Object* context, const char* fmt, va_list args);

// Installs a hook (null restores the default) and answers the previous one.
ErrorHook set_error_hook(ErrorHook hook);
ErrorHook error_hook();

void report(Object* context, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void vreport(Object* context, const char* fmt, va_list args);

void default_error_hook(Object* context, const char* fmt, va_list args);

}  // namespace rt
