#include "files/movies/movie_file.h"

#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "core/fs/replacing_file.h"
#include "core/text/string_util.h"
#include "files/text_io.h"

namespace movie_file_local {

constexpr const char* kTitle = "# Quor Dynamic Movie File - Version 1";

enum Code {
  kEmpty = 0, kUnknownWord = 1, kComment = 2, kSweepType = 3, kAmplitude = 4, kOffset = 5,
  kShape = 6, kCustomNumber = 7, kFreqStart = 8, kFreqEnd = 9, kFreqIncrement = 10,
  kPhaseStart = 11, kPhaseEnd = 12, kPhaseIncrement = 13, kDesired = 14, kActual = 15,
  kFrequency = 16, kPhase = 17, kFreqPhase = 18, kSine = 19, kSquare = 21, kTriangle = 20,
  kCustom = 22, kUnknown = 23
};

struct Keyword {
  const char* word;
  int code;
};

// Sorted by a case-blind comparison, for a bisection search.
const Keyword kKeywords[] = {
    {"#", kComment},
    {"Actual Measure Count:", kActual},
    {"Custom", kCustom},
    {"Desired Measure Count:", kDesired},
    {"Driver Amplitude:", kAmplitude},
    {"Driver Custom Number:", kCustomNumber},
    {"Driver Offset:", kOffset},
    {"Driver Shape:", kShape},
    {"Frequency", kFrequency},
    {"Frequency & Phase", kFreqPhase},
    {"Frequency End:", kFreqEnd},
    {"Frequency Increment:", kFreqIncrement},
    {"Frequency Start:", kFreqStart},
    {"Phase", kPhase},
    {"Phase End:", kPhaseEnd},
    {"Phase Increment:", kPhaseIncrement},
    {"Phase Start:", kPhaseStart},
    {"Sine", kSine},
    {"Square", kSquare},
    {"Sweep Type:", kSweepType},
    {"Triangle", kTriangle},
    {"Unknown", kUnknown},
};
constexpr int kKeywordCount = int(sizeof kKeywords / sizeof kKeywords[0]);

const char* word_of(int code) {
  for (const Keyword& k : kKeywords)
    if (k.code == code) return k.word;
  return "Unknown";
}

const char* sweep_word(int32_t t) {
  return t == 1 ? "Frequency" : t == 2 ? "Phase" : t == 3 ? "Frequency & Phase" : "Unknown";
}
const char* shape_word(int32_t s) {
  return s == 1 ? "Sine" : s == 2 ? "Triangle" : s == 3 ? "Square" : s == 20 ? "Custom" : "Unknown";
}

struct FileCloser {
  FILE* f;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

// The next line without its line end; false at the end of the file or on a read error.
bool next_line(FILE* f, char* line, int size) {
  if (!df_read_line(line, size, f)) return false;
  size_t n = std::strlen(line);
  if (n && line[n - 1] == '\n') line[n - 1] = 0;
  return true;
}

int header_end(FILE* f) {
  if (std::ferror(f))
    return tb_printf("dyn_read_movie_file: File error when reading the header\n"), ERR_FILE_IO;
  tb_printf("dyn_read_movie_file: Encountered end-of-file when reading the header\n");
  return ERR_PREMATURE_EOF;
}

}  // namespace movie_file_local

int dyn_movie_keyword_code(const char* text) {
  if (!text || !*text || *text == '\n') return movie_file_local::kEmpty;
  if (*text == '#') return movie_file_local::kComment;
  int lo = 0, hi = movie_file_local::kKeywordCount - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = strcasecmp(text, movie_file_local::kKeywords[mid].word);
    if (c == 0) return movie_file_local::kKeywords[mid].code;
    if (c < 0) hi = mid - 1;
    else lo = mid + 1;
  }
  return movie_file_local::kUnknownWord;
}

