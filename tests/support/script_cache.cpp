/*
 * Answers a Python script run from a folder on disk, starting the script only when no entry stands
 * under the SHA-256 of what the run depends on. The arguments are walked once for the key and the
 * direct command line, and on a miss again for a command whose outputs go to a private stage
 * folder. A successful run whose written files name neither an input nor the stage is renamed into
 * an entry, with marks in its printed text where paths stood. Hit and miss then share one ending:
 * read the entry, put the caller's paths back for the marks, copy the outputs out.
 */
#include "support/script_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "test_data.h"

namespace fs = std::filesystem;

namespace {

// ---- SHA-256 (FIPS 180-4)
struct Sha256 {
  // The state starts at the standard's initial words. hex() folds the padding into it, so one
  // object gives one digest and takes no more data afterwards.
  uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  unsigned char block[64];
  // Bytes waiting in block; below 64 between calls, since a full block is compressed at once.
  size_t fill = 0;
  uint64_t total = 0;

  // n must be 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit
  // value.
  static uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

  // Folds one 64-byte block into h. p may point straight into the caller's data: it is read byte
  // by byte, so it needs no alignment.
  void compress(const unsigned char* p) {
    static const uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    uint32_t w[64];
    // Big-endian whatever the machine's own order: the bytes 61 62 63 80 give the word 0x61626380.
    for (int i = 0; i < 16; ++i)
      w[i] = uint32_t(p[4 * i]) << 24 | uint32_t(p[4 * i + 1]) << 16 | uint32_t(p[4 * i + 2]) << 8 | p[4 * i + 3];
    // Each later word mixes those 16, 15, 7 and 2 places back. The sums must wrap modulo 2^32,
    // which the unsigned type gives.
    for (int i = 16; i < 64; ++i) {
      const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
      const uint32_t t1 = hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
      const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      // The order matters: each variable takes its neighbour's value before that neighbour is
      // overwritten.
      hh = g; g = f; f = e; e = d + t1; d = c; c = b; b = a; a = t1 + t2;
    }
    // Added to the old state, not put in its place, so that the digest depends on every block
    // before this one.
    h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += hh;
  }

  // Pieces of any size give the digest of the whole. With 60 bytes waiting, an add of 10 takes 4
  // to complete the block, compresses it and leaves 6 waiting.
  void add(const void* data, size_t n) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    total += n;
    if (fill) {
      const size_t take = std::min(n, 64 - fill);
      std::memcpy(block + fill, p, take);
      fill += take; p += take; n -= take;
      // The input is used up here and n is 0; going on would set fill to 0 and lose the waiting
      // bytes.
      if (fill < 64) return;
      compress(block);
      fill = 0;
    }
    for (; n >= 64; p += 64, n -= 64) compress(p);
    std::memcpy(block, p, n);
    fill = n;
  }
  void add(const std::string& s) { add(s.data(), s.size()); }

  std::string hex() {
    // Taken before the padding, because add() counts the padding bytes into total as well.
    const uint64_t bits = total * 8;
    const unsigned char one = 0x80, zero = 0;
    // After the 0x80 byte, zeros run up to byte 56 of a block, leaving room for the length. With
    // 60 bytes waiting the 0x80 makes 61, so zeros fill that block and 56 bytes of the next.
    add(&one, 1);
    while (fill != 56) add(&zero, 1);
    unsigned char len[8];
    for (int i = 0; i < 8; ++i) len[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    // These eight bytes bring fill from 56 to 64, which makes add() compress the last block.
    add(len, 8);
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint32_t v : h)
      for (int s = 28; s >= 0; s -= 4) out += digits[(v >> s) & 15];
    return out;
  }
};

// Leaves out as it was when the file cannot be opened. An empty file answers true with "".
bool read_bytes(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

// A length-prefixed field, so that no two different sequences of fields hash alike.
void field(Sha256& h, const std::string& s) {
  // The fields "ab", "c" go in as "2:ab1:c" and "a", "bc" as "1:a2:bc", though their plain joins
  // are equal.
  h.add(std::to_string(s.size()) + ":");
  h.add(s);
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
    closedir(d);
  }
  // readdir promises no order; without the sort the same folder could hash differently from one
  // machine to the next.
  std::sort(names.begin(), names.end());
  return names;
}

