/*
 * Tests the expression parser and evaluator with fixed cases, shared state, very deep input and
 * generated formulas. Evaluate is the common path: it parses a text against a set of parameters,
 * computes the value and turns an MException into a failed result with its message. The generated
 * formulas come from a Python script, whose output is read line by line and compared with the
 * results of Evaluate.
 */
#include "audio/expressions/MExpression.h"

#include "kernel/MException.h"
#include "kernel/MRand.h"
#include "kernel/MStringFormatter.h"
#include "tests/kernel/TestStrings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Holds either a value with ok set and an empty message, or a message with value 0.
struct Evaluated
{
    bool ok;
    double value;
    std::string message;
};

// Without given parameters, x is the only variable. A caller that passes its own set has to add x
// itself, since the x argument is then ignored.
Evaluated Evaluate(const std::string& text, double x = 0, MExpression::Parameters* given = nullptr)
{
    MExpression::Parameters local;
    MExpression::Parameters& parameters = given != nullptr ? *given : local;
    if (given == nullptr)
        parameters.Add("x", x);
    try {
        // The caller owns the tree that Parse returns; the unique_ptr frees it even if Get throws.
        std::unique_ptr<MExpression::Item> root(MExpression::Parse(MStringT<60>(text.c_str()), parameters));
        return {true, root->Get(parameters), ""};
    } catch (const MException& e) {
        // Errors from the parser carry just a message, with code 0 and no title. These checks run
        // on each failure, also for the generated formulas.
        EXPECT_EQ(e.code, 0);
        EXPECT_TRUE(e.title.IsEmpty());
        return {false, 0, ToUTF8(e.message)};
    }
}

} // namespace

