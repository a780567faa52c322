#!/usr/bin/env python3
"""Reference evaluator of the text window's formulas, written apart from the program's compiler.

Reads lines "A B C D E T X Y<TAB>formula" from standard input and prints, per line, either
"OK <value as repr>" or "ERR <class>|<message with CR shown as \\r>". A formula is taken apart by
the recognisers in their fixed order, each either taking the whole text as one kind of term or
splitting it at one operator; the operand kinds each side accepts decide precedence. No eval.
"""
import math
import sys
from functools import lru_cache

sys.setrecursionlimit(200000)

MAX_LEVELS = 200
MAX_PER_LEVEL = 50
MAX_LENGTH = 4096
F1 = sorted(["TAN", "COS", "SIN", "SINH", "COSH", "ARCTAN", "EXP", "LN", "SQR", "SQRT", "ABS",
             "HEAV", "SIGN", "ZERO", "PH", "RND", "TRUNC"])
F2 = sorted(["MAX", "MIN"])
VARIABLES = ["A", "B", "C", "D", "E", "T", "X", "Y"]


class ParserError(Exception):
    def __init__(self, kind, message):
        super().__init__(message)
        self.kind = kind
        self.message = message


def number(text):
    """The value of a Pascal-format number, or None."""
    if text == "PI":
        return 3.141592653589793
    i, n = 0, len(text)
    if i < n and text[i] in "+-":
        i += 1
    start = i
    while i < n and text[i].isdigit() and text[i] in "0123456789":
        i += 1
    if i == start:
        return None
    if i < n and text[i] == ".":
        i += 1
        while i < n and text[i] in "0123456789":
            i += 1
    if i < n and text[i] == "E":
        i += 1
        if i < n and text[i] in "+-":
            i += 1
        s = i
        while i < n and text[i] in "0123456789":
            i += 1
        if i == s:
            return None
    if i != n:
        return None
    v = float(text)
    return v if math.isfinite(v) else None


def is_bracketed(t):
    if len(t) < 2 or t[0] != "(" or t[-1] != ")":
        return False
    depth = 0
    for c in t[:-1]:
        depth += (c == "(") - (c == ")")
        if depth <= 0:
            return False
    return depth == 1


def unbracket(t):
    while is_bracketed(t):
        t = t[1:-1]
    return t


def balanced(t):
    return t.count("(") == t.count(")")


def properly_nested(t):
    depth = 0
    for c in t:
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
            if depth < 0:
                return False
    return depth == 0


class Split:
    def __init__(self, code, left, right=None, fn=None):
        self.code, self.left, self.right, self.fn = code, left, right, fn


def candidates(t, op, window=None):
    """Positions of op that may split t: not first, not last, both sides with as many '(' as ')'."""
    n, k = len(t), len(op)
    p = 1
    while p + k < n:
        if window is not None and p >= window:
            return
        if t.startswith(op, p) and balanced(t[:p]) and balanced(t[p + k:]):
            yield p
        p += 1


