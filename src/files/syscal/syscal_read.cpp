// Reading the system calibration file: the table of entries, the entry loop with its message
// limit, and the completeness checks and derived defaults at the end. The whole file is read into
// memory first (bounded), so every reader works on a buffer with free look-ahead, the same for a
// file and for a "+" entry. The lexical rules and value readers are in syscal_reader.h, the entry
// handlers in one file per topic.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/numeric/numeric_util.h"
#include "files/syscal/syscal.h"
#include "files/syscal/syscal_lex.h"
#include "files/syscal/syscal_reader.h"
#include "files/text_io.h"

using namespace syscal_reading;

namespace syscal_read_local {

// Pairs the word that starts an entry with the function that reads the rest of it.
struct Entry {
  const char* word;
  Handler handler;
};

// Several words may share a handler, which is passed the word and so can tell them apart. A word
// must also be known to syscal_is_keyword, or syscal_next_keyword refuses it before this table is
// searched.
const Entry kEntries[] = {
    {"abswavemeter", h_abswavemeter}, {"adc", h_adc},
    {"axiscomp_a", h_axiscomp},       {"axiscomp_b", h_axiscomp},
    {"axiscomp_p", h_axiscomp},       {"axiscomp_r", h_axiscomp},
    {"axiscomp_t", h_axiscomp},       {"axiscomp_x", h_axiscomp},
    {"axiscomp_y", h_axiscomp},       {"axiscomp_z", h_axiscomp},
    {"camera", h_camera},             {"diffdiskfraction", h_stage_real},
    {"diffdiskrate", h_stage_real},   {"dynwavegen", h_dynwavegen},
    {"encodedradiusscale", h_radius_scale}, {"ftpavg_k0", h_ftp},
    {"ftpavgk0", h_ftp},              {"ftpdisper", h_ftp},
    {"ftpdmicenter", h_ftp},          {"ftpdmiscale", h_ftp},
    {"ftpimagerot", h_ftp},           {"ftplog", h_ftp},
    {"ftpmaterials", h_ftp},          {"ftpsiinvertdata", h_stage_real},
    {"ftpsys", h_ftp},                {"ftpsysinitper", h_ftp},
    {"ftptemperature", h_ftp},        {"ftptiltcenter", h_ftp},
    {"ftpzerogageper", h_ftp},        {"ftpzeroptpos", h_ftp},
    {"ignoredualbrushmotor", h_flag}, {"ignorefocusndw", h_flag},
    {"ignorelaps", h_flag},           {"ignorepzt", h_flag},
    {"ignorewand", h_flag},           {"ignorezoom", h_flag},
    {"instrcomm", h_instr_comm},      {"instrname", h_instr_name},
    {"intfradiusscale", h_radius_scale}, {"invertdata", h_invert},
    {"light", h_light},               {"llc", h_llc},
    {"macaddress", h_mac},            {"motionctrl", h_motion},
    {"nointensavg", h_flag},          {"nommag", h_mags},
    {"pendentmenu", h_pendant},       {"pidvals_a", h_pidvals},
    {"pidvals_b", h_pidvals},         {"pidvals_p", h_pidvals},
    {"pidvals_r", h_pidvals},         {"pidvals_t", h_pidvals},
    {"pidvals_x", h_pidvals},         {"pidvals_y", h_pidvals},
    {"pidvals_z", h_pidvals},         {"pifoc", h_pifoc},
    {"pifocpolarity", h_pifoc_polarity}, {"pifoctype", h_pifoc},
    {"posinstr", h_posinstr},         {"pztid", h_pifoc},
    {"pztpwr", h_pztpwr},             {"radcrvfoccal", h_stage_real},
    {"radcrvpwrcal", h_stage_real},   {"ramp", h_ramp},
    {"remote", h_remote},             {"ringspot", h_flag},
    {"rqienczoombacklash", h_enczoom}, {"rqienczoomcalfile", h_enczoom},
    {"rqienczoomconfig", h_enczoom},  {"rqienczoomproglim", h_enczoom},
    {"rqienczoomstdmags", h_enczoom}, {"rqienczoomwandlim", h_enczoom},
    {"scancal", h_scancal},           {"sdccal", h_sdccal},
    {"sleeptimeout", h_sleep},        {"sysmag", h_mags},
    {"tempsensor", h_tempsensor},     {"touchscreen", h_flag},
    {"turret", h_turret},             {"unit", h_unit},
    {"version", h_version},           {"wmcomm", h_wm},
    {"wmmaxbuckets", h_wm},           {"wmmonopd", h_wm},
    {"wmsysgain", h_wm},              {"wmtunerange", h_wm},
    {"wmtunerate", h_wm},             {"xaxisbacklash", h_stage_real},
    {"yaxisbacklash", h_stage_real},  {"zaxisbacklash", h_stage_real},
    {"zaxiscal", h_stage_real},       {"zcanclosedloop", h_stage_real},
    {"zencoder", h_stage_real},       {"zoom", h_zoom},
};

Handler entry_handler(const std::string& w) {
  for (const Entry& e : kEntries)
    if (w == e.word) return e.handler;
  // A system type's model name is an entry by itself: "vexor10" gives 10 and so h_system. A
  // keyword such as "matrox", which is in neither table, gives -1 here and ends as a null handler.
  if (syscal_word_value(kSysCalSystemWords, w.c_str()) > 0) return h_system;
  return nullptr;
}

// Runs after the whole file is read, because entries may come in any order. It stops at the first
// gap that counts as an error; the gaps reported by tb_printf without a return are notices and let
// the reading succeed.
int completeness(Reader& r) {
  sysInfo* si = r.si;
  int st = si->system_type, bt = si->board_type;
  // The comma operator prints the message first and then yields the error code, so each check
  // below fits in one return.
  auto missing = [](const char* m) { return syscal_read_msg("%s", m), ERR_SB_CALFILE_INCOMPLETE; };
  if (st == 0) return missing("Missing system type info.");
  if (!r.seenVersion) return missing("Missing frame grabber and instrument board Version info.");
  // Boards 0, 5 and 9 ("none", "tarn" and "notneeded") pass without an InstrComm entry.
  if (bt != 0 && bt != 5 && bt != 9 && !r.seenComm) return missing("Missing InstrComm info.");
  if (u_one_of(st, {14, 16, 17}) && !r.seenInvert) return missing("Missing InvertData info.");
  if (bt == 8 && !r.seenComm) return missing("Missing MAC Address for CAN bus.");
  if (st == 16 && !si->motionConfig) tb_printf("Missing MotionCtrl info.\n");
  // Types 19 and 30 ("kvl" or "kvlms", and "kvlcan") need both wave monitor entries. These two
  // messages go straight to tb_printf, so they carry no heading and are not counted, yet they
  // still fail the reading.
  if (st == 19 || st == 30) {
    if (!r.seenWmComm)
      return tb_printf("Calibration file missing wave monitor comm info\n"),
             ERR_SB_CALFILE_INCOMPLETE;
    if (!r.seenWmOpd)
      return tb_printf("Calibration file missing wave monitor OPD info\n"),
             ERR_SB_CALFILE_INCOMPLETE;
  }
  if (u_one_of(st, {27, 32, 33}) && !r.seenWmGain) tb_printf("Calibration file missing system gain.\n");
  // The bad pixels may come from a list or from a file, but not from both.
  if (r.seenBadList && r.seenBadFile)
    return syscal_read_msg("Bad Camera pixels specified twice using: camera bad or bpixels and "
                           "camera bpix"),
           ERR_SB_CALFILE_INVALID;
  // Either the board or the system type can call for the target: board 3 ("rqi") does so with any
  // system, while type 23 ("rqican") does so with any board.
  if (!r.seenTarget && (bt == 3 || u_one_of(st, {23, 25, 26, 30, 33})))
    return missing("Missing LLCTarget info.");
  if (si->frameGrabberType != kGrabberNone && si->cameraType == kCameraUnknown)
    return missing("Missing Camera Type info.");
  if ((bt == 1 || bt == 5) && r.wavelengths == 0) return missing("Missing Light info.");
  if (u_one_of(st, {5, 7, 11, 13, 16, 20, 22, 28, 31, 34}) && !r.seenPifoc)
    return missing("Missing PIFOC info.");
  return 0;
}

// Corrects the record instead of refusing it. syscal_read_record calls this after it has tested
// the message count, so the messages here are printed but the reading still returns 0.
void motor_plausibility(sysInfo* si) {
  if (si->board_type != kBoardCan && si->zoom == 2) {
    syscal_read_msg("This instrument cannot have a motorized zoom.");
    si->zoom = 0;
  }
  // On these systems any turret or zoom setting other than 0 is cleared when the dual brush motor
  // is absent, whereas the test above clears only zoom 2. The two tests exclude each other by
  // board type, so a zoom is reported at most once.
  if (si->board_type == kBoardCan &&
      (si->system_type == kSystemLumivex22 || si->system_type == kSystemLumivex31) &&
      !si_has_dual_brush_motor(si)) {
    if (si->turret != 0) {
      syscal_read_msg("This instrument cannot have a motorized turret, no dual brush motor board.");
      si->turret = 0;
      si->turret2 = 1;
    }
    if (si->zoom != 0) {
      syscal_read_msg("This instrument cannot have a motorized zoom, no dual brush motor board.");
      si->zoom = 0;
    }
  }
}

// The file's bytes, CR LF line ends read as LF as a text-mode read gives them.
int load_file(const char* path, std::string& out) {
  WholeFile read = u_read_whole_file(path, kSysCalMaxFileBytes, &out);
  switch (read.status) {
    case WholeFile::kRead:
      break;
    case WholeFile::kCannotOpen:
      return syscal_read_msg("Cannot open file for reading."), ERR_CANT_READ_FILE;
    case WholeFile::kTooLarge:
      return syscal_read_msg("File too large."), ERR_CANT_READ_FILE;
    case WholeFile::kNotRegular:
      // A device gets this extra line and then falls through to the common message, which gives
      // the reason for the failure.
      if (std::strcmp(read.kind, "a device") == 0) tb_printf("sb_readCal attempt from terminal device\n");
      [[fallthrough]];
    case WholeFile::kFailed:
      return syscal_read_msg("Cannot read the file: %s.", read.why().c_str()), ERR_CANT_READ_FILE;
  }
  std::string norm;
  norm.reserve(out.size());
  // A CR is dropped only when an LF follows: "a\r\nb\rc" becomes "a\nb\rc". The length test keeps
  // a CR that is the last byte and stops the look-ahead at the end of the text.
  for (size_t i = 0; i < out.size(); ++i)
    if (!(out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n')) norm += out[i];
  out.swap(norm);
  return 0;
}

// The token scanner never takes a line end, so this is what moves the entry loop on. It also
// discards whatever the entry left unread, such as a comment after "#".
void skip_line(Reader& r) {
  while (r.pos < r.n && r.p[r.pos] != '\n') ++r.pos;
  if (r.pos < r.n) ++r.pos;
}

}  // namespace syscal_read_local

int syscal_reading::syscal_open_file(const char* name, int digit, std::string* full_path, std::string* text) {
  char head[1008];
  const char* given = (name && *name) ? name : tb_get_host_suffix_name(digit);
  // The heading first holds the name as given, so that a failed search reports what was asked for;
  // once the file is found, the full path replaces it.
  std::snprintf(head, sizeof head, "file \"%s\":\n", given);
  syscal_msg_set_head2(head);
  const char* found = nullptr;
  if (int e = tb_find_config_file(given, &found)) {
    syscal_read_msg("Cannot access file.");
    return e;
  }
  char full[261];
  std::snprintf(full, sizeof full, "%s", found);
  std::snprintf(head, sizeof head, "file \"%s\":\n", full);
  syscal_msg_set_head2(head);
  tb_printf("Reading system calibration file: \"%s\"\n", full);
  if (int e = syscal_read_local::load_file(full, *text)) return e;
  *full_path = full;
  return 0;
}

// The light-level ranges a board gets where its file gives fewer pairs than it has.
void syscal_llc_range_defaults(int32_t board, int32_t system, int32_t camera, sysLlcSet* l, int given) {
  // The bounds are stored in 16 bits, so 65535, used for the CAN board, is the largest that fits.
  auto set = [](sysLlcSet& s, int lo, int hi) { s.rangeLow = uint16_t(lo), s.rangeHigh = uint16_t(hi); };
  // The parameter given counts the pairs already read, and those are kept: a "vktr" board with one
  // pair keeps l[0] and gets 0 to 100 in l[1]. A board without a case is left unchanged.
  switch (board) {
    case kBoardRqi: case kBoardHlf:
      if (given == 0) set(l[0], 10, 159);
      break;
    case kBoardTarn: case kBoardNotNeeded:
      // This branch and the next set the range whatever given says. An "rwx" system gets 2 to 800
      // with the kCameraDgFly1024 camera and 2 to 532 with another.
      if (system == kSystemRwx)
        set(l[0], 2, camera == kCameraDgFly1024 ? 800 : 532);
      else if (board == kBoardNotNeeded)
        set(l[0], 10, 159);
      else if (given == 0) set(l[0], 0, 4095);
      break;
    case kBoardFtp:
      if (given == 0) set(l[0], 0, 3685);
      break;
    case kBoardVktr:
      if (given == 0) set(l[0], 0, 4095);
      if (given < 2) set(l[1], 0, 100);
      break;
    case kBoardCan:
      if (given == 0) set(l[0], 0, 65535);
      if (given < 2) set(l[1], 0, 65535);
      break;
    default:
      break;
  }
}

// The entry loop: an unrecognised word stops the reading at once, end of file inside an entry
// ends it with ERR_EOF, any other failing entry is followed by its line number and the next
// line is read, until the message limit.
static int read_stream(Reader& r) {
  int result = 0;
  for (;;) {
    // The value readers do nothing while an error is held, so it must be cleared or one bad entry
    // would silence the entries after it.
    r.err = 0;
    ++r.entry;
    bool eof = false;
    // An empty word means a blank line, a comment or the end of the text; such a line passes
    // without error but still raises r.entry.
    std::string w = syscal_next_keyword(r, &eof);
    if (r.err == ERR_SB_CALFILE_SYNTAX) return ERR_SB_CALFILE_SYNTAX;
    if (!w.empty()) {
      Handler h = syscal_read_local::entry_handler(w);
      // The word is a keyword but cannot start an entry. Unlike an unrecognised word, this costs
      // only the one line, and the loop goes on.
      if (!h) {
        r.fail(ERR_SB_CALFILE_SYNTAX, "Unexpected token.");
      } else {
        int e = h(r, w);
        // A handler may report by its return value or through r.err; an error already in r.err
        // wins.
        if (e && !r.err) r.err = e;
        // Lack of memory ends the reading, except in the "pidvals_" entries, where it is treated
        // like another failed entry.
        if (r.err == ERR_NO_MEM && w.rfind("pidvals_", 0) != 0) return ERR_NO_MEM;
      }
    }
    // Holds the outcome of the latest entry only, so a good entry overwrites an earlier failure.
    // That failure is not lost: it printed at least the line message below, and the caller tests
    // the count.
    result = r.err;
    if (result == ERR_EOF) return result;
    if (result) syscal_read_msg("Error in line %d.", r.entry);
    // The latest entry may have succeeded even though the limit is reached, so a zero result is
    // turned into an error here.
    if (syscal_msg_count() >= kSysCalMessageLimit) return result ? result : ERR_SB_CALFILE_INVALID;
    if (eof) break;
    syscal_read_local::skip_line(r);
    if (r.pos >= r.n) break;
  }
  return result;
}

// A name works in three ways: "+DEFAULTS" only resets the record, another name starting with "+"
// applies one entry to the record as it stands, and the rest, null included, read a file into a
// reset record.
int syscal_read_record(sysInfo* si, const char* name) {
  // Reals are read with strtod, whose decimal mark follows the locale; under one with a decimal
  // comma, "0.5" would stop after the 0.
  CNumericLocale c_locale;
  syscal_msg_begin("Error(s) reading system calibration ", "info:\n");
  // Must come before the general "+" case, where "DEFAULTS" would be refused as no keyword.
  if (name && std::strcmp(name, "+DEFAULTS") == 0) {
    syscal_reset(si);
    return 0;
  }
  Reader r;
  r.si = si;
  if (name && name[0] == '+') {
    char head[1008];
    std::snprintf(head, sizeof head, "info\n\"%s\":\n", name);
    syscal_msg_set_head2(head);
    // The reader works directly on the caller's string after the "+", without a copy.
    r.p = name + 1;
    r.n = std::strlen(name + 1);
    // One entry is added to a record that is taken as complete, so all the seen flags are set
    // before the handler runs. The completeness check, range defaults and motor check are not run
    // on this path.
    r.seenVersion = r.seenComm = r.seenInvert = r.seenTarget = r.seenPifoc = r.seenWmComm =
        r.seenWmOpd = r.seenWmGain = r.seenBadList = r.seenBadFile = true;
    // The number of bad pixels is recovered from the record by counting up to the first negative
    // entry: with two pixels and -1 in the third place, badCount becomes 2.
    r.llcRanges = 1;
    while (r.badCount < kSysBadPixels && si->calBadPixels[r.badCount][0] >= 0) ++r.badCount;
    r.entry = 1;
    bool eof = false;
    std::string w = syscal_next_keyword(r, &eof);
    if (r.err) return r.err;
    // A bare "+" or one followed only by blanks or a comment changes nothing and succeeds.
    if (w.empty()) return 0;
    Handler h = syscal_read_local::entry_handler(w);
    if (!h) return r.fail(ERR_SB_CALFILE_SYNTAX, "Unexpected token."), r.err;
    int e = h(r, w);
    return e ? e : r.err;
  }

  // The file: found where configuration files are, then read whole.
  std::string full, text;
  // The file is read before the record is touched, so a missing or unreadable file leaves the old
  // values in place.
  if (int e = syscal_open_file(name, si->calFileNum, &full, &text)) return e;
  // The new path is copied before the old one is freed, so a failed allocation keeps the old path.
  char* path = si_strdup(full.c_str());
  if (!path) return ERR_NO_MEM;
  si_free_text(&si->calFilePath);
  si->calFilePath = path;
  syscal_reset(si);

  r.p = text.data();
  r.n = text.size();
  int result = read_stream(r);
  if (result) return result;
  // Catches a file whose last entry was good but where an earlier one failed.
  if (syscal_msg_count() > 0) return ERR_SB_CALFILE_INVALID;
  if ((result = syscal_read_local::completeness(r))) return result;
  // Depends on the board, system and camera types together, which are final only when all entries
  // are read.
  syscal_llc_range_defaults(si->board_type, si->system_type, si->cameraType, si->llc, r.llcRanges);
  syscal_read_local::motor_plausibility(si);
  return 0;
}

// The index is checked before it selects a record; name takes the same forms as in
// syscal_read_record, "+" entries included.
int syscal_read_file(int index, const char* name) {
  if (index < 0 || index >= kSysInfoCount) return ERR_PARAM_OUT_OF_RANGE;
  return syscal_read_record(&sysInfoTable[index], name);
}