// A file's or folder's contents (folders: every name and content below, in order of name).
std::string tree_hash(const std::string& path) {
  struct stat st;
  // stat follows links, so a link hashes as what it leads to. "missing" is no 64-digit hash, so a
  // path that appears later changes the key.
  if (stat(path.c_str(), &st) != 0) return "missing";
  Sha256 h;
  if (S_ISDIR(st.st_mode)) {
    // The "dir" and "file" tags keep a folder's hash apart from that of a file.
    field(h, "dir");
    const std::vector<std::string> names = names_in(path);
    for (const std::string& n : names) {
      field(h, n);
      field(h, tree_hash(path + "/" + n));
    }
  } else {
    std::string bytes;
    if (!read_bytes(path, bytes)) return "unreadable";
    field(h, "file");
    field(h, bytes);
  }
  return h.hex();
}

// One line of path, size and modification time to the nanosecond. An absent path gets a line too,
// so its coming or going shows when two such texts are compared.
std::string stat_words(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return path + " none\n";
  return path + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec) + "\n";
}

// The interpreter and its packages: installing, upgrading or removing a package renames an entry
// of its site folder, which moves that folder's modification time.
const std::string& interpreter_fingerprint() {
  // Worked out at the first call and kept for the life of the process; the language makes this
  // first call safe between threads.
  static const std::string print = [] {
    std::error_code ec;
    // The links are resolved because the real file's name carries the version, from which the
    // library folders below are named.
    const fs::path python = fs::canonical("/usr/bin/python3", ec);
    const std::string version = python.filename().string();  // "python3.11"
    std::string words = stat_words(python.string());
    for (const std::string& dir : {"/usr/lib/" + version, "/usr/lib/" + version + "/dist-packages",
                                   std::string("/usr/lib/python3/dist-packages"), "/usr/local/lib/" + version + "/dist-packages"})
      words += stat_words(dir);
    return words;
  }();
  return print;
}

// Every .py beside the script: the modules it imports and the scripts it starts. Their bytes are
// hashed again in a process only when one of them changed size or time, or came or went.
std::string sibling_hash(const std::string& script) {
  static std::mutex lock;
  static std::map<std::string, std::pair<std::string, std::string>> known;  // folder: (stats, hash)
  const std::string dir = fs::path(script).parent_path().string();
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.empty() ? "." : dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() > 3 && n.compare(n.size() - 3, 3, ".py") == 0) names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::string stats;
  // Built from the sorted names, so the text is equal whenever no file has changed.
  for (const std::string& n : names) stats += stat_words(dir + "/" + n);
  // Guards known, and stays held while hashing, so that a second thread waits for the first one's
  // answer instead of reading the same files again.
  std::lock_guard<std::mutex> hold(lock);
  auto it = known.find(dir);
  if (it != known.end() && it->second.first == stats) return it->second.second;
  Sha256 h;
  for (const std::string& n : names) {
    field(h, n);
    field(h, tree_hash(dir + "/" + n));
  }
  known[dir] = {stats, h.hex()};
  return known[dir].second;
}

// Within single quotes the shell leaves all but the quote itself alone, so a quote closes the
// string, adds an escaped one and opens it again: it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The search goes on after the inserted text, so a `to` that contains `from` does not loop for
// ever.
void replace_all(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// stderr goes to a file so that the single pipe of popen carries stdout alone.
ScriptAnswer run_command(const std::string& command, const std::string& err_file) {
  ScriptAnswer a;
  FILE* p = popen((command + " 2>" + shell_quoted(err_file)).c_str(), "r");
  if (!p) return a;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) a.out.append(buf, n);
  const int rc = pclose(p);
  // A process ended by a signal answers 128 plus its number, as shells do: SIGKILL (9) gives 137.
  a.status = rc == -1 ? -1 : WIFEXITED(rc) ? WEXITSTATUS(rc) : 128 + WTERMSIG(rc);
  read_bytes(err_file, a.err);
  return a;
}

// The script run where its caller asked, its stderr kept in a file of its own meanwhile.
ScriptAnswer run_direct(const std::string& cache_dir, const std::string& command) {
  std::error_code ec;
  fs::create_directories(cache_dir, ec);
  std::string err = cache_dir + "/.err-XXXXXX";
  // mkstemp writes the name it chose into err and makes the file, so runs at the same time get one
  // each. The descriptor is closed because the shell opens the file by name.
  const int fd = mkstemp(err.data());
  if (fd < 0) return {};
  close(fd);
  ScriptAnswer a = run_command(command, err);
  unlink(err.c_str());
  return a;
}

