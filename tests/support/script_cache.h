// Runs a Python reference script or fixture writer once per distinct input for the machine: both
// build flavours, every test process and every later clone start the same scripts on the same
// inputs hundreds of times, and the interpreter's start-up with numpy is most of what each run
// costs.
//
// An answer (the script's exit status, what it printed to stdout and to stderr, and every path it was
// told to write) is kept under a key that covers everything it depends on: the script's bytes,
// the bytes of every other .py file beside it (the modules it may import or start), the words of
// its command line, the bytes of each file or folder it reads, the names of the paths it writes,
// and the interpreter and its installed packages. The script still computes every answer; the
// cache only spares running it again on the very same input.
//
// The caller names each path on the command line by what the script does with it:
//   script_input(p)   a file or folder the script reads (its bytes enter the key, not its name)
//   script_output(p)  a file or folder the script writes (the answer is copied there)
//   script_reads(p)   a file or folder the script reads without its name on the command line
//                     (one it finds beside an input, or one another input names)
// Plain words ("--rate 30", several words in one string are fine) go in as they are; a word that
// names an existing path is refused, since its bytes would not be in the key. A script whose
// answer depends on anything else (the time, the environment, the working directory) is run with
// run_shell instead.
//
// Only a run that succeeds is kept. An entry is written in a private folder and renamed into
// place, so concurrent processes never see half of one; the first to finish wins and every other
// takes its entry, so all of them see the same answer.
#pragma once
#include <string>
#include <vector>

struct ScriptArg {
  enum Kind { Words, Input, Output, Reads };
  ScriptArg(const char* words) : kind(Words), text(words) {}
  ScriptArg(std::string words) : kind(Words), text(std::move(words)) {}
  ScriptArg(Kind k, std::string t) : kind(k), text(std::move(t)) {}
  Kind kind;
  std::string text;
};

inline ScriptArg script_input(std::string path) { return ScriptArg(ScriptArg::Input, std::move(path)); }
inline ScriptArg script_output(std::string path) { return ScriptArg(ScriptArg::Output, std::move(path)); }
inline ScriptArg script_reads(std::string path) { return ScriptArg(ScriptArg::Reads, std::move(path)); }

struct ScriptAnswer {
  int status = -1;  // the script's exit status (0: success); -1 when it could not be started
  std::string out;  // what it wrote to stdout
  std::string err;  // and to stderr
  bool ok() const { return status == 0; }
  std::string text() const { return out + err; }
};

// Runs `/usr/bin/python3 script args...` or takes its answer from the cache (TS_SCRIPT_CACHE).
ScriptAnswer run_python_cached(const std::string& script, const std::vector<ScriptArg>& args);

// The same with the cache in `cache_dir` (the helper's own test keeps one of its own).
ScriptAnswer run_python_cached_in(const std::string& cache_dir, const std::string& script,
                                  const std::vector<ScriptArg>& args);

// The lower-case hex SHA-256 of `bytes` (the cache's key function).
std::string script_cache_sha256(const std::string& bytes);
