// The PMAC controller program's variables by family and code: the map from a code (and, for the
// per-motor families, a motor 1..8) to the controller variable the program uses for it (letter,
// number, type) with the program versions in which it exists, and the checked reads and writes of
// a motion record's controller through the communication library.
#pragma once
#include <cstdint>

struct mcInfo;

// Map results: 0; ERR_MC_VAR_NOT_DEFINED for a code outside the family; ERR_MC_WRONG_VERSION for
// a variable that does not exist in the version (letter, number and type still given);
// ERR_PARAM_OUT_OF_RANGE for a motor outside 1..8. A failed map leaves the letter and type 0 and
// the number 0xFFFF. Each out argument may be null.
int mc_pmac_action_var_map(int code, char* letter, uint16_t* number, char* type, int major, int minor);
int mc_pmac_general_var_map(int code, char* letter, uint16_t* number, char* type, int major, int minor);
int mc_pmac_interrupt_var_map(int code, char* letter, uint16_t* number, char* type, int major, int minor);
int mc_pmac_joy_var_map(int code, char* letter, uint16_t* number, char* type, int major, int minor);
int mc_pmac_pendant_var_map(int code, char* letter, uint16_t* number, char* type, int major, int minor);
int mc_pmac_config_var_map(int code, char* letter, uint16_t* number, char* type, int major, int minor);
int mc_pmac_motor_var_map(int code, int motor, char* letter, uint16_t* number, char* type, int major,
                          int minor);
int mc_pmac_motor_config_var_map(int code, int motor, char* letter, uint16_t* number, char* type, int major,
                                 int minor);

// The reads take the value in and out: what goes in comes back when the read fails, so a caller
// that must notice a failed read passes a value that cannot occur. Each logs its failure.
int mc_pmac_get_action_var_long(mcInfo* mc, int code, int32_t* value);
int mc_pmac_put_action_var_long(mcInfo* mc, int code, int32_t value);
int mc_pmac_get_general_var_long(mcInfo* mc, int code, int32_t* value);
int mc_pmac_put_general_var_long(mcInfo* mc, int code, int32_t value);
int mc_pmac_get_interrupt_var_long(mcInfo* mc, int code, int32_t* value);
int mc_pmac_put_interrupt_var_long(mcInfo* mc, int code, int32_t value);
int mc_pmac_get_config_var_long(mcInfo* mc, int code, int32_t* value);
// Four characters (the variable's lowest byte first) and a terminator.
int mc_pmac_get_config_var_string(mcInfo* mc, int code, char* text5);
int mc_pmac_get_motor_config_var_long(mcInfo* mc, int code, int motor, int32_t* value);
int mc_pmac_get_motor_var_long(mcInfo* mc, int code, int motor, int32_t* value);
int mc_pmac_get_motor_var_double(mcInfo* mc, int code, int motor, double* value);
int mc_pmac_put_motor_var_long(mcInfo* mc, int code, int motor, int32_t value);
int mc_pmac_put_motor_var_double(mcInfo* mc, int code, int motor, double value);
int mc_pmac_put_joy_var_long(mcInfo* mc, int code, int32_t value);
int mc_pmac_put_pendent_var_long(mcInfo* mc, int code, int32_t value);
