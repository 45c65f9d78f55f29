// The samples around a pixel's peak in frame order, cut from the pixel's circular history of a
// white-light scan, for the centroid of the interference envelope.
#pragma once
#include <cstdint>

// What the window needs of the scan analysis: window length N (a power of 2; the history holds
// frame f at f mod N), the index H at which the peak frame lands, the fewest samples M a window
// may keep after a gap, and the number of frames S of the scan.
struct centroidWindowParms {
  int32_t N, H, M, S;
};

// Writes the N samples of frames v - H .. v - H + N - 1 into window. A sample of 0 before the peak
// stands for a frame not taken (before the scan began): the samples before it are filled with the
// integer mean of the rest. Returns true (reject) for a peak closer than H to either end of the
// scan, a 255 anywhere in the history, or fewer than M samples after a gap. The intensity (when
// asked for) is the mean of window[H .. H + 3] for a good window, and for a rejected pixel the
// largest mean of four consecutive history samples.
bool ac_centroid_window(const uint8_t* history, uint8_t* window, int16_t* intensity, int32_t v,
                        const centroidWindowParms* p);
