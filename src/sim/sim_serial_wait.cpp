// The serial library's wait, built into the simulated devices' module from the library's own
// source: the module keeps every name to itself, and the program's static libraries are not built
// position-independent, so it cannot link them.
#include "core/system/serial_wait.cpp"
