#!/usr/bin/python3
"""The outside peer of bench_lit_surface: the same map (a sphere cap on a tilt), rendered by VTK
off screen into 1024 x 768 under seven lights (the same elevations, azimuths and intensities),
with Phong material 0.2/0.7/0.3/20, a 2000-entry colour table and normal arrows on a 10 x 10
grid; the camera turned a degree between frames so that no frame is a copy of the last.

    vtk_lit_surface_bench.py [WIDTH HEIGHT ...]    prints "WxH ms-per-frame" for each size

Needs python3-vtk9 and an X display (run it under Xvfb).
"""
import sys
import time

import numpy as np
import vtk
from vtk.util import numpy_support


def surface(w, h):
    c, r = np.meshgrid(np.arange(w, dtype=float), np.arange(h, dtype=float))
    x, y = (c - w / 2.0) / w, (r - h / 2.0) / h
    z = np.trunc(10000 * (1 - x * x - y * y) + 2000 * x)
    points = vtk.vtkPoints()
    # The map spans its columns and rows; heights scaled as the window's z range puts them.
    xyz = np.c_[c.ravel() / w * 140, r.ravel() / h * 180, (z.ravel() + 2000) / 14000 * 45]
    points.SetData(numpy_support.numpy_to_vtk(np.ascontiguousarray(xyz), deep=True))
    grid = vtk.vtkStructuredGrid()
    grid.SetDimensions(w, h, 1)
    grid.SetPoints(points)
    grid.GetPointData().SetScalars(numpy_support.numpy_to_vtk(np.ascontiguousarray(z.ravel()), deep=True))
    return grid


def scene(w, h):
    geometry = vtk.vtkStructuredGridGeometryFilter()
    geometry.SetInputData(surface(w, h))
    normals = vtk.vtkPolyDataNormals()
    normals.SetInputConnection(geometry.GetOutputPort())
    table = vtk.vtkLookupTable()
    table.SetNumberOfTableValues(2000)
    for i in range(2000):
        table.SetTableValue(i, (i % 256) / 255.0, 0, (255 - i % 256) / 255.0, 1)
    table.Build()
    mapper = vtk.vtkPolyDataMapper()
    mapper.SetInputConnection(normals.GetOutputPort())
    mapper.SetLookupTable(table)
    mapper.SetScalarRange(-2000, 12000)
    actor = vtk.vtkActor()
    actor.SetMapper(mapper)
    prop = actor.GetProperty()
    prop.SetAmbient(0.2), prop.SetDiffuse(0.7), prop.SetSpecular(0.3), prop.SetSpecularPower(20)
    # Normal arrows on a 10 x 10 grid of the map.
    mask = vtk.vtkMaskPoints()
    mask.SetInputConnection(normals.GetOutputPort())
    mask.SetOnRatio(max(1, (w * h) // 100))
    arrow = vtk.vtkArrowSource()
    arrows = vtk.vtkGlyph3D()
    arrows.SetInputConnection(mask.GetOutputPort())
    arrows.SetSourceConnection(arrow.GetOutputPort())
    arrows.SetVectorModeToUseNormal()
    arrows.SetScaleFactor(8)
    arrow_mapper = vtk.vtkPolyDataMapper()
    arrow_mapper.SetInputConnection(arrows.GetOutputPort())
    arrow_actor = vtk.vtkActor()
    arrow_actor.SetMapper(arrow_mapper)
    renderer = vtk.vtkRenderer()
    renderer.AddActor(actor)
    renderer.AddActor(arrow_actor)
    renderer.AutomaticLightCreationOff()
    for elevation, azimuth, intensity in zip((90, 60, 45, 30, 60, 45, 30), (270, 315, 0, 45, 90, 135, 180),
                                             (1, .5, .5, .5, .5, .5, .5)):
        light = vtk.vtkLight()
        light.SetLightTypeToCameraLight()
        light.SetDirectionAngle(elevation, azimuth)
        light.SetIntensity(intensity)
        renderer.AddLight(light)
    camera = renderer.GetActiveCamera()
    camera.SetPosition(-40, -120, 145)
    camera.SetFocalPoint(70, 90, 22.5)
    camera.SetRoll(45)
    renderer.ResetCamera()
    window = vtk.vtkRenderWindow()
    window.SetSize(1024, 768)
    window.AddRenderer(renderer)
    return window, camera


def main():
    sizes = [int(a) for a in sys.argv[1:]] or [640, 480, 1024, 1024]
    for w, h in zip(sizes[::2], sizes[1::2]):
        window, camera = scene(w, h)
        window.Render()  # the pipeline built and the mesh uploaded once
        frames, times = 20, []
        for _ in range(frames):
            camera.Azimuth(1)
            start = time.perf_counter()
            window.Render()
            times.append(time.perf_counter() - start)
        print("%dx%d %.2f" % (w, h, 1000 * float(np.median(times))))


if __name__ == "__main__":
    main()
