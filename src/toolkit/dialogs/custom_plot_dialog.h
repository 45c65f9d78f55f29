// Custom plots. The factory checks a plot configuration file and makes the plot cell with its
// ident ("D_CUSTOM_PLOT_<n>") and label, or makes the cell again for a saved window; it keeps the
// message of the last failure. The dialog asks for the configuration file (typed, or picked
// with Browse through the application's file manager) until a cell is made or the user cancels.
// The plot cell class lives with the plots and is called by name.
#pragma once
#include <cstdint>

#include "runtime/char_string.h"
#include "toolkit/dialogs/dialog.h"

class DialogButton;
class LabelValue;
class Config;

class CustomPlotFactory : public rt::Object {
  TS_OBJECT(CustomPlotFactory)
 public:
  CustomPlotFactory() = default;
  static CustomPlotFactory* masterModelNew(const rt::Class* cls, rt::Object* app);
  static const char* getCustomPlotDataCellIdentPrefixSTR(const rt::Class* cls);
  static int32_t isCustomPlotDataCellIdentSTR(const rt::Class* cls, const char* text);

  rt::Object* masterModel() const { return masterModel_; }
  // The cell for the file, or nil with getErrorMessage telling why.
  rt::Object* createCustomPlotDataCellUsingConfigFile(const char* file);
  rt::Object* createCustomPlotDataCellUsingConfigFileIndex(const char* file, int32_t n);
  // The cell again for a saved window configuration, numbered as its client path says.
  rt::Object* createCustomPlotDataCellUsingConfigObject(rt::Object* config);
  CustomPlotFactory* assignIdentForCustomPlotDataCellIndex(rt::Object* cell, int32_t n);
  CustomPlotFactory* assignLabelForCustomPlotDataCellIndex(rt::Object* cell, int32_t n);
  rt::CharString* getErrorMessage();
  void terminate() override;

 private:
  rt::CharString* lastError();
  rt::Object* masterModel_ = nullptr;
  rt::CharString* lastError_ = nullptr;
};

class CustomPlotDialog : public Dialog {
  TS_OBJECT(CustomPlotDialog)
 public:
  CustomPlotDialog() = default;
  static CustomPlotDialog* masterModelNew(const rt::Class* cls, rt::Object* app);
  const char* defaultTitleSTR() const override { return "Create New Custom Plot"; }

  // Runs the dialog until a cell numbered n is made (answered) or the user cancels (nil).
  rt::Object* createCustomPlotDataCellWithIndex(int32_t n);
  // In the modal loop, a press on the field types into it and a click on Browse browses.
  void pressOutsideButtons(PT p) override;
  Cursor* responseCursor() override;
  CustomPlotDialog* editConfigFilename();
  CustomPlotDialog* browseForConfigFile();
  // The file manager's load operation: the chosen path, whole, becomes the field's text.
  rt::CharString* setConfigFilename(const char* path);
  CustomPlotDialog* fileDialogDone();

  LabelValue* configField() const { return configField_; }
  DialogButton* browseButton() const { return browseButton_; }
  const char* configFilenameSTR() const;

 private:
  void addConfigFilenameField();
  void addBrowseButton();
  rt::Object* masterModel_ = nullptr;
  rt::Object* fileDialog_ = nullptr;
  LabelValue* configField_ = nullptr;
  DialogButton* browseButton_ = nullptr;
};
