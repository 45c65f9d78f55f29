// The index of air: a read-only cell computed from the air temperature (degrees Celsius), pressure
// (Torr) and relative humidity (percent) cells, recomputed whenever one of them changes, so a
// number item showing it follows at once. An input without a value gives no index: the formula
// is never fed a placeholder.
#pragma once
#include "model/cells/param_cell.h"
#include "runtime/owners.h"

class NdxAirPC : public ParamCell {
  TS_OBJECT(NdxAirPC)
 public:
  static constexpr const char* kIdent = "P_INDEX_AIR";
  static constexpr const char* kLabel = "Index of Air (nom 1.0002713):";
  NdxAirPC() = default;
  explicit NdxAirPC(rt::ArchiveInit a) : ParamCell(a) {}
  NdxAirPC(const NdxAirPC&) = default;

  // Class "temperaturePC:pressurePC:humidityPC:".
  static NdxAirPC* temperaturePCPressurePCHumidityPC(const rt::Class* cls, rt::Object* temperature,
                                                     rt::Object* pressure, rt::Object* humidity);
  // The moist-air formula at one fixed wavelength, constants as the instrument has always used.
  // T in degrees Celsius, P in Torr, H in percent.
  static double index_of_air(double t, double p, double h);

  NdxAirPC* calculate();
  double number() const { return number_; }
  rt::Object* temperaturePC() const { return temperature_; }
  rt::Object* pressurePC() const { return pressure_; }
  rt::Object* humidityPC() const { return humidity_; }
  const rt::Class* configClass() override;
  int32_t defaultWidth() const { return 9; }
  int32_t defaultPrec() const { return 7; }
  rt::Object* limitsMgr() const { return nullptr; }
  int32_t userLimits() const { return 0; }
  int32_t isAdjusted() const { return 0; }

  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  rt::Object* copy() override;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;
  void terminate() override;

 private:
  double number_ = 0.0;
  // The inputs belong to the application's cells; the index only watches them.
  rt::Watch<rt::Object> temperature_;
  rt::Watch<rt::Object> pressure_;
  rt::Watch<rt::Object> humidity_;
  rt::Object* reserved_ = nullptr;
};
