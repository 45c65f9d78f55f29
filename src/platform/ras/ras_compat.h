// Whether a client's script may run on the server's own thread: a script that calls what needs
// the GUI thread (dialogs, prompts, motion, INPUT) may not. The check fails closed: a script that
// cannot be read, or that runs scripts nested deeper than a few levels, counts as incompatible.
#pragma once
#include <string>
#include <vector>

// keywords: upper-case names. A keyword counts wherever it occurs in a line, the line's start
// too, outside a comment that "!" starts, when no letter follows it; RESET is
// allowed on an instrument of system type 21. A line with RUNSCRIPT names, between its first pair
// of double quotes, a script that is checked the same way (opened below roots, ':' separated).
// 1 compatible, 0 not with the offending line in *line.
int ras_check_script_compatible(const std::string& path, const std::string& roots,
                                const std::vector<std::string>& keywords, int systemType, std::string* line,
                                bool scriptIsOurs = false);
