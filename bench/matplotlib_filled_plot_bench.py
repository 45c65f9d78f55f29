#!/usr/bin/python3
"""The benchmark map of bench/bench_plots.cpp (1024 x 1024, circular aperture, 5 % holes) as a
filled colour plot with matplotlib: imshow (nearest, holes masked) with a colour bar, a title and
labelled axes, on the Agg backend, rendered to an RGBA buffer of the same size as the C++ device
(1555 x 1369). Times a redraw of the figure (canvas.draw + buffer_rgba) and, separately, the whole
figure built and drawn; and the map thinned to 256 x 256 (every fourth value) as plot_surface
(one facet per quadrilateral, facets coloured by height, edges drawn) on a 1024 x 1024 canvas, the
peer of the 3-D mesh benchmark. Then runs the C++ benchmark (when built) so that both figures come from one
run, and prints their ratio.

Run: /usr/bin/python3 bench/matplotlib_filled_plot_bench.py [path to bench_plots]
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

WIDTH, HEIGHT, DPI = 1555, 1369, 100


def build(z):
    fig = plt.figure(figsize=(WIDTH / DPI, HEIGHT / DPI), dpi=DPI)
    ax = fig.add_subplot(1, 1, 1)
    im = ax.imshow(z, cmap='jet', interpolation='nearest', origin='upper')
    fig.colorbar(im, ax=ax)
    ax.set_title('Height map')
    ax.set_ylabel('y')
    return fig


def render(fig):
    fig.canvas.draw()
    return np.asarray(fig.canvas.buffer_rgba())


def main():
    z = make_aperture_map()
    z = np.ma.masked_equal(z, NO_DATA)
    fig = build(z)
    buf = render(fig)
    print(f"matplotlib {matplotlib.__version__}, buffer {buf.shape[1]} x {buf.shape[0]}")
    redraw = best_ms(lambda: render(fig))

    def whole():
        f = build(z)
        render(f)
        plt.close(f)
    full = best_ms(whole)
    print(f"matplotlib redraw: best {redraw:.1f} ms; figure built and drawn: best {full:.1f} ms")
    zs = make_aperture_map()[::4, ::4][::-1].astype(np.float64)
    zs[zs >= NO_DATA] = np.nan
    mfig = plt.figure(figsize=(10.24, 10.24), dpi=100)
    ax3 = mfig.add_subplot(1, 1, 1, projection='3d')
    yy, xx = np.mgrid[0:256, 0:256]
    ax3.plot_surface(xx, yy, zs, rstride=1, cstride=1, cmap='jet', edgecolor='k', linewidth=0.2)
    ax3.view_init(elev=30, azim=30)
    render(mfig)
    mesh = best_ms(lambda: render(mfig), runs=3)
    print(f"matplotlib plot_surface 256 x 256 redraw: best {mesh:.1f} ms")
    exe = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', 'build', 'release', 'bench', 'bench_plots')
    if not os.path.exists(exe):
        print(f"{exe} not built; run scripts/build release")
        return
    ms = google_benchmark(exe, 'BM_FilledPlot1024|BM_Mesh256')
    plot, m3 = ms['BM_FilledPlot1024'], ms['BM_Mesh256']
    print(f"C++ filled plot: {plot:.1f} ms; matplotlib redraw / C++ = {redraw / plot:.1f}, "
          f"built and drawn / C++ = {full / plot:.1f}")
    print(f"C++ 3-D mesh 256 x 256: {m3:.1f} ms; matplotlib plot_surface redraw / C++ = {mesh / m3:.1f}")


if __name__ == '__main__':
    main()