class Kinds:
    def __init__(self):
        self.note = None  # the operand texts of the last split tried on the term

    def tried(self, left, right, note):
        if note:
            self.note = (unbracket(left), unbracket(right))

    @lru_cache(maxsize=None)
    def V(self, t):
        return t in VARIABLES or number(t) is not None or is_bracketed(t)

    @lru_cache(maxsize=None)
    def F(self, t):
        return self.f1(t) is not None or self.f2(t) is not None

    @lru_cache(maxsize=None)
    def P(self, t):
        return self.int_power(t) is not None or self.real_power(t) is not None

    def ok(self, kinds, t):
        for k in kinds:
            if k == "V" and self.V(t):
                return True
            if k == "F" and self.F(t):
                return True
            if k == "P" and self.P(t):
                return True
            if k == "neg" and self.negation(t) is not None:
                return True
            if k == "sum" and self.binary(t, "+") is not None:
                return True
            if k == "diff" and self.binary(t, "-") is not None:
                return True
            if k == "prod" and self.binary(t, "*") is not None:
                return True
            if k == "div" and self.binary(t, "DIV") is not None:
                return True
            if k == "mod" and self.binary(t, "MOD") is not None:
                return True
            if k == "quot" and self.binary(t, "/") is not None:
                return True
        return False

    RULES = {
        "+": (4, ("V", "neg", "diff", "prod", "div", "mod", "quot", "F", "P"),
              ("V", "sum", "diff", "prod", "div", "mod", "quot", "F", "P")),
        "-": (5, ("V", "neg", "diff", "prod", "div", "mod", "quot", "F", "P"),
              ("V", "prod", "div", "mod", "quot", "F", "P")),
        "*": (6, ("V", "neg", "div", "mod", "quot", "F", "P"), ("V", "prod", "div", "mod", "quot", "F", "P")),
        "DIV": (9, ("V", "neg", "div", "mod", "quot", "F", "P"), ("V", "F", "P")),
        "MOD": (8, ("V", "neg", "div", "mod", "quot", "F", "P"), ("V", "F", "P")),
        "/": (7, ("V", "neg", "div", "mod", "quot", "F", "P"), ("V", "F", "P")),
    }

    def binary(self, t, op, note=False):
        if not note:
            return self._binary_cached(t, op)
        return self._binary(t, op, True)

    @lru_cache(maxsize=None)
    def _binary_cached(self, t, op):
        return self._binary(t, op, False)

    def _binary(self, t, op, note):
        code, left_kinds, right_kinds = self.RULES[op]
        for p in candidates(t, op):
            left, right = t[:p], t[p + len(op):]
            self.tried(left, right, note)
            if self.ok(left_kinds, left) and self.ok(right_kinds, right):
                return Split(code, unbracket(left), unbracket(right))
        return None

    @lru_cache(maxsize=None)
    def negation(self, t):
        if len(t) >= 2 and t[0] == "-":
            rest = t[1:]
            if is_bracketed(rest) or rest in VARIABLES or self.f1(rest) is not None or \
                    self.f2(rest) is not None or self.P(rest):
                return Split(3, unbracket(rest))
        return None

    def base_ok(self, t):
        return t in VARIABLES or is_bracketed(t) or number(t) is not None or \
            self.f1(t) is not None or self.f2(t) is not None

    def power(self, t, note, window, right_code):
        for p in candidates(t, "^", window):
            left, right = t[:p], t[p + 1:]
            self.tried(left, right, note)
            if self.base_ok(left):
                code = right_code(right)
                if code:
                    return Split(code, unbracket(left), unbracket(right))
        return None

    def f1(self, t, note=False):
        return self._f1(t, note) if note else self._f1_cached(t)

    @lru_cache(maxsize=None)
    def _f1_cached(self, t):
        return self._f1(t, False)

    def _f1(self, t, note):
        for name in F1:
            if len(t) > len(name) and t.startswith(name) and is_bracketed(t[len(name):]):
                return Split(15, unbracket(t[len(name):]), fn=name)

        def small(right):
            v = number(right)
            return {2.0: 12, 3.0: 13, 4.0: 14}.get(v, 0) if v is not None else 0
        return self.power(t, note, 255, small)

    def int_power(self, t, note=False):
        return self._int_power(t, note) if note else self._int_power_cached(t)

    @lru_cache(maxsize=None)
    def _int_power_cached(self, t):
        return self._int_power(t, False)

    def _int_power(self, t, note):
        def whole(right):
            v = number(right)
            return 10 if v is not None and math.trunc(v) == v and v not in (2.0, 3.0, 4.0) else 0
        return self.power(t, note, None, whole)

    def real_power(self, t, note=False):
        return self._real_power(t, note) if note else self._real_power_cached(t)

    @lru_cache(maxsize=None)
    def _real_power_cached(self, t):
        return self._real_power(t, False)

    def _real_power(self, t, note):
        def real(right):
            v = number(right)
            if v is not None:
                return 11 if math.trunc(v) != v else 0
            ok = right in VARIABLES or is_bracketed(right) or self.f1(right) is not None or self.f2(right) is not None
            return 11 if ok else 0
        return self.power(t, note, None, real)

    def f2(self, t, note=False):
        return self._f2(t, note) if note else self._f2_cached(t)

    @lru_cache(maxsize=None)
    def _f2_cached(self, t):
        return self._f2(t, False)

    def _f2(self, t, note):
        for name in F2:
            rest = t[len(name):]
            if not t.startswith(name) or len(rest) < 2 or rest[0] != "(" or rest[-1] != ")":
                continue
            inner = rest[1:-1]
            for p in candidates(inner, ","):
                left, right = inner[:p], inner[p + 1:]
                self.tried(left, right, note)
                if properly_nested(left) and properly_nested(right):
                    return Split(16, unbracket(left), unbracket(right), fn=name)
        return None

    def recognise(self, t):
        """The first recogniser that takes the term, in the fixed order; raises a syntax error."""
        self.note = None
        if t in VARIABLES:
            return ("var", t)
        v = number(t)
        if v is not None:
            return ("const", v)
        s = self.negation(t)
        if s is None:
            for op in ("+", "-", "*", "DIV", "MOD", "/"):
                s = self.binary(t, op, True)
                if s is not None:
                    break
        if s is None:
            s = self.f1(t, True) or self.int_power(t, True) or self.real_power(t, True) or self.f2(t, True)
        if s is None:
            if self.note is None:
                raise ParserError("ESyntaxError", "Errore nella formula:\r" + t)
            raise ParserError("ESyntaxError", "Errore nella formula:\r%s\r%s" % self.note)
        return ("op", s)


