// What the program sends by name that nothing in it answers: the sources' sends (send_scan.h)
// looked up in the operations the classes linked into this process register, and the script
// keywords whose operation the script interface does not carry out. Linked with the program's own
// libraries and nothing else, so that what answers is what the program registers at start-up.
#pragma once
#include <string>
#include <vector>

#include "send_scan.h"

namespace sendscan {

// One entry per selector that no class answers, at the first place that sends it.
std::vector<Send> unanswered_sends(const std::string& srcDir);

// One entry per operation of the script interface that application keywords bind and that it
// does not carry out: the operation as selector, kind "keyword", the keywords that bind it as where.
std::vector<Send> unanswered_keywords();

}  // namespace sendscan