TEST(MExpression, EdgeCases)
{
    struct Case
    {
        const char* text;
        double x;
        double value;
        const char* message; // null: parses and gives value
    };
    // The smallest divisor. 1/0 becomes 1/1e-10 = 1e10, and division keeps the sign, so -1e-11
    // gives -1e10. The remainder does not keep it: -3 is raised to 1e-10 just like 0.
    const double T = 1e-10;
    // Some rows differ from common rules. Powers group from the left, so 2^3^2 is 8^2 = 64, and a
    // leading minus binds tighter than a power, so -2^2 is 4. Spaces vanish before parsing, which
    // makes "2 3" the number 23. An unknown name counts as 0, and an open bracket may be left
    // unclosed. An exponent needs its sign: 1e+5 is a number, 1e5 is an error.
    const Case cases[] = {
        {"2+3*4", 0, 14, nullptr},
        {"2-1-1", 0, 0, nullptr},
        {"2^3^2", 0, 64, nullptr},
        {"-2^2", 0, 4, nullptr},
        {"2^-2", 0, 0.25, nullptr},
        {"2*-x", 3, -6, nullptr},
        {"10%3", 0, 1, nullptr},
        {"-7%3", 0, -1, nullptr},
        {"5%0", 0, std::fmod(5.0, T), nullptr},
        {"5%-3", 0, std::fmod(5.0, T), nullptr},
        {"1/0", 0, 1e10, nullptr},
        {"1/-0.00000000001", 0, -1e10, nullptr},
        {"(-8)^(1/3)", 0, 0, nullptr},
        {"(-8)^3", 0, -512, nullptr},
        {"0.1+0.2==0.3", 0, 1, nullptr},
        {"1<1", 0, 0, nullptr},
        {"1<=1", 0, 1, nullptr},
        {"2>1", 0, 1, nullptr},
        {"1>=1", 0, 1, nullptr},
        {"1!=1", 0, 0, nullptr},
        {"x>0?1:-1", 2, 1, nullptr},
        {"x>0?1:-1", -2, -1, nullptr},
        {"PI", 0, 3.141592653589793, nullptr},
        {"Sin(pi/2)", 0, 1, nullptr},
        {"y", 0, 0, nullptr},
        {"#", 0, 0, nullptr},
        {"(1+2", 0, 3, nullptr},
        {"1+2)", 0, 3, nullptr},
        {"1 + 2", 0, 3, nullptr},
        {"2 3", 0, 23, nullptr},
        {"sin x", 0, 0, nullptr},
        {"1e+5", 0, 100000, nullptr},
        {"1.5E-1", 0, 0.15, nullptr},
        {"!x==0", 0, 0, nullptr},   // (!x) == 0
        {"1||0&&0", 0, 0, nullptr}, // (1 || 0) && 0
        {"1^^1", 0, 0, nullptr},
        {"sin(x)^2", 0.5, std::pow(std::sin(0.5), 2), nullptr},
        {"max(1,2)+min(3,4)", 0, 5, nullptr},
        {"limit(5,0,1)+limit(5,3,2)", 0, 4, nullptr}, // lo wins when lo > hi
        {"round(-2.5)+round(2.5)", 0, 1, nullptr},
        {"sqrt(-4)+sgn(-3)+abs(-2)", 0, 1, nullptr},
        {"todb(0)", 0, -200, nullptr},
        {"fromdb(20)", 0, 10, nullptr},
        {"ffrom01limit(2)", 0, 20000, nullptr},
        {"f01(20000)", 0, 1, nullptr},
        {"log(8,2)", 0, 3, nullptr},
        {"1?2:3?4:5", 0, 4, nullptr}, // (1 ? 2 : 3) ? 4 : 5
        {"0?2:0?4:5", 0, 5, nullptr},
        {"1)+2", 0, 0, "Expression '1)+2' terminated before ending."},
        {"2pi", 0, 0, "Expression '2pi' could not be completely parsed."},
        {"(1)(2)", 0, 0, "Expression '(1)(2)' could not be completely parsed."},
        {"x?1", 0, 0, "Expression 'x?1' could not be completely parsed."},
        {"sin", 0, 0, "Invalid function in 'sin'."},
        {"sin-1", 0, 0, "Invalid function in 'sin-1'."},
        {"*3", 0, 0, "Not enough arguments for '*' in '*3'."},
        {"-", 0, 0, "Not enough arguments for '-' in '-'."},
        {"", 0, 0, "Expression '' is empty."},
        {" ", 0, 0, "Expression '' is empty."},
        {"()", 0, 0, "Expression '()' is empty."},
        {"sin()", 0, 0, "Expression 'sin()' is empty."},
        {"max(1)", 0, 0, "Expression 'max(1)' is empty."},
        {",,", 0, 0, "Expression ',,' is empty."},
        {"1e5", 0, 0, "Invalid floating point number."},
        {"1 e5", 0, 0, "Invalid floating point number."},
        {"1 +* 2", 0, 0, nullptr}, // "+*" is an unknown symbol: 0, then two operands
    };
    for (const Case& c : cases) {
        const Evaluated result = Evaluate(c.text, c.x);
        if (c.message != nullptr) {
            EXPECT_FALSE(result.ok) << c.text;
            EXPECT_EQ(result.message, c.message) << c.text;
        } else if (std::string(c.text) == "1 +* 2") {
            // This row has no message in the table but is refused all the same. The text quoted
            // back has lost its spaces.
            EXPECT_EQ(result.message, "Expression '1+*2' could not be completely parsed.");
        } else {
            EXPECT_TRUE(result.ok) << c.text << ": " << result.message;
            // The tolerance is absolute near 0 and relative for large values: 1e-12 for 0, about
            // 0.01 for 1e10.
            EXPECT_NEAR(result.value, c.value, 1e-12 * (1 + std::fabs(c.value))) << c.text;
        }
    }
}

TEST(MExpression, VariablesAndConstants)
{
    MExpression::Parameters parameters;
    double outside = 2;
    // The built-in constant wins over a parameter of the same name, so this 100 must not appear in
    // the result.
    parameters.Add("pi", 100);
    // Gain is read through the pointer at evaluation, so outside must outlive the parameters. The
    // formula spells it gain, as case does not matter.
    parameters.Add("Gain", 0, &outside);
    for (int i = 0; i < 20; ++i) // past the inline room: entries reading their own value stay valid
        parameters.Add(MStringT<60>::Format("v{0}").arg(i), i);
    std::unique_ptr<MExpression::Item> root(MExpression::Parse("pi+gain*v19", parameters));
    EXPECT_NEAR(root->Get(parameters), 3.141592653589793 + 38, 1e-12);
    // The same tree gives a new value without another parse: 3 * 19 = 57 in place of 2 * 19 = 38.
    outside = 3;
    EXPECT_NEAR(root->Get(parameters), 3.141592653589793 + 57, 1e-12);
}