int dyn_write_movie_file(const dynMovie* m, const char* path) {
  if (!m) return tb_printf("dyn_write_movie_file: NULL pointer\n"), ERR_BAD_PARAM;
  CNumericLocale c_locale;
  ReplacingFile file;
  if (file.open(path))
    return tb_printf("dyn_write_movie_file: Cannot open file \"%s\"\n", path), ERR_CANT_CREATE_FILE;
  FILE* f = file.file();
  const int w = 22;
  std::fprintf(f, "%s\n", movie_file_local::kTitle);
  std::fprintf(f, "%*s\t%s\n", w, "Sweep Type:", movie_file_local::sweep_word(m->sweepType));
  std::fprintf(f, "%*s\t%s\n", w, "Driver Shape:", movie_file_local::shape_word(m->driverShape));
  std::fprintf(f, "%*s\t%f\n", w, "Driver Amplitude:", double(m->driverAmplitude));
  std::fprintf(f, "%*s\t%f\n", w, "Driver Offset:", double(m->driverOffset));
  std::fprintf(f, "%*s\t%d\n", w, "Driver Custom Number:", m->driverCustomNumber);
  std::fprintf(f, "%*s\t%f\n", w, "Frequency Start:", double(m->frequencyStart));
  std::fprintf(f, "%*s\t%f\n", w, "Frequency End:", double(m->frequencyEnd));
  std::fprintf(f, "%*s\t%f\n", w, "Frequency Increment:", double(m->frequencyIncrement));
  std::fprintf(f, "%*s\t%u\n", w, "Phase Start:", unsigned(m->phaseStart));
  std::fprintf(f, "%*s\t%u\n", w, "Phase End:", unsigned(m->phaseEnd));
  std::fprintf(f, "%*s\t%u\n", w, "Phase Increment:", unsigned(m->phaseIncrement));
  std::fprintf(f, "%*s\t%u\n", w, "Desired Measure Count:", m->desiredMeasureCount);
  std::fprintf(f, "%*s\t%u\n", w, "Actual Measure Count:", m->actualMeasureCount);
  std::fprintf(f, "#\n# Entry Information\n# FileName, Frequency, Phase\n");
  for (uint32_t i = 0; i < m->actualMeasureCount && m->entries; ++i)
    std::fprintf(f, "%s, %f, %u\n", m->entries[i].fileName, double(m->entries[i].frequency),
                 unsigned(m->entries[i].phase));
  if (std::ferror(f) || file.commit(true)) {
    tb_printf("dyn_write_movie_file: Cannot write file \"%s\"\n", path);
    return ERR_CANT_WRITE_FILE;
  }
  return 0;
}