def compile_formula(text):
    """The root term and the operations in running order: deepest level first, within a level
    in order of place. Terms are ('var', name), ('const', v) or ('op', record)."""
    t = text.upper().strip()
    if any(c.isspace() for c in t):
        raise ParserError("EExpressionHasBlanks", "Presenza di spazi nella formula")
    if t.count("(") != t.count(")"):
        raise ParserError("EMissMatchingBracket", "Mancano parentesi nella formula")
    if len(t) > MAX_LENGTH:
        raise ParserError("EExpressionTooComplex", "Formula troppo complessa")
    kinds = Kinds()
    levels = {}

    def term(t, level):
        kind, what = kinds.recognise(t)
        if kind != "op":
            return (kind, what)
        if level + 1 > MAX_LEVELS:
            raise ParserError("ETooManyNestings", "Formula con troppi livelli di parentesi")
        ops = levels.setdefault(level + 1, [])
        if len(ops) >= MAX_PER_LEVEL:
            raise ParserError("EExpressionTooComplex", "Formula troppo complessa")
        record = {"code": what.code, "fn": what.fn, "children": [], "value": 0.0}
        ops.append(record)
        record["children"].append(term(what.left, level + 1))
        if what.code not in (3, 12, 13, 14, 15):
            record["children"].append(term(what.right, level + 1))
        return ("op", record)

    root = term(unbracket(t), 0)
    order = [op for level in sorted(levels, reverse=True) for op in levels[level]]
    return root, order


class EvalError(Exception):
    def __init__(self, kind, message):
        super().__init__(message)
        self.kind = kind
        self.message = message


def checked(r):
    if math.isnan(r):
        raise EvalError("EInvalidOp", "Operazione non valida")
    if math.isinf(r):
        raise EvalError("EOverflow", "Risultato fuori range")
    return r


def c_exp(x):
    try:
        return math.exp(x)
    except OverflowError:
        return math.inf


def c_log(x):
    if x == 0:
        return -math.inf
    if x < 0:
        return math.nan
    return math.log(x)


def c_pow(a, b):
    try:
        return math.pow(a, b)
    except OverflowError:
        return math.inf
    except ValueError:
        if a == 0 and b < 0:
            return math.inf
        return math.nan


def c_sqrt(x):
    return math.nan if x < 0 else math.sqrt(x)


