#!/usr/bin/python3
"""The peer of bench/bench_filled_plot_view.cpp: the benchmark map (1024 x 1024, circular aperture,
5 % holes) drawn with matplotlib on the Agg backend into a 1024 x 768 RGBA buffer, imshow (nearest,
holes masked) with a colour bar, the colours spread between the 0.5 % and 99.5 % levels as the
filled plot's colour fit does. Times a redraw (canvas.draw + buffer_rgba) and a redraw with the
levels worked out again; then runs the C++ benchmark (when built) and prints the ratios.

Run: /usr/bin/python3 bench/matplotlib_filled_view_bench.py [path to bench_filled_plot_view]
"""
import os
import sys

import numpy as np

try:
    import matplotlib
except ImportError:
    sys.exit('matplotlib is missing: scripts/setup installs python3-matplotlib')
matplotlib.use('Agg')
import matplotlib.pyplot as plt  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tools'))
from aperture_map import NO_DATA, make_aperture_map  # noqa: E402
from bench_peer import best_ms, google_benchmark  # noqa: E402

WIDTH, HEIGHT, DPI = 1024, 768, 100


def main():
    z = np.ma.masked_equal(make_aperture_map(), NO_DATA)
    fig = plt.figure(figsize=(WIDTH / DPI, HEIGHT / DPI), dpi=DPI)
    ax = fig.add_subplot(1, 1, 1)
    lo, hi = np.percentile(z.compressed(), [0.5, 99.5])
    im = ax.imshow(z, cmap='jet', interpolation='nearest', origin='upper', vmin=lo, vmax=hi)
    fig.colorbar(im, ax=ax)

    def redraw():
        fig.canvas.draw()
        return np.asarray(fig.canvas.buffer_rgba())

    def new_data():
        levels = np.percentile(z.compressed(), [0.5, 99.5])
        im.set_data(z)
        im.set_clim(*levels)
        return redraw()

    shape = redraw().shape
    steady = best_ms(redraw, runs=7)
    fresh = best_ms(new_data, runs=7)
    print(f"matplotlib {matplotlib.__version__}, buffer {shape[1]} x {shape[0]}")
    print(f"matplotlib redraw: best {steady:.1f} ms; with new levels: best {fresh:.1f} ms")
    exe = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', 'build', 'release', 'bench',
                                                              'bench_filled_plot_view')
    if not os.path.exists(exe):
        print(f"{exe} is not built: scripts/build release")
        return
    ms = google_benchmark(exe)
    ours, ours_new = ms['BM_FilledPlotDraw'], ms['BM_FilledPlotDrawNewData']
    print(f"filled plot view: {ours:.1f} ms; with new data: {ours_new:.1f} ms")
    print(f"ratio matplotlib / ours: redraw {steady / ours:.1f}x, new data {fresh / ours_new:.1f}x")


if __name__ == '__main__':
    main()
