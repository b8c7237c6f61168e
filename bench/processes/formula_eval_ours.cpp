// Parses one formula of x and evaluates it at COUNT positions from 0 in steps of 1e-7, printing
// the sum: one side of the whole-process pair of the formula benchmark.
#include "audio/expressions/MExpression.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: formula_eval_ours FORMULA COUNT\n");
        return 2;
    }
    MExpression::Parameters parameters;
    parameters.Add("x");
    std::unique_ptr<MExpression::Item> root(MExpression::Parse(argv[1], parameters));
    const long count = std::strtol(argv[2], nullptr, 10);
    double sum = 0;
    for (long k = 0; k < count; ++k) {
        parameters.Values[0].value = k * 1e-7;
        sum += root->Get(parameters);
    }
    std::printf("%.17g\n", sum);
    return 0;
}
