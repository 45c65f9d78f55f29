#include "model/startup/program_entry.h"

int main(int argc, char** argv) { return tessarayMain(argc, argv); }
