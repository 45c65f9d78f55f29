// The gauge's materials file: the optical constants of each material the flatness/thickness/
// parallelism gauge measures (N, K, phase change on reflection, dispersion per magnification),
// as a text that users edit.
#pragma once
#include "core/sys_info.h"

constexpr const char* kFtpMaterialsHeading = "Tessaray FTP Materials File";
constexpr int kFtpNameMax = 20;
constexpr int kFtpCommentMax = 100;
constexpr int kFtpLineMax = 200;

// On success the table *table held is released and replaced; on failure it stays as it was.
[[nodiscard]] int ftp_read_materials_file(const char* path, ftpMaterial** table);
// The phase change on reflection at normal incidence, from the analysis layer (installed at
// start-up, which sits above both); null leaves PCOR as the table holds it.
extern double (*ftp_pcor_normal)(double n, double k);
// Writes the table (with ftp_pcor_normal installed, the PCOR of each material with N and K is
// recomputed and stored back).
[[nodiscard]] int ftp_write_materials_file(const char* path, ftpMaterial* table);
// The line-format description, built once; ERR_NO_MEM when it cannot be kept.
int ftp_materials_format_text();
const char* ftp_materials_description();
// The dispersion column of every magnification of the system's zoom positions.
[[nodiscard]] int ftp_check_magnifications(const sysInfo* si, ftpInfo* ftp);
