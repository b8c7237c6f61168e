#pragma once
// The peer of the oscillator editor's knob turns: numpy (in the embedded interpreter) renders
// the cycle as ours does (the Shape knob between Sine and Harmonics: the two shapes blended and
// raised to a peak of 1, then one value per pixel column; the generator's harmonics: their
// squared magnitudes and phases through the inverse FFT, raised to a peak of 1), and cairo draws
// what the editor shows in pictures of the same sizes: the viewer's middle line, the shaded area
// under the curve and the curve 3 pixels wide; or both bar graphs of the harmonics. Shared by the
// in-process benchmark and the whole-process peer program.
#include <Python.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

/// What the peer draws, as our scene wrote it (OscillatorKnobScene::WritePeerScene).
struct OscillatorPeerScene
{
    int viewerWidth = 0, viewerHeight = 0;
    double shape = 5;
    int magnitudesWidth = 0, magnitudesHeight = 0, phasesWidth = 0, phasesHeight = 0;
    std::vector<double> magnitudes, phases;

    bool Read(const std::string& path)
    {
        std::FILE* in = std::fopen(path.c_str(), "r");
        if (in == nullptr)
            return false;
        bool good = std::fscanf(in, " viewer %d %d shape %lf", &viewerWidth, &viewerHeight, &shape) == 3;
        int count = 0;
        if (good && std::fscanf(in, " magnitudes %d %d phases %d %d count %d", &magnitudesWidth,
                                &magnitudesHeight, &phasesWidth, &phasesHeight, &count) == 5) {
            magnitudes.resize(static_cast<size_t>(count));
            phases.resize(static_cast<size_t>(count));
            for (int i = 0; good && i < count; ++i)
                good = std::fscanf(in, "%lf %lf", &magnitudes[static_cast<size_t>(i)],
                                   &phases[static_cast<size_t>(i)]) == 2;
        }
        std::fclose(in);
        return good && viewerWidth > 10 && viewerHeight > 10;
    }
};

class OscillatorKnobPeer
{
public:
    /// Starts the interpreter and imports numpy; false with the error's text when that fails.
    bool Start(std::string& error)
    {
        if (!Py_IsInitialized())
            Py_Initialize();
        mGlobals = PyModule_GetDict(PyImport_AddModule("__main__"));
        if (PyRun_SimpleString(kSource) != 0) {
            error = "python3 could not run the peer (is numpy installed?)";
            return false;
        }
        mShape = PyDict_GetItemString(mGlobals, "shape_columns");
        mHarmonics = PyDict_GetItemString(mGlobals, "harmonics_cycle");
        return mShape != nullptr && mHarmonics != nullptr;
    }

