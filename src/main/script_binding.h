// The script interpreter bound into the program: remote clients' scripts and the scripts the
// local user runs from the desktop run through it.
#pragma once

// Installs the interpreter as the program's script service (before start-up).
void install_script_interpreter();
