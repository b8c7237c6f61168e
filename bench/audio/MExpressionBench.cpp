/*
 * Sums one formula over x from 0 to just under 1 in three ways: through the tree from Parse,
 * through a compiled lambda, and through the embedded Python interpreter. Parsing and compiling
 * come before the timed loops, so only setting x and evaluating are measured. Each sum goes to
 * DoNotOptimize so the work cannot be dropped, and items processed give a rate that allows for
 * Python's smaller count.
 */
#include "audio/expressions/MExpression.h"

#include <Python.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>

// One formula evaluated 10^7 times: our parsed tree, the same formula as a C++ lambda, and the
// same formula as a compiled Python code object (10^6 times: it is that much slower), in the
// same run.

namespace {

constexpr int kEvaluations = 10000000;
constexpr int kPythonEvaluations = 1000000;

void BM_Expression_Tree(benchmark::State& state)
{
    MExpression::Parameters parameters;
    parameters.Add("x");
    std::unique_ptr<MExpression::Item> root(MExpression::Parse("sin(2*pi*x)*exp(-3*x)+x^2", parameters));
    // Bound once after Parse, so each step writes x straight into the parameters passed to Get,
    // with no lookup by name.
    double& x = parameters.Values[0].value;
    for (auto _ : state) {
        double sum = 0;
        for (int k = 0; k < kEvaluations; ++k) {
            x = k * 1e-7;
            sum += root->Get(parameters);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kEvaluations);
}
BENCHMARK(BM_Expression_Tree)->Unit(benchmark::kMillisecond);

void BM_Expression_CppLambda(benchmark::State& state)
{
    auto formula = [](double x) {
        return std::sin(2 * std::numbers::pi * x) * std::exp(-3 * x) + std::pow(x, 2.0);
    };
    for (auto _ : state) {
        double sum = 0;
        for (int k = 0; k < kEvaluations; ++k) {
            double x = k * 1e-7;
            benchmark::DoNotOptimize(x); // no hoisting or vectorising across the loop
            sum += formula(x);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kEvaluations);
}
BENCHMARK(BM_Expression_CppLambda)->Unit(benchmark::kMillisecond);

void BM_Expression_PythonCodeObject(benchmark::State& state)
{
    // Does nothing when the interpreter is already running.
    Py_Initialize();
    PyObject* globals = PyDict_New();
    PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
    PyObject* math = PyImport_ImportModule("math");
    for (const char* name : {"sin", "exp", "pi"})
        PyDict_SetItemString(globals, name, PyObject_GetAttrString(math, name));
    PyObject* code = Py_CompileString("sin(2*pi*x)*exp(-3*x)+x**2", "<formula>", Py_eval_input);
    if (code == nullptr) {
        state.SkipWithError("the formula did not compile");
        return;
    }
    for (auto _ : state) {
        double sum = 0;
        for (int k = 0; k < kPythonEvaluations; ++k) {
            // The step is ten times the other loops' 1e-7, so a tenth of the evaluations covers
            // the same range. The dictionary takes its own reference to x, hence the release right
            // after storing it.
            PyObject* x = PyFloat_FromDouble(k * 1e-6);
            PyDict_SetItemString(globals, "x", x);
            Py_DECREF(x);
            PyObject* result = PyEval_EvalCode(code, globals, globals);
            sum += PyFloat_AsDouble(result);
            Py_DECREF(result);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPythonEvaluations);
    Py_DECREF(code);
    Py_DECREF(math);
    Py_DECREF(globals);
}
BENCHMARK(BM_Expression_PythonCodeObject)->Unit(benchmark::kMillisecond);

} // namespace
