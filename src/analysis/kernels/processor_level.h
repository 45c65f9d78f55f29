// What the processor offers the kernels' copies built for wider vectors, read once for the
// process: 2 with AVX-512 (the foundation, byte and word, doubleword and quadword, vector length
// and conflict extensions: all that the 512-bit copies may use), 1 with AVX2, 0 with neither or on
// another processor family. Each kernel keeps its own choice below this for its tests.
#pragma once

int processor_vector_level();