int dyn_read_movie_file(dynMovie* m, const char* path) {
  if (!m) return tb_printf("dyn_read_movie_file: NULL pointer\n"), ERR_BAD_PARAM;
  CNumericLocale c_locale;
  dyn_free_movie(m);
  movie_file_local::FileCloser fc{path ? u_fopen_reading(path, kSettingsFileLimit) : nullptr};
  FILE* f = fc.f;
  if (!f)
    return tb_printf("dyn_read_movie_file: Cannot open file \"%s\"\n", path ? path : ""),
           ERR_CANT_OPEN_FILE;
  char line[512];
  if (!movie_file_local::next_line(f, line, sizeof line)) return movie_file_local::header_end(f);
  if (strcasecmp(line, movie_file_local::kTitle) != 0) {
    tb_printf("dyn_read_movie_file: File error when reading the header\n");
    tb_printf("                     Expected \"%s\"\n", movie_file_local::kTitle);
    tb_printf("                     Received \"%s\"\n", line);
    return ERR_NOT_A_DYN_FILE;
  }
  bool seen[16] = {};
  int seen_count = 0;
  while (seen_count < 13) {
    if (!movie_file_local::next_line(f, line, sizeof line)) return movie_file_local::header_end(f);
    strtrim(line);
    char key[512];
    const char* colon = std::strchr(line, ':');
    size_t key_len = colon ? size_t(colon - line + 1) : std::strlen(line);
    std::memcpy(key, line, key_len);
    key[key_len] = 0;
    int code = dyn_movie_keyword_code(key);
    char value[512];
    std::snprintf(value, sizeof value, "%s", line + key_len);
    strtrim(value);
    if (code == movie_file_local::kEmpty) {
      tb_printf("dyn_read_movie_file: Encountered end-of-file when reading the header\n");
      return ERR_PREMATURE_EOF;
    }
    if (code == movie_file_local::kUnknownWord) {
      tb_printf("dyn_read_movie_file: Unknown header line \"%s\"\n", line);
      return ERR_CORRUPT_DATA_FILE;
    }
    if (code == movie_file_local::kComment || code >= movie_file_local::kFrequency) continue;
    bool ok = true;
    unsigned long ul = 0;
    switch (code) {
      case movie_file_local::kSweepType: {
        int v = dyn_movie_keyword_code(value);
        m->sweepType = v == movie_file_local::kFrequency ? 1 : v == movie_file_local::kPhase ? 2 : v == movie_file_local::kFreqPhase ? 3 : 0;
        break;
      }
      case movie_file_local::kShape: {
        int v = dyn_movie_keyword_code(value);
        m->driverShape = v == movie_file_local::kSine ? 1 : v == movie_file_local::kTriangle ? 2 : v == movie_file_local::kSquare ? 3 : v == movie_file_local::kCustom ? 20 : 0;
        break;
      }
      case movie_file_local::kAmplitude: ok = std::sscanf(value, "%f", &m->driverAmplitude) == 1; break;
      case movie_file_local::kOffset: ok = std::sscanf(value, "%f", &m->driverOffset) == 1; break;
      case movie_file_local::kFreqStart: ok = std::sscanf(value, "%f", &m->frequencyStart) == 1; break;
      case movie_file_local::kFreqEnd: ok = std::sscanf(value, "%f", &m->frequencyEnd) == 1; break;
      case movie_file_local::kFreqIncrement: ok = std::sscanf(value, "%f", &m->frequencyIncrement) == 1; break;
      case movie_file_local::kCustomNumber: ok = std::sscanf(value, "%d", &m->driverCustomNumber) == 1; break;
      case movie_file_local::kPhaseStart: ok = std::sscanf(value, "%hu", &m->phaseStart) == 1; break;
      case movie_file_local::kPhaseEnd: ok = std::sscanf(value, "%hu", &m->phaseEnd) == 1; break;
      case movie_file_local::kPhaseIncrement: ok = std::sscanf(value, "%hu", &m->phaseIncrement) == 1; break;
      case movie_file_local::kDesired:
      case movie_file_local::kActual:
        // Counts come from the file: one beyond the entry limit is refused, not allocated.
        ok = std::sscanf(value, "%lu", &ul) == 1 && ul <= kMovieMaxEntries;
        (code == movie_file_local::kDesired ? m->desiredMeasureCount : m->actualMeasureCount) = uint32_t(ul);
        break;
    }
    if (!ok) {
      tb_printf("dyn_read_movie_file: Cannot parse %s value \"%s\"\n", movie_file_local::word_of(code), value);
      return ERR_CORRUPT_DATA_FILE;
    }
    if (!seen[code]) seen[code] = true, ++seen_count;
  }
  if (m->frequencyIncrement == 0) {
    m->frequencyCount = 1;
  } else {
    // In single precision, as the sweep that wrote the file counted its steps: 0 to 50 by 0.1
    // is 501 steps there, where the same floats divided in double give 500.99999 and one step
    // less. The count is derived from three numbers of the file: a sweep whose step count does
    // not fit the record (or is not a number) is a damaged file, not a conversion out of range.
    const float count = (m->frequencyEnd - m->frequencyStart) / m->frequencyIncrement + 1.0f;
    if (!(count >= -2147483648.0f && count < 2147483648.0f)) {
      tb_printf("dyn_read_movie_file: Frequency sweep has no valid step count\n");
      return ERR_CORRUPT_DATA_FILE;
    }
    m->frequencyCount = int32_t(count);
  }
  if (m->phaseIncrement == 0) {
    m->phaseCount = 1;
  } else {
    // A phase sweep runs upwards; one that ends before it starts has no count the record can hold.
    const int count = (int(m->phaseEnd) - int(m->phaseStart)) / m->phaseIncrement + 1;
    if (count < 1) {
      tb_printf("dyn_read_movie_file: Phase sweep has no valid step count\n");
      return ERR_CORRUPT_DATA_FILE;
    }
    m->phaseCount = uint16_t(count);
  }
  uint32_t to_read = m->actualMeasureCount;
  if (int e = dyn_alloc_movie_entries(m)) return e;
  if (to_read == 0) return 0;
  while (movie_file_local::next_line(f, line, sizeof line)) {
    strtrim(line);
    if (line[0] == '#') continue;
    char* comma = std::strchr(line, ',');
    if (!comma) {
      tb_printf("dyn_read_movie_file: Cannot parse data file from entry line \"%s\"\n", line);
      return ERR_CORRUPT_DATA_FILE;
    }
    *comma = 0;
    float freq = 0;
    unsigned short phase = 0;
    if (std::sscanf(comma + 1, "%f, %hu", &freq, &phase) != 2) {
      tb_printf("dyn_read_movie_file: Cannot parse entry line \"%s\"\n", line);
      return ERR_CORRUPT_DATA_FILE;
    }
    if (int e = dyn_append_movie_entry(m, line, freq, phase)) return e;
    if (m->actualMeasureCount == to_read) return 0;
  }
  if (std::ferror(f))
    return tb_printf("dyn_read_movie_file: File error when reading the entries\n"), ERR_FILE_IO;
  tb_printf("dyn_read_movie_file: Encountered end-of-file when reading the entries\n");
  return ERR_PREMATURE_EOF;
}
