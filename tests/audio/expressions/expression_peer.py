#!/usr/bin/env python3
"""An evaluator of the formula language written from its operator table and parsing rules, and a
generator of formulas to check the C++ one against.

Usage: expression_peer.py SEED COUNT

Prints one line per formula: kind, formula, x, expected (tab-separated). Kind "peer" lines carry
this evaluator's result (a float repr, or "error:" and the message); kind "math" lines carry
Python's own arithmetic and math module on formulas of + - * and plain functions only. The
library functions are called from the C library through ctypes, as the C++ code calls them, so
results agree to the bit.
"""

import ctypes
import ctypes.util
import math
import random
import re
import sys

LIBM = ctypes.CDLL(ctypes.util.find_library("m"))


def _c(name, arity):
    function = getattr(LIBM, name)
    function.restype = ctypes.c_double
    function.argtypes = [ctypes.c_double] * arity
    return function


SIN, COS, TAN = _c("sin", 1), _c("cos", 1), _c("tan", 1)
SINH, COSH, TANH = _c("sinh", 1), _c("cosh", 1), _c("tanh", 1)
ASIN, ACOS, ATAN = _c("asin", 1), _c("acos", 1), _c("atan", 1)
EXP, LOG, LOG10, SQRT = _c("exp", 1), _c("log", 1), _c("log10", 1), _c("sqrt", 1)
FLOOR, CEIL, POW, FMOD = _c("floor", 1), _c("ceil", 1), _c("pow", 2), _c("fmod", 2)

T = 1e-10
INF = float("inf")
NAN = float("nan")


def div(a, b):
    try:
        return a / b
    except ZeroDivisionError:
        if a == 0 or a != a:
            return NAN
        return math.copysign(INF, a) * math.copysign(1.0, b)


def cmin(v, hi):  # the smaller, the first when unordered
    return hi if hi < v else v


def cmax(v, lo):
    return lo if v < lo else v


def clamp(v, lo, hi):
    return cmax(cmin(v, hi), lo)


def guard(v):
    return cmax(v, T)


def truth(v):
    return abs(v) >= T


def mod(a, b):
    return FMOD(a, guard(b))


def power(a, b):
    if a < 0 and FLOOR(b) != b:
        return 0.0
    return POW(a, b)


def f01range(a, b, c):
    lb = LOG(guard(b))
    return clamp(div(LOG(guard(a)) - lb, LOG(guard(c)) - lb), 0.0, 1.0)


def ffrom01rangelimit(a, b, c):
    lb, lc = LOG(guard(b)), LOG(guard(c))
    return EXP(clamp((lc - lb) * a + lb, lb, lc))


