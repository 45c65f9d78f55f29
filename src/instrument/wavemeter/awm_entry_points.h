// The wavelength meter's interface library as the program calls it after looking its entries up
// by name, shared with the simulated library. Status answers are 0 on success; readings are
// doubles (nm, mW, degrees Celsius, mmHg, percent, a quality figure).
#pragma once

extern "C" {
// Services the program hands to the library.
typedef int (*awm_abort_check_t)();
typedef int (*awm_message_box_t)(const char* text, int kind, float seconds);
typedef int (*awm_dialog_box_t)(const char* text, int kind);
typedef void (*awm_diagnostic_log_t)(const char* text);

typedef int (*AWM_GetInterfaceVersion_t)();
typedef int (*AWM_Initialize_t)();
typedef int (*AWM_Shutdown_t)();
typedef int (*AWM_Acquire_t)(double timeout_s);
typedef double (*AWM_GetValue_t)();
typedef void (*AWM_GetErrorMessage_t)(char* text, int size);
typedef void (*AWM_SetAbortCheckFunc_t)(awm_abort_check_t f);
typedef void (*AWM_SetMessageBoxFunc_t)(awm_message_box_t f);
typedef void (*AWM_SetDialogBoxFunc_t)(awm_dialog_box_t f);
typedef void (*AWM_SetDiagnosticLogFunc_t)(awm_diagnostic_log_t f);
typedef int (*AWM_Sequence_t)();
typedef int (*AWM_GetSequenceArray_t)(double* values, int size);
}
