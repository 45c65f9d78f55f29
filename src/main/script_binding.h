// The script interpreter bound into the program: remote clients' scripts run through it.
#pragma once

// Installs the interpreter as the program's script service (before start-up).
void install_script_interpreter();
