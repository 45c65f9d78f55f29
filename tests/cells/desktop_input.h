// The window's input as the desktop hands it to the interrupt checks (the toolkit's queue read
// as the start-up's window source), for tests that press keys while a loop polls for them.
#pragma once
#include <cstdint>

// Installs the source (on) or removes it.
void install_desktop_input(bool on);
// The toolkit's side (the start-up's and the toolkit's event headers do not mix).
int desktop_input_ready();
void desktop_input_read(int32_t* type, int32_t* key);