    /// The cycle of the shape value, one value per column, drawn as the viewer draws it; false
    /// when Python raised. sum gets the sum of the cycle's magnitudes, columns the columns drawn.
    bool TurnShape(const OscillatorPeerScene& scene, double& sum, int& columns)
    {
        const int left = 0, top = 0, right = scene.viewerWidth - 1, bottom = scene.viewerHeight - 1;
        columns = right - left - 9;
        PyObject* result = PyObject_CallFunction(mShape, "di", scene.shape, columns);
        if (result == nullptr) {
            PyErr_Print();
            return false;
        }
        sum = PyFloat_AsDouble(PyTuple_GetItem(result, 0));
        const auto* values = reinterpret_cast<const double*>(PyBytes_AsString(PyTuple_GetItem(result, 1)));
        cairo_surface_t* surface =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, scene.viewerWidth, scene.viewerHeight);
        cairo_t* cr = cairo_create(surface);
        const int mid = (top + bottom) / 2;
        const int amplitude = ((bottom - 1) - (top + 1) - 7) / 2;
        const int y0 = (bottom - 1) - amplitude - 4;
        cairo_set_line_width(cr, 1);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.3);
        cairo_move_to(cr, left + 5, mid + 0.5);
        cairo_line_to(cr, right - 5, mid + 0.5);
        cairo_stroke(cr);
        cairo_move_to(cr, left + 5, mid);
        for (int k = 0; k < columns; ++k)
            cairo_line_to(cr, left + 5 + k, y0 - values[k] * amplitude);
        cairo_line_to(cr, left + 5 + columns - 1, mid);
        cairo_close_path(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.4);
        cairo_fill(cr);
        cairo_set_line_width(cr, 3);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
        for (int k = 0; k < columns; ++k)
            cairo_line_to(cr, left + 5 + k, y0 - values[k] * amplitude);
        cairo_stroke(cr);
        cairo_surface_flush(surface);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        Py_DECREF(result);
        return true;
    }

    /// The cycle of the harmonics and both bar graphs; false when Python raised. sum gets the sum
    /// of the cycle's magnitudes, bars the bars drawn.
    bool TurnGenerator(const OscillatorPeerScene& scene, double& sum, int& bars)
    {
        const int count = static_cast<int>(scene.magnitudes.size());
        PyObject* magnitudes = PyList_New(count);
        PyObject* phases = PyList_New(count);
        for (int i = 0; i < count; ++i) {
            PyList_SetItem(magnitudes, i, PyFloat_FromDouble(scene.magnitudes[static_cast<size_t>(i)]));
            PyList_SetItem(phases, i, PyFloat_FromDouble(scene.phases[static_cast<size_t>(i)]));
        }
        PyObject* result = PyObject_CallFunctionObjArgs(mHarmonics, magnitudes, phases, nullptr);
        Py_DECREF(magnitudes);
        Py_DECREF(phases);
        if (result == nullptr) {
            PyErr_Print();
            return false;
        }
        sum = PyFloat_AsDouble(result);
        Py_DECREF(result);
        bars = DrawBars(scene.magnitudes, scene.magnitudesWidth, scene.magnitudesHeight) +
               DrawBars(scene.phases, scene.phasesWidth, scene.phasesHeight);
        return true;
    }

private:
    /// One bar per value (0 .. 1) from the bottom, a gap between bars, every power of two
    /// highlighted as the editor does; the bars drawn.
    static int DrawBars(const std::vector<double>& values, int width, int height)
    {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        cairo_paint(cr);
        const double step = static_cast<double>(width) / static_cast<double>(values.size());
        int drawn = 0;
        for (size_t i = 0; i < values.size(); ++i) {
            const unsigned n = static_cast<unsigned>(i) + 1u;
            if ((n & (n - 1)) == 0)
                cairo_set_source_rgb(cr, 0.1, 0.3, 0.45);
            else
                cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
            const double h = std::fmin(1.0, std::fmax(0.0, values[i])) * height;
            cairo_rectangle(cr, std::floor(static_cast<double>(i) * step), height - h, std::floor(step) - 2,
                            h);
            cairo_fill(cr);
            ++drawn;
        }
        cairo_surface_flush(surface);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        return drawn;
    }

    static constexpr const char* kSource = R"(
import numpy as np
_t = np.arange(8192) * (2 * np.pi / 8192)
_sine = np.sin(_t).astype(np.float32)
_harmonics = (0.5 * np.sin(_t) + 0.3 * np.sin(2 * _t) + 0.1 * np.sin(4 * _t)).astype(np.float32)

def shape_columns(value, columns):
    f = np.float32(value - 5.0)
    cycle = (1 - f) * _sine + f * _harmonics
    cycle = cycle / max(np.abs(cycle).max(), np.float32(0.1))
    at = np.arange(columns) * (8192.0 / columns)
    values = np.interp(at, np.arange(8193), np.append(cycle, cycle[0]))
    return float(np.abs(cycle).sum(dtype=np.float64)), values.astype(np.float64).tobytes()

def harmonics_cycle(magnitudes, phases):
    m = np.asarray(magnitudes) ** 2
    angle = np.asarray(phases) * (2 * np.pi)
    spectrum = np.zeros(4097, dtype=np.complex128)
    spectrum[1:len(m) + 1] = m * (np.sin(angle) - 1j * np.cos(angle))
    cycle = np.fft.irfft(spectrum, 8192)
    cycle = cycle / max(np.abs(cycle).max(), 1e-10)
    return float(np.abs(cycle).sum())
)";
    PyObject* mGlobals = nullptr;
    PyObject* mShape = nullptr;
    PyObject* mHarmonics = nullptr;
};
