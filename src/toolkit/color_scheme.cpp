#include "toolkit/color_scheme.h"

// Black on white until the colour map installs the user's scheme.
colorScheme currentColorScheme = {0, 0, 1};
