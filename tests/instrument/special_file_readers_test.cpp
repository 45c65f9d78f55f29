// The readers of files a user or another file names (the asphere job, the gauge's materials, the
// stage pattern and its maps, the measured data files and scans, bitmaps, the instrument's
// settings and tables, the scan analysis's parameters, the application's settings and its
// calibration and ramp files, a script however it is loaded) against what a path may name besides a
// small regular file: a FIFO nobody writes, a device that reads as zeros without end, a directory,
// and a sparse file far larger than the format holds; and the writers to a path a user or a file
// names (a print to a file, the diagnostic dumps) against the first three. Each is refused at
// once, with a message that names the file and says why.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "analysis/texture/files/fiducials_csv.h"
#include "analysis/texture/files/ftpsi_file.h"
#include "analysis/white_light/fda_parm_file.h"
#include "analysis/white_light/fda_parms.h"
#include "analysis/white_light/swl_file.h"
#include "app/app.h"
#include "app/engine/app2.h"
#include "app/ramp_diag_user.h"
#include "app/script/app_script_runners.h"
#include "applications/gauge/ftp_diagnostics.h"
#include "core/errors.h"
#include "core/fs/whole_file.h"
#include "core/record_owner.h"
#include "core/sys_info.h"
#include "core/system/timer.h"
#include "files/asphere_job.h"
#include "files/coord_pairs.h"
#include "files/file_types.h"
#include "files/data_file/ascii_file.h"
#include "files/data_file/cvg_file.h"
#include "files/data_file/data_file.h"
#include "files/data_file/sdf_file.h"
#include "files/data_file/xyz_file.h"
#include "files/ftp_materials.h"
#include "files/movies/movie_file.h"
#include "files/ramp_file.h"
#include "files/string_grid.h"
#include "files/zernike_file.h"
#include "instrument/can/rqi_enc_zoom.h"
#include "model/cells/data_cell.h"
#include "instrument/motion/motion_config.h"
#include "instrument/motion/pattern_map_file.h"
#include "instrument/motion/pattern_file.h"
#include "instrument/motion/pendant_menu.h"
#include "instrument/phase_acquisition/bad_pixels.h"
#include "instrument/posinstr/qedmi.h"
#include "instrument/ramps/ramp_config.h"
#include "platform/gdi/bmp_file.h"
#include "runtime/char_string.h"
#include "script/session.h"
#include "support/capture_printf.h"
#include "support/special_files.h"
#include "support/temp_dir.h"
#include "toolkit/dialogs/print_panels.h"

