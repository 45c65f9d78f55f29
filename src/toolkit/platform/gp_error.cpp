#include <cstdarg>
#include <cstdio>

#include "core/hooks.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_host.h"

// The formatted text goes to the printer as an argument, so per-cent signs in it stay as they
// are; a longer message is cut at 1,023 characters.
void gp_error(const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  tb_printf("%s", buf);
}

int gp_warningBox(const char* text) {
  GpWindowHost* host = gp_windowHost();
  return host->messageBox(host->mainWindow(), text, "Warning", GP_MB_ICONERROR);
}
