#include "toolkit/choosers/dir_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace fdlg {
namespace {

size_t utf8Length(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

bool entryIsDirectory(int dirFd, const dirent* e) {
  if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK) return e->d_type == DT_DIR;
  struct stat st;  // a link counts as what it points at
  return ::fstatat(dirFd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool matchesTemplate(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") return true;
  // Greedy scan back to the last star on a mismatch: linear in practice, never exponential.
  size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      t += utf8Length(static_cast<unsigned char>(name[t]));
    } else if (p < pattern.size() && pattern[p] == name[t]) {
      ++p, ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  if (t > name.size()) return false;  // a "?" ran past a cut character
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool DirListing::read(const std::string& dir) {
  names_.clear();
  entries_.clear();
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  int fd = ::dirfd(d);
  std::vector<Entry> raw;
  while (const dirent* e = ::readdir(d)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    size_t len = std::strlen(e->d_name);
    raw.push_back({uint32_t(names_.size()), uint32_t(len), entryIsDirectory(fd, e)});
    names_.append(e->d_name, len);
  }
  ::closedir(d);
  std::sort(raw.begin(), raw.end(), [this](const Entry& a, const Entry& b) {
    return std::string_view(names_.data() + a.offset, a.length) <
           std::string_view(names_.data() + b.offset, b.length);
  });
  entries_ = std::move(raw);
  return true;
}

std::string_view DirListing::name(size_t i) const {
  return std::string_view(names_.data() + entries_[i].offset, entries_[i].length);
}

std::vector<uint32_t> DirListing::files(std::string_view pattern) const {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (!entries_[i].dir && matchesTemplate(pattern, name(i))) out.push_back(uint32_t(i));
  return out;
}

std::vector<uint32_t> DirListing::directories() const {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].dir) out.push_back(uint32_t(i));
  return out;
}

size_t Pager::count() const {
  size_t start = first();
  return start >= items_ ? 0 : std::min(perPage_, items_ - start);
}

bool Pager::next() {
  if (page_ + 1 >= pageCount()) return false;
  ++page_;
  return true;
}

bool Pager::prev() {
  if (page_ == 0) return false;
  --page_;
  return true;
}

}  // namespace fdlg
