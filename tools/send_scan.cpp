#include "send_scan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace sendscan {

namespace {

struct Literal {
  std::string text;
  size_t at;   // offset of the opening quote
  size_t end;  // offset just past the closing quote of the last of adjacent literals
  int line;
};

// The string literals of a source with comments, character literals and raw strings skipped;
// escapes are kept as written (an operation name has none).
std::vector<Literal> literals(std::string_view s, std::string* code) {
  std::vector<Literal> out;
  code->assign(s.size(), ' ');
  int line = 1;
  size_t i = 0;
  auto copy = [&](size_t k) {
    if (s[k] == '\n') ++line;
    (*code)[k] = s[k];
  };
  while (i < s.size()) {
    const char c = s[i];
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      i += 2;
      while (i + 1 < s.size() && !(s[i] == '*' && s[i + 1] == '/')) line += s[i++] == '\n';
      i += 2;
    } else if (c == 'R' && i + 1 < s.size() && s[i + 1] == '"' &&
               (i == 0 || !(std::isalnum(static_cast<unsigned char>(s[i - 1])) || s[i - 1] == '_'))) {
      const size_t open = s.find('(', i);
      if (open == std::string_view::npos) break;
      const std::string close = ")" + std::string(s.substr(i + 2, open - i - 2)) + "\"";
      const size_t end = s.find(close, open);
      const size_t stop = end == std::string_view::npos ? s.size() : end + close.size();
      for (; i < stop; ++i) line += s[i] == '\n';
    } else if (c == '\'' || c == '"') {
      const size_t open = i++;
      std::string text;
      while (i < s.size() && s[i] != c && s[i] != '\n') {
        if (s[i] == '\\' && i + 1 < s.size()) text += s[i++];
        text += s[i++];
      }
      ++i;
      (*code)[open] = c;
      if (c != '"') continue;
      // Adjacent literals are one text: the literal before this one, with only blanks and
      // comments (already blank in code) between them, takes it in.
      size_t k = open;
      while (k > 0 && std::isspace(static_cast<unsigned char>((*code)[k - 1]))) --k;
      if (!out.empty() && k > 0 && k == out.back().end) {
        out.back().text += text;
        out.back().end = i;
      } else {
        out.push_back({text, open, i, line});
      }
      (*code)[i - 1] = c;
    } else {
      copy(i++);
    }
  }
  return out;
}

// The code just after an offset, blanks dropped, at most n characters.
std::string after(const std::string& code, size_t at, size_t n) {
  std::string out;
  for (size_t k = at; k < code.size() && out.size() < n; ++k)
    if (!std::isspace(static_cast<unsigned char>(code[k]))) out += code[k];
  return out;
}

// The code just before an offset, blanks dropped, at most n characters.
std::string before(const std::string& code, size_t at, size_t n) {
  std::string out;
  for (size_t k = at; k > 0 && out.size() < n;) {
    const char c = code[--k];
    if (!std::isspace(static_cast<unsigned char>(c))) out.insert(out.begin(), c);
  }
  return out;
}