def c_tan(x):
    return math.tan(x)


FUNCTIONS = {
    "SIN": math.sin, "COS": math.cos, "TAN": c_tan, "ARCTAN": math.atan,
    "EXP": c_exp, "LN": c_log, "SQR": lambda x: x * x, "SQRT": c_sqrt, "ABS": math.fabs,
    "SINH": lambda x: (c_exp(x) - c_exp(-x)) * 0.5, "COSH": lambda x: (c_exp(x) + c_exp(-x)) * 0.5,
    "HEAV": lambda x: 1.0 if x >= 0 else 0.0,
    "SIGN": lambda x: 1.0 if x > 0 else (0.0 if x == 0 else -1.0),
    "ZERO": lambda x: 0.0 if x == 0 else 1.0,
    "PH": lambda x: (x / 0.63661977236758134 - round(x / 0.63661977236758134)) * 6.283185307179586,
    "TRUNC": lambda x: float(math.trunc(x)),
    "MAX": lambda x, y: x if x >= y else y,
    "MIN": lambda x, y: y if x >= y else x,
}


def whole_power(a, b):
    exponent = float(math.trunc(b))
    n = abs(exponent)
    r, base = 1.0, a
    while n > 0:
        if math.fmod(n, 2.0) == 1.0:
            r *= base
        n = math.floor(n / 2.0)
        if n > 0:
            base *= base
    if exponent < 0:
        if r == 0:
            raise EvalError("EOverflow", "Risultato fuori range")
        r = 1.0 / r
    return r


def integers(a, b):
    if not (abs(a) <= 2147483647.0 and abs(b) <= 2147483647.0):
        raise EvalError("EIntOverflow", "Operazioni fra interi fuori range")
    ia, ib = math.trunc(a), math.trunc(b)
    if ib == 0:
        raise EvalError("EZeroDivide", "Divisione per zero")
    q = abs(ia) // abs(ib)
    if (ia < 0) != (ib < 0):
        q = -q
    return ia, ib, q


def operand(node, variables):
    if node[0] == "var":
        return variables[node[1]]
    if node[0] == "const":
        return node[1]
    return node[1]["value"]


def run(op, variables):
    code, fn, children = op["code"], op["fn"], op["children"]
    a = operand(children[0], variables)
    b = operand(children[1], variables) if len(children) > 1 else None
    if code == 3:
        return checked(-a)
    if code == 4:
        return checked(a + b)
    if code == 5:
        return checked(a - b)
    if code == 6:
        return checked(a * b)
    if code == 7:
        if b == 0:
            raise EvalError("EZeroDivide", "Divisione per zero")
        return checked(a / b)
    if code in (8, 9):
        ia, ib, q = integers(a, b)
        return float(q) if code == 9 else float(ia - q * ib)
    if code == 10:
        return checked(whole_power(a, b))
    if code == 11:
        return checked(c_pow(a, b))
    if code == 12:
        return checked(a * a)
    if code == 13:
        return checked(a * (a * a))
    if code == 14:
        return checked((a * a) * (a * a))
    if code == 15:
        return checked(FUNCTIONS[fn](a))
    if code == 16:
        return checked(FUNCTIONS[fn](a, b))
    raise EvalError("EParserInternalError", "Errore interno")


def evaluate(compiled, variables):
    root, order = compiled
    for op in order:
        op["value"] = run(op, variables)
    return checked(operand(root, variables))


def main():
    for line in sys.stdin.read().split("\n"):
        if not line:
            continue
        values, formula = line.split("\t", 1)
        variables = dict(zip(VARIABLES, (float(v) for v in values.split())))
        if formula == "":
            # An empty text compiles nothing: the value reads 0.
            print("OK 0.0")
            continue
        try:
            tree = compile_formula(formula)
            print("OK " + repr(evaluate(tree, variables)))
        except (ParserError, EvalError) as error:
            print("ERR %s|%s" % (error.kind, error.message.replace("\r", "\\r")))


if __name__ == "__main__":
    main()