// Whether any file below `path` holds one of `needles` (an answer that names where it was made
// cannot be moved elsewhere).
bool mentions(const std::string& path, const std::vector<std::string>& needles) {
  std::error_code ec;
  std::vector<fs::path> files;
  if (fs::is_directory(path, ec)) {
    for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      if (it->is_regular_file(ec)) files.push_back(it->path());
  } else if (fs::is_regular_file(path, ec)) {
    files.push_back(path);
  }
  std::string bytes;
  for (const fs::path& f : files) {
    if (!read_bytes(f.string(), bytes)) continue;
    // An empty needle is passed over, since find would report it in every file.
    for (const std::string& n : needles)
      if (!n.empty() && bytes.find(n) != std::string::npos) return true;
  }
  return false;
}

void place(const std::string& from, const std::string& to) {
  std::error_code ec;
  if (!fs::exists(from, ec)) return;
  const fs::path parent = fs::path(to).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);
  // A folder is merged into what stands at `to`: files of the same name are overwritten and others
  // stay.
  if (fs::is_directory(from, ec)) {
    fs::create_directories(to, ec);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  } else {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  }
}

// A mark reads \x01, letter, number, \x01. The closing byte keeps mark 1 from matching the start
// of mark 10.
const char kMark = '\x01';
std::string output_mark(size_t i) { return std::string(1, kMark) + "O" + std::to_string(i) + kMark; }
std::string input_mark(size_t i) { return std::string(1, kMark) + "I" + std::to_string(i) + kMark; }

}  // namespace

std::string script_cache_sha256(const std::string& bytes) {
  Sha256 h;
  h.add(bytes);
  return h.hex();
}

