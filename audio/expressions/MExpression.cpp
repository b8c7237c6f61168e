/*
 * Turns expression text into a tree of constants, variables and operators, and supplies the
 * functions those operators call. The parser looks each token up in one descriptor table, whose
 * rank decides what binds first: a lower rank binds tighter. Every block keeps a stack of operands
 * and a stack of pending operators, and merging moves operators with their operands into finished
 * subtrees. Blocks call themselves for parentheses and function arguments and share a position in
 * the text and a count of nodes. Errors in the text are thrown as exceptions, while most
 * out-of-range arithmetic is bent to a finite value by the functions.
 */
#include "audio/expressions/MExpression.h"

#include "kernel/MException.h"
#include "kernel/MRand.h"
#include "kernel/MStringFormatter.h"

#include <algorithm>
#include <cmath>
#include <memory>

using E = MExpressionT<double>;

namespace {

// One tolerance serves three purposes: the threshold for truth, the slack in comparisons and the
// smallest argument of a logarithm.
constexpr double T = 1e-10;

// min first, then max: lo wins when lo > hi.
double Clamp(double v, double lo, double hi)
{
    return std::max(std::min(v, hi), lo);
}
// Keeps logarithms finite: ln of 0 or of a negative number becomes ln(1e-10), about -23.
double Guard(double v)
{
    return std::max(v, T);
}
// Negative values count as true, and NaN counts as false because the comparison fails.
bool Truth(double v)
{
    return std::fabs(v) >= T;
}

} // namespace

// clang-format off
const E::OperatorDescriptor E::OperatorDescriptors[kOperatorCount] = {
    {1, 0, 0, "-", OpInv, nullptr, nullptr},
    {1, 0, 0, "!", OpNOT, nullptr, nullptr},
    {2, 40, 0, "+", nullptr, OpAdd, nullptr},
    {2, 40, 0, "-", nullptr, OpSub, nullptr},
    {2, 30, 0, "*", nullptr, OpMul, nullptr},
    {2, 30, 0, "/", nullptr, OpDiv, nullptr},
    {2, 20, 0, "^", nullptr, OpExp, nullptr},
    {2, 20, 0, "%", nullptr, OpMod, nullptr},
    {2, 10, 1, "max", nullptr, OpMax, nullptr},
    {2, 10, 1, "min", nullptr, OpMin, nullptr},
    {3, 10, 1, "limit", nullptr, nullptr, OpLimit},
    {3, 10, 1, "to01", nullptr, nullptr, OpTo01},
    {3, 10, 1, "from01", nullptr, nullptr, OpFrom01},
    {3, 10, 1, "tom11", nullptr, nullptr, OpTom11},
    {3, 10, 1, "fromm11", nullptr, nullptr, OpFromm11},
    {1, 10, 1, "sqrt", OpSqrt, nullptr, nullptr},
    {1, 10, 1, "sqr", OpSqr, nullptr, nullptr},
    {1, 10, 1, "abs", OpAbs, nullptr, nullptr},
    {1, 10, 1, "exp", OpExp, nullptr, nullptr},
    {1, 10, 1, "sin", OpSin, nullptr, nullptr},
    {1, 10, 1, "cos", OpCos, nullptr, nullptr},
    {1, 10, 1, "tan", OpTan, nullptr, nullptr},
    {1, 10, 1, "sinh", OpSinh, nullptr, nullptr},
    {1, 10, 1, "cosh", OpCosh, nullptr, nullptr},
    {1, 10, 1, "tanh", OpTanh, nullptr, nullptr},
    {1, 10, 1, "inv", OpInvert, nullptr, nullptr},
    {1, 10, 1, "asin", OpASin, nullptr, nullptr},
    {1, 10, 1, "acos", OpACos, nullptr, nullptr},
    {1, 10, 1, "atan", OpATan, nullptr, nullptr},
    {1, 10, 1, "ln", OpLn, nullptr, nullptr},
    {1, 10, 1, "log10", OpLog10, nullptr, nullptr},
    {2, 10, 1, "log", nullptr, OpLog, nullptr},
    {1, 10, 1, "sgn", OpSgn, nullptr, nullptr},
    {1, 10, 1, "floor", OpFloor, nullptr, nullptr},
    {1, 10, 1, "ceil", OpCeil, nullptr, nullptr},
    {1, 10, 1, "round", OpRound, nullptr, nullptr},
    {1, 10, 1, "rand", OpRand, nullptr, nullptr},
    {1, 10, 1, "f01", OpF01, nullptr, nullptr},
    {1, 10, 1, "ffrom01", OpFFrom01, nullptr, nullptr},
    {1, 10, 1, "ffrom01limit", OpFFrom01limit, nullptr, nullptr},
    {3, 10, 1, "f01range", nullptr, nullptr, OpF01range},
    {3, 10, 1, "ffrom01range", nullptr, nullptr, OpFFrom01range},
    {3, 10, 1, "ffrom01rangelimit", nullptr, nullptr, OpFFrom01rangelimit},
    {1, 10, 1, "todb", OpToDB, nullptr, nullptr},
    {1, 10, 1, "fromdb", OpFromDB, nullptr, nullptr},
    {2, 50, 0, "==", nullptr, OpE, nullptr},
    {2, 50, 0, "!=", nullptr, OpNE, nullptr},
    {2, 50, 0, "<", nullptr, OpL, nullptr},
    {2, 50, 0, "<=", nullptr, OpLE, nullptr},
    {2, 50, 0, ">", nullptr, OpG, nullptr},
    {2, 50, 0, ">=", nullptr, OpGE, nullptr},
    {2, 60, 0, "&&", nullptr, OpAND, nullptr},
    {2, 60, 0, "||", nullptr, OpOR, nullptr},
    {2, 60, 0, "^^", nullptr, OpXOR, nullptr},
    {0, 100, 0, "?", nullptr, nullptr, nullptr},
    {3, 100, 0, ":", nullptr, nullptr, OpIf},
};
// clang-format on

