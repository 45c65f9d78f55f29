/*
 * Turns the words of the system calibration file into numbers and prints the messages of its
 * reading and writing. The value tables serve two ends: syscal_word_value looks a word up in one
 * table, while all the tables together with kOtherWords feed the sorted list that
 * syscal_is_keyword searches, so a word added to a value table becomes a keyword too. The message
 * functions share the global g_msg: syscal_msg_begin opens a reading or writing,
 * syscal_msg_set_head2 may then refine the heading, and both printing functions end in
 * syscal_vmsg, which prints the heading once and counts.
 */
#include "files/syscal/syscal_lex.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "core/sys_info.h"
#include "files/syscal/syscal.h"

// System types: the model name of each type that a file may name, plus second words of types
// 14, 19 and 21, and "special" (36, a system without a model name).
const SysCalWord kSysCalSystemWords[] = {
    {"rqi", 4},         {"vexor5", 5},     {"vexor6", 6},       {"vexor7", 7},
    {"orvane8", 8},     {"vexor10", 10},   {"vexorcan11", 11},  {"vexor12", 12},
    {"vexorcan13", 13}, {"tarn", 14},      {"tarnsys", 14},     {"hlf", 15},
    {"ftp", 16},        {"peralux", 17},   {"other18", 18},     {"kvl", 19},
    {"kvlms", 19},      {"vexor20", 20},   {"rwx", 21},         {"rwx2", 21},
    {"lumivex22", 22},  {"rqican", 23},    {"orvane24", 24},    {"orvanecan", 25},
    {"othercan26", 26}, {"rqims", 27},     {"lumivex28", 28},   {"lumivex29", 29},
    {"kvlcan", 30},     {"lumivex31", 31}, {"rqimscan", 32},    {"hlfcan", 33},
    {"lumivex34", 34},  {"lumivex35", 35}, {"special", 36},     {nullptr, -1}};
// Zero is a real answer here ("none"), so a caller must test for a negative result, not for zero.
// Two spellings may share a number: "tarn" and "tarnbd" both give 5.
const SysCalWord kSysCalBoardWords[] = {
    {"none", 0}, {"vktr", 1}, {"rqi", 3},  {"tarn", 5},      {"tarnbd", 5},
    {"hlf", 6},  {"ftp", 7},  {"can", 8},  {"notneeded", 9}, {nullptr, -1}};
const SysCalWord kSysCalGrabberWords[] = {
    {"none", 0},    {"rpc", 1},       {"matrox", 2},      {"vodida", 3},     {"genesis", 4},
    {"corona", 5},  {"bandit", 6},    {"firewire", 7},    {"cameralink", 8}, {"flashbus", 9},
    {"gige", 10},   {"x64lvds", 11},  {"pc2vision", 12},  {nullptr, -1}};
const SysCalWord kSysCalCameraWords[] = {
    {"xc77", 1},       {"xc77ce", 1},     {"p62505", 2},     {"cid2220", 3},   {"vidicon", 4},
    {"eev1715a", 5},   {"tm6705", 6},     {"xc7500", 7},     {"xc7500s", 8},   {"smd4m15", 9},
    {"cid2250", 11},   {"custom", 12},    {"tm6710", 13},    {"sim200", 14},   {"basler", 15},
    {"su320", 16},     {"dgfly640", 17},  {"dgfly1024", 18}, {"imperxvga", 19},
    {"adimec1000", 20}, {"a311f", 21},    {"a312f", 22},     {"tm6740", 23},   {"dgfly6200", 24},
    {"sca640", 25},    {"adimec4050", 26}, {"adimec4150", 27}, {"pia640", 28}, {"e2v7899", 29},
    {"pia1000", 30},   {"sca640g", 31},   {"a504k", 32},     {nullptr, -1}};
// A word's number depends on the table asked: "special" is 4 here and 36 among the system types.
const SysCalWord kSysCalLightWords[] = {{"hene", 1},    {"diode", 2}, {"white", 3},
                                        {"special", 4}, {"led", 5},   {nullptr, -1}};
const SysCalWord kSysCalAlignWords[] = {
    {"default", 0}, {"center", 1}, {"topleft", 2}, {nullptr, -1}};
const SysCalWord kSysCalLlcInstrWords[] = {
    {"dd100mc", 1}, {"dd100mc_b", 2}, {"tarn", 3}, {nullptr, -1}};
// "zencoder" also starts an entry of its own, and it is a keyword through this table, since
// kOtherWords does not hold it.
const SysCalWord kSysCalPosInstrWords[] = {
    {"pelta", 1},     {"qdx", 2},        {"heid", 3},       {"qedmi", 4},
    {"microlynx", 5}, {"zencoder", 6},   {"usded2", 7},     {"qdx501", 8},
    {"metronics", 9}, {"tsxqdx501", 10}, {"renishaw_stepnet", 11}, {"stepnet", 12},
    {nullptr, -1}};

