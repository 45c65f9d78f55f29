/*
 * Keeps the state of a print panel in step with its button presses, and lists the places a print
 * can go. A press is first checked against the boxes that are active, then a Range panel adjusts
 * its index range, and then the handler for the panel's kind changes the rest. The Data and Source
 * handlers pass buttons they don't treat specially on to the Std one. HUGE_VAL in first_ or last_
 * means an empty field, for which the range bound is used. The destination list comes from running
 * an external lister and filtering its output.
 */
#include "toolkit/choosers/print_panel_state.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <sstream>

extern char** environ;

namespace fdlg {

PrintPanelState::PrintPanelState(PanelKind kind, bool imageBgWhite)
    : kind_(kind), imageBgWhite_(imageBgWhite), first_(HUGE_VAL), last_(HUGE_VAL) {
  reset();
  if (kind_ == PanelKind::Range) rangeReset();
}

bool PrintPanelState::active(PanelBox box) const {
  switch (box) {
    case PanelBox::ImageFormat: return imageFormatActive_;
    case PanelBox::BackgroundColor: return bgActive_;
    case PanelBox::DataFormat: return dataFormatActive_;
    case PanelBox::DataButton: return kind_ != PanelKind::Std && dataButtonActive_;
    case PanelBox::Range: return rangeActive_;
  }
  return false;
}

// Leaves bgActive_, the bounds and the index limits as they are; pressData switches the background
// box back on itself after calling this.
void PrintPanelState::reset() {
  if (kind_ == PanelKind::Range) {
    rangeReset();
    rangeDeactivate();
  }
  if (kind_ != PanelKind::Std) {
    image_ = true;
    dataFormat_ = 0;
    dataFormatActive_ = false;
  }
  printer_ = true;
  imageFormatActive_ = false;
  tif_ = false;
  white_ = true;
}

void PrintPanelState::press(PanelButton b) {
  // A button of an inactive box cannot be pressed.
  switch (b) {
    case PanelButton::Tif: case PanelButton::Bmp:
      if (!imageFormatActive_) return;
      break;
    case PanelButton::Color: case PanelButton::White:
      if (!bgActive_) return;
      break;
    case PanelButton::Columns: case PanelButton::Tabs: case PanelButton::Commas:
      if (!dataFormatActive_) return;
      break;
    case PanelButton::Image: case PanelButton::Data:
      if (kind_ == PanelKind::Std || (b == PanelButton::Data && !dataButtonActive_)) return;
      break;
    case PanelButton::All: case PanelButton::Selected:
      if (kind_ != PanelKind::Range || !rangeActive_) return;
      break;
    default:
      break;
  }
  // The range is handled before the general dispatch because Image and Data also change the rest
  // of the panel and must go on to pressData. All and Selected concern the range alone and return
  // here; pressing the one already latched changes nothing.
  if (kind_ == PanelKind::Range) {
    if (b == PanelButton::Image) rangeDeactivate();
    // With no index above 0 there is no data to pick a range from, so the range box stays
    // inactive.
    if (b == PanelButton::Data && maxIndex_ > 0) rangeActivate();
    if (b == PanelButton::All && !all_) return rangeReset();
    if (b == PanelButton::Selected && !selected_) return rangeEnable();
  }
  if (kind_ == PanelKind::Source) return pressSource(b);
  if (kind_ != PanelKind::Std) return pressData(b);
  pressStd(b);
}

// Unlike pressStd and pressData, switching between image and data or printer and file leaves
// white_ alone here. The image format box is active just while an image goes to a file.
void PrintPanelState::pressSource(PanelButton b) {
  switch (b) {
    case PanelButton::Defaults: reset(); break;
    case PanelButton::Image:
      image_ = true;
      imageFormatActive_ = !printer_;
      break;
    case PanelButton::Data:
      image_ = false;
      imageFormatActive_ = false;
      break;
    case PanelButton::Printer:
      printer_ = true;
      if (image_) imageFormatActive_ = false;
      break;
    case PanelButton::File:
      printer_ = false;
      if (image_) imageFormatActive_ = true;
      break;
    default: pressStd(b);
  }
}

void PrintPanelState::pressStd(PanelButton b) {
  switch (b) {
    case PanelButton::Defaults: reset(); break;
    case PanelButton::Printer:
      printer_ = true;
      imageFormatActive_ = false;
      white_ = true;
      break;
    case PanelButton::File:
      printer_ = false;
      imageFormatActive_ = true;
      // Each press of File puts back the start-up background, replacing a colour picked earlier.
      pushFileBackground();
      break;
    case PanelButton::Tif: tif_ = true; break;
    case PanelButton::Bmp: tif_ = false; break;
    case PanelButton::Color: white_ = false; break;
    case PanelButton::White: white_ = true; break;
    case PanelButton::Columns: dataFormat_ = 0; break;
    case PanelButton::Commas: dataFormat_ = 1; break;
    case PanelButton::Tabs: dataFormat_ = 2; break;
    default: break;
  }
}

void PrintPanelState::pressData(PanelButton b) {
  switch (b) {
    case PanelButton::Defaults:
      reset();
      bgActive_ = true;
      white_ = true;
      break;
    case PanelButton::Image:
      image_ = true;
      dataFormatActive_ = false;
      bgActive_ = true;
      // printer_ is kept while Data is shown, so returning to Image has to work out again whether
      // the format box applies and which background goes with the destination.
      if (!printer_) {
        imageFormatActive_ = true;
        pushFileBackground();
      } else {
        white_ = true;
      }
      break;
    case PanelButton::Data:
      image_ = false;
      imageFormatActive_ = false;
      bgActive_ = false;
      dataFormatActive_ = true;
      break;
    case PanelButton::Printer:
      printer_ = true;
      if (image_) {
        imageFormatActive_ = false;
        white_ = true;
      }
      break;
    case PanelButton::File:
      printer_ = false;
      if (image_) {
        imageFormatActive_ = true;
        pushFileBackground();
      }
      break;
    default: pressStd(b);
  }
}

void PrintPanelState::rangeReset() {
  all_ = true;
  rangeDisable();
}

// Selecting starts the fields at the full bounds, so Selected gives the same numbers as All until
// a field is changed.
void PrintPanelState::rangeEnable() {
  all_ = false;
  selected_ = true;
  editable_ = true;
  first_ = rangeMin_;
  last_ = rangeMax_;
}

void PrintPanelState::rangeDisable() {
  selected_ = false;
  first_ = last_ = HUGE_VAL;
  editable_ = false;
}

// all_ is not touched: leaving a Selected range this way ends with neither button latched. The
// empty fields then make minNumber and maxNumber fall back to the bounds, and a later press of All
// or Selected works because neither is latched.
void PrintPanelState::rangeDeactivate() {
  rangeDisable();
  rangeActive_ = false;
}

void PrintPanelState::minIndex(int32_t n) {
  minIndex_ = n;
  rangeMinimum(n);
}

void PrintPanelState::maxIndex(int32_t n) {
  maxIndex_ = n;
  // No data is left to print, so the panel is forced back to the image, with the boxes that belong
  // to it.
  if (n <= 0) {
    dataButtonActive_ = false;
    dataFormatActive_ = false;
    rangeDeactivate();
    image_ = true;
    if (!printer_) imageFormatActive_ = true;
    bgActive_ = true;
    return;
  }
  dataButtonActive_ = true;
  if (!image_) {
    dataFormatActive_ = true;
    rangeActivate();
  }
  rangeMaximum(n);
}

void PrintPanelState::rangeMinimum(double v) {
  rangeMin_ = v;
  // A new bound overwrites whatever stood in the field, typed values included.
  if (selected_) first_ = v;
}

void PrintPanelState::rangeMaximum(double v) {
  rangeMax_ = v;
  if (selected_) last_ = v;
}

void PrintPanelState::enableRange() {
  rangeActivate();
  rangeEnable();
}

// Each end is tested against its own bound and ignored alone if it fails: with bounds 0 to 10, the
// pair (-3, 8) leaves first_ as it was and sets last_ to 8. Under All the numbers are stored but
// not used.
void PrintPanelState::firstIndexLastIndex(double first, double last) {
  if (first >= rangeMin_) first_ = first;
  if (last <= rangeMax_) last_ = last;
}

void PrintPanelState::typeFirst(double v) {
  if (editable_) first_ = v;
}

void PrintPanelState::typeLast(double v) {
  if (editable_) last_ = v;
}

double PrintPanelState::minNumber() const {
  return all_ || first_ == HUGE_VAL ? rangeMin_ : first_;
}

double PrintPanelState::maxNumber() const {
  return all_ || last_ == HUGE_VAL ? rangeMax_ : last_;
}

int32_t PrintPanelState::firstIndex() const {
  // Truncation goes toward zero: 2.9 gives 2 and -2.9 gives -2.
  return int32_t(std::trunc(minNumber()));
}

int32_t PrintPanelState::lastIndex() const {
  return int32_t(std::trunc(maxNumber()));
}

std::vector<std::string> parseDestinations(const std::string& listing) {
  std::vector<std::string> out;
  std::istringstream in(listing);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line.size() > 127) continue;
    // Refusing blanks also means that no listed queue can pass for the "PDF file" entry, which
    // contains one.
    bool plain = true;  // a queue name has no blanks, controls or slashes
    for (unsigned char c : line)
      if (c <= ' ' || c == 0x7F || c == '/' || c == '#') plain = false;
    if (plain) out.push_back(line);
  }
  return out;
}

std::vector<std::string> printDestinations(const char* lister) {
  std::vector<std::string> out;
  int pipeFds[2];
  // Close-on-exec keeps both pipe ends from leaking into the lister; its standard output is a dup2
  // copy, which stays open across the exec.
  if (lister && ::pipe2(pipeFds, O_CLOEXEC) == 0) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    char* argv[] = {const_cast<char*>(lister), const_cast<char*>("-e"), nullptr};
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, lister, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string listing;
    char buf[4096];
    ssize_t n;
    // read reports the end only when all write ends are closed, which is why the parent closes its
    // own before this loop. Reading stops once about 1 MiB is gathered, so endless output cannot
    // fill memory.
    while (spawned == 0 && (n = ::read(pipeFds[0], buf, sizeof buf)) > 0 && listing.size() < (1u << 20))
      listing.append(buf, size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    // The child is reaped whatever it printed, and its listing counts only after a normal exit
    // with status 0; output from a lister that failed or was killed is dropped.
    if (spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0)
      out = parseDestinations(listing);
  }
  out.push_back(kPdfDestination);
  return out;
}

}  // namespace fdlg