# (name, argument count, rank, function?, evaluation), in table order.
TABLE = [
    ("-", 1, 0, False, lambda a: -a),
    ("!", 1, 0, False, lambda a: 0.0 if truth(a) else 1.0),
    ("+", 2, 40, False, lambda a, b: a + b),
    ("-", 2, 40, False, lambda a, b: a - b),
    ("*", 2, 30, False, lambda a, b: a * b),
    ("/", 2, 30, False, lambda a, b: div(a, (-T if b < 0 else T) if abs(b) < T else b)),
    ("^", 2, 20, False, power),
    ("%", 2, 20, False, mod),
    ("max", 2, 10, True, lambda a, b: a if a > b else b),
    ("min", 2, 10, True, lambda a, b: a if a < b else b),
    ("limit", 3, 10, True, clamp),
    ("to01", 3, 10, True, lambda a, b, c: clamp(div(a - b, c - b), 0.0, 1.0)),
    ("from01", 3, 10, True, lambda a, b, c: clamp((c - b) * a + b, b, c)),
    ("tom11", 3, 10, True, lambda a, b, c: 2 * clamp(div(a - b, c - b), 0.0, 1.0) - 1),
    ("fromm11", 3, 10, True, lambda a, b, c: clamp((c - b) * (0.5 * a + 0.5) + b, b, c)),
    ("sqrt", 1, 10, True, lambda a: SQRT(0.0 if a < 0 else a)),
    ("sqr", 1, 10, True, lambda a: a * a),
    ("abs", 1, 10, True, abs),
    ("exp", 1, 10, True, EXP),
    ("sin", 1, 10, True, SIN),
    ("cos", 1, 10, True, COS),
    ("tan", 1, 10, True, TAN),
    ("sinh", 1, 10, True, SINH),
    ("cosh", 1, 10, True, COSH),
    ("tanh", 1, 10, True, TANH),
    ("inv", 1, 10, True, lambda a: div(1.0, a)),
    ("asin", 1, 10, True, ASIN),
    ("acos", 1, 10, True, ACOS),
    ("atan", 1, 10, True, ATAN),
    ("ln", 1, 10, True, lambda a: LOG(guard(a))),
    ("log10", 1, 10, True, lambda a: LOG10(guard(a))),
    ("log", 2, 10, True, lambda a, b: div(LOG(guard(a)), LOG(guard(b)))),
    ("sgn", 1, 10, True, lambda a: 0.0 if a == 0 else (-1.0 if a < 0 else 1.0)),
    ("floor", 1, 10, True, FLOOR),
    ("ceil", 1, 10, True, CEIL),
    ("round", 1, 10, True, lambda a: FLOOR(a + 0.5)),
    ("rand", 1, 10, True, None),  # not generated: it reads the program's generator
    ("f01", 1, 10, True, lambda a: clamp(LOG(guard(a)) * 0.14476482730108395 - 0.4336766652213271, 0.0, 1.0)),
    ("ffrom01", 1, 10, True, lambda a: EXP(a * 6.907755278982137 + 2.995732273553991)),
    ("ffrom01limit", 1, 10, True,
     lambda a: EXP(clamp(a * 6.907755278982137 + 2.995732273553991, 2.995732273553991, 9.903487552536127))),
    ("f01range", 3, 10, True, f01range),
    ("ffrom01range", 3, 10, True, lambda a, b, c: EXP((LOG(guard(c)) - LOG(guard(b))) * a + LOG(guard(b)))),
    ("ffrom01rangelimit", 3, 10, True, ffrom01rangelimit),
    ("todb", 1, 10, True, lambda a: LOG(guard(a)) * 8.685889638065037),
    ("fromdb", 1, 10, True, lambda a: EXP(a * 0.11512925464970228)),
    ("==", 2, 50, False, lambda a, b: 1.0 if abs(a - b) < T else 0.0),
    ("!=", 2, 50, False, lambda a, b: 1.0 if abs(a - b) >= T else 0.0),
    ("<", 2, 50, False, lambda a, b: 1.0 if a < b + (-1e-10) else 0.0),
    ("<=", 2, 50, False, lambda a, b: 1.0 if a <= b + T else 0.0),
    (">", 2, 50, False, lambda a, b: 1.0 if b < a + (-1e-10) else 0.0),
    (">=", 2, 50, False, lambda a, b: 1.0 if b <= a + T else 0.0),
    ("&&", 2, 60, False, lambda a, b: 1.0 if truth(a) and truth(b) else 0.0),
    ("||", 2, 60, False, lambda a, b: 1.0 if truth(a) or truth(b) else 0.0),
    ("^^", 2, 60, False, lambda a, b: 1.0 if truth(a) != truth(b) else 0.0),
    ("?", 0, 100, False, None),
    (":", 3, 100, False, lambda a, b, c: b if truth(a) else c),
]
assert len(TABLE) == 56

CONSTANTS = {"pi": 3.141592653589793, "e": 2.718281828459045, "ln2": 0.6931471805599453,
             "sqrt2": 1.4142135623730951}


class SyntaxFault(Exception):
    pass


def leading_number(text):
    match = re.match(r"-?\d+(\.\d*)?([eE][+-]?\d+)?", text)
    return float(match.group(0)) if match else 0.0