double E::OpInv(const double& a)
{
    return -a;
}
double E::OpNOT(const double& a)
{
    return Truth(a) ? 0 : 1;
}
double E::OpAdd(const double& a, const double& b)
{
    return a + b;
}
double E::OpSub(const double& a, const double& b)
{
    return a - b;
}
double E::OpMul(const double& a, const double& b)
{
    return a * b;
}
// A divisor closer to zero than the tolerance is replaced by the tolerance with the same sign, so
// 1 / 0 gives 1e10 and not infinity.
double E::OpDiv(const double& a, const double& b)
{
    const double d = std::fabs(b) < T ? (b < 0 ? -T : T) : b;
    return a / d;
}
// The two-argument overload serves ^ and the one-argument overload below serves exp. A negative
// base with a fractional exponent has no real result and gives 0, where pow would return NaN.
double E::OpExp(const double& a, const double& b)
{
    if (a < 0 && std::floor(b) != b)
        return 0;
    return std::pow(a, b);
}
// The result takes the sign of a, as fmod does: -7 % 3 is -1. The guard keeps a zero divisor from
// producing NaN.
double E::OpMod(const double& a, const double& b)
{
    return std::fmod(a, Guard(b));
}
double E::OpMax(const double& a, const double& b)
{
    return a > b ? a : b;
}
double E::OpMin(const double& a, const double& b)
{
    return a < b ? a : b;
}
double E::OpLimit(const double& a, const double& b, const double& c)
{
    return Clamp(a, b, c);
}
// The arguments are value, low and high: to01(5, 0, 10) is 0.5, and values outside the range stop
// at 0 or 1.
double E::OpTo01(const double& a, const double& b, const double& c)
{
    return Clamp((a - b) / (c - b), 0, 1);
}
double E::OpFrom01(const double& a, const double& b, const double& c)
{
    return Clamp((c - b) * a + b, b, c);
}
// The same position as in OpTo01 stretched to -1..1: 7.5 in 0..10 is first 0.75, then 0.5.
double E::OpTom11(const double& a, const double& b, const double& c)
{
    return 2 * Clamp((a - b) / (c - b), 0, 1) - 1;
}
// Maps -1..1 back onto b..c, so a = 0 lands in the middle of the range.
double E::OpFromm11(const double& a, const double& b, const double& c)
{
    return Clamp((c - b) * (0.5 * a + 0.5) + b, b, c);
}
double E::OpSqrt(const double& a)
{
    return std::sqrt(a < 0 ? 0 : a);
}
double E::OpSqr(const double& a)
{
    return a * a;
}
double E::OpAbs(const double& a)
{
    return std::fabs(a);
}
double E::OpExp(const double& a)
{
    return std::exp(a);
}
double E::OpSin(const double& a)
{
    return std::sin(a);
}
double E::OpCos(const double& a)
{
    return std::cos(a);
}
double E::OpTan(const double& a)
{
    return std::tan(a);
}
double E::OpSinh(const double& a)
{
    return std::sinh(a);
}
double E::OpCosh(const double& a)
{
    return std::cosh(a);
}
double E::OpTanh(const double& a)
{
    return std::tanh(a);
}
double E::OpInvert(const double& a)
{
    return 1 / a;
}
double E::OpASin(const double& a)
{
    return std::asin(a);
}
double E::OpACos(const double& a)
{
    return std::acos(a);
}
double E::OpATan(const double& a)
{
    return std::atan(a);
}
double E::OpLn(const double& a)
{
    return std::log(Guard(a));
}
double E::OpLog10(const double& a)
{
    return std::log10(Guard(a));
}
// The base is the second argument: log(8, 2) is 3.
double E::OpLog(const double& a, const double& b)
{
    return std::log(Guard(a)) / std::log(Guard(b));
}
// Compares with exact zero and ignores the tolerance, so 1e-12 gives 1 although it counts as false
// in a condition.
double E::OpSgn(const double& a)
{
    return a == 0 ? 0 : a < 0 ? -1 : 1;
}
double E::OpFloor(const double& a)
{
    return std::floor(a);
}
double E::OpCeil(const double& a)
{
    return std::ceil(a);
}
// Halves go up and not away from zero: 2.5 gives 3 and -2.5 gives -2.
double E::OpRound(const double& a)
{
    return std::floor(a + 0.5);
}
// Scales a 32-bit draw by 1 / 4294967295. The largest draw would give exactly 1 and is mapped to
// 0, so u stays below 1. Each call advances the global generator, so equal arguments give
// different results.
double E::OpRand(const double& a)
{
    const unsigned int r = MRandT<MRandBase, unsigned int>::Global().Next();
    const double u = r == 4294967295u ? 0 : r * 2.3283064370807974e-10;
    return u * a;
}
// A logarithmic scale on which 20 maps to 0, about 632.5 to 0.5 and 20000 to 1; anything beyond
// stops at the ends.
double E::OpF01(const double& a)
{
    return Clamp(std::log(Guard(a)) * 0.14476482730108395 - 0.4336766652213271, 0, 1);
}
// Undoes OpF01 without limits: 0 gives 20, 1 gives 20000, and 2 carries on to 20000000.
double E::OpFFrom01(const double& a)
{
    return std::exp(a * 6.907755278982137 + 2.995732273553991);
}
// Limits the exponent before exp, which keeps the result within 20..20000.
double E::OpFFrom01limit(const double& a)
{
    return std::exp(Clamp(a * 6.907755278982137 + 2.995732273553991, 2.995732273553991, 9.903487552536127));
}
// Gives the position of a between b and c on a logarithmic scale: f01range(100, 10, 1000) is 0.5.
double E::OpF01range(const double& a, const double& b, const double& c)
{
    const double lb = std::log(Guard(b));
    return Clamp((std::log(Guard(a)) - lb) / (std::log(Guard(c)) - lb), 0, 1);
}
// The way back from OpF01range, with a free to leave 0..1: ffrom01range(0.5, 10, 1000) is 100.
double E::OpFFrom01range(const double& a, const double& b, const double& c)
{
    const double lb = std::log(Guard(b));
    return std::exp((std::log(Guard(c)) - lb) * a + lb);
}
// Clamps between the two logarithms, so a outside 0..1 stops at b or c.
double E::OpFFrom01rangelimit(const double& a, const double& b, const double& c)
{
    const double lb = std::log(Guard(b)), lc = std::log(Guard(c));
    return std::exp(Clamp((lc - lb) * a + lb, lb, lc));
}
// The factor is 20 / ln 10: an argument of 10 gives 20, and 0 gives -200 because of the guard.
double E::OpToDB(const double& a)
{
    return std::log(Guard(a)) * 8.685889638065037;
}
// The factor is ln 10 / 20, the reciprocal of the one in OpToDB, so 20 gives 10.
double E::OpFromDB(const double& a)
{
    return std::exp(a * 0.11512925464970228);
}
// The six comparisons share the tolerance and agree with each other: for 5 and 5 + 1e-11, ==, <=
// and >= give 1 while !=, < and > give 0.
double E::OpE(const double& a, const double& b)
{
    return std::fabs(a - b) < T ? 1 : 0;
}
double E::OpNE(const double& a, const double& b)
{
    return std::fabs(a - b) >= T ? 1 : 0;
}
// Strictly less means less by more than the tolerance.
double E::OpL(const double& a, const double& b)
{
    return a < b + (-1e-10) ? 1 : 0;
}
double E::OpLE(const double& a, const double& b)
{
    return a <= b + T ? 1 : 0;
}
double E::OpG(const double& a, const double& b)
{
    return b < a + (-1e-10) ? 1 : 0;
}
double E::OpGE(const double& a, const double& b)
{
    return b <= a + T ? 1 : 0;
}
// Both operands arrive as computed values, so the && here cannot spare the evaluation of the right
// one.
double E::OpAND(const double& a, const double& b)
{
    return Truth(a) && Truth(b) ? 1 : 0;
}
double E::OpOR(const double& a, const double& b)
{
    return Truth(a) || Truth(b) ? 1 : 0;
}
double E::OpXOR(const double& a, const double& b)
{
    return Truth(a) != Truth(b) ? 1 : 0;
}
// Serves the : entry of the table, whose three operands are the condition and both branches. Both
// branches arrive as finished values.
double E::OpIf(const double& a, const double& b, const double& c)
{
    return Truth(a) ? b : c;
}

