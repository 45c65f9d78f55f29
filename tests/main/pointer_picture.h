// The pointer's picture as the X server shows it, read apart from the program's own headers
// (whose names the X headers also use).
#pragma once
#include <string>
#include <vector>

// Its width, its height and its pixels; empty when the server cannot say.
std::vector<unsigned long> pointer_picture(const std::string& display);