class Parser:
    """The shunting-yard reduction over nodes that are Python closures."""

    def __init__(self, text, variables):
        self.text = "".join(ch for ch in text if ord(ch) > 32)
        self.variables = variables
        self.pos = 0

    def fail(self, message):
        raise SyntaxFault(message.replace("{0}", self.text))

    def parse(self):
        node = self.block()
        if self.pos < len(self.text):
            self.fail("Expression '{0}' terminated before ending.")
        return node

    def merge(self, operands, operators, stop_at_missing_unary, rank_limit):
        while operators:
            entry = operators[-1]
            name, count, rank, _, evaluate = TABLE[entry]
            if rank > rank_limit:
                return
            if len(operands) < count:
                if stop_at_missing_unary and count < 2:
                    return
                raise SyntaxFault("Not enough arguments for '%s' in '%s'." % (name, self.text))
            args = operands[len(operands) - count:]
            del operands[len(operands) - count:]
            operators.pop()
            operands.append(self.apply(evaluate, args))

    @staticmethod
    def apply(evaluate, args):
        return lambda env: evaluate(*[arg(env) for arg in args])

    def block(self):
        text = self.text
        operands, operators = [], []
        expected = False
        while self.pos < len(text):
            c = text[self.pos]
            if c == "(":
                self.pos += 1
                operands.append(self.block())
                expected = False
                continue
            if c in ",)":
                self.pos += 1
                break
            start = self.pos
            if c.isdigit() and c.isascii() or (c == "-" and expected and self.pos + 1 < len(text)
                                                and text[self.pos + 1].isdigit()):
                self.pos += 1
                while self.pos < len(text) and (text[self.pos] in "0123456789."):
                    self.pos += 1
                if self.pos < len(text) and text[self.pos] in "eE":
                    self.pos += 1
                    if self.pos >= len(text) or text[self.pos] not in "+-":
                        raise SyntaxFault("Invalid floating point number.")
                    self.pos += 1
                    while self.pos < len(text) and text[self.pos] in "0123456789":
                        self.pos += 1
                value = leading_number(text[start:self.pos])
                operands.append(lambda env, v=value: v)
                expected = False
                continue
            letter = c.isascii() and c.isalpha()
            self.pos += 1
            if letter:
                while self.pos < len(text) and text[self.pos].isascii() and text[self.pos].isalnum():
                    self.pos += 1
            else:
                while self.pos < len(text):
                    d = text[self.pos]
                    if (d.isascii() and d.isalnum()) or d in "(-!,":
                        break
                    self.pos += 1
            token = text[start:self.pos]
            if letter and token.lower() in CONSTANTS:
                operands.append(lambda env, v=CONSTANTS[token.lower()]: v)
                expected = False
                continue
            match = None
            for index, (name, count, rank, _, _) in enumerate(TABLE):
                if count == 1 and rank == 0 and not expected and operands:
                    continue
                if name == token.lower():
                    match = index
                    break
            if match is not None:
                name, count, rank, function, _ = TABLE[match]
                self.merge(operands, operators, True, rank)
                if count >= 1:
                    operators.append(match)
                if not function:
                    expected = True
                    continue
                if self.pos >= len(text) or text[self.pos] != "(":
                    self.fail("Invalid function in '{0}'.")
                self.pos += 1
                for _ in range(count):
                    operands.append(self.block())
                expected = False
                continue
            lowered = [v.lower() for v in self.variables]
            if token.lower() in lowered:
                index = lowered.index(token.lower())
                operands.append(lambda env, i=index: env[i])
            else:
                operands.append(lambda env: 0.0)
            expected = False
        self.merge(operands, operators, False, 65535)
        if not operands and not operators:
            self.fail("Expression '{0}' is empty.")
        if not operands and len(operators) > 1:
            self.fail("Expression '{0}' contains multiple subexpressions.")
        if len(operands) == 1 and not operators:
            return operands[0]
        self.fail("Expression '{0}' could not be completely parsed.")


