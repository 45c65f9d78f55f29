// Every operation the program sends by name is one that some class of the program answers, or it
// stands in one of the tables below with the feature that brings it: the sources' sends (selector
// literals, interned texts, the tables and helpers that send operation names) looked up in what the
// program's own libraries register, nothing of a test's, and the operation of every application
// keyword of the script language looked up in the script interface. An unanswered send the tables
// do not name fails, and so does a row whose operation is answered now: the tables only shrink.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/class.h"
#include "send_census.h"
#include "test_data.h"

namespace {

struct Row {
  const char* name;
  const char* feature;  // the issue of this wave and the feature that brings it
};

// Selectors the sources send that no class answers yet.
const std::vector<Row> kUnansweredSends = {
    {"execRunSCPattern", "181 stage-control patterns, model and run"},
    {"diskRPM", "172 disk flatness"},
};

// Operations of the script interface that application keywords bind and that it does not carry out
// yet (the keywords answer " Feature is not implemented. ").
const std::vector<Row> kUnansweredKeywords = {
    {"tqs_adjust_mask", "190 mask built-ins"},  // adjustmask
    {"tqs_analyze_ftpsi", "190 FTPSI built-ins"},  // analyzeftpsi
    {"tqs_analyze_ftpsi_peak", "190 FTPSI built-ins"},  // analyzeftpsipeak
    {"tqs_auto_center", "190 automatic-function built-ins"},  // autocenter
    {"tqs_auto_find", "190 automatic-function built-ins"},  // autofind
    {"tqs_auto_focus", "190 automatic-function built-ins"},  // autofocus
    {"tqs_auto_focus_tilt", "190 automatic-function built-ins"},  // autofocustilt
    {"tqs_auto_lateral_cal", "190 lateral calibration built-ins"},  // autolatcal
    {"tqs_auto_tilt", "190 automatic-function built-ins"},  // autotilt
    {"tqs_clamp_stage", "191 motion built-ins"},  // clampstage unclampstage
    {"tqs_clear_mcaf_zero", "191 instrument-device and calibration-value built-ins"},  // clearmcafzero
    {"tqs_continue_pattern", "191 stage-pattern built-ins"},  // contpattern
    {"tqs_delete_fiducial", "190 fiducial built-ins"},  // delfid
    {"tqs_edit_fiducials", "190 fiducial built-ins"},  // editfids
    {"tqs_edit_masks", "190 mask built-ins"},  // editmasks
    {"tqs_edit_pattern", "191 stage-pattern built-ins"},  // editpattern
    {"tqs_edit_pattern_positions", "191 stage-pattern built-ins"},  // editpatpos
    {"tqs_find_fiducial", "190 fiducial built-ins"},  // findfid
    {"tqs_get_align_view_mode", "191 instrument-device and calibration-value built-ins"},  // getavmode
    {"tqs_get_annotation_id", "190 camera, data-operation and reset built-ins"},  // getannotid
    {"tqs_get_axis_position", "191 motion built-ins"},  // getxpos getypos getzpos getppos getrpos gettpos getpos
    {"tqs_get_diagnostic", "191 system built-ins"},  // getdiag$
    {"tqs_get_disk_free", "191 system built-ins"},  // getdiskfree
    {"tqs_get_dist_sys", "191 instrument-device and calibration-value built-ins"},  // getdistsys
    {"tqs_get_dmi_position", "191 DMI built-ins"},  // getdmipos
    {"tqs_get_dmi_scale", "191 DMI built-ins"},  // getdmiscale
    {"tqs_get_dmi_type", "191 DMI built-ins"},  // getdmitype$
    {"tqs_get_fiducial_geometry", "190 fiducial built-ins"},  // getfidorgx getfidorgy getfidsizx getfidsizy getfidctrx getfidctry
    {"tqs_get_ftpsi_peak_by_number", "190 FTPSI built-ins"},  // getftpsipeakbynum
    {"tqs_get_ftpsi_peak_by_position", "190 FTPSI built-ins"},  // getftpsipeakbypos
    {"tqs_get_ftpsi_peak_power", "190 FTPSI built-ins"},  // getftpsipeakpower
    {"tqs_get_lateral_std_pitch", "190 lateral calibration built-ins"},  // getlatstdpitch
    {"tqs_get_mask_geometry", "190 mask built-ins"},  // getmaskctrx getmaskctry getmasksizx getmasksizy
    {"tqs_get_mask_id", "190 mask built-ins"},  // getmaskid
    {"tqs_get_microlynx_position", "191 motion built-ins"},  // getmicrolynxpos
    {"tqs_get_obj_alloc_info", "191 system built-ins"},  // get_obj_alloc_info$
    {"tqs_get_ram_size", "191 system built-ins"},  // getramsize
    {"tqs_get_ring_spot_mode", "191 instrument-device and calibration-value built-ins"},  // getrsmode
    {"tqs_get_rqi_zoom", "191 instrument-device and calibration-value built-ins"},  // getrqizoom
    {"tqs_get_rqi_zoom_max", "191 instrument-device and calibration-value built-ins"},  // getrqizoommax
    {"tqs_get_rqi_zoom_min", "191 instrument-device and calibration-value built-ins"},  // getrqizoommin
    {"tqs_get_scan_cal", "191 instrument-device and calibration-value built-ins"},  // getscancal
    {"tqs_get_turret_position", "191 motion built-ins"},  // getturpos
    {"tqs_get_wm_opd", "191 instrument-device and calibration-value built-ins"},  // getwmopd
    {"tqs_goto_pattern_origin", "191 stage-pattern built-ins"},  // gotopatorg
    {"tqs_goto_pattern_position", "191 stage-pattern built-ins"},  // gotopatpos
    {"tqs_home_axis", "191 motion built-ins"},  // homeaxis
    {"tqs_home_microlynx", "191 motion built-ins"},  // homemicrolynx
    {"tqs_is_axis_active", "191 motion built-ins"},  // isaxisactive
    {"tqs_is_mcaf_enabled", "191 instrument-device and calibration-value built-ins"},  // ismcafenabled
    {"tqs_is_mcaf_zero_set", "191 instrument-device and calibration-value built-ins"},  // ismcafzeroset
    {"tqs_is_stage_clamped", "191 motion built-ins"},  // isstageclamped
    {"tqs_load_cal_markers", "190 calibration-marker built-ins"},  // loadkvlcalmarkers
    {"tqs_load_ftpsi", "190 FTPSI built-ins"},  // loadftpsi
    {"tqs_load_masks", "190 mask built-ins"},  // loadmasks
    {"tqs_load_motion_luts", "191 motion built-ins"},  // loadmcluts
    {"tqs_load_pattern", "191 stage-pattern built-ins"},  // loadpattern
    {"tqs_load_pattern_positions", "191 stage-pattern built-ins"},  // loadpatpos
    {"tqs_load_pattern_status", "191 stage-pattern built-ins"},  // loadpatstatus
    {"tqs_load_sub_pattern", "191 stage-pattern built-ins"},  // loadsubpat
    {"tqs_lock_rqi_zoom", "191 instrument-device and calibration-value built-ins"},  // lockrqizoom unlockrqizoom
    {"tqs_make_cal_marker", "190 calibration-marker built-ins"},  // makekvlcalmark
    {"tqs_make_fiducial", "190 fiducial built-ins"},  // makefid
    {"tqs_manipulate_data", "190 camera, data-operation and reset built-ins"},  // convinten adddata subtractdata accumdata translatedata scaledata trimdata trimdatainside trimdataoutside rotatedata invertdata flipdatax flipdatay maskdata reversedata
    {"tqs_move_axes", "191 motion built-ins"},  // movexy movez moverp movet movexyz
    {"tqs_move_axis", "191 motion built-ins"},  // moveaxis
    {"tqs_move_mask", "190 mask built-ins"},  // movemask
    {"tqs_move_microlynx", "191 motion built-ins"},  // movemicrolynx
    {"tqs_move_turret", "191 motion built-ins"},  // movetur
    {"tqs_move_z_by_dmi", "191 DMI built-ins"},  // movezdmi
    {"tqs_move_zoom", "191 instrument-device and calibration-value built-ins"},  // movezoom
    {"tqs_read_dmi", "191 DMI built-ins"},  // readdmi
    {"tqs_read_sdo_int", "191 CAN SDO built-ins"},  // readsdoint8 readsdoint16 readsdoint32
    {"tqs_read_sdo_real", "191 CAN SDO built-ins"},  // readsdoreal32 readsdoreal64
    {"tqs_remote_control", "193 remote-access status and remote-control built-ins"},  // remotectrl
    {"tqs_reset", "190 camera, data-operation and reset built-ins"},  // reset
    {"tqs_reset_camera", "190 camera, data-operation and reset built-ins"},  // resetcamera
    {"tqs_reset_data", "190 camera, data-operation and reset built-ins"},  // resetdata
    {"tqs_reset_dmi", "191 DMI built-ins"},  // resetdmi
    {"tqs_reset_masks", "190 mask built-ins"},  // resetmasks
    {"tqs_reset_microlynx", "191 motion built-ins"},  // resetmicrolynx
    {"tqs_reset_motion_controller", "191 motion built-ins"},  // resetmc
    {"tqs_resize_mask", "190 mask built-ins"},  // resizemask
    {"tqs_rotate_mask", "190 mask built-ins"},  // rotatemask
    {"tqs_run_diagnostic", "191 system built-ins"},  // rundiag
    {"tqs_run_pattern", "191 stage-pattern built-ins"},  // runpattern
    {"tqs_save_auto_lateral_cal_info", "190 lateral calibration built-ins"},  // saveautolatcalinfo
    {"tqs_save_cal_markers", "190 calibration-marker built-ins"},  // savekvlcalmarkers
    {"tqs_save_fiducials", "190 fiducial built-ins"},  // savefids
    {"tqs_save_ftpsi", "190 FTPSI built-ins"},  // saveftpsi
    {"tqs_save_masks", "190 mask built-ins"},  // savemasks
    {"tqs_save_pattern", "191 stage-pattern built-ins"},  // savepattern
    {"tqs_save_pattern_positions", "191 stage-pattern built-ins"},  // savepatpos
    {"tqs_save_pattern_status", "191 stage-pattern built-ins"},  // savepatstatus
    {"tqs_save_sub_pattern", "191 stage-pattern built-ins"},  // savesubpat
    {"tqs_set_align_view_mode", "191 instrument-device and calibration-value built-ins"},  // setavmode
    {"tqs_set_auto_clamp", "191 motion built-ins"},  // autoclampon autoclampoff
    {"tqs_set_auto_focus_mode", "190 automatic-function built-ins"},  // autofocuson autofocusoff
    {"tqs_set_cal_info", "191 instrument-device and calibration-value built-ins"},  // setcalinfo
    {"tqs_set_camera_aoi", "190 camera, data-operation and reset built-ins"},  // setcamaoi
    {"tqs_set_dist_sys", "191 instrument-device and calibration-value built-ins"},  // setdistsys
    {"tqs_set_dmi_mode", "191 DMI built-ins"},  // setdmimode
    {"tqs_set_dmi_scale", "191 DMI built-ins"},  // setdmiscale
    {"tqs_set_fiducial_pattern", "190 fiducial built-ins"},  // setfidpat
    {"tqs_set_fiducial_size", "190 fiducial built-ins"},  // setfidsize
    {"tqs_set_fiducial_threshold", "190 fiducial built-ins"},  // setfidthresh
    {"tqs_set_joystick", "191 motion built-ins"},  // joyon joyoff
    {"tqs_set_mcaf_zero", "191 instrument-device and calibration-value built-ins"},  // setmcafzero
    {"tqs_set_pattern_origin", "191 stage-pattern built-ins"},  // setpatorg
    {"tqs_set_pattern_value", "191 stage-pattern built-ins"},  // setpatval setsubpatval
    {"tqs_set_ring_spot_mode", "191 instrument-device and calibration-value built-ins"},  // setrsmode
    {"tqs_set_rqi_zoom", "191 instrument-device and calibration-value built-ins"},  // setrqizoom
    {"tqs_set_scan_cal", "191 instrument-device and calibration-value built-ins"},  // setscancal
    {"tqs_set_wand", "191 instrument-device and calibration-value built-ins"},  // wandon wandoff
    {"tqs_set_wm_opd", "191 instrument-device and calibration-value built-ins"},  // setwmopd
    {"tqs_show_cal_markers", "190 calibration-marker built-ins"},  // showcalmarkers
    {"tqs_show_fiducials", "190 fiducial built-ins"},  // showfids
    {"tqs_show_masks", "190 mask built-ins"},  // showmasks
    {"tqs_view_pattern_status", "191 stage-pattern built-ins"},  // viewpatstatus
    {"tqs_wait_axes", "191 motion built-ins"},  // waitxy waitz waitrp waitt waitxyz
    {"tqs_write_cal_file", "191 instrument-device and calibration-value built-ins"},  // writecalfile
    {"tqs_write_sdo_int", "191 CAN SDO built-ins"},  // writesdoint8 writesdoint16 writesdoint32
    {"tqs_write_sdo_real", "191 CAN SDO built-ins"},  // writesdoreal32 writesdoreal64
    {"tqs_write_sdo_string", "191 CAN SDO built-ins"},  // writesdostr

};

void compare(const std::vector<sendscan::Send>& found, const std::vector<Row>& table, const char* what) {
  std::map<std::string, std::string> unanswered;
  for (const sendscan::Send& s : found) unanswered.emplace(s.selector, s.where);
  std::set<std::string> tabled;
  for (const Row& r : table) {
    EXPECT_TRUE(tabled.insert(r.name).second) << r.name << " stands twice in the table of " << what;
    EXPECT_EQ(unanswered.count(r.name), 1u) << r.name << " (" << r.feature << ") is answered now: remove its row";
  }
  for (const auto& [name, where] : unanswered)
    EXPECT_EQ(tabled.count(name), 1u) << what << " " << name << " (" << where << ") has no answer in the program";
}

TEST(SendCensus, EverySendIsAnsweredOrTabledAndTheTableOnlyShrinks) {
  const std::string src = std::string(TS_SOURCE_DIR) + "/src";
  const std::vector<sendscan::Send> all = sendscan::scan_tree(src);
  std::set<std::string> distinct;
  for (const sendscan::Send& s : all) distinct.insert(s.selector);
  // The scan reads the whole tree: the program sends well over a thousand operations by name.
  EXPECT_GT(distinct.size(), 1500u);
  compare(sendscan::unanswered_sends(src), kUnansweredSends, "the send");
  std::printf("%zu selectors sent by name, %zu unanswered in the table\n", distinct.size(), kUnansweredSends.size());
  RecordProperty("unanswered_sends", int(kUnansweredSends.size()));
}

TEST(SendCensus, EveryKeywordsOperationIsCarriedOutOrTabled) {
  compare(sendscan::unanswered_keywords(), kUnansweredKeywords, "the keyword operation");
  std::printf("%zu keyword operations unanswered in the table\n", kUnansweredKeywords.size());
  RecordProperty("unanswered_keywords", int(kUnansweredKeywords.size()));
}

// What the scan takes for a send, and what it leaves: one case per rule.
TEST(SendCensus, TheScanFindsSendsAndLeavesRegistrationsNamesAndFragments) {
  struct Case {
    const char* name;
    const char* source;
    std::vector<std::string> sends;  // "kind selector"
  } cases[] = {
      {"a selector literal", "if (a->respondsTo(rt::sel<\"foo:bar:\">)) a->perform(rt::sel<\"foo:bar:\">, 1);",
       {"literal foo:bar:", "literal foo:bar:"}},
      {"adjacent literals are one name", "o->perform(rt::sel<\"masterModel:\"\n  \"lateralUnits:\">, m, l);",
       {"literal masterModel:lateralUnits:"}},
      {"an interned literal", "rt::Sel s = rt::intern(\"changeMode\");", {"intern changeMode"}},
      {"a fragment of a composed name", "x = rt::intern(\"selectTest\" + d + \"Data\");", {}},
      {"comments and raw strings", "// rt::sel<\"inComment\">\n/* rt::sel<\"inBlock\"> */ R\"(rt::sel<\"inRaw\">)\";", {}},
      {"registrations", "TS_CLASS(A, B, \"#SS\", rt::Archivable::no, TS_FIELDS(), TS_OP(\"doIt\", doIt),\n"
                        "TS_FACTORY(\"newWith:\", make), ::rt::op<\"fooArray\", &A::f>());", {}},
      {"a method named in an error report", "error(rt::sel<\"drawIt:\">, \"%s\", t); changed(rt::sel<\"value\">);", {}},
      {"table rows and helpers of a file that interns names",
       "const Row k[] = {{\"P_X\", {\"setScanType\", \"saveScanType\"}}};\n"
       "send(\"setUserCameraParams\"); other(\"notSentHere\"); f(a, \"diuxXo\", b);\n"
       "p->perform(rt::intern(row.op));",
       {"table setScanType", "table saveScanType", "table setUserCameraParams"}},
      {"the same rows in a file that interns no names", "const Row k[] = {{\"P_X\", {\"setScanType\"}}};", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (const sendscan::Send& s : sendscan::scan_text(c.source, "f.cpp")) got.push_back(s.kind + " " + s.selector);
    EXPECT_EQ(got, c.sends) << c.name;
  }
  const std::vector<sendscan::Send> at = sendscan::scan_text("\n\n  x->perform(rt::sel<\"third\">);", "d/f.cpp");
  ASSERT_EQ(at.size(), 1u);
  EXPECT_EQ(at[0].where, "d/f.cpp:3");
}

}  // namespace