ScriptAnswer run_python_cached_in(const std::string& cache_dir, const std::string& script,
                                  const std::vector<ScriptArg>& args) {
  const std::string python = "/usr/bin/python3";
  Sha256 key;
  // Changing this text changes every key, so entries made before are no longer found.
  field(key, "script-cache 1");
  field(key, interpreter_fingerprint());
  // The name without its folder, so that copies of the script in different places share their
  // entries.
  field(key, fs::path(script).filename().string());
  field(key, tree_hash(script));
  field(key, sibling_hash(script));

  // Each output is written under a stand-in name in a private folder first: its own name when it
  // does not exist yet (a file's extension may matter to the script), a fixed one for a folder
  // that exists (its name is a test's temporary one).
  std::vector<std::string> inputs, outputs, stage_names;
  std::string direct = python + " " + shell_quoted(script);
  for (const ScriptArg& a : args) {
    switch (a.kind) {
      case ScriptArg::Words: {
        std::istringstream words(a.text);
        std::string w;
        struct stat st;
        // Only a word with a slash is looked up on disk, so "--rate 30" passes. A refusal returns
        // before anything has run.
        while (words >> w)
          if (w.find('/') != std::string::npos && stat(w.c_str(), &st) == 0)
            return {-1, "", "script cache: " + w + " is a path; name it with script_input or script_output\n"};
        // The letter for each kind keeps the same text given as a word and as an output from
        // making the same key.
        field(key, "w");
        field(key, a.text);
        direct += " " + a.text;
        break;
      }
      case ScriptArg::Input:
        field(key, "i");
        // Only the contents enter, so equal bytes under another path find the same entry.
        field(key, tree_hash(a.text));
        inputs.push_back(a.text);
        direct += " " + shell_quoted(a.text);
        break;
      case ScriptArg::Reads:
        field(key, "r");
        field(key, tree_hash(a.text));
        break;
      case ScriptArg::Output: {
        std::error_code ec;
        const bool folder = fs::is_directory(a.text, ec);
        const std::string name = folder ? std::string("folder") : fs::path(a.text).filename().string();
        field(key, folder ? "o-folder" : "o");
        field(key, name);
        outputs.push_back(a.text);
        stage_names.push_back(name);
        direct += " " + shell_quoted(a.text);
        break;
      }
    }
  }
  const std::string entry = cache_dir + "/" + key.hex();

  std::error_code ec;
  // An entry gets its name only by the rename below, so a folder found here is a finished one.
  if (!fs::is_directory(entry, ec)) {
    fs::create_directories(cache_dir, ec);
    // The stage lies in the cache folder itself so that the rename stays within one file system,
    // where it happens in one step.
    std::string stage = cache_dir + "/.new-XXXXXX";
    if (!mkdtemp(stage.data())) return run_direct(cache_dir, direct);
    std::vector<std::string> staged;
    std::string command = python + " " + shell_quoted(script);
    size_t o = 0, i = 0;
    // Reads has no branch, as it adds nothing to the command line. i and o follow the order in
    // which the first walk filled inputs and stage_names.
    for (const ScriptArg& a : args) {
      if (a.kind == ScriptArg::Words) {
        command += " " + a.text;
      } else if (a.kind == ScriptArg::Input) {
        command += " " + shell_quoted(inputs[i++]);
      } else if (a.kind == ScriptArg::Output) {
        // A slot folder for each output keeps two outputs of the same name apart and shows which
        // output a companion file belongs to.
        const std::string slot = stage + "/o" + std::to_string(o);
        fs::create_directories(slot, ec);
        staged.push_back(slot + "/" + stage_names[o]);
        if (stage_names[o] == "folder") fs::create_directories(staged.back(), ec);
        command += " " + shell_quoted(staged.back());
        ++o;
      }
    }
    ScriptAnswer fresh = run_command(command, stage + "/stderr");
    std::vector<std::string> needles = inputs;
    needles.push_back(stage);
    bool movable = fresh.ok();
    // The whole slot is searched, not just the named output, because companion files are copied
    // out too.
    for (const std::string& s : staged) movable = movable && !mentions(fs::path(s).parent_path().string(), needles);
    if (!movable) {
      fs::remove_all(stage, ec);
      // A failure is answered as it came, never kept; an answer that names its own paths is made
      // again where it belongs.
      return fresh.ok() ? run_direct(cache_dir, direct) : fresh;
    }
    for (std::string ScriptAnswer::*part : {&ScriptAnswer::out, &ScriptAnswer::err}) {
      std::string text = fresh.*part;
      // With staged path S, "wrote S" is kept as "wrote", a space and output mark 0, and read back
      // with the caller's own path. Staged paths go before inputs: an input path that is the
      // beginning of one would otherwise break it up.
      for (size_t k = 0; k < staged.size(); ++k) replace_all(text, staged[k], output_mark(k));
      for (size_t k = 0; k < inputs.size(); ++k) replace_all(text, inputs[k], input_mark(k));
      // This replaces the raw stderr the run left in the stage. The unnamed stream is closed at
      // the end of the statement, so the text is written out before the rename.
      std::ofstream(stage + (part == &ScriptAnswer::out ? "/stdout" : "/stderr"), std::ios::binary) << text;
    }
    // A folder cannot be renamed onto one that is not empty, and an entry holds at least its text
    // files. The later run drops its stage and answers from the entry already there.
    if (rename(stage.c_str(), entry.c_str()) != 0) fs::remove_all(stage, ec);  // another process was first
  }

  // A fresh run is read back from its entry too, so its answer takes the same path as a later hit.
  ScriptAnswer a;
  if (!read_bytes(entry + "/stdout", a.out) || !read_bytes(entry + "/stderr", a.err))
    return run_direct(cache_dir, direct);
  // An entry's time is when a run last used it: scripts/test drops the ones no run has used lately.
  utimensat(AT_FDCWD, entry.c_str(), nullptr, 0);
  // Only successful runs become entries, so the status needs no file of its own.
  a.status = 0;
  for (size_t k = 0; k < outputs.size(); ++k) {
    replace_all(a.out, output_mark(k), outputs[k]);
    replace_all(a.err, output_mark(k), outputs[k]);
    // What the script wrote beside its output (a file's companions, "OUT.truth") lands beside it.
    const std::string slot = entry + "/o" + std::to_string(k);
    for (const std::string& name : names_in(slot)) {
      const std::string beside = (fs::path(outputs[k]).parent_path() / name).string();
      place(slot + "/" + name, name == stage_names[k] ? outputs[k] : beside);
    }
  }
  // Mark k stands for the k-th input of this call, whose path may differ from the one in the run
  // that made the entry.
  for (size_t k = 0; k < inputs.size(); ++k) {
    replace_all(a.out, input_mark(k), inputs[k]);
    replace_all(a.err, input_mark(k), inputs[k]);
  }
  return a;
}

ScriptAnswer run_python_cached(const std::string& script, const std::vector<ScriptArg>& args) {
  return run_python_cached_in(test_path::script_cache, script, args);
}