// Values and Names grow together, so one index addresses both. The index returned here is the one
// a parsed variable refers to. A repeated name gets its own slot, but the parser finds the first.
int E::Parameters::Add(const MStringT<60>& name, double value, double* pointer)
{
    Values.Add(Value{value, pointer, 0});
    Names.Add(name);
    return Values.GetCount() - 1;
}

// --- Parsing -----------------------------------------------------------------------------------

struct E::Context
{
    // Depth counts the blocks open at the moment and falls again when a block ends; nodes only
    // grows during a parse and so limits the whole tree.
    int depth = 0;
    int nodes = 0;
};

namespace {

bool IsDigit(char16_t c)
{
    return c >= '0' && c <= '9';
}
bool IsLetter(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

[[noreturn]] void Fail(const char* format, const MStringT<60>& text)
{
    throw MException("", MStringT<60>::Format(format).arg(text), 0);
}

// Equal ignoring ASCII case and diacritics.
bool SameName(const MStringT<60>& token, const MStringT<60>& name)
{
    // The length test is needed because the comparison covers just the token's length: without it
    // sin would match the start of sinh.
    return token.GetLength() == name.GetLength() &&
           MStringT<60>::CompareStrings(token, 0, name, 0, token.GetLength()) == 0;
}

} // namespace

// The text comes by value because its whitespace is removed first; the block parser has no case
// for blanks. The caller owns the returned tree.
E::Item* E::Parse(MStringT<60> text, Parameters& parameters)
{
    text.CutOffInsideT(MStringT<60>::CutOffClassificators::Whitespace{});
    int position = 0;
    Context context;
    std::unique_ptr<Item> root(ParseBlock(text, parameters, position, context));
    // A comma or closing parenthesis at the top level ends the block early. Text left behind it,
    // as in 1)+2, is an error, and root frees the tree already built.
    if (position < text.GetLength())
        Fail("Expression '{0}' terminated before ending.", text);
    return root.release();
}

// Starts with a fresh context, so the nesting and node limits count from zero for this call.
E::Item* E::ParseBlock(const MStringT<60>& text, Parameters& parameters, int& position)
{
    Context context;
    return ParseBlock(text, parameters, position, context);
}

// Moves operators from the top of the stack into the tree for as long as they bind at least as
// tightly as rankLimit. In 1+2*3 the + (40) stays when * (30) arrives, so the product is built
// first and becomes the right operand of the sum.
void E::MergeOperators(const MStringT<60>& text, MList<Item>& operands, MList<Operator>& operators,
                       char stopAtMissingUnary, int rankLimit)
{
    while (operators.GetCount() > 0) {
        Operator* top = operators[operators.GetCount() - 1];
        const OperatorDescriptor& descriptor = *top->Descriptor;
        if (descriptor.Rank > rankLimit)
            return;
        const int count = descriptor.ArgumentCount;
        if (operands.GetCount() < count) {
            // A prefix operator may still be waiting for its operand: in -sin(x) the minus is on
            // the stack when sin arrives, and it has to stay there.
            if (stopAtMissingUnary && count < 2)
                return;
            throw MException("",
                             MStringT<60>::Format("Not enough arguments for '{0}' in '{1}'.")
                                 .arg(MStringT<60>(descriptor.Name))
                                 .arg(text),
                             0);
        }
        // The topmost operands belong to this operator and lie in source order, so argument 0 is
        // the leftmost.
        const int first = operands.GetCount() - count;
        for (int i = 0; i < count; ++i) {
            top->Attach(i, operands[first + i]);
            // The node has taken the item over; the emptied slot keeps the list from holding it as
            // well.
            operands[first + i] = nullptr;
        }
        operands.DeleteAllFrom(first, 1);
        operators.Delete(operators.GetCount() - 1, 1);
        // The finished operator now counts as an operand for whatever encloses it.
        operands.Add(top);
    }
}

// Reads up to the end of the text or up to a comma or closing parenthesis, which it consumes.
// Operands and operators are stacked as they come, and each new operator first merges the ones
// that bind as tightly or tighter.
E::Item* E::ParseBlock(const MStringT<60>& text, Parameters& parameters, int& position, Context& context)
{
    // Deep nesting and huge trees would recurse past the stack here and in evaluation.
    if (++context.depth > kMaxNesting)
        Fail("Expression '{0}' could not be completely parsed.", text);
    MList<Item> operands;
    MList<Operator> operators;
    auto count = [&] {
        if (++context.nodes > kMaxNodes)
            Fail("Expression '{0}' could not be completely parsed.", text);
    };
    auto pushOperand = [&](Item* item) {
        // Holds the item until the list has accepted it, so that a throwing Add does not leak it.
        std::unique_ptr<Item> owned(item);
        operands.Add(owned.get());
        owned.release();
    };
    const int length = text.GetLength();
    // True right after an infix or prefix operator. It starts false, and a leading sign is
    // recognised by the empty operand list instead.
    bool operandExpected = false;
    while (position < length) {
        const char16_t c = text[position];
        if (c == '(') {
            ++position;
            pushOperand(ParseBlock(text, parameters, position, context));
            operandExpected = false;
            continue;
        }
        if (c == ',' || c == ')') {
            ++position;
            break;
        }
        const int start = position;
        // A minus belongs to the number only directly after an operator: a*-2 reads the constant
        // -2, while a-2 subtracts.
        if (IsDigit(c) ||
            (c == '-' && operandExpected && position + 1 < length && IsDigit(text[position + 1]))) {
            ++position;
            while (position < length && (IsDigit(text[position]) || text[position] == '.'))
                ++position;
            if (position < length && (text[position] == 'e' || text[position] == 'E')) {
                ++position;
                // The exponent needs an explicit sign: 1e+3 is a number and 1e3 is an error.
                if (position >= length || (text[position] != '+' && text[position] != '-'))
                    throw MException("", "Invalid floating point number.", 0);
                ++position;
                while (position < length && IsDigit(text[position]))
                    ++position;
            }
            count();
            pushOperand(new Constant(text.GetSubString(start, position - start).GetDouble()));
            operandExpected = false;
            continue;
        }
        if (IsLetter(c)) {
            ++position;
            while (position < length && (IsLetter(text[position]) || IsDigit(text[position])))
                ++position;
        } else {
            // The first character is taken whatever it is, so the loop always advances. Stopping
            // at - and ! splits a*-b into * and -, while != stays whole because its ! comes first.
            ++position;
            while (position < length) {
                const char16_t d = text[position];
                if (IsLetter(d) || IsDigit(d) || d == '(' || d == '-' || d == '!' || d == ',')
                    break;
                ++position;
            }
        }
        const MStringT<60> token = text.GetSubString(start, position - start);
        if (IsLetter(c)) {
            // Constants are looked up before operators and parameters, so a parameter called e or
            // pi is never reached.
            static const char* const kConstantNames[4] = {"pi", "e", "ln2", "sqrt2"};
            static const double kConstants[4] = {3.141592653589793, 2.718281828459045, 0.6931471805599453,
                                                 1.4142135623730951};
            int constant = 0;
            while (constant < 4 && !SameName(token, kConstantNames[constant]))
                ++constant;
            if (constant < 4) {
                count();
                pushOperand(new Constant(kConstants[constant]));
                operandExpected = false;
                continue;
            }
        }
        int entry = 0;
        for (; entry < kOperatorCount; ++entry) {
            const OperatorDescriptor& d = OperatorDescriptors[entry];
            // With an operand already complete, the prefix entries are passed over and the search
            // goes on to the infix minus: a-b subtracts, while -b and a*-b negate.
            if (d.ArgumentCount == 1 && d.Rank == 0 && !operandExpected && operands.GetCount() > 0)
                continue;
            if (SameName(token, d.Name))
                break;
        }
        if (entry < kOperatorCount) {
            const OperatorDescriptor& d = OperatorDescriptors[entry];
            // Equal ranks merge too, which groups from the left: 8-3-2 is 3 and 2^3^2 is 64.
            // Prefix operators have rank 0 and merge before ^, so -a^2 is the square of -a.
            MergeOperators(text, operands, operators, true, d.Rank);
            // The ? entry takes no arguments and gets no node. Its work is the merge above, which
            // completes the condition before the first branch is read; the : that follows builds
            // the ternary node.
            if (d.ArgumentCount >= 1) {
                count();
                std::unique_ptr<Operator> node;
                if (d.ArgumentCount == 1)
                    node = std::make_unique<UnaryOperator>(d);
                else if (d.ArgumentCount == 2)
                    node = std::make_unique<BinaryOperator>(d);
                else
                    node = std::make_unique<TernaryOperator>(d);
                operators.Add(node.get());
                node.release();
            }
            if (!d.Function) {
                operandExpected = true;
                continue;
            }
            if (position >= length || text[position] != '(')
                Fail("Invalid function in '{0}'.", text);
            ++position;
            // Each argument is a block that consumes its own separator: in max(1,2) the first call
            // reads up to the comma and the second up to the parenthesis. The operator is already
            // stacked and picks these operands up at the next merge.
            for (int i = 0; i < d.ArgumentCount; ++i)
                pushOperand(ParseBlock(text, parameters, position, context));
            operandExpected = false;
            continue;
        }
        int variable = 0;
        const int names = parameters.Names.GetCount();
        // The first matching name wins. The node stores the index and not the value, so the
        // parameters must keep their order for as long as the tree is used.
        while (variable < names && !SameName(token, parameters.Names[variable]))
            ++variable;
        count();
        if (variable < names)
            pushOperand(new Variable(variable));
        else
            pushOperand(new Constant(0)); // an unknown name or symbol is 0, not an error
        operandExpected = false;
    }

    // The limit lies above every rank in the table, so all pending operators merge, and a missing
    // operand is now an error even for a prefix operator.
    MergeOperators(text, operands, operators, false, 65535);
    --context.depth;
    const int operandCount = operands.GetCount(), operatorCount = operators.GetCount();
    // An empty argument ends up here as well, as in max(1,).
    if (operandCount == 0 && operatorCount == 0)
        Fail("Expression '{0}' is empty.", text);
    if (operandCount == 0 && operatorCount > 1)
        Fail("Expression '{0}' contains multiple subexpressions.", text);
    if (operandCount == 0) {
        Operator* node = operators[0];
        operators.Delete(0, 1);
        return node;
    }
    // A single operand is the finished tree; it leaves the list so that the caller can own it.
    if (operandCount == 1 && operatorCount == 0) {
        Item* node = operands[0];
        operands.Delete(0, 1);
        return node;
    }
    // Operands with no operator between them remain separate, as in 2a or (1)(2), and are rejected
    // here.
    Fail("Expression '{0}' could not be completely parsed.", text);
}
