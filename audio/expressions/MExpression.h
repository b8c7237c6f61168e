#pragma once

#include "kernel/MList.h"
#include "kernel/MString.h"

#include <cstdint>

template <class T>
class MExpressionT;

/// A small formula language over doubles with named variables: numbers, the constants pi, e,
/// ln2 and sqrt2, + - * / ^ %, prefix - and !, comparisons, && || ^^, a ? b : c and 37
/// functions. A formula is parsed once into a tree and evaluated as often as needed; each
/// evaluation reads the variables' current values and allocates nothing.
template <>
class MExpressionT<double>
{
public:
    using Evaluate1 = double (*)(const double&);
    using Evaluate2 = double (*)(const double&, const double&);
    using Evaluate3 = double (*)(const double&, const double&, const double&);

    /// One entry of the operator table.
    struct OperatorDescriptor
    {
        int32_t ArgumentCount;
        /// Precedence; lower binds tighter.
        int32_t Rank;
        /// Named functions are followed by "(" and their arguments.
        char Function;
        const char* Name;
        Evaluate1 Function1;
        Evaluate2 Function2;
        Evaluate3 Function3;
    };
    static constexpr int kOperatorCount = 56;
    static const OperatorDescriptor OperatorDescriptors[kOperatorCount];

    /// Bounds that keep parsing and evaluation off the end of the stack: blocks nested deeper
    /// than this, or trees of more nodes, are "could not be completely parsed".
    static constexpr int kMaxNesting = 256;
    static constexpr int kMaxNodes = 4096;

    /// The variables a formula may name. The owner fills both lists before parsing and keeps
    /// the entries at their indices while trees parsed against them live.
    class Parameters
    {
    public:
        struct Value
        {
            double value;
            /// What evaluation reads; null reads value itself, so the entry survives the list
            /// growing.
            double* pointer;
            char flag;
        };
        /// Appends a variable reading its own value (pointer null) or the given double.
        int Add(const MStringT<60>& name, double value = 0, double* pointer = nullptr);
        double Read(int index) const
        {
            const Value& entry = Values[index];
            return entry.pointer != nullptr ? *entry.pointer : entry.value;
        }

        MStaticList<Value, 16> Values;
        MStaticListC<MStringT<60>, 0> Names;
    };

    /// A node of a parsed tree; deleting the root deletes the tree.
    class Item
    {
    public:
        virtual ~Item() = default;
        virtual double Get(Parameters& parameters) = 0;
    };
    class Constant final : public Item
    {
    public:
        explicit Constant(double value) : mValue(value) {}
        double Get(Parameters&) override { return mValue; }

    private:
        double mValue;
    };
    class Variable final : public Item
    {
    public:
        explicit Variable(int index) : mIndex(index) {}
        double Get(Parameters& parameters) override { return parameters.Read(mIndex); }

    private:
        int32_t mIndex;
    };
    class Operator : public Item
    {
    public:
        explicit Operator(const OperatorDescriptor& descriptor) : Descriptor(&descriptor) {}
        /// Takes child as argument index (0 first); the operator owns it from then on.
        virtual void Attach(int index, Item* child) = 0;

        const OperatorDescriptor* Descriptor;
    };
    template <int N>
    class OperatorN final : public Operator
    {
    public:
        using Operator::Operator;
        ~OperatorN() override
        {
            for (Item*& child : mChildren) {
                Item* owned = child;
                child = nullptr;
                delete owned;
            }
        }
        void Attach(int index, Item* child) override { mChildren[index] = child; }
        double Get(Parameters& parameters) override
        {
            if constexpr (N == 1) {
                const double a = mChildren[0]->Get(parameters);
                return Descriptor->Function1(a);
            } else if constexpr (N == 2) {
                const double a = mChildren[0]->Get(parameters);
                const double b = mChildren[1]->Get(parameters);
                return Descriptor->Function2(a, b);
            } else {
                const double a = mChildren[0]->Get(parameters);
                const double b = mChildren[1]->Get(parameters);
                const double c = mChildren[2]->Get(parameters);
                return Descriptor->Function3(a, b, c);
            }
        }

    private:
        Item* mChildren[N] = {};
    };
    using UnaryOperator = OperatorN<1>;
    using BinaryOperator = OperatorN<2>;
    using TernaryOperator = OperatorN<3>;

    /// Parses text (blanks and control characters removed first) against the variables. The
    /// caller owns the root. Throws MException with one of the syntax messages; nothing leaks.
    static Item* Parse(MStringT<60> text, Parameters& parameters);
    /// Parses from position to the end of the current block and leaves position behind the
    /// character that closed it.
    static Item* ParseBlock(const MStringT<60>& text, Parameters& parameters, int& position);
    /// Reduces the operator stack down to operators ranked above rankLimit.
    static void MergeOperators(const MStringT<60>& text, MList<Item>& operands, MList<Operator>& operators,
                               char stopAtMissingUnary, int rankLimit);

    static double OpInv(const double& a);
    static double OpNOT(const double& a);
    static double OpAdd(const double& a, const double& b);
    static double OpSub(const double& a, const double& b);
    static double OpMul(const double& a, const double& b);
    static double OpDiv(const double& a, const double& b);
    static double OpExp(const double& a, const double& b);
    static double OpMod(const double& a, const double& b);
    static double OpMax(const double& a, const double& b);
    static double OpMin(const double& a, const double& b);
    static double OpLimit(const double& a, const double& b, const double& c);
    static double OpTo01(const double& a, const double& b, const double& c);
    static double OpFrom01(const double& a, const double& b, const double& c);
    static double OpTom11(const double& a, const double& b, const double& c);
    static double OpFromm11(const double& a, const double& b, const double& c);
    static double OpSqrt(const double& a);
    static double OpSqr(const double& a);
    static double OpAbs(const double& a);
    static double OpExp(const double& a);
    static double OpSin(const double& a);
    static double OpCos(const double& a);
    static double OpTan(const double& a);
    static double OpSinh(const double& a);
    static double OpCosh(const double& a);
    static double OpTanh(const double& a);
    static double OpInvert(const double& a);
    static double OpASin(const double& a);
    static double OpACos(const double& a);
    static double OpATan(const double& a);
    static double OpLn(const double& a);
    static double OpLog10(const double& a);
    static double OpLog(const double& a, const double& b);
    static double OpSgn(const double& a);
    static double OpFloor(const double& a);
    static double OpCeil(const double& a);
    static double OpRound(const double& a);
    static double OpRand(const double& a);
    static double OpF01(const double& a);
    static double OpFFrom01(const double& a);
    static double OpFFrom01limit(const double& a);
    static double OpF01range(const double& a, const double& b, const double& c);
    static double OpFFrom01range(const double& a, const double& b, const double& c);
    static double OpFFrom01rangelimit(const double& a, const double& b, const double& c);
    static double OpToDB(const double& a);
    static double OpFromDB(const double& a);
    static double OpE(const double& a, const double& b);
    static double OpNE(const double& a, const double& b);
    static double OpL(const double& a, const double& b);
    static double OpLE(const double& a, const double& b);
    static double OpG(const double& a, const double& b);
    static double OpGE(const double& a, const double& b);
    static double OpAND(const double& a, const double& b);
    static double OpOR(const double& a, const double& b);
    static double OpXOR(const double& a, const double& b);
    static double OpIf(const double& a, const double& b, const double& c);

private:
    struct Context;
    static Item* ParseBlock(const MStringT<60>& text, Parameters& parameters, int& position,
                            Context& context);
};

using MExpression = MExpressionT<double>;
