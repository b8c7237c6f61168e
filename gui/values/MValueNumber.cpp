/*
 * Instantiates the number template for the six combinations the header declares extern, so
 * including units need not.
 */
#include "gui/values/MValueNumber.h"

template class MValueNumber<int, int, 1, 0>;
template class MValueNumber<long long, long long, 1, 0>;
template class MValueNumber<short, int, 1, 0>;
template class MValueNumber<float, double, 0, 0>;
template class MValueNumber<double, double, 0, 0>;
template class MValueNumber<double, double, 0, 1>;
