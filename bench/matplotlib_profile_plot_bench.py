#!/usr/bin/python3
"""The peer of bench/bench_profile_plot_view.cpp: a 10^6-point trace (sin(x / 5000) plus a ripple)
drawn with matplotlib's plot on the Agg backend, with its axes and labels, into a 1024 x 768 RGBA
buffer. Times a redraw with the data set again (set_data, relim, autoscale, canvas.draw,
buffer_rgba), as a new measurement causes; then runs the C++ benchmark (when built) and prints the
ratio.

Run: /usr/bin/python3 bench/matplotlib_profile_plot_bench.py [path to bench_profile_plot_view]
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
from bench_peer import best_ms, google_benchmark  # noqa: E402

WIDTH, HEIGHT, DPI, POINTS = 1024, 768, 100, 1000000


def main():
    i = np.arange(POINTS, dtype=np.float64)
    x = i.astype(np.float32)
    y = (np.sin(i / 5000.0) + 0.1 * np.sin(i * 0.7)).astype(np.float32)
    fig = plt.figure(figsize=(WIDTH / DPI, HEIGHT / DPI), dpi=DPI)
    ax = fig.add_subplot(1, 1, 1)
    (line,) = ax.plot(x, y, color='green', linewidth=1)
    ax.set_xlabel('x axis')
    ax.set_ylabel('y axis')

    def redraw():
        line.set_data(x, y)
        ax.relim()
        ax.autoscale_view()
        fig.canvas.draw()
        return np.asarray(fig.canvas.buffer_rgba())

    shape = redraw().shape
    ms = best_ms(redraw, runs=5)
    print(f"matplotlib {matplotlib.__version__}, buffer {shape[1]} x {shape[0]}, {POINTS} points")
    print(f"matplotlib plot redraw: best {ms:.1f} ms")
    exe = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', 'build', 'release', 'bench',
                                                              'bench_profile_plot_view')
    if not os.path.exists(exe):
        print(f"{exe} is not built: scripts/build release")
        return
    ours = google_benchmark(exe)['BM_ProfilePlotDraw']
    print(f"profile plot view: {ours:.1f} ms")
    print(f"ratio matplotlib / ours: {ms / ours:.1f}x")


if __name__ == '__main__':
    main()