// Words that start entries, second words of two-word entries, and words only ever refused.
static const char* const kOtherWords[] = {
    ",", ":", "[", "]", "abswavemeter", "adc", "af_gain", "af_ref_adc", "af_ref_gain",
    "af_thresh", "align", "alignmodepct", "avgcurlimit", "axiscomp_a", "axiscomp_b", "axiscomp_p",
    "axiscomp_r", "axiscomp_t", "axiscomp_x", "axiscomp_y", "axiscomp_z", "bad", "bpix",
    "bpixels", "camera", "clock", "config", "configuration", "dark", "diffdiskfraction",
    "diffdiskrate", "dynwavegen", "encodedradiusscale", "euro2216e", "fast", "file",
    "freq", "ftpavgk0", "ftpavg_k0", "ftpdisper", "ftpdmicenter", "ftpdmiscale", "ftpimagerot",
    "ftplog", "ftpmaterials", "ftpsiinvertdata", "ftpsys", "ftpsysinitper", "ftptemperature",
    "ftptiltcenter", "ftpzerogageper", "ftpzeroptpos", "fwdvoltage", "ignoredualbrushmotor",
    "ignorefocusndw", "ignorelaps", "ignorepzt", "ignorewand", "ignorezoom", "instr",
    "instrcomm", "instrname", "intfradiusscale", "invertdata", "light", "llc", "macaddress",
    "motionctrl", "nointensavg", "nommag", "options", "pendentmenu", "period", "pidvals_a",
    "pidvals_b", "pidvals_p", "pidvals_r", "pidvals_t", "pidvals_x", "pidvals_y", "pidvals_z",
    "pifoc", "pifocpolarity", "pifoctype", "pll", "posinstr", "pr_gain", "pr_offset",
    "pr_ref_adc", "pr_ref_gain", "pr_thresh", "pztid", "pztpwr", "radcrvfoccal",
    "radcrvpwrcal", "ramp", "range", "remote", "ringspot", "rqienczoombacklash",
    "rqienczoomcalfile", "rqienczoomconfig", "rqienczoomproglim", "rqienczoomstdmags",
    "rqienczoomwandlim", "scancal", "sdccal", "sleeptimeout", "slow", "splitx", "splity", "sysmag",
    "target", "tempsensor", "touchscreen", "trans", "turret", "type", "unit", "version",
    "wmcomm", "wmmaxbuckets", "wmmonopd", "wmsysgain", "wmtunerange", "wmtunerate",
    "xaxisbacklash", "yaxisbacklash", "zaxisbacklash", "zaxiscal", "zcanclosedloop", "zoom",
    nullptr};

namespace {

// The sorted table of every word, made once from the lists above.
const std::vector<std::string>& syscal_keywords() {
  static const std::vector<std::string> table = [] {
    std::vector<std::string> t;
    for (const char* const* w = kOtherWords; *w; ++w) t.push_back(*w);
    // Each inner loop runs to the null word that closes its table; a table without one would be
    // read past its end.
    for (const SysCalWord* tables : {kSysCalSystemWords, kSysCalBoardWords, kSysCalGrabberWords,
                                     kSysCalCameraWords, kSysCalLightWords, kSysCalAlignWords,
                                     kSysCalLlcInstrWords, kSysCalPosInstrWords})
      for (const SysCalWord* w = tables; w->word; ++w) t.push_back(w->word);
    // std::binary_search needs this order, and std::unique drops only equal neighbours, so the
    // sort comes first. "tarn", for one, arrives from the system, board and llc instrument tables
    // and is kept once.
    std::sort(t.begin(), t.end());
    t.erase(std::unique(t.begin(), t.end()), t.end());
    return t;
  }();
  return table;
}

// The two heading halves are stored apart so that the second can change while the first stays.
struct MsgState {
  int count = 0;
  char head1[1008] = {};
  char head2[1008] = {};
};
MsgState g_msg;

}  // namespace

// The comparison is exact, so the caller lowers the case first: "zoom" is found, "Zoom" is not.
bool syscal_is_keyword(const char* lower) {
  const auto& t = syscal_keywords();
  return std::binary_search(t.begin(), t.end(), std::string(lower));
}

int syscal_word_value(const SysCalWord* table, const char* lower) {
  for (const SysCalWord* w = table; w->word; ++w)
    if (std::strcmp(w->word, lower) == 0) return w->value;
  // No table gives a word a negative number, so -1 cannot be mistaken for a value.
  return -1;
}

void syscal_msg_begin(const char* head1, const char* head2) {
  g_msg.count = 0;
  std::snprintf(g_msg.head1, sizeof g_msg.head1, "%s", head1);
  syscal_msg_set_head2(head2);
}

// Leaves the count alone: once a message has been printed, a new second half no longer shows.
void syscal_msg_set_head2(const char* head2) {
  std::snprintf(g_msg.head2, sizeof g_msg.head2, "%s", head2);
}

int syscal_msg_count() { return g_msg.count; }

// With the halves "Error(s) reading system calibration " and "info:\n", the first message prints
// that heading, a line end and its text; the second prints its text alone.
void syscal_vmsg(const char* fmt, va_list ap) {
  char text[1024];
  // vsnprintf uses up ap, so each message needs a fresh va_list; text beyond 1023 characters is
  // cut.
  std::vsnprintf(text, sizeof text, fmt, ap);
  if (g_msg.count == 0)
    tb_printf("%s%s%s\n", g_msg.head1, g_msg.head2, text);
  else
    tb_printf("%s\n", text);
  // The count steers the reader: read_stream stops at kSysCalMessageLimit, and syscal_read_record
  // refuses a file that caused even one message.
  ++g_msg.count;
}

void syscal_read_msg(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  syscal_vmsg(fmt, ap);
  va_end(ap);
}

void syscal_write_msg(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  syscal_vmsg(fmt, ap);
  va_end(ap);
}
