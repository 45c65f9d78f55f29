// The comment header of the CODE V files: the software record and the header fields as twenty
// lines beginning with "!", ahead of the grid or Zernike records, and the keyword look-ups.
#pragma once
#include <cstdio>

#include "core/records.h"
#include "files/data_file/data_file_header.h"

// Writes the twenty comment lines; the SCF line carries the shift count, the SRC line the
// window's width and height.
void df_write_cv_comments(FILE* f, const dfAttr* attr, const swinfo* sw, int shift,
                          const windowInfo* window);
// Reads comment lines from the current position up to the first line that does not begin with
// "!". The SRC line sets the window's width and height; *line_count counts the lines read.
[[nodiscard]] int df_read_cv_comments(FILE* f, dfAttr* attr, swinfo* sw, windowInfo* window, int* shift,
                        int* line_count);

// Codes of the comment keywords (ACQ 2 ... SCF 21) and of the grid and Zernike items (GRD 2 ...
// ZFR 4): 0 for a word beginning with a new-line, 1 for a word not in the table. The word is
// turned to upper case in place.
int df_cv_comment_keyword(char* word);
int df_cv_grid_keyword(char* word);

// Reads the next item of a grid or Zernike record line and answers its code as
// df_cv_grid_keyword does, blanks, tabs and carriage returns skipped; -1 at the end of the line
// (the new-line taken) or of the file.
int df_cv_next_grid_item(FILE* f);

enum {
  CV_GRD = 2, CV_ZRN = 3, CV_ZFR = 4, CV_SUR = 5, CV_WFR = 6, CV_WVL = 7, CV_SSZ = 8, CV_NDA = 9
};

// The title line: the first 80 characters of the comment, or "Quor ", the software's name and
// the time stamp in ctime form. Written with its line feed.
void df_write_cv_title(FILE* f, const dfAttr* attr, const swinfo* sw);
// Reads the title line (at most 99 characters); when the comment is empty the trimmed title
// becomes the comment. ERR_CORRUPT_DATA_FILE at the end of the file.
[[nodiscard]] int df_read_cv_title(FILE* f, dfAttr* attr);
