#include <cstdio>
#include <cstring>

// The program's entry; for now it can only tell its version.
int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  std::printf("Tessaray Version 1.0.0\n");
  return 0;
}