namespace special_file_readers_test {

namespace {

struct Outcome {
  int result = 0;
  std::string message;
};

// Runs read on a thread of its own and waits at most two seconds for it: a reader that hangs
// is reported, and left behind, rather than holding the whole program.
bool readsPromptly(const std::function<Outcome()>& read, Outcome* out) {
  auto done = std::make_shared<std::promise<Outcome>>();
  std::future<Outcome> answer = done->get_future();
  std::thread([read, done] { done->set_value(read()); }).detach();
  if (answer.wait_for(std::chrono::seconds(2)) != std::future_status::ready) return false;
  *out = answer.get();
  return true;
}

enum class Kind { kFifo, kDevice, kDirectory, kSparse };

// Makes the file at path: a FIFO, a zero device (a node where this process may make one, else a
// link to the system's own), or a sparse file of bytes.
bool makeFile(Kind kind, const std::string& path, off_t bytes) {
  switch (kind) {
    case Kind::kFifo:
      return make_special(Special::kFifo, path);
    case Kind::kDevice:
      return make_special(Special::kDevice, path) || symlink("/dev/zero", path.c_str()) == 0;
    case Kind::kDirectory:
      return make_special(Special::kDirectory, path);
    case Kind::kSparse: {
      int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      const bool made = fd >= 0 && ftruncate(fd, bytes) == 0;
      if (fd >= 0) close(fd);
      return made;
    }
  }
  return false;
}

// A reader that answers an error number only, with the log it writes meanwhile as its message.
std::function<Outcome(const std::string&)> logged(int (*read)(const char*)) {
  return [read](const std::string& path) {
    CapturePrintf cap;
    Outcome o;
    o.result = read(path.c_str());
    o.message = cap.text();
    return o;
  };
}

// A reader of a stage's grid of positions or statuses, with its message.
std::function<Outcome(const std::string&)> grid(int (*read)(const std::string&, int32_t*, int32_t*, std::string*,
                                                           std::string*)) {
  return [read](const std::string& path) {
    int32_t cols = 0, rows = 0;
    std::string cells;
    Outcome o;
    o.result = read(path, &cols, &rows, &cells, &o.message);
    return o;
  };
}

// A user of the ramp diagnostics who names the file path.
struct NamingUser : RampDiagUser {
  std::string path;
  bool askFileName(const char*, const char*, std::string* answer) override {
    *answer = path;
    return true;
  }
  void confirm(const char*) override {}
};

// A script session run whole (capturing, as a script the program starts runs) from a script of
// the given text, with what it printed as the message.
Outcome session(const std::string& dir, const std::string& text) {
  const std::string script = dir + "/outer.scr";
  TempDir::write(script, text);
  char printed[512] = "";
  Outcome o;
  o.result = bi_run_session(nullptr, script.c_str(), 0, 1, nullptr, printed, nullptr);
  o.message = printed;
  return o;
}

std::string directory_of(const std::string& path) { return path.substr(0, path.rfind('/')); }

// The bound as the refusal words it.
std::string bound_text(size_t bound) {
  return std::to_string(bound >> 20) + " MiB";
}

TEST(SpecialFileReaders, RefuseWhatIsNoSmallRegularFileAtOnce) {
  struct Reader {
    const char* name;
    const char* file;
    std::function<Outcome(const std::string&)> read;
    size_t bound = size_t{1} << 20;  // the largest file the reader takes
    bool writes = false;  // a writer, which takes a file of any size: no size rows
    bool relative = false;  // the file is the working directory's, named so in the refusal
  } readers[] = {
      {"asphere job", "job.asj",
       [](const std::string& path) {
         auto job = std::make_unique<aspJob>();
         char message[512] = "";
         Outcome o;
         o.result = asp_load_job_file(job.get(), path.c_str(), message);
         o.message = message;
         return o;
       }},
      {"materials", "materials.txt",
       [](const std::string& path) {
         CapturePrintf cap;
         ftpMaterial* table = nullptr;
         Outcome o;
         o.result = ftp_read_materials_file(path.c_str(), &table);
         o.message = cap.text();
         return o;
       }},
      {"pattern", "stage.pat",
       [](const std::string& path) {
         StagePatternRec r;
         int32_t lin = 0, ang = 0;
         Outcome o;
         o.result = sc_read_pattern_file(path, &r, &lin, &ang, &o.message);
         return o;
       }},
      // Readers answering an error number, which leave the refusal's words to the log.
      {"data file", "map.dat", logged([](const char* path) {
         DataOwner d;
         return df_read_data_file(path, nullptr, nullptr, nullptr, &d.m);
       }), kDataFileLimit},
      {"Zernike file", "fit.zfr", logged([](const char* path) {
         dfAttr attr{};
         zerngenInfo z{};
         swinfo sw{};
         windowInfo w{};
         return df_read_zfr_file(path, &attr, &z, &sw, &w);
       }), kSettingsFileLimit},
      {"coordinate pairs", "pairs.txt", logged([](const char* path) {
         flt_pnt2_ary pairs{};
         dm_init_flt_pnt2_ary(&pairs);
         const int e = df_read_coord_pairs(path, &pairs);
         dm_free_flt_pnt2_ary(&pairs);
         return e;
       }), kSettingsFileLimit},
      {"string grid", "grid.csv", logged([](const char* path) {
         stringGrid grid{};
         char msg[256];
         const int e = df_read_string_grid_file(path, ",", &grid, msg, sizeof msg);
         df_free_string_grid(&grid);
         return e;
       }), kSettingsFileLimit},
      {"movie", "sweep.mov", logged([](const char* path) {
         dynMovie m{};
         const int e = dyn_read_movie_file(&m, path);
         dyn_free_movie(&m);
         return e;
       }), kSettingsFileLimit},
      {"motion configuration", "motion.cfg", logged([](const char* path) {
         // The reader takes the system calibration first: one in place, so that what it meets
         // next is the file.
         sysInfo& si = sysInfoTable[0];
         const bool had = si.calFilePath != nullptr;
         if (!had) si.calFilePath = si_strdup("test calibration");
         auto cfg = std::make_unique<mcConfig>();
         const int e = mc_read_config_file(path, cfg.get());
         if (!had) si_free_text(&si.calFilePath);
         return e;
       }), kSettingsFileLimit},
      {"pendant menu", "pendant.mnu", logged([](const char* path) {
         dtMenu* table = nullptr;
         const int e = dt_read_menu_file(path, &table);
         (void)dt_free_menu(&table);
         return e;
       }), kSettingsFileLimit},
      {"bad pixels", "bad.pix", logged([](const char* path) {
         auto blocks = std::make_unique<cbBadInfo[]>(256);
         int32_t count = 0;
         char message[512] = "";
         return cb_read_bad_pix_file(path, blocks.get(), &count, message);
       }), kSettingsFileLimit},
      {"position instrument", "qedmi.cfg", logged([](const char* path) {
         auto record = std::make_unique<qedmiInfo>();
         char message[512] = "";
         return qedmi_read_config_file(path, record.get(), message);
       }), kSettingsFileLimit},
      {"zoom encoder calibration", "zoom.cal", logged([](const char* path) {
         flt_pnt2_ary pairs{};
         dm_init_flt_pnt2_ary(&pairs);
         char msg[512] = "";
         const int e = rqi_enc_zoom_read_cal_file(path, &pairs, msg);
         dm_free_flt_pnt2_ary(&pairs);
         return e;
       }), kSettingsFileLimit},
      // The other formats a user loads a map from.
      {"xyz data file", "map.xyz", logged([](const char* path) {
         DataOwner d;
         AcOwner ac;
         dfAttr attr{};
         swinfo sw{};
         return df_read_xyz_file(path, &sw, &attr, &ac.m, &d.m);
       }), kDataFileLimit},
      {"sdf data file", "map.sdf", logged([](const char* path) {
         DataOwner d;
         AcOwner ac;
         dfAttr attr{};
         swinfo sw{};
         return df_read_sdf_file(path, &sw, &attr, &ac.m, &d.m);
       }), kDataFileLimit},
      {"cvg data file", "map.cvg", logged([](const char* path) {
         DataOwner d;
         dfAttr attr{};
         swinfo sw{};
         return df_read_cvg_file(path, &attr, &d.m, &sw);
       }), kDataFileLimit},
      {"ascii data file", "map.asc", logged([](const char* path) {
         DataOwner d;
         AcOwner ac;
         dfAttr attr{};
         swinfo sw{};
         return df_read_ascii_file(path, &sw, &attr, &ac.m, &d.m);
       }), kDataFileLimit},
      {"ramp", "scan.rmp", logged([](const char* path) {
         rr_ramp_hdr_t header{};
         uint16_t* points = nullptr;
         const int e = rr_read_ramp_file(path, &header, &points);
         if (points) dm_free(points);
         return e;
       }), kDataFileLimit},
      {"ramp configuration", "ramps.cfg", logged([](const char* path) {
         rampSpec* specs = nullptr;
         int32_t count = 0;
         const int e = rr_read_ramp_cfg_file(path, &specs, &count);
         if (specs) dm_free(specs);
         return e;
       }), kSettingsFileLimit},
      {"fiducials", "fids.csv", logged([](const char* path) {
         flt_pnt2_ary groups[kFiducialGroups] = {};
         flt_pnt2_ary* each[kFiducialGroups];
         for (int g = 0; g < kFiducialGroups; ++g) each[g] = &groups[g];
         char header[512] = "";
         int16_t camera[2] = {};
         const int e = fid_read_csv_file(path, header, camera, each);
         for (auto& g : groups) dm_free_flt_pnt2_ary(&g);
         return e;
       }), kSettingsFileLimit},
      {"file checksum", "image.bin", logged([](const char* path) {
         uint32_t crc = 0;
         return u_file_crc32(path, &crc) ? 0 : 1;
       }), kDataFileLimit},
      {"white-light scan", "scan.swl", logged([](const char* path) {
         swliInfo info{};
         fbmat frames{};
         datamat pfn{};
         return ac_swli_read_data_file(path, nullptr, nullptr, &info, &frames, &pfn, nullptr, nullptr, nullptr);
       }), kDataFileLimit},
      {"tuning acquisition", "scan.ftp", logged([](const char* path) {
         ftpsiAcqData d{};
         (void)ac_ftpsi_data_init(&d);
         uint8_t header[kFtpsiHeaderBytes] = {};
         swinfo sw{};
         const int e = ac_ftpsi_read_data_file(path, header, &sw, d.wm_attr, &d.frames, &d.msk, &d.cam_ped, &d.vsync_time,
                                               &d.phase_per_fr, &d.inten_per_fr, &d.phase, &d.wm_sensors);
         (void)ac_ftpsi_data_free(&d);
         return e;
       }), kDataFileLimit},
      {"bitmap", "image.bmp", logged([](const char* path) {
         gdi::HBITMAP bitmap = nullptr;
         return gdi::bmp_load_file(path, &bitmap, nullptr);
       }), kDataFileLimit},
      {"the kind of a data file", "map.dat", logged([](const char* path) { return ftype::typeForPath(path); }),
       kDataFileLimit},
      {"position map", "positions.map", grid(sc_read_position_map_file), kSettingsFileLimit},
      {"status map", "status.map", grid(sc_read_status_map_file), kSettingsFileLimit},
      // The application's own: its settings, the snap fringe's error file, a ramp's points.
      {"application settings", "app.set",
       [](const std::string& path) {
         CapturePrintf cap;
         App* app = rt::make<App>();
         rt::CharString* failed = app->loadSettingsFrom(path.c_str());
         Outcome o;
         o.result = failed != nullptr;
         o.message = (failed ? std::string(failed->str()) + "\n" : std::string()) + cap.text();
         if (failed) failed->free();
         app->free();
         return o;
       }, kSettingsFileLimit},
      {"snap fringe errors", "snap.err", logged([](const char* path) {
         App2* app = rt::make<App2>();
         const int e = app->readSnapErrFile(path);
         app->free();
         return e;
       }), kSettingsFileLimit},
      {"ramp points", "points.txt",
       [](const std::string& path) {
         CapturePrintf cap;
         NamingUser user;
         user.path = path;
         RampDiagUser* previous = set_ramp_diag_user(&user);
         auto si = std::make_unique<sysInfo>();
         rampInfo entry{};
         entry.hdr.nPoints = 16;
         si->rampTable = &entry;
         si->rampCount = 1;
         Outcome o;
         const std::string answer = rampDiag(nullptr, si.get(), 0, 3);
         o.result = !answer.empty();
         o.message = answer + "\n" + cap.text();
         set_ramp_diag_user(previous);
         return o;
       }, kSettingsFileLimit},
      {"scan analysis parameters", "parm.txt",
       [](const std::string& path) {
         auto rec = std::make_unique<swliLoadParms>();
         char msg[kFdaParmMsgBytes] = "";
         Outcome o;
         o.result = fda_read_parm_file(path.c_str(), rec.get(), true, msg, sizeof msg);
         o.message = msg;
         return o;
       }},
      // Scripts: the one a session starts with (as +script gives it), one a script loads or
      // merges, and one a script button runs.
      {"script", "job.scr", [](const std::string& path) { return session(directory_of(path), "load \"" + path + "\"\n"); },
       kSettingsFileLimit},
      {"top-level script", "job.scr",
       [](const std::string& path) {
         char printed[512] = "";
         Outcome o;
         o.result = bi_run_session(nullptr, path.c_str(), 0, 1, nullptr, printed, nullptr);
         o.message = printed;
         return o;
       }, kSettingsFileLimit},
      {"merged script", "sub.scr",
       [](const std::string& path) { return session(directory_of(path), "10 print 1\nloadsub \"" + path + "\"\n"); },
       kSettingsFileLimit},
      {"script button", "b.scr",
       [](const std::string& path) {
         char shown[kScriptTextSize] = "";
         tqs_run_script_with_output(nullptr, path.c_str(), 0, shown);
         Outcome o;
         o.message = shown;
         o.result = o.message.find("Error") != std::string::npos;
         return o;
       }, kSettingsFileLimit},
      // Writers to a path a user or a file names.
      {"print to a file", "stats.txt",
       [](const std::string& path) {
         PrintTarget target;
         rt::CharString* name = rt::make<rt::CharString>(path.c_str());
         rt::CharString* failed = print_target_open(name, &target);
         name->free();
         Outcome o;
         o.result = failed != nullptr;
         if (failed) o.message = failed->str(), failed->free();
         if (target.file) std::fclose(target.file);
         return o;
       }, 0, true},
      {"scan analysis text dump", "phase.txt",
       [](const std::string& path) {
         CapturePrintf cap;
         fda_set_diag_dir(directory_of(path).c_str());
         DataOwner d;
         d.m.window = windowInfo{0, 0, 2, 2};
         (void)dm_alloc_data(&d.m);
         fda_diag_save_text("phase.txt", &d.m, 1.0);
         fda_set_diag_dir(nullptr);
         Outcome o;
         o.message = cap.text();
         o.result = !o.message.empty();
         return o;
       }, 0, true},
      {"cell listing diagnostics", "cells.txt",
       [](const std::string& path) {
         CapturePrintf cap;
         Outcome o;
         o.result = !DataCell::beginDiagnostics(path.c_str());
         DataCell::endDiagnostics();
         o.message = cap.text();
         return o;
       }, 0, true},
      {"gauge diagnostics", "FtpDiag.txt",
       [](const std::string& path) {
         CapturePrintf cap;
         char here[4096];
         if (!getcwd(here, sizeof here) || chdir(directory_of(path).c_str()) != 0) return Outcome{1, "no directory"};
         ftp_diagnostics_new_file();
         ftp_write_diagnostics(ftpDiagValues{});
         if (chdir(here) != 0) return Outcome{1, "no way back"};
         Outcome o;
         o.message = cap.text();
         o.result = !o.message.empty();
         return o;
       }, 0, true, true},
  };
  struct File {
    const char* what;
    Kind kind;
    off_t bytes;
    const char* why;
  } files[] = {
      {"a FIFO without a writer", Kind::kFifo, 0, "a FIFO, not a regular file"},
      {"a zero device", Kind::kDevice, 0, "a device, not a regular file"},
      {"a directory", Kind::kDirectory, 0, "a directory, not a regular file"},
      {"a sparse file of 3 GB", Kind::kSparse, off_t(3) << 30, "larger than "},
      {"a file one byte too large", Kind::kSparse, 0, "larger than "},
  };
  for (const Reader& reader : readers) {
    for (const File& file : files) {
      if (reader.writes && file.kind == Kind::kSparse) continue;
      SCOPED_TRACE(std::string(reader.name) + ", " + file.what);
      TempDir dir;
      const std::string path = dir / reader.file;
      ASSERT_TRUE(makeFile(file.kind, path, file.bytes ? file.bytes : off_t(reader.bound) + 1));
      Outcome o;
      const auto t0 = std::chrono::steady_clock::now();
      ASSERT_TRUE(readsPromptly([read = reader.read, path] { return read(path); }, &o)) << "the reader hangs";
      EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
      EXPECT_NE(o.result, 0);
      EXPECT_NE(o.message.find(reader.relative ? std::string("\"") + reader.file + "\"" : path), std::string::npos)
          << o.message;
      const std::string why = file.kind == Kind::kSparse ? file.why + bound_text(reader.bound) : file.why;
      EXPECT_NE(o.message.find(why), std::string::npos) << o.message;
    }
  }
}

}  // namespace

}  // namespace special_file_readers_test
