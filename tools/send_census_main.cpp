// Prints what the program sends by name that nothing answers, one line each: the kind ("literal",
// "intern", "table" or "keyword"), the selector or operation, and where it is sent from; then the
// counts on standard error.
//   send_census <source folder>      (the tree's src/)
#include <cstdio>

#include "send_census.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: send_census <source folder>\n");
    return 2;
  }
  const std::vector<sendscan::Send> sends = sendscan::unanswered_sends(argv[1]);
  const std::vector<sendscan::Send> keywords = sendscan::unanswered_keywords();
  for (const auto* list : {&sends, &keywords})
    for (const sendscan::Send& s : *list)
      std::printf("%s\t%s\t%s\n", s.kind.c_str(), s.selector.c_str(), s.where.c_str());
  std::fprintf(stderr, "%zu sends, %zu keyword operations unanswered\n", sends.size(), keywords.size());
  return 0;
}
