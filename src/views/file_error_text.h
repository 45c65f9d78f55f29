// The words every view uses for a file it cannot open or write: the file manager's own, as its
// dialogs say them.
#pragma once
#include <string>

// The file manager's text for a system error number (the system's own text when no file manager
// is linked in).
std::string file_error_text(int err);
