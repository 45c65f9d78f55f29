// The application built-ins against a host that records each call of the application: the
// operation called, its arguments with the unit factors and defaults applied, the guards, and
// the failures of the application as script errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "script_fixture.h"

namespace app_builtins_test {

namespace {

// Runs script statements against a fake host and compares, as text, the host calls they cause and
// what they print. A typed statement goes through AppSession::Calls, the interpreter and the
// built-in to Recorder::Call, which notes the operation with its arguments, fills result pointers
// with fixed values and returns a chosen status. The log and status are static, and the host and
// current application are global, so sessions must follow one another, not overlap. The last test
// skips the script text and calls the dispatcher for keyword table rows. The address of this
// integer stands for the running application; its value is not read.
int g_app_token = 0;

// Static members, because the host takes a plain function pointer that carries no object. Whatever
// one test leaves here stays until the next AppSession clears the log and status.
struct Recorder {
  static inline std::vector<std::string> calls;
  static inline int status = 0;
  // The spaces at both ends are deliberate: the expected script errors contain them, so trimming
  // the message anywhere on the way would fail the test.
  static inline const char* failure = " Boom. ";

  // Renders one host call as "operation(arg, arg)" by switching on the kind letter of each
  // argument. Lowercase kinds are inputs and are printed; R, I, F, N and T are results, so the
  // call writes through their pointer and prints the letter, which shows which results the
  // built-in asked for.
  static int Call(const char* operation, int argc, bi_app_arg* args, char* message) {
    std::string text = std::string(operation) + "(";
    for (int k = 0; k < argc; ++k) {
      const bi_app_arg& a = args[k];
      // Longer items are cut to 127 characters by snprintf, so an expected string must stay below
      // that.
      char item[128];
      switch (a.kind) {
        // Compares the pointer with the token of this test, so "app" proves that the current
        // application was passed, and any other pointer, null included, shows as "none".
        case 'a': snprintf(item, sizeof item, "%s", a.p == &g_app_token ? "app" : "none"); break;
        case 'i': snprintf(item, sizeof item, "%d", a.i); break;
        // %g keeps six significant digits, which is why the tables expect 57.2958 for 180/pi and
        // 0.0393701 for 1/25.4. An infinite value prints as inf.
        case 'r': snprintf(item, sizeof item, "%g", a.d); break;
        // The prefix tells this kind from 'r': movezoom(1.5) is logged as f1.5, while
        // scaledata(2.5) is logged as plain 2.5.
        case 'f': snprintf(item, sizeof item, "f%g", a.d); break;
        case 's': snprintf(item, sizeof item, "\"%s\"", a.s); break;
        // A slot the built-in leaves out. In getdataorgy the log reads "-, R, -, -, -, -": six
        // possible results, of which the second is requested.
        case 'n': snprintf(item, sizeof item, "-"); break;
        // Each result kind gets its own constant, so a value that reaches the script tells which
        // kind supplied it. 2.5 is the one the unit tests scale: 63.5 in metric.
        case 'R': *static_cast<double*>(a.p) = 2.5; snprintf(item, sizeof item, "R"); break;
        case 'I': *static_cast<int32_t*>(a.p) = 7; snprintf(item, sizeof item, "I"); break;
        case 'F': *static_cast<float*>(a.p) = 1.25f; snprintf(item, sizeof item, "F"); break;
        case 'N': *static_cast<int32_t*>(a.p) = 5; snprintf(item, sizeof item, "N"); break;
        case 'T':
          // The message buffer takes 512 bytes; a text result any other size.
          if (a.i != 512) snprintf(static_cast<char*>(a.p), static_cast<size_t>(a.i), "%s", "reply-text");
          // For size 512 the format has no conversion and printf ignores the extra argument. Any
          // other size is shown, so promptstr$ with limit 8 must log T9, and with limit 0 T4096.
          snprintf(item, sizeof item, a.i == 512 ? "msg" : "T%d", a.i);
          break;
        // Kinds without a case show their letter and are not touched. The chooser test relies on
        // this: its two arrays appear as ?P.
        default: snprintf(item, sizeof item, "?%c", a.kind); break;
      }
      text += (k ? ", " : "") + std::string(item);
    }
    // Logged before the status is looked at, so a call that is made to fail still counts as made.
    calls.push_back(text + ")");
    // On success the message buffer stays as the caller left it. 512 matches the size by which the
    // 'T' case recognises this buffer.
    if (status != 0) snprintf(message, 512, "%s", failure);
    return status;
  }
};

// A script session with the recorder installed as its host, either inside an application or, with
// false, on the desktop. That choice decides which guards refuse a statement.
class AppSession : public ScriptSession {
 public:
  explicit AppSession(bool in_app = true) {
    // Needed because the log and a failing status would otherwise carry over from an earlier test.
    Recorder::calls.clear();
    Recorder::status = 0;
    // Zeroed so that the callbacks not set here are null.
    bi_host host{};
    host.app_call = &Recorder::Call;
    bi_set_host(&host);
    bi::g_current_app = in_app ? &g_app_token : nullptr;
  }
  // This body runs before the base class destructor, so the script session itself ends with no
  // application and no host set.
  ~AppSession() {
    bi::g_current_app = nullptr;
    bi_set_host(nullptr);
  }
  // The calls of one typed statement, and what it printed.
  std::string Calls(const std::string& line, std::string* printed = nullptr) {
    // Clears first, so the answer covers this statement alone. The log is kept afterwards, which
    // lets a test look at Recorder::calls directly.
    Recorder::calls.clear();
    std::string out = Do(line);
    if (printed) *printed = out;
    std::string all;
    // Several calls would be joined by a space, so an expected text with one call also proves that
    // there was no second. No call gives the empty string.
    for (const std::string& c : Recorder::calls) all += (all.empty() ? "" : " ") + c;
    return all;
  }
};

// One statement and the exact log it must leave; an empty string means that the statement must not
// reach the host.
struct Case {
  const char* statement;
  const char* calls;
};

// The rows pin conversions as well as operation numbers. An axis may be a number or a text whose
// first character counts: "Xylophone" and 88.6 both give 88. Angles typed in radians leave as
// degrees, so moverp(1, 2) sends 57.2958 and 114.592. Defaults can depend on other arguments:
// setlight(4) sends 0, 0 but setlight(4, 2) sends 2, 3, and savetobmp repeats a lone size 7 as 7,
// 7.
TEST(AppBuiltins, OperationsGetTheirArgumentsFactorsAndDefaults) {
  const Case cases[] = {
      {"x = getpos(\"X\", 0)", "tqs_get_axis_position(app, 88, 0, I, R, msg)"},
      {"x = getpos(88, 1)", "tqs_get_axis_position(app, 88, 1, I, R, msg)"},
      {"x = getpos(88.6, 0)", "tqs_get_axis_position(app, 88, 0, I, R, msg)"},
      {"x = getpos(\"Xylophone\", 0)", "tqs_get_axis_position(app, 88, 0, I, R, msg)"},
      {"movez(1)", "tqs_move_axes(app, 2, 1, 0, 0, 1, msg)"},
      {"movez(1, 0)", "tqs_move_axes(app, 2, 1, 0, 0, 0, msg)"},
      {"movexy(maxreal, 2)", "tqs_move_axes(app, 1, inf, 2, 0, 1, msg)"},
      {"moverp(1, 2)", "tqs_move_axes(app, 3, 57.2958, 114.592, 0, 1, msg)"},
      {"movexyz(1, 2, 3, 0)", "tqs_move_axes(app, 5, 1, 2, 3, 0, msg)"},
      {"moveaxis(\"Z\", 1, 2.5, 1)", "tqs_move_axis(app, 90, 1, 2.5, 1, 57.2958, 1, msg)"},
      {"savetobmp(0, \"f.bmp\", 1)", "tqs_save_to_bmp(app, app, \"f.bmp\", 1, 5, 5, msg)"},
      {"savetobmp(3, \"f.bmp\", 1, 7)", "tqs_save_to_bmp(app, 3, \"f.bmp\", 1, 7, 7, msg)"},
      {"savetobmp(3, \"f.bmp\", 1, 7, 8)", "tqs_save_to_bmp(app, 3, \"f.bmp\", 1, 7, 8, msg)"},
      {"savetovpscam(0, 2)", "tqs_save_to_visionpro_camera(app, app, 2, 1, 1, -, msg)"},
      {"setlight(4)", "tqs_set_light_level(app, 4, 0, 0, msg)"},
      {"setlight(4, 2)", "tqs_set_light_level(app, 4, 2, 3, msg)"},
      {"setlight(4, 2, 9)", "tqs_set_light_level(app, 4, 2, 9, msg)"},
      {"x = makefid(1, 2, \"mm\", 8, 9)", "tqs_make_fiducial(app, 1, 2, \"mm\", I, msg)"},
      {"makekvlcalmark(1, 2, 3, 4, \"mm\")", "tqs_make_cal_marker(app, 1, 3, 4, \"mm\", msg)"},
      {"loaddata(0, \"f.dat\")", "tqs_load_data(app, \"f.dat\", msg)"},
      {"loaddata(5, \"f.dat\")", "tqs_load_data(5, \"f.dat\", msg)"},
      {"loaddata(\"f.dat\")", "tqs_load_data(app, \"f.dat\", msg)"},
      {"x = getid(\"Run\")", "tqs_get_item_id(app, -, \"Run\", I, msg)"},
      {"x = getid(4, \"Run\")", "tqs_get_item_id(app, 4, \"Run\", I, msg)"},
      {"acquire()", "tqs_acquire(app, 0, msg)"},
      {"analyze(2)", "tqs_analyze(app, 2, msg)"},
      {"resetdmi()", "tqs_reset_dmi(app, 1, msg)"},
      {"movetur(2)", "tqs_move_turret(app, 2, 1, msg)"},
      {"setavmode(2)", "tqs_set_align_view_mode(app, 2, 1, msg)"},
      {"x = autolatcal(1, 2.5, \"um\")", "tqs_auto_lateral_cal(app, 1, 2.5, \"um\", 1, R, msg)"},
      {"saveprocstats(\"s.txt\", 3)", "tqs_save_process_stats(app, 0, \"s.txt\", 3, msg)"},
      {"saveprocstats(\"s.txt\", 4, 3)", "tqs_save_process_stats(app, 4, \"s.txt\", 3, msg)"},
      {"gensyschar(\"a\")", "tqs_generate_sys_char(app, \"a\", 1, -, msg)"},
      {"genantivibrationcal(\"a\", \"b\")", "tqs_generate_anti_vibration_cal(app, \"a\", 2, \"b\", msg)"},
      {"printwin(1, 2, 3, 4, 5, 6, 7, \"p\")", "tqs_print_window(1, 2, 3, 4, 5, 6, 7, \"p\", msg, 0)"},
      {"x = getdataorgx(0, \"mm\")", "tqs_get_data_geometry(app, 0, \"mm\", R, -, -, -, -, -, msg)"},
      {"x = getdataorgy(0, \"mm\")", "tqs_get_data_geometry(app, 0, \"mm\", -, R, -, -, -, -, msg)"},
      {"x = getdatasizx(0, \"mm\")", "tqs_get_data_geometry(app, 0, \"mm\", -, -, R, -, -, -, msg)"},
      {"x = getdatasizy(0, \"mm\")", "tqs_get_data_geometry(app, 0, \"mm\", -, -, -, R, -, -, msg)"},
      {"x = getdatactrx(0, \"mm\")", "tqs_get_data_geometry(app, 0, \"mm\", -, -, -, -, R, -, msg)"},
      {"x = getdatactry(0, \"mm\")", "tqs_get_data_geometry(app, 0, \"mm\", -, -, -, -, -, R, msg)"},
      {"x = getmaskctrx(2, \"px\")", "tqs_get_mask_geometry(app, 2, \"px\", R, -, -, -, msg)"},
      {"x = getmaskctry(2, \"px\")", "tqs_get_mask_geometry(app, 2, \"px\", -, R, -, -, msg)"},
      {"x = getmasksizy(2, \"px\")", "tqs_get_mask_geometry(app, 2, \"px\", -, -, -, R, msg)"},
      {"x = getmasksizx(2, \"px\")", "tqs_get_mask_geometry(app, 2, \"px\", -, -, R, -, msg)"},
      {"x = getcamsizey(\"px\")", "tqs_get_camera_size(app, \"px\", -, R, msg)"},
      {"x = getfidctry(\"mm\")", "tqs_get_fiducial_geometry(app, \"mm\", -, -, -, -, -, R, msg)"},
      {"setpatval(\"OriginX\", 5, \"mm\")", "tqs_set_pattern_value(app, 0, \"OriginX\", 5, 10, \"mm\", msg)"},
      {"setsubpatval(\"EndCommand\", \"go\", \"\")", "tqs_set_pattern_value(app, 1, \"EndCommand\", \"go\", 4, \"\", msg)"},
      {"convinten()", "tqs_manipulate_data(app, 11, -, msg)"},
      {"rotatedata(1)", "tqs_manipulate_data(app, 5, 57.2958, msg)"},
      {"trimdatainside(3)", "tqs_manipulate_data(app, 19, 3, msg)"},
      {"accumdata(\"d\")", "tqs_manipulate_data(app, 13, \"d\", msg)"},
      {"adddata(\"d\")", "tqs_manipulate_data(app, 1, \"d\", msg)"},
      {"subtractdata(\"d\")", "tqs_manipulate_data(app, 2, \"d\", msg)"},
      {"scaledata(2.5)", "tqs_manipulate_data(app, 3, 2.5, msg)"},
      {"invertdata()", "tqs_manipulate_data(app, 4, -, msg)"},
      {"flipdatax()", "tqs_manipulate_data(app, 6, -, msg)"},
      {"flipdatay()", "tqs_manipulate_data(app, 7, -, msg)"},
      {"trimdata(4)", "tqs_manipulate_data(app, 8, 4, msg)"},
      {"maskdata()", "tqs_manipulate_data(app, 9, -, msg)"},
      {"translatedata(\"2 1\")", "tqs_manipulate_data(app, 15, \"2 1\", msg)"},
      {"reversedata()", "tqs_manipulate_data(app, 17, -, msg)"},
      {"trimdataoutside(5)", "tqs_manipulate_data(app, 18, 5, msg)"},
      {"x = getzoom()", "tqs_get_zoom(app, F, msg)"},
      {"movezoom(1.5)", "tqs_move_zoom(app, f1.5, msg)"},
      {"loadmcluts(\"Xaxis\", \"l.txt\")", "tqs_load_axis_luts(app, 88, \"l.txt\", msg)"},
      {"joyon()", "tqs_joystick(app, 1, msg)"},
      {"joyoff()", "tqs_joystick(app, 0, msg)"},
      {"rundiag(1, 2)", "tqs_run_diag(app, 1, 2, msg)"},
      {"x$ = getdiag$(1)", "tqs_get_diag(app, 1, 4095, T4096, msg)"},
      {"remotectrl()", "tqs_remote_ctrl(app, msg)"},
      {"trcstatus(1)", "tqs_trc_status(1, msg)"},
      {"autofocuson()", "tqs_set_auto_focus(app, 1, msg)"},
      {"autofocusoff()", "tqs_set_auto_focus(app, 0, msg)"},
      {"x = ismcafenabled()", "tqs_is_af_enabled(app, I, msg)"},
      {"x = ismcafzeroset()", "tqs_is_af_zero_set(app, I, msg)"},
      {"setmcafzero()", "tqs_set_af_zero(app, msg)"},
      {"clearmcafzero()", "tqs_clear_af_zero(app, msg)"},
      {"x = getdmipos(\"a\")", "tqs_get_dmi_position(app, \"a\", R, msg)"},
      {"x = calcrqifocuspos(\"a\", \"b\", 3, \"um\")", "tqs_calc_rqi_focus_pos(app, \"a\", \"b\", 3, \"um\", R, msg)"},
      {"x = getmicrolynxpos()", "tqs_get_microlynx_pos(app, R, msg)"},
      {"x = getcamres(\"um\")", "tqs_get_camera_res(app, \"um\", R, msg)"},
      {"setcamres(2.5, \"um\")", "tqs_set_camera_res(app, 2.5, \"um\", msg)"},
      {"resetmc()", "tqs_reset_motion(app, msg)"},
      {"movezdmi(1)", "tqs_move_z_dmi(app, 1, msg)"},
      {"x = getftpsipeakbypos(1, 2, 3, \"um\")", "tqs_get_ftpsi_peak_by_pos(app, R, 1, 2, 3, \"um\", msg)"},
      {"x = getftpsipeakbynum(1, 2, 3, 4, 5, 6, \"um\")", "tqs_get_ftpsi_peak_by_num(app, R, 1, 2, 3, 4, 5, 6, \"um\", msg)"},
      {"x$ = sherlockcmd(\"go\")", "tqs_sherlock_cmd(app, \"go\", T4096, msg)"},
      {"x$ = vpscmd(\"go\")", "tqs_visionpro_cmd(app, \"go\", T4096, msg)"},
      {"tobackapp(3)", ""},  // refused inside an application: no call
      {"x$ = promptstr$(\"a\", \"b\", 0)", "tqs_prompt_text(\"a\", \"b\", 4095, T4096, msg)"},
      {"x$ = promptstr$(\"a\", \"b\", 8)", "tqs_prompt_text(\"a\", \"b\", 8, T9, msg)"},
      {"x = readsdoint16(1, 2, 3)", "tqs_read_sdo_int(app, 1, 2, 3, 2, I, msg)"},
      {"writesdoreal64(1, 2, 3, 0.5)", "tqs_write_sdo_real(app, 1, 2, 3, 8, 0.5, msg)"},
      {"x$ = readsdo$(1, 2, 3)", "tqs_read_sdo_string(app, 1, 2, 3, N, T65536, msg)"},  // one transfer
      {"runscript(0, \"s.scr\")", "tqs_run_script(app, \"s.scr\", msg)"},
      {"x = dialog(\"q\", 3)", "tqs_dialog(\"q\", 3, I, msg)"},
      {"message(\"m\", 1, 2)", "tqs_show_message(\"m\", 1, f2, msg)"},
  };
  // One session serves all rows, so unit modes and variables persist from row to row. The expected
  // factors assume the starting units, inches and radians; a row that switched units would change
  // the rows after it.
  AppSession session;
  for (const Case& c : cases) EXPECT_EQ(session.Calls(c.statement), c.calls) << c.statement;
}

// Checks both directions of a conversion: typed values are divided by the unit factor on their way
// to the host, and host results are multiplied by it on their way back. The mode set by one
// statement holds for the following ones.
TEST(AppBuiltins, UnitFactorsScaleStageValuesBothWays) {
  AppSession session;
  std::string printed;
  session.Do("metric");
  // 1 mm / 25.4 = 0.0393701 inches. The trailing 1 is the default flag, which is not scaled.
  EXPECT_EQ(session.Calls("movez(1)"), "tqs_move_axes(app, 2, 0.0393701, 0, 0, 1, msg)");
  session.Calls("print getzpos()", &printed);
  EXPECT_EQ(printed, "63.5\n");  // 2.5 inches in millimetres
  // The distance argument is converted too: 25.4 mm arrives as 1. The next line reads the log left
  // by this call, and at() throws if nothing was logged.
  session.Calls("setdistsys(25.4)", &printed);
  EXPECT_EQ(Recorder::calls.at(0), "tqs_set_dist_sys(app, 1, msg)");
  session.Do("english");
  session.Calls("print getzpos()", &printed);
  EXPECT_EQ(printed, "2.5\n");
  // A fresh run starts in radians: a stage angle in degrees is shown in radians.
  session.Calls("print gettpos()", &printed);
  // 2.5 degrees is about 0.0436332 radians. The comparison has a tolerance because the value has
  // been through printed text with limited digits.
  EXPECT_NEAR(std::stod(printed), 2.5 * M_PI / 180, 1e-6);
  session.Do("deg");
  session.Calls("print gettpos()", &printed);
  EXPECT_EQ(printed, "2.5\n");
  // The host answers with a float; 1.25 is exact in binary, so no rounding digits appear after
  // widening.
  session.Calls("print getzoom()", &printed);
  EXPECT_EQ(printed, "1.25\n");
  session.Calls("print getdmitype$()", &printed);
  EXPECT_EQ(printed, "reply-text\n");
}

TEST(AppBuiltins, GuardsAndFailuresBecomeScriptErrors) {
  {
    // The block ends the desktop session before the next one starts, since its destructor clears
    // the global host and application that the next constructor sets.
    AppSession desktop(false);
    std::string printed;
    // The guard must act before the host is asked: the log stays empty and the script gets the
    // error.
    EXPECT_EQ(desktop.Calls("acquire()", &printed), "");
    EXPECT_EQ(printed, "Error:\nFunction only usable within a Tessaray application\n");
    EXPECT_EQ(desktop.Calls("openapp(1)"), "tqs_open_app(1, msg)");
    // Both statements share one operation and differ in the direction argument, 1 for front and -1
    // for back.
    EXPECT_EQ(desktop.Calls("tofrontapp(3)"), "tqs_raise_app(3, 1, msg)");
    EXPECT_EQ(desktop.Calls("tobackapp(3)"), "tqs_raise_app(3, -1, msg)");
    // Where there is no application, the handle argument names it.
    EXPECT_EQ(desktop.Calls("runscript(4, \"s.scr\")"), "tqs_run_script(4, \"s.scr\", msg)");
  }
  AppSession session;
  std::string printed;
  EXPECT_EQ(session.Calls("openapp(1)", &printed), "");
  EXPECT_EQ(printed, "Error:\nFunction not usable within a Tessaray application\n");
  // With a single argument getid expects the item name, so a number is refused; with two, the
  // number comes first and the name second.
  session.Calls("x = getid(5)", &printed);
  EXPECT_EQ(printed, "Error:\nArg 1 must be type String\n");
  // An argument of a kind the built-in cannot take names itself and the kinds it takes.
  const struct {
    const char* statement;
    const char* printed;
  } refused[] = {
      {"x = getid(\"a\", \"Run\")", "Error:\nArg 1 must be type Real or Integer\n"},
      {"loaddata(\"a\", \"f.dat\")", "Error:\nArg 1 must be type Real or Integer\n"},
  };
  for (const auto& r : refused) {
    EXPECT_EQ(session.Calls(r.statement, &printed), "") << r.statement;
    EXPECT_EQ(printed, r.printed) << r.statement;
  }
  session.Calls("print getosname$()", &printed);
  EXPECT_EQ(printed, "WINNT\n");
  // The operation's own text is the message; error 200 can be caught, 1004 of runscript not.
  session.Feed("10 on error goto 100\n20 measure()\n30 end\n100 print errn; \":\"; errm$; \":\"\n"
               "110 if errl(20) = 1 then runscript(0, \"x\")\n");
  session.Output();
  // From here every host call fails. It is set after the program is entered, and stays set until
  // another AppSession resets it.
  Recorder::status = 2;
  // The first output line comes from the handler, with error 200 caught. The runscript failure
  // then ends the run with a report, although an error handler had been set.
  EXPECT_EQ(session.Do("run"),
            "200: Boom. :\nError executing line 110\n  110\tif errl(20) = 1 then runscript(0, \"x\")\n Boom. \n");
}

// The chooser statement hands the dialog its rows and columns, at most 10 of each; a larger array,
// or selections of another shape, are refused before the application is asked.
TEST(AppBuiltins, ChooserTakesAtMostTenRowsAndTenColumns) {
  const struct {
    const char* dims;
    const char* calls;
    const char* printed;
  } cases[] = {
      {"t$(10)[4], n%(10)", "tqs_choose(\"Pick\", 0, 10, 1, ?P, ?P, msg)", ""},
      {"t$(11)[4], n%(11)", "", "Error:\nString array 't$' dimension 11 exceeds maximum of 10 chooser rows\n"},
      {"t$(10,10)[4], n%(10,10)", "tqs_choose(\"Pick\", 0, 10, 10, ?P, ?P, msg)", ""},
      {"t$(9,11)[4], n%(9,11)", "", "Error:\nString array 't$' dimension 11 exceeds maximum of 10 chooser columns\n"},
      {"t$(11,10)[4], n%(11,10)", "", "Error:\nString array 't$' dimension 11 exceeds maximum of 10 chooser rows\n"},
      {"t$(4)[4], n%(3)", "", "Error:\nArray variables 't$' and 'n%' must have matching dimensions\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dims);
    // A new session for each case, so that t$ and n% can be dimensioned again with another shape.
    AppSession session;
    // Run outside Calls, so that its output does not mix with what the chooser statement prints.
    session.Do(std::string("dim ") + c.dims);
    std::string printed;
    EXPECT_EQ(session.Calls("chooser \"Pick\" 0 t$ n%", &printed), c.calls);
    EXPECT_EQ(printed, c.printed);
  }
}

// Every application keyword of the table is bound to an operation.
TEST(AppBuiltins, EveryApplicationKeywordIsBound) {
  // Inside an application, so keywords that need one get past that guard and reach the recorder.
  AppSession session;
  const char* local[] = {"english", "metric", "getosname$", "getbindir$", "getwrkdir$",
                         "get_vm_max_free", "get_vm_tot_free", "dump_vm_usage", "readsdo$"};
  int bound = 0;
  for (const bi::bi_keyword& row : bi::bi_keywords) {
    if (row.token != 335) continue;
    // Room for nine arguments, so no row visited here may have a larger max_args. Fresh zeroed
    // values for each row keep one keyword from seeing the arguments of another.
    bi_value args[9] = {};
    for (int k = 0; k < row.sig.max_args; ++k) {
      int32_t t = row.sig.arg_types[k];
      args[k].type = t == bi::T_ANY ? bi::T_INTEGER : t;
      // An argument that accepts any type is given as text. The cast is needed because the value
      // holds a non-const pointer; the literal must not be written to.
      if (t == bi::T_STRING || t == bi::T_ANY) {
        args[k].type = bi::T_STRING;
        args[k].value.s = const_cast<char*>("X");
      } else if (t == bi::T_REAL) {
        args[k].value.d = 1;
      } else {
        args[k].value.i = 1;
      }
    }
    bool is_local = false;
    for (const char* name : local) is_local |= strcmp(name, row.name) == 0;
    if (is_local || strcmp(row.name, "dump_vm_usage") == 0) continue;
    Recorder::calls.clear();
    bi_value result{};
    int handled = 0;
    try {
      // Calls the dispatcher directly with the full number of arguments, so optional ones are
      // supplied and no defaults apply. A zero answer means that the keyword was not handled.
      handled = bi::ApplyAppFunc(row.sig.max_args, row.id, &result, args);
    } catch (const bi::bi_stmt_exit&) {
      // A statement error means that the keyword was recognised and then refused, for example by
      // the guard on openapp, so it still counts as bound.
      handled = -1;
    }
    if (handled == 0) {
      continue;  // an interpreter built-in, or the one keyword without an operation
    }
    bound++;
    // True for any handled keyword that made no host call. Such rows pass without a look at an
    // operation name; the others must have made exactly one call.
    bool desktop_only = Recorder::calls.empty();
    EXPECT_TRUE(Recorder::calls.size() == 1 || desktop_only) << row.name;
    if (!desktop_only) {
      // rfind with start position 0 can match at the beginning alone, so this is a prefix test.
      EXPECT_EQ(Recorder::calls[0].rfind("tqs_", 0), 0u) << row.name;
    }
  }
  // 274 application keywords less the nine of the interpreter itself and debug.
  EXPECT_EQ(bound, 264);
}

}  // namespace

}  // namespace app_builtins_test