def evaluate(text, x):
    try:
        node = Parser(text, ["x"]).parse()
    except SyntaxFault as fault:
        return "error:" + str(fault)
    return repr(node([x]))


# --- Generation -------------------------------------------------------------------------------

FUNCTIONS = [entry for entry in TABLE if entry[3] and entry[0] != "rand"]
BINARY = [entry[0] for entry in TABLE if entry[1] == 2 and not entry[3]]
LEAVES = ["x", "X", "2", "0.5", "3.25", "1e+1", "2.5E-1", "0", "pi", "E", "ln2", "sqrt2", "y", "10", "7"]


def spaced(rng, text):
    return text if rng.random() < 0.8 else " " + text + " "


def random_case(rng, name):
    return "".join(ch.upper() if rng.random() < 0.2 else ch for ch in name)


def formula(rng, depth):
    roll = rng.random()
    if depth <= 0 or roll < 0.25:
        return rng.choice(LEAVES)
    if roll < 0.5:
        op = rng.choice(BINARY)
        return formula(rng, depth - 1) + spaced(rng, op) + formula(rng, depth - 1)
    if roll < 0.7:
        name, count, _, _, _ = rng.choice(FUNCTIONS)
        args = ",".join(formula(rng, depth - 1) for _ in range(count))
        return random_case(rng, name) + "(" + args + ")"
    if roll < 0.8:
        return "(" + formula(rng, depth - 1) + ")"
    if roll < 0.87:
        return rng.choice(["-", "!"]) + formula(rng, depth - 1)
    if roll < 0.93:
        return formula(rng, depth - 1) + "?" + formula(rng, depth - 1) + ":" + formula(rng, depth - 1)
    return formula(rng, depth - 1) + rng.choice(["*-", "^-", "/-", "+-"]) + rng.choice(["2", "0.5", "x"])


def mutate(rng, text):
    # A deletion or an insertion somewhere makes most of the error cases.
    i = rng.randrange(len(text) + 1)
    if rng.random() < 0.5 and text:
        return text[:i] + text[i + 1:]
    return text[:i] + rng.choice(list("()+-*/,?:!^e.1x") + ["sin", "max("]) + text[i:]


PLAIN = {"sin": "math.sin", "cos": "math.cos", "exp": "math.exp", "atan": "math.atan",
         "tanh": "math.tanh", "abs": "abs"}


def plain_formula(rng, depth):
    """(our text, Python text) over + - * and plain functions, fully parenthesised."""
    if depth <= 0 or rng.random() < 0.25:
        leaf = rng.choice(["x", "2", "0.5", "3.75", "1.25"])
        return leaf, leaf
    if rng.random() < 0.55:
        op = rng.choice("+-*")
        a, pa = plain_formula(rng, depth - 1)
        b, pb = plain_formula(rng, depth - 1)
        return "(" + a + op + b + ")", "(" + pa + op + pb + ")"
    name = rng.choice(sorted(PLAIN))
    a, pa = plain_formula(rng, depth - 1)
    if name == "exp":  # bounded, so Python's math does not overflow
        return name + "(sin(" + a + "))", PLAIN[name] + "(math.sin(" + pa + "))"
    return name + "(" + a + ")", PLAIN[name] + "(" + pa + ")"


def main():
    seed, count = int(sys.argv[1]), int(sys.argv[2])
    rng = random.Random(seed)
    out = []
    for _ in range(count):
        text = formula(rng, rng.randrange(1, 6))
        if rng.random() < 0.2:
            text = mutate(rng, text)
        x = rng.choice([0.0, 1.0, -1.5, 0.3, 2.0, 1e-11, -7.25])
        out.append("peer\t%s\t%r\t%s" % (text, x, evaluate(text, x)))
    for _ in range(count // 4):
        ours, python = plain_formula(rng, rng.randrange(1, 6))
        x = rng.uniform(-2, 2)
        out.append("math\t%s\t%r\t%r" % (ours, x, eval(python, {"math": math, "x": x})))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
