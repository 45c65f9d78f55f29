// Byte-order reversal for the big-endian data files.
#pragma once

// Reverses one item of 2, 4 or 8 bytes in place. Any other size is a programming error: the
// diagnostic is printed and the process ends at once.
void u_swap_bytes(void* item, int size);
