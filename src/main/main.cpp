#include "core/text/string_util.h"
#include "main/display_desktop.h"
#include "main/instrument_binding.h"
#include "main/library_startup.h"
#include "main/program_hooks.h"
#include "main/script_binding.h"
#include "model/startup/program_entry.h"
#include "platform/present/x11_presenter.h"
#include "toolkit/platform/gp_print_host.h"

int main(int argc, char** argv) {
  // The display back end: the X display named by $DISPLAY, unless the program runs in the
  // background; otherwise windows live in memory only.
  bool background = false;
  for (int i = 1; i < argc; ++i)
    if (strxcmp(argv[i], "-backgroundMode") == 0) background = true;
  // On a display, the desktop shows the main window; elsewhere it has none.
  install_display_desktop(present::install_display_presenter(background));
  // Printing renders through cairo and goes to the system spooler; tests install their own hosts.
  static GpCairoPrintHost print_host{PrintSettings{}};
  gp_setPrintHost(&print_host);
  // Scripts that remote clients send run in the interpreter.
  install_script_interpreter();
  // The instrument: the acquisition system of the configuration's calibration file.
  install_instrument_binding();
  // The library's start-up builds the tables of the layers above it.
  install_library_startup_steps();
  // Lower layers' calls up to the layers above them.
  install_program_hooks();
  return tessarayMain(argc, argv);
}
