// The window configuration of an application, and the application file it is saved as: the
// archive's root is this configuration with its tree of window configurations, the name of the
// application's class, copies of the application's parameter cells (so every control's value is
// restored with the layout) and the application lock. Loading builds a new application of that
// class and copies the stored values into its cells, found again by their paths.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/str.h"
#include "views/item_configs.h"

class App;

class AppVwCfg : public StdVwCfg {
  TS_OBJECT(AppVwCfg)
 public:
  AppVwCfg() = default;
  AppVwCfg(const AppVwCfg&) = default;

  const char* appFilenameSTR() const { return appFilename_.text(); }
  AppVwCfg* appFilenameSTR(const char* path);
  const char* appClassNameSTR() const { return appClassName_.text(); }
  int32_t appIdNum() const { return appIdNum_; }
  AppVwCfg* appIdNum(int32_t n);
  rt::OrdCltn* parameters() const { return parameters_; }

  // Replaces the stored parameters with copies of the application's current ones.
  AppVwCfg* preserveParameters();
  // Copies every stored value into the live cell at the same path, where the classes agree and
  // neither cell refuses values filed in.
  int32_t engageClients() override;
  // Makes again the custom plot cells that saved windows show but the application's cell tree
  // lacks, each added to the cell its path names as parent and made the window's client. Answers 0
  // when one could not be made (logged; that window stays without its cell).
  int32_t patchDataTree();
  // Logs one line per parameter cell of the application: its path and its value.
  AppVwCfg* dumpParameters();

  // ---- the configurations every application window has (application_file_standard_windows.cpp): the panel
  // button and the charts of the results that ask for them. Made when a new configuration is built,
  // found again and bound after a load.
  AppVwCfg* createSystemConfigs();
  AppVwCfg* findAndInitSystemConfigs();
  AppVwCfg* newPanelButtonViewConfig();
  AppVwCfg* initPanelButtonViewConfig(Config* panelButton);
  // The application's data-set menu (the application's dataSetMenuCltnWithSelector:receiver:),
  // each entry adding a top-level data window on its cell through menuSelection:. Nil when the
  // application has none.
  rt::OrdCltn* dataViewMenuCltn();
  // A control window ("Controls") on the application, added to the application window.
  AppVwCfg* newParamViewConfig();
  // The process window of the application's process cell.
  AppVwCfg* newProcessViewConfig();
  AppVwCfg* newVidMonViewConfig();
  AppVwCfg* newReportViewConfig();
  AppVwCfg* newQDasReportViewConfig();
  // A window chosen from the data-set menu has this configuration as its master, as every window
  // of the application has (the root has none of its own).
  StdVwCfg* menuSelection(rt::Object* entry) override;
  // The image zoom saved with the layout ("id,label" from the zoom manager); a layout without it
  // restores the zoom from the saved zoom cell.
  const char* imageZoomIdMagSTR() const { return imageZoomIdMag_.text(); }
  AppVwCfg* restoreImageZoom();

  // ---- the lock: the password lives only as a salted hash; the edit buffers handed in are wiped.
  int32_t isLocked() const { return locked_; }
  // Locks with a new password; false when no hash could be made.
  bool lockWithPassword(char* buffer, size_t size);
  // Locks again with the stored password; false when none was ever set.
  bool relock();
  // Unlocks when the password is right; an old-form hash is replaced by a modern one.
  bool unlockWithPassword(char* buffer, size_t size);
  const char* lockHash() const { return lockHash_.text(); }
  AppVwCfg* lockHash(const char* stored);

  rt::Object* fileOutFor(rt::AsciiFiler* filer) override;
  const char* checkArchived() override;
  void terminate() override;

 private:
  rt::Str appFilename_;
  int32_t appIdNum_ = 0;
  rt::OrdCltn* parameters_ = nullptr;
  rt::Str appClassName_;
  int32_t locked_ = 0;
  rt::Str lockHash_;
  rt::Str imageZoomIdMag_;
};

// Saves the application with its configuration (a temporary file renamed into place); nil, or
// the message (the caller frees it).
rt::CharString* saveAppTo(App* app, AppVwCfg* cfg, const char* path);
// Loads an application file: nil with *app and *cfg set (the caller owns both), or the load error
// message with both left null.
rt::CharString* loadAppFrom(const char* path, App** app, AppVwCfg** cfg);
