// Label comparison for the label paths of settings files and scripts.
#pragma once

// 1 when the two texts are equal ignoring letter case, blanks, colons and slashes, else 0.
int labels_match(const char* a, const char* b);
