// libFuzzer target for the formula parser: any bytes as a formula over the variables x and y.
// Parsing either throws the parser's error or gives a tree, which is evaluated and deleted;
// nothing may crash, leak or run past the stack, however deep the nesting or long the chain.
#include "audio/expressions/MExpression.h"
#include "kernel/MException.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    MStringT<60> text;
    text.AppendString(bytes.data(), static_cast<int>(bytes.size()));
    MExpression::Parameters parameters;
    double y = 0.5;
    parameters.Add("x", 0);
    parameters.Add("y", 0, &y);
    try {
        std::unique_ptr<MExpression::Item> root(MExpression::Parse(text, parameters));
        for (double x : {0.0, -1.5, 1e300}) {
            parameters.Values[0].value = x;
            volatile double value = root->Get(parameters);
            (void)value;
        }
    } catch (const MException&) {
    }
    return 0;
}
