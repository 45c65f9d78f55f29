#include "toolkit/choosers/file_dialog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>
#include <cstdio>
#include <iterator>

#include "core/errors.h"

namespace fdlg {
namespace {

enum Mode { Both, OpenOnly, SaveOnly };

struct FilterRow {
  const char* description;
  const char* pattern;
  Mode mode;
};

struct TypeRow {
  std::initializer_list<int> types;
  const char* ext;
  const char* openTitle;
  const char* saveTitle;
  std::initializer_list<FilterRow> filters;
};

#define ANY_FILE {"Any File (*.*)", "*.*", OpenOnly}
#define ONE(type, ext, what, desc) \
  {{type}, ext, "Select " what " to Load", "Select " what " to Save", {{desc, ext, Both}, ANY_FILE}}

// Types 22 and 23, and any other number, take the last row.
const TypeRow kTypes[] = {
    ONE(0, "*.cfg", "Configuration File", "Configuration File (*.cfg)"),
    ONE(1, "*.app", "Application", "Application File (*.app)"),
    {{2, 15, 16, 17, 18, 20},
     "*.dat",
     "Select Data File to Load",
     "Select Data File to Save",
     {{"Binary File (*.dat)", "*.dat", Both},
      {"ASCII File (*.asc)", "*.asc", Both},
      {"CVG File (*.cvg)", "*.cvg", Both},
      {"SDF File (*.sdf)", "*.sdf", Both},
      {"Zemax File (*.zxg)", "*.zxg", SaveOnly},
      {"XYZ File (*.xyz)", "*.xyz", Both},
      ANY_FILE}},
    ONE(3, "*.mas", "Mask File", "Mask File (*.mas)"),
    {{4, 19},
     "*.zfr",
     "Select Zernikes File to Load",
     "Select Zernikes File to Save",
     {{"Zernikes File (*.zfr)", "*.zfr", Both}, {"Super Oslo File (*.zrs)", "*.zrs", SaveOnly}, ANY_FILE}},
    ONE(5, "*.rep", "Report File", "Report File (*.rep)"),
    ONE(6, "*.pat", "Pattern File", "Pattern File (*.pat)"),
    {{7, 37},
     "*.fid",
     "Select Fiducials File to Load",
     "Select Fiducials File to Save",
     {{"Fiducials File (*.fid)", "*.fid", Both}, {"Fiducials CSV File (*.csv)", "*.csv", Both}, ANY_FILE}},
    ONE(8, "*.pos", "Position File", "Position File (*.pos)"),
    ONE(9, "*.set", "Settings File", "Settings File (*.set)"),
    ONE(10, "*.geo", "Geometry File", "Geometry File (*.geo)"),
    ONE(11, "*.psf", "PSF File", "PSF File (*.psf)"),
    ONE(12, "*.scr", "Script File", "Script File (*.scr)"),
    ONE(13, "*.mdl", "Model File", "Model File (*.mdl)"),
    ONE(14, "*.rgn", "Regions File", "Regions File (*.rgn)"),
    ONE(21, "*.bmp", "Bitmap File", "Bitmap File (*.bmp)"),
    ONE(24, "*.swl", "SWLI File", "SWLI File (*.swl)"),
    ONE(25, "*.dfq", "Q-DAS Report File", "Q-DAS Report File (*.dfq)"),
    ONE(26, "*.dfd", "Q-DAS Header File", "Q-DAS Header File (*.dfd)"),
    ONE(27, "*.dfx", "Q-DAS Values File", "Q-DAS Values File (*.dfx)"),
    ONE(28, "*.tif", "TIFF File", "TIFF File (*.tif)"),
    ONE(29, "*.ftpsi", "FTPSI File", "FTPSI File (*.ftpsi)"),
    ONE(30, "*.clm", "Calibration Pixel Marker File", "Cal Marker File (*.clm)"),
    ONE(31, "*.avi", "AVI Movie File", "AVI Movie File (*.avi)"),
    ONE(32, "*.txt", "Text File", "Text File (*.txt)"),
    {{33},
     "*.syc",
     "Select System Characterization File to Use",
     "Select System Characterization File to Save",
     {{"Sys Char File (*.syc)", "*.syc", Both}, ANY_FILE}},
    {{34},
     "*.avc",
     "Select Anti-Vibration Calibration File to Use",
     "Select Anti Vibration Calibration File to Save",
     {{"Anti-Vibration Calibration File (*.avc)", "*.avc", Both}, ANY_FILE}},
    ONE(35, "*.asj", "Asphere Job File", "Asphere Job File (*.asj)"),
    ONE(36, "*.ini", "Configuration Settings File", "Configuration Settings File (*.ini)"),
    {{}, "*.*", "Select File to Load", "Select File to Save", {{"File (*.*)", "*.*", Both}}},
};
#undef ONE
#undef ANY_FILE

const TypeRow& rowOf(uint32_t type) {
  for (const TypeRow& row : kTypes)
    for (int t : row.types)
      if (uint32_t(t) == type) return row;
  return kTypes[std::size(kTypes) - 1];
}

constexpr int kZemaxFilter = 5, kOsloFilter = 2;
constexpr uint32_t kAppType = 1, kDataType = 2, kZernikeType = 4, kBitmapType = 21;
constexpr uint32_t kBaseFlags =
    OFN_ENABLESIZING | OFN_EXPLORER | OFN_ENABLEHOOK | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;

const char* const kSagError =
    "Sag Grid Width must be an odd number and smaller than the width of the data.";
const char* const kVectorError = "Must specify a vector into the Super Oslo Spreadsheet.";

// The typed name as a full path against the dialog's directory. A name without an extension
// gets the picked filter's ("*.csv" adds ".csv"), or the default one when the filter names none
// ("*.*" adds ".*", which the save takes off again).
std::string typedPath(const Session& s) {
  std::string path = joinPath(s.directory(), s.nameText());
  std::string ext = s.request().defaultExt;
  const auto& filters = s.request().filters;
  int i = s.filterIndex();
  if (i >= 1 && size_t(i) <= filters.size()) {
    const std::string& p = filters[size_t(i) - 1].pattern;
    if (p.size() > 2 && p.compare(0, 2, "*.") == 0 && p.find_first_of("*?", 2) == std::string::npos) ext = p;
  }
  if (s.request().save && namePart(path).find('.') == std::string::npos && ext.size() > 1)
    path += ext.substr(1);
  return path;
}

// A sag grid width as the number field gives it: digits only, else -1.
int32_t readSagWidth(const std::string& text) {
  if (text.empty() || text.size() > 9) return -1;
  int32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Shows the dialog again until the user's answer passes the check or the user leaves.
template <class Check>
Answer runUntilAccepted(Session& s, FileDialogUser& user, uint32_t& code, Check accept) {
  for (;;) {
    code = 0;
    s.noteShown();
    Answer a = user.run(s, code);
    if (a != Answer::Ok || accept()) return a;
  }
}

}  // namespace

bool isReadableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string joinPath(const std::string& dir, const std::string& name) {
  if ((!name.empty() && name[0] == '/') || dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string dirPart(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string namePart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string stripExtension(const std::string& name) {
  size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

int32_t typeOfFilter(const std::string& description) {
  static const struct {
    const char* description;
    int32_t type;
  } kPicked[] = {
      {"Binary File (*.dat)", 2},    {"ASCII File (*.asc)", 15},      {"CVG File (*.cvg)", 16},
      {"SDF File (*.sdf)", 17},      {"Zemax File (*.zxg)", 18},      {"XYZ File (*.xyz)", 20},
      {"Zernikes File (*.zfr)", 4},  {"Super Oslo File (*.zrs)", 19}, {"Fiducials File (*.fid)", 7},
      {"Fiducials CSV File (*.csv)", 37},
  };
  for (const auto& p : kPicked)
    if (description == p.description) return p.type;
  return kNoType;
}

void centerOver(int w, int h, const Rect& owner, const Rect& work, int& x, int& y) {
  x = owner.left + (owner.right - owner.left - w) / 2;
  if (x < work.left)
    x = work.left;
  else if (x + w > work.right)
    x = work.right - w;
  y = owner.top + (owner.bottom - owner.top - h) / 2;
  if (y < work.top)
    y = work.top;
  else if (y + h > work.bottom)
    y = work.bottom - h;
}

void Session::pickFilter(int oneBasedIndex) {
  filterIndex_ = oneBasedIndex;
  name_ = stripExtension(name_);
}

void Session::selectFiles(std::string directory, std::vector<std::string> names) {
  dir_ = std::move(directory);
  selection_ = std::move(names);
  if (selection_.size() == 1) name_ = selection_[0];
}

bool Session::sagEnabled() const {
  return request_.extra == Extra::SagWidth && filterIndex_ == kZemaxFilter;
}

bool Session::vectorEnabled() const {
  return request_.extra == Extra::OsloVector && filterIndex_ == kOsloFilter;
}

void FileDialogs::reset() {
  lastType_ = kNoType;
  lastFilterIndex_ = 0;
  lastWasOpen_ = false;
  pickedType_ = kNoType;
  sagWidth_ = -1;
  vector_ = -1;
}

void FileDialogs::init(Record& r) {
  r = Record();
}

void FileDialogs::free(Record& r) {
  r.fileNames.clear();
  r.nameCount = 0;
}

Request FileDialogs::request(uint32_t fileType, bool save) const {
  const TypeRow& row = rowOf(fileType);
  Request q;
  q.save = save;
  q.title = save ? row.saveTitle : row.openTitle;
  q.defaultExt = row.ext;
  for (const FilterRow& f : row.filters)
    if (f.mode == Both || (f.mode == SaveOnly) == save) q.filters.push_back({f.description, f.pattern});
  // The dialog starts at the filter last picked for the same type in the same direction.
  if (lastType_ == fileType && lastWasOpen_ != save) q.filterIndex = lastFilterIndex_;
  q.flags = kBaseFlags;
  if (save) {
    q.flags |= OFN_OVERWRITEPROMPT;
    if (fileType == kDataType) q.extra = Extra::SagWidth;
    if (fileType == kZernikeType) q.extra = Extra::OsloVector;
  } else {
    if (fileType == kAppType || fileType == kDataType) q.flags |= OFN_ALLOWMULTISELECT;
    if (fileType == kBitmapType) q.extra = Extra::Preview;
  }
  if (q.extra != Extra::None) q.flags |= OFN_ENABLETEMPLATE;
  return q;
}

int win_system_error_box(FileDialogUser& user, uint32_t number) {
  char text[512];
  if (!u_sys_err_lookup(number, text)) std::snprintf(text, sizeof text, "Error number not found.");
  user.message("", text);
  return 1;
}

void FileDialogs::reportFailure(uint32_t code, FileDialogUser& user) {
  // A cancel is no failure; any other code is the system's error, shown in its own words.
  if (code != 0) (void)win_system_error_box(user, code);
}

void FileDialogs::remember(const Session& s, const Record& r, bool wasOpen) {
  lastFilterIndex_ = s.filterIndex();
  lastType_ = r.fileType;
  lastWasOpen_ = wasOpen;
}

bool FileDialogs::acceptOpen(const Session& s, FileDialogUser& user) const {
  // Every typed or picked path is checked before anyone opens it: a readable plain file.
  std::vector<std::string> paths;
  if (s.selection().size() > 1) {
    for (const std::string& n : s.selection()) paths.push_back(joinPath(s.directory(), n));
  } else {
    if (s.nameText().empty()) return false;
    paths.push_back(joinPath(s.directory(), s.nameText()));
  }
  for (const std::string& p : paths)
    if (!isReadableFile(p)) {
      user.message(s.request().title, "Cannot access file " + p + ".");
      return false;
    }
  return true;
}

bool FileDialogs::acceptSave(const Session& s, FileDialogUser& user) {
  if (s.sagEnabled()) {
    sagWidth_ = readSagWidth(s.sagText());
    if (sagWidth_ < 0 || sagWidth_ % 2 == 0) {
      user.message("Sag Width Error", kSagError);
      return false;
    }
  }
  if (s.vectorEnabled()) {
    if (s.vectorText().size() != 1) {
      user.message("Super Oslo Vector Error", kVectorError);
      return false;
    }
    vector_ = static_cast<unsigned char>(s.vectorText()[0]);
  }
  if (s.nameText().empty()) return false;
  std::string path = typedPath(s);
  std::string dir = dirPart(path);
  if (!dir.empty() && !isDirectory(dir)) {
    user.message(s.request().title, "Cannot access directory " + dir + ".");
    return false;
  }
  if (isDirectory(path)) {
    user.message(s.request().title, path + " is a directory.");
    return false;
  }
  // Nothing is written over an existing file without the user's word.
  if (exists(path) && !user.ask(path + " already exists.\nDo you want to replace it?")) return false;
  const auto& filters = s.request().filters;
  int index = s.filterIndex();
  pickedType_ = index >= 1 && size_t(index) <= filters.size()
                    ? typeOfFilter(filters[size_t(index) - 1].description)
                    : int32_t(kNoType);
  return true;
}

int FileDialogs::open(Record& r, FileDialogUser& user, const Notify& tooMany) {
  Session s;
  s.request_ = request(r.fileType, false);
  s.request_.initialDir = r.initialDir;
  s.filterIndex_ = s.request_.filterIndex > 0 ? s.request_.filterIndex : 1;
  s.dir_ = r.initialDir;
  // A name offered by the caller stands in the name line.
  s.request_.defaultName = r.fileBuf;
  s.name_ = r.fileBuf;
  r.fileBuf.clear();
  bool multi = (s.request_.flags & OFN_ALLOWMULTISELECT) != 0;
  for (;;) {
    r.nameCount = 0;
    uint32_t code = 0;
    s.showPreview_ = showPreview_;
    Answer a = runUntilAccepted(s, user, code, [&] { return acceptOpen(s, user); });
    // However the dialog ended, the box stays as the user left it.
    if (s.request_.extra == Extra::Preview) showPreview_ = s.showPreview_;
    if (a != Answer::Ok) {
      if (a == Answer::Fail) reportFailure(code, user);
      return 0;
    }
    remember(s, r, true);
    r.fileNames.clear();
    int selected = int(s.selection().size());
    if (selected <= 1 || !multi) {
      std::string path = joinPath(s.directory(), selected == 1 ? s.selection()[0] : s.nameText());
      r.fileBuf = path;
      r.fileNames.push_back(namePart(path));
      r.nameCount = 1;
      break;
    }
    if (selected > kMaxNames) {
      if (tooMany) tooMany(selected, kMaxNames);
      continue;
    }
    r.fileBuf = s.directory();
    r.fileNames = s.selection();
    r.nameCount = selected;
    break;
  }
  r.chosenType = kNoType;
  r.sagWidth = -1;
  r.osloVector = -1;
  return 1;
}

int FileDialogs::save(Record& r, FileDialogUser& user) {
  Session s;
  s.request_ = request(r.fileType, true);
  s.request_.initialDir = r.initialDir;
  s.request_.defaultName = r.fileBuf;
  s.filterIndex_ = s.request_.filterIndex > 0 ? s.request_.filterIndex : 1;
  s.dir_ = r.initialDir;
  s.name_ = r.fileBuf;
  uint32_t code = 0;
  Answer a = runUntilAccepted(s, user, code, [&] { return acceptSave(s, user); });
  if (a != Answer::Ok) {
    if (a == Answer::Fail) reportFailure(code, user);
    return 0;
  }
  r.fileBuf = typedPath(s);
  // "*.*" as the default extension gave a bare name ".*"; that is no part of the name.
  if (s.request_.defaultExt == "*.*" && r.fileBuf.size() >= 2 &&
      r.fileBuf.compare(r.fileBuf.size() - 2, 2, ".*") == 0)
    r.fileBuf.resize(r.fileBuf.size() - 2);
  remember(s, r, false);
  r.fileNames.assign(1, namePart(r.fileBuf));
  r.nameCount = 1;
  r.chosenType = pickedType_;
  r.sagWidth = sagWidth_;
  r.osloVector = vector_;
  return 1;
}

int FileDialogs::present(const Request& q, std::string& chosen, FileDialogUser& user) {
  Session s;
  s.request_ = q;
  s.dir_ = q.initialDir;
  s.name_ = q.defaultName;
  uint32_t code = 0;
  Answer a = runUntilAccepted(s, user, code, [&] { return q.save ? acceptSave(s, user) : acceptOpen(s, user); });
  if (a != Answer::Ok) {
    if (a == Answer::Fail) reportFailure(code, user);
    return 0;
  }
  chosen = q.save ? typedPath(s) : joinPath(s.directory(), s.selection().size() == 1 ? s.selection()[0] : s.nameText());
  return 1;
}

namespace {

int gLeft = -1, gTop = -1;
FileDialogUser* gUser = nullptr;
FileDialogs gWide, gNarrow;

// Without a user every dialog is cancelled.
struct NoUser : FileDialogUser {
  Answer run(Session&, uint32_t&) override { return Answer::Cancel; }
  void message(const std::string&, const std::string&) override {}
  bool ask(const std::string&) override { return false; }
};

FileDialogUser& user() {
  static NoUser none;
  return gUser ? *gUser : none;
}

}  // namespace

void win_dialog_remember_pos(int left, int top) {
  gLeft = left;
  gTop = top;
}

void win_dialog_place(int w, int h, const Rect& owner, const Rect& work, int& x, int& y) {
  if (gLeft != -1 && gTop != -1) {
    x = gLeft;
    y = gTop;
    return;
  }
  centerOver(w, h, owner, work, x, y);
}

void forgetDialogPosition() {
  gLeft = gTop = -1;
}

void setFileDialogUser(FileDialogUser* u) {
  gUser = u;
}

FileDialogUser* fileDialogUser() { return gUser; }

int win_file_dialog_reset_w() { return gWide.reset(), 1; }
int win_file_dialog_reset_a() { return gNarrow.reset(), 1; }
int win_file_dialog_init_w(Record& r) { return FileDialogs::init(r), 1; }
int win_file_dialog_init_a(Record& r) { return FileDialogs::init(r), 1; }
int win_file_dialog_open_w(Record& r, const FileDialogs::Notify& n) { return gWide.open(r, user(), n); }
int win_file_dialog_open_a(Record& r, const FileDialogs::Notify& n) { return gNarrow.open(r, user(), n); }
int win_file_dialog_save_w(Record& r) { return gWide.save(r, user()); }
int win_file_dialog_save_a(Record& r) { return gNarrow.save(r, user()); }
int win_file_dialog_free_w(Record& r) { return FileDialogs::free(r), 1; }
int win_file_dialog_free_a(Record& r) { return FileDialogs::free(r), 1; }
int win_file_dialog_unicode_os() { return 1; }

int present_system_file_dialog(const u_file_dialog_request* r, char* chosen, size_t size) {
  if (!r || !chosen || !size) return 0;
  Request q;
  q.save = !r->open;
  q.title = r->title;
  if (r->default_ext[0]) q.defaultExt = std::string("*.") + r->default_ext;
  // (description, pattern) pairs of zero-terminated texts, ended by an empty text.
  for (const char* p = r->filter; *p && p < r->filter + sizeof r->filter;) {
    Filter f;
    f.description = p;
    p += f.description.size() + 1;
    if (p >= r->filter + sizeof r->filter) break;
    f.pattern = p;
    p += f.pattern.size() + 1;
    q.filters.push_back(std::move(f));
  }
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd)) q.initialDir = cwd;
  q.defaultName = r->file_name;
  std::string path;
  if (!gNarrow.present(q, path, user())) return 0;
  std::snprintf(chosen, size, "%s", path.c_str());
  return 1;
}

}  // namespace fdlg
