// A directory's entries as the file choosers show them: read once, sorted by name, narrowed by a
// name template ("*" any run, "?" one character, "*.*" everything), and shown page by page.
// Reading and narrowing stay quick for directories of tens of thousands of files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fdlg {

class DirListing {
 public:
  // The entries of the directory, "." and ".." left out; false when it cannot be read.
  bool read(const std::string& dir);
  size_t size() const { return entries_.size(); }
  std::string_view name(size_t i) const;
  bool isDirectory(size_t i) const { return entries_[i].dir; }

  // Indexes of the plain files (or of the sub-directories) whose names match the template, in
  // name order.
  std::vector<uint32_t> files(std::string_view pattern) const;
  std::vector<uint32_t> directories() const;

 private:
  struct Entry {
    uint32_t offset, length;
    bool dir;
  };
  std::string names_;  // every name, one after the other
  std::vector<Entry> entries_;
};

// Whole-name match of a template; "?" takes one UTF-8 character, "*.*" matches every name.
bool matchesTemplate(std::string_view pattern, std::string_view name);

// The pages of a list shown rows x columns at a time.
class Pager {
 public:
  Pager(size_t items, size_t perPage) : items_(items), perPage_(perPage ? perPage : 1) {}
  size_t pageCount() const { return items_ == 0 ? 1 : (items_ + perPage_ - 1) / perPage_; }
  size_t page() const { return page_; }
  // The first item of the page and the number of items on it.
  size_t first() const { return page_ * perPage_; }
  size_t count() const;
  // "Next" and "Prev": false at the last (first) page, which stays.
  bool next();
  bool prev();
  void show(size_t page) { page_ = page < pageCount() ? page : pageCount() - 1; }
  // The page that holds an item.
  size_t pageOf(size_t item) const { return item / perPage_; }

 private:
  size_t items_, perPage_, page_ = 0;
};

}  // namespace fdlg