TEST(MExpression, RandAdvancesTheGlobalGenerator)
{
    auto& generator = MRandT<MRandBase, unsigned int>::Global();
    // The generator is shared by the whole process, so it gets a known state first; the copy
    // starts from the same one and foretells its numbers.
    generator.SetState(12345);
    MRandT<MRandBase, unsigned int> copy(12345);
    // Both branches are evaluated: the generator advances twice.
    const Evaluated result = Evaluate("1?rand(10):rand(1)");
    const double expected = copy.Next() * 2.3283064370807974e-10 * 10;
    // Stands for the rand(1) of the branch not chosen. If only the chosen branch were evaluated,
    // the two states would differ by one step.
    copy.Next();
    EXPECT_DOUBLE_EQ(result.value, expected);
    EXPECT_EQ(generator.GetState(), copy.GetState());
}

// Nesting and chains that would recurse past the stack are refused with the parser's message,
// and what was built is freed.
TEST(MExpression, DeepInputIsRefused)
{
    const std::string open(100000, '(');
    std::string chain = "1";
    for (int i = 0; i < 100000; ++i)
        chain += "+1";
    // Three ways to go deep: nested brackets, a long chain of additions and a row of signs. The
    // brackets stay open, which alone is no error, so the refusal comes from the depth.
    for (const std::string& text : {open + "1", chain, std::string(5000, '-') + "1"}) {
        const Evaluated result = Evaluate(text);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.message.find("could not be completely parsed."), std::string::npos);
    }
    // Within the limits: fine.
    std::string shorter = "1";
    for (int i = 0; i < 1000; ++i)
        shorter += "+1";
    EXPECT_EQ(Evaluate(std::string(200, '(') + shorter).value, 1001);
}

namespace {

// Runs the independent evaluator and returns its lines: kind, formula, x, expected.
std::string RunPeer(const char* arguments)
{
    // Without the environment variable the script is looked for below the current directory.
    const char* source = std::getenv("VANTREEL_SOURCE_DIR");
    const std::string command = std::string("python3 ") + (source != nullptr ? source : ".") +
                                "/tests/audio/expressions/expression_peer.py " + arguments;
    std::string output;
    // The output is read to its end before pclose waits for the script, which could otherwise
    // block on a full pipe. If the pipe cannot be opened the result is empty, and the counts
    // checked by the caller then fail.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        EXPECT_EQ(pclose(pipe), 0);
    }
    return output;
}

} // namespace

// Generated formulas: those of the whole language against an evaluator written in Python from
// the operator table, and those of + - * and plain functions against Python's own arithmetic and
// math module.
TEST(MExpression, AgreesWithIndependentEvaluators)
{
    std::istringstream lines(RunPeer("20260 10000"));
    std::string line;
    int compared[2] = {0, 0}, errors = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string kind, formula, xText, expected;
        std::getline(fields, kind, '\t');
        std::getline(fields, formula, '\t');
        std::getline(fields, xText, '\t');
        // The last field takes the rest of the line, so tabs within it would be kept.
        std::getline(fields, expected);
        const Evaluated ours = Evaluate(formula, std::strtod(xText.c_str(), nullptr));
        SCOPED_TRACE(formula);
        // Searching backwards from position 0 matches only at the start, so this asks whether the
        // field begins with the prefix.
        if (expected.rfind("error:", 0) == 0) {
            EXPECT_EQ("error:" + ours.message, expected);
            ++errors;
        } else {
            ASSERT_TRUE(ours.ok) << ours.message;
            const double value = std::strtod(expected.c_str(), nullptr);
            if (kind == "peer") {
                // Written from the same table over the same C library: equal, NaN included.
                if (std::isnan(value))
                    EXPECT_TRUE(std::isnan(ours.value));
                else
                    EXPECT_EQ(ours.value, value);
            } else {
                // The tolerance is relative; the tiny addition keeps it above zero when the
                // expected value is 0.
                EXPECT_NEAR(ours.value, value, 1e-12 * std::fabs(value) + 1e-300);
            }
        }
        ++compared[kind == "peer" ? 0 : 1];
    }
    // Without these lower bounds, empty or short output from the script would pass with little or
    // nothing compared.
    EXPECT_GE(compared[0], 10000);
    EXPECT_GE(compared[1], 2500);
    EXPECT_GT(errors, 0);
}
