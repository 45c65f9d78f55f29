// What a script run through the remote-control client (tessaray-remote) answers, as the client
// prints it: "status 0x%08X (meaning)", then its error text after "error ", the script's printed
// text after "result " and its number after "number ". The scripts the tests send print the
// values of result items in a unit, each whole and in thousandths apart, since print gives six
// digits.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace remote {

// Script lines that print the value of the item at the whole path `item` in `unit`: the whole
// part, then the rest in thousandths.
inline std::string printItemValue(const std::string& item, const char* unit) {
  return "v = getnum(getid(\"" + item + "\"), \"" + unit + "\")\nprint int(v)\nprint (v - int(v)) * 1000\n";
}
// The same for the result item at `path` below "Results/".
inline std::string printValue(const std::string& path, const char* unit) { return printItemValue("Results/" + path, unit); }

struct Reply {
  bool done = false;            // status 0 (done)
  std::string printed;          // the script's printed text
  std::vector<double> numbers;  // the numbers of the printed text, in order
  // The value printed by the k-th printValue of the script.
  double value(size_t k) const {
    return 2 * k + 1 < numbers.size() ? numbers[2 * k] + numbers[2 * k + 1] / 1000 : -1;
  }
};

// The client's output read back; a missing part stays empty.
inline Reply parseReply(const std::string& out) {
  Reply r;
  r.done = out.rfind("status 0x00000000 (done)\n", 0) == 0;
  const size_t from = out.find("\nresult ");
  if (from == std::string::npos) return r;
  const size_t begin = from + 8;
  size_t end = out.find("\nnumber ", begin);
  if (end == std::string::npos) end = out.size();
  r.printed = out.substr(begin, end - begin);
  const char* p = r.printed.c_str();
  for (;;) {
    char* after = nullptr;
    const double v = std::strtod(p, &after);
    if (after == p) break;
    r.numbers.push_back(v);
    p = after;
  }
  return r;
}

// What `client --endpoint endpoint --app [options] text 'script'` prints, the program's runtime
// directory (where its socket lies) being runtimeDir.
inline std::string runScript(const std::string& client, const std::string& runtimeDir, const std::string& endpoint,
                             const std::string& script, const std::string& options = "") {
  std::string text;
  const std::string command = "XDG_RUNTIME_DIR=" + runtimeDir + " " + client + " --endpoint " + endpoint + " --app " +
                              (options.empty() ? "" : options + " ") + "text '" + script + "'";
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) text.append(buf, n);
    pclose(p);
  }
  return text;
}

}  // namespace remote