bool ends_with(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The innermost bracket open around an offset ('{', '(' or '['; 0 at the top) and, for '(', the
// name of the function called.
char enclosing(const std::string& code, size_t at, std::string* name) {
  int depth = 0;
  for (size_t k = at; k > 0;) {
    const char c = code[--k];
    if (c == ')' || c == ']' || c == '}') {
      ++depth;
    } else if (c == '(' || c == '[' || c == '{') {
      if (depth > 0) {
        --depth;
        continue;
      }
      if (c == '(') {
        size_t e = k;
        while (e > 0 && std::isspace(static_cast<unsigned char>(code[e - 1]))) --e;
        size_t b = e;
        while (b > 0 && (std::isalnum(static_cast<unsigned char>(code[b - 1])) || code[b - 1] == '_')) --b;
        *name = code.substr(b, e - b);
      }
      return c;
    }
  }
  return 0;
}

// The helpers of the tree that send the operation named by a text argument. A new helper of that
// kind goes in here, so that what it sends is checked too.
constexpr std::string_view kByNameHelpers[] = {"send", "appSend", "set_sel", "text_of", "appNumber", "cal_number",
                                               "motion", "call"};

// Operations named, not sent: the method an error report names, the aspect of a change.
constexpr std::string_view kNamedOnly[] = {"error(", "subclassResponsibility(", "notImplemented(",
                                           "doesNotRecognize(", "masterModelNilInMethod(", "changed("};

// Registrations and selector literals of the run time's own templates, not sends.
constexpr std::string_view kRegistrations[] = {"TS_OP(",   "TS_PART_OP(", "TS_PART_FIELD_OP(", "TS_TEXT_OP(",
                                               "TS_FACTORY(", "OpDef{",    "::op<",             "rt::op<",
                                               "class_op<"};

// The file interns or looks up texts it does not spell out: names that come from its tables.
bool interns_names(const std::string& code) {
  for (std::string_view call : {"intern(", "find_sel("}) {
    for (size_t at = code.find(call); at != std::string::npos; at = code.find(call, at + 1)) {
      size_t k = at + call.size();
      while (k < code.size() && std::isspace(static_cast<unsigned char>(code[k]))) ++k;
      if (k < code.size() && code[k] != '"' && code[k] != ')') return true;
    }
  }
  return false;
}

}  // namespace

bool operation_shaped(std::string_view t) {
  if (t.empty() || !std::islower(static_cast<unsigned char>(t[0]))) return false;
  bool marked = false;
  char last = 0;
  for (char c : t) {
    const bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == ':';
    if (!ok || (c == ':' && last == ':')) return false;
    marked |= c == ':' || std::isupper(static_cast<unsigned char>(c));
    last = c;
  }
  return marked;
}

std::vector<Send> scan_text(std::string_view text, const std::string& file) {
  std::string code;
  const std::vector<Literal> lits = literals(text, &code);
  const bool tables = interns_names(code);
  std::vector<Send> out;
  for (const Literal& l : lits) {
    const std::string pre = before(code, l.at, 40);
    const std::string post = after(code, l.end, 2);
    const std::string where = file + ":" + std::to_string(l.line);
    // A fragment of a name put together in code is not a name.
    if (l.text.empty() || ends_with(pre, "+") || (!post.empty() && post[0] == '+')) continue;
    bool registration = false;
    for (std::string_view r : kRegistrations) registration |= ends_with(pre, r);
    if (registration) continue;
    if (ends_with(pre, "sel<")) {
      bool named = false;
      for (std::string_view n : kNamedOnly)
        named |= ends_with(pre, std::string(n) + "rt::sel<") || ends_with(pre, std::string(n) + "sel<");
      if (!named) out.push_back({l.text, "literal", where});
    } else if (ends_with(pre, "intern(") || ends_with(pre, "find_sel(")) {
      out.push_back({l.text, "intern", where});
    } else if (tables && operation_shaped(l.text)) {
      // A row of a table ({..., "name", ...}) or the argument of a helper that sends it.
      std::string name;
      const char open = enclosing(code, l.at, &name);
      bool sent = open == '{' && (ends_with(pre, "{") || ends_with(pre, ",")) &&
                  (post.empty() || post[0] == ',' || post[0] == '}');
      if (open == '(')
        for (std::string_view h : kByNameHelpers) sent |= name == h;
      if (sent) out.push_back({l.text, "table", where});
    }
  }
  return out;
}

std::vector<Send> scan_tree(const std::string& dir) {
  std::vector<std::string> files;
  std::vector<std::string> folders{""};
  while (!folders.empty()) {
    const std::string rel = folders.back();
    folders.pop_back();
    DIR* d = opendir((dir + "/" + rel).c_str());
    if (!d) continue;
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      const std::string path = rel.empty() ? n : rel + "/" + n;
      struct stat st {};
      if (stat((dir + "/" + path).c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode))
        folders.push_back(path);
      else if (ends_with(n, ".cpp") || ends_with(n, ".h") || ends_with(n, ".inc"))
        files.push_back(path);
    }
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  std::vector<Send> out;
  for (const std::string& f : files) {
    std::ifstream in(dir + "/" + f, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<Send> more = scan_text(text.str(), f);
    out.insert(out.end(), more.begin(), more.end());
  }
  return out;
}

}  // namespace sendscan
