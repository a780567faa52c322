#!/usr/bin/env python3
"""An independent reference of the command line's expression evaluator.

Reads expressions, one per line (a line is taken whole; "\\n" is never part of one), and prints
for each one line: kind, text reading and real reading, separated by tabs. A reading that fails
prints "!" followed by the error's text; a line that does not parse prints "PARSE!" and the error.

Written from the evaluator's description (grammar, kind rules, readings, error texts), as a
straightforward recursive interpreter with Python exceptions.
"""
import math
import sys

STRING, FLOAT, INTEGER, BOOLEAN = 0, 1, 2, 3
KIND_WORD = ["String", "Float", "Integer", "Boolean"]
OPS = ["opNot", "opExp", "opMult", "opDivide", "opDiv", "opMod", "opAnd", "opShl", "opShr",
       "opPlus", "opMinus", "opOr", "opXor", "opEq", "opNEQ", "opLT", "opGT", "opLTE", "opGTE"]
(NOT, EXP, MULT, DIVIDE, DIV, MOD, AND, SHL, SHR, PLUS, MINUS, OR, XOR,
 EQ, NEQ, LT, GT, LTE, GTE) = range(19)
RELATIONAL = {EQ, NEQ, LT, GT, LTE, GTE}
MATH = ["TRUNC", "ROUND", "ABS", "ARCTAN", "COS", "EXP", "FRAC", "INT", "LN", "PI", "SIN", "SQR", "SQRT", "POWER"]
TEXTF = ["UPPER", "LOWER", "COPY", "POS", "LENGTH"]
CASTS = {"STRING": STRING, "FLOAT": FLOAT, "BOOLEAN": BOOLEAN}  # the integer cast has no reachable name


class Err(Exception):
    pass


def i32(v):
    v &= 0xFFFFFFFF
    return v - 0x100000000 if v >= 0x80000000 else v


def real_ok(v):
    if math.isnan(v):
        raise Err("Operazione in virgola mobile non valida")
    if math.isinf(v):
        raise Err("Overflow in virgola mobile")
    return v


def fmul(a, b):
    try:
        return real_ok(a * b)
    except OverflowError:
        raise Err("Overflow in virgola mobile")


def ln(x):
    if x == 0:
        raise Err("Divisione per zero in virgola mobile")
    if x < 0:
        raise Err("Operazione in virgola mobile non valida")
    return math.log(x)


def pw(base, e):
    t = real_ok(e * ln(base))
    try:
        return real_ok(math.exp(t))
    except OverflowError:
        raise Err("Overflow in virgola mobile")


def float_text(v, point="."):
    if v == 0:
        return "0"
    m, e = ("%.14e" % abs(v)).split("e")
    digits = (m[0] + m[2:]).rstrip("0") or "0"
    e = int(e)
    sign = "-" if v < 0 else ""
    if e >= 15 or e < -5:
        return sign + digits[0] + (point + digits[1:] if len(digits) > 1 else "") + "E" + str(e)
    if e >= 0:
        whole = digits[:e + 1].ljust(e + 1, "0")
        frac = digits[e + 1:]
        return sign + whole + (point + frac if frac else "")
    return sign + "0" + point + "0" * (-e - 1) + digits


def kind_table(op, k):
    if k == STRING:
        if op == PLUS:
            return STRING
    elif k == FLOAT:
        if op in (EXP, MULT, DIVIDE, PLUS, MINUS):
            return FLOAT
    elif k == INTEGER:
        if op in (EXP, DIVIDE):
            return FLOAT
        if op in (NOT, MULT, DIV, MOD, AND, SHL, SHR, PLUS, MINUS, OR, XOR):
            return INTEGER
    elif k == BOOLEAN:
        if op in (NOT, AND, OR, XOR, EQ, NEQ):
            return BOOLEAN
        raise Err("Operatore %s incompatibile con %s" % (OPS[op], KIND_WORD[k]))
    if op in RELATIONAL:
        return BOOLEAN
    raise Err("Operatore %s incompatibile con %s" % (OPS[op], KIND_WORD[k]))


class Node:
    """Base readings by kind."""

    def text(self):
        k = self.kind()
        if k == FLOAT:
            return float_text(self.real())
        if k == INTEGER:
            return str(self.integer())
        if k == BOOLEAN:
            return "TRUE" if self.boolean() else "FALSE"
        raise Err("Non puoi leggere %s come Stringa" % KIND_WORD[k])

    def real(self):
        k = self.kind()
        if k in (INTEGER, BOOLEAN):
            return float(self.integer())
        raise Err("Non puoi leggere %s come reale" % KIND_WORD[k])

    def integer(self):
        k = self.kind()
        if k == BOOLEAN:
            return 1 if self.boolean() else 0
        raise Err("Non puoi leggere %s come Intero" % KIND_WORD[k])

    def boolean(self):
        raise Err("Non puoi leggere %s come booleano" % KIND_WORD[self.kind()])


class Lit(Node):
    def __init__(self, k, v):
        self.k, self.v = k, v

    def kind(self):
        return self.k

    def text(self):
        return self.v if self.k == STRING else Node.text(self)

    def real(self):
        return self.v if self.k == FLOAT else Node.real(self)

    def integer(self):
        return self.v if self.k == INTEGER else Node.integer(self)

    def boolean(self):
        return self.v if self.k == BOOLEAN else Node.boolean(self)


class Unary(Node):
    def __init__(self, op, a):
        self.op, self.a = op, a
        self.ak = a.kind()

    def kind(self):
        return kind_table(self.op, self.ak)

    def real(self):
        self.kind()
        if self.op == NOT:
            return Node.real(self)
        v = self.a.real()
        return -v if self.op == MINUS else v

    def integer(self):
        self.kind()
        if self.op == NOT:
            if self.ak == INTEGER:
                return i32(~self.a.integer())
            if self.ak == BOOLEAN:
                return 0 if self.a.boolean() else 1
            raise Err("Errore interno parese. Codice 6")
        v = self.a.integer()
        return i32(-v) if self.op == MINUS else v

    def boolean(self):
        self.kind()
        if self.op == NOT and self.ak == BOOLEAN:
            return not self.a.boolean()
        return Node.boolean(self)

    def text(self):
        self.kind()
        return Node.text(self)


class Binary(Node):
    def __init__(self, op, a, b):
        self.op, self.a, self.b = op, a, b
        self.ok = min(a.kind(), b.kind())

    def kind(self):
        return kind_table(self.op, self.ok)

    def text(self):
        if self.kind() == STRING:
            if self.op != PLUS:
                raise Err("Errore interno parese. Codice 10")
            return self.a.text() + self.b.text()
        return Node.text(self)

    def real(self):
        k = self.kind()
        if k == STRING:
            return 0.0
        if k != FLOAT:
            return Node.real(self)
        op = self.op
        if op not in (EXP, MULT, DIVIDE, PLUS, MINUS):
            raise Err("Errore interno parese. Codice 11")
        x = self.a.real()
        y = self.b.real()
        if op == EXP:
            return pw(x, y)
        if op == MULT:
            return fmul(x, y)
        if op == DIVIDE:
            if y == 0:
                raise Err("Divisione per zero in virgola mobile")
            return real_ok(x / y)
        return real_ok(x + y if op == PLUS else x - y)

    def integer(self):
        k = self.kind()
        if k in (STRING, FLOAT):
            return 0
        if k == BOOLEAN:
            return Node.integer(self)
        op = self.op
        if op not in (MULT, DIV, MOD, AND, SHL, SHR, PLUS, MINUS, OR, XOR):
            raise Err("Errore interno parese. Codice 12")
        x = self.a.integer()
        y = self.b.integer()
        if op in (DIV, MOD) and y == 0:
            raise Err("Divisione per zero")
        if op == DIV:
            q = abs(x) // abs(y)
            return i32(q if (x >= 0) == (y >= 0) else -q)
        if op == MOD:
            r = abs(x) % abs(y)
            return i32(r if x >= 0 else -r)
        if op == MULT:
            return i32(x * y)
        if op == AND:
            return i32(x & y)
        if op == OR:
            return i32(x | y)
        if op == XOR:
            return i32(x ^ y)
        if op == SHL:
            return i32((x & 0xFFFFFFFF) << (y & 31))
        if op == SHR:
            return i32((x & 0xFFFFFFFF) >> (y & 31))
        return i32(x + y if op == PLUS else x - y)

    def boolean(self):
        self.kind()
        if self.op == AND:
            return self.a.boolean() and self.b.boolean()
        if self.op == OR:
            return self.a.boolean() or self.b.boolean()
        if self.op == XOR:
            return self.a.boolean() != self.b.boolean()
        raise Err("Errore interno parese. Codice 13")


class Rel(Node):
    def __init__(self, op, a, b):
        self.op, self.a, self.b = op, a, b

    def kind(self):
        return BOOLEAN

    def boolean(self):
        k = min(self.a.kind(), self.b.kind())
        if k == STRING:
            x, y = self.a.text(), self.b.text()
            # ordinal comparison of UTF-16 code units
            x, y = x.encode("utf-16-be"), y.encode("utf-16-be")
        elif k == FLOAT:
            x, y = self.a.real(), self.b.real()
        elif k == INTEGER:
            x, y = self.a.integer(), self.b.integer()
        else:
            if self.op not in (EQ, NEQ):
                raise Err("Non puoi usare %s come operatore booleano" % OPS[self.op])
            x, y = self.a.boolean(), self.b.boolean()
        return {EQ: x == y, NEQ: x != y, LT: x < y, GT: x > y, LTE: x <= y, GTE: x >= y}[self.op]


class Func(Node):
    def __init__(self, name, params):
        self.name, self.params = name, params

    def bad(self):
        raise Err("Parametro non valido di %s" % self.name)


class Cast(Func):
    def __init__(self, name, params, target):
        Func.__init__(self, name, params)
        self.target = target

    def kind(self):
        return self.target

    def first(self):
        if not self.params:
            self.bad()
        return self.params[0]

    def text(self):
        return self.first().text() if self.target == STRING else Node.text(self)

    def real(self):
        return self.first().real() if self.target == FLOAT else Node.real(self)

    def boolean(self):
        return self.first().boolean() if self.target == BOOLEAN else Node.boolean(self)


class Math(Func):
    def kind(self):
        return INTEGER if self.name in ("TRUNC", "ROUND") else FLOAT

    def check(self):
        p = self.params
        if p is None:
            self.bad()
        if self.name == "PI":
            return
        if self.name == "POWER":
            if len(p) != 2 or p[0].kind() == STRING or p[1].kind() == STRING:
                self.bad()
            return
        if len(p) != 1 or p[0].kind() == STRING:
            self.bad()

    def real(self):
        if self.kind() != FLOAT:
            return Node.real(self)
        self.check()
        n = self.name
        if n == "PI":
            return 3.141592653589793
        x = self.params[0].real()
        if n == "ABS":
            return abs(x)
        if n == "ARCTAN":
            return math.atan(x)
        if n == "COS":
            return math.cos(x)
        if n == "SIN":
            return math.sin(x)
        if n == "EXP":
            try:
                return real_ok(math.exp(x))
            except OverflowError:
                raise Err("Overflow in virgola mobile")
        if n == "LN":
            return ln(x)
        if n == "SQRT":
            if x < 0:
                raise Err("Operazione in virgola mobile non valida")
            return math.sqrt(x)
        if n == "SQR":
            return fmul(x, x)
        if n == "INT":
            return float(math.trunc(x))
        if n == "FRAC":
            return x - math.trunc(x)
        return pw(x, self.params[1].real())  # POWER

    def integer(self):
        n = self.name
        if n not in ("TRUNC", "ROUND", "ABS"):
            return Node.integer(self)
        self.check()
        if n == "ABS":
            return i32(abs(self.params[0].integer()))
        x = self.params[0].real()
        v = math.trunc(x) if n == "TRUNC" else round(x)  # Python rounds halves to even
        if not -2147483648 <= v <= 2147483647:
            raise Err("Operazione in virgola mobile non valida")
        return v


class TextFunc(Func):
    def kind(self):
        return INTEGER if self.name in ("POS", "LENGTH") else STRING

    def check(self):
        p = self.params
        n = -1 if p is None else len(p)
        if self.name == "COPY":
            ok = n == 3 and p[1].kind() in (INTEGER, BOOLEAN) and p[2].kind() in (INTEGER, BOOLEAN)
        elif self.name == "POS":
            ok = n == 2
        else:
            ok = n == 1
        if not ok:
            self.bad()

    def text(self):
        if self.kind() != STRING:
            return Node.text(self)
        self.check()
        s = self.params[0].text()
        if self.name == "UPPER":
            return "".join(chr(ord(c) - 32) if "a" <= c <= "z" else c for c in s)
        if self.name == "LOWER":
            return "".join(chr(ord(c) + 32) if "A" <= c <= "Z" else c for c in s)
        start = max(self.params[1].integer(), 1)
        count = self.params[2].integer()
        if start > len(s) or count <= 0:
            return ""
        return s[start - 1:start - 1 + count]

    def integer(self):
        if self.kind() != INTEGER:
            return Node.integer(self)
        self.check()
        if self.name == "LENGTH":
            return len(self.params[0].text())
        needle, hay = self.params[0].text(), self.params[1].text()
        return 0 if needle == "" else hay.find(needle) + 1


class If(Func):
    def branch(self):
        p = self.params
        if p is None or len(p) != 3 or p[0].kind() != BOOLEAN:
            raise Err("Parametro non valido per If")
        return p[1] if p[0].boolean() else p[2]

    def kind(self):
        return self.branch().kind()

    def text(self):
        return self.branch().text()

    def real(self):
        return self.branch().real()

    def integer(self):
        return self.branch().integer()

    def boolean(self):
        return self.branch().boolean()


class Parser:
    def __init__(self, s):
        self.s = s.split("\0")[0]
        self.i = 0
        self.depth = 0

    def c(self, k=0):
        j = self.i + k
        return self.s[j] if j < len(self.s) else ""

    def blanks(self):
        while self.i < len(self.s) and 1 <= ord(self.s[self.i]) <= 32:
            self.i += 1

    def peek_op(self):
        c, d = self.c(), self.c(1)
        single = {"*": MULT, "+": PLUS, "-": MINUS, "/": DIVIDE, "^": EXP, "=": EQ}
        if c in single:
            return single[c], 1
        if c == "<":
            return (LTE, 2) if d == "=" else (NEQ, 2) if d == ">" else (LT, 1)
        if c == ">":
            return (GTE, 2) if d == "=" else (GT, 1)
        if c == "" or c.upper() not in "ADMNOSX":
            return None
        w = ""
        while len(w) < 4 and self.c(len(w)) != "" and (self.c(len(w)).isascii() and (self.c(len(w)).isalnum() or self.c(len(w)) == "_")):
            w += self.c(len(w))
        if len(w) in (2, 3):
            words = {"NOT": NOT, "DIV": DIV, "MOD": MOD, "AND": AND, "SHL": SHL, "SHR": SHR, "OR": OR, "XOR": XOR}
            if w.upper() in words:
                return words[w.upper()], len(w)
        return None

    def take(self, allowed):
        self.blanks()
        p = self.peek_op()
        if p and p[0] in allowed:
            self.i += p[1]
            return p[0]
        return None

    def level(self, step):
        self.depth += step
        if self.depth > 1000:
            raise Err("Espressione troppo lunga")

    def expression(self):
        a = self.sum()
        while True:
            op = self.take(RELATIONAL)
            if op is None:
                return a
            a = Rel(op, a, self.sum())

    def sum(self):
        a = self.term()
        while True:
            op = self.take((PLUS, MINUS, OR, XOR))
            if op is None:
                return a
            a = Binary(op, a, self.term())

    def term(self):
        a = self.power()
        while True:
            op = self.take((MULT, DIVIDE, DIV, MOD, AND, SHL, SHR))
            if op is None:
                return a
            a = Binary(op, a, self.power())

    def power(self):
        a = self.factor()
        while self.take((EXP,)) is not None:
            a = Binary(EXP, a, self.factor())
        return a

    def factor(self):
        self.blanks()
        p = self.peek_op()
        if p:
            if p[0] not in (NOT, PLUS, MINUS):
                raise Err("%s non permesso in questa posizione" % OPS[p[0]])
            self.i += p[1]
            self.level(1)
            a = self.factor()
            self.level(-1)
            return Unary(p[0], a)
        c = self.c()
        if c in ("", ")", ","):
            raise Err("Fine dei fattori inaspettata")
        if c == "$":
            self.i += 1
            h = ""
            while self.c() != "" and self.c() in "0123456789abcdefABCDEF":
                if len(h) > 2550:
                    raise Err("Espressione troppo lunga")
                h += self.c()
                self.i += 1
            if h == "" or int(h, 16) > 0xFFFFFFFF:
                raise Err("Carattere non ammesso nei numeri esadecimali")
            return Lit(INTEGER, i32(int(h, 16)))
        if c == "'":
            self.i += 1
            t = ""
            while True:
                if self.c() == "":
                    raise Err("Espressione non terminata")
                if self.c() == "'":
                    if self.c(1) == "'":
                        if len(t) > 2550:
                            raise Err("Espressione troppo lunga")
                        t += "'"
                        self.i += 2
                        continue
                    self.i += 1
                    return Lit(STRING, t)
                if len(t) > 2550:
                    raise Err("Espressione troppo lunga")
                t += self.c()
                self.i += 1
        if c == "(":
            self.i += 1
            self.level(1)
            a = self.expression()
            self.blanks()
            if self.c() != ")":
                raise Err("aspetta  ) ")
            self.i += 1
            self.level(-1)
            return a
        if "0" <= c <= "9":
            return self.number()
        if c.isascii() and (c.isalpha() or c == "_"):
            return self.ident()
        raise Err("Errore di sintassi")

    def number(self):
        start = self.i
        dot = exp = False
        while True:
            c = self.c()
            if c != "" and "0" <= c <= "9":
                self.i += 1
            elif c == ".":
                if dot or exp:
                    raise Err("Formato numerico errato")
                dot = True
                self.i += 1
            elif c in ("e", "E"):
                if exp:
                    raise Err("Formato numerico errato")
                exp = True
                self.i += 1
                if self.c() == "-":
                    self.i += 1
                if not (self.c() != "" and "0" <= self.c() <= "9"):
                    raise Err("Formato numerico errato")
            else:
                break
        t = self.s[start:self.i]
        if len(t) > 28:
            raise Err("Formato numerico errato")
        if not dot and not exp:
            if int(t) > 2147483647:
                raise Err("'%s' non è un valore intero valido" % t)
            return Lit(INTEGER, int(t))
        try:
            v = float(t)
        except OverflowError:
            v = math.inf
        return Lit(FLOAT, real_ok(v))

    def ident(self):
        start = self.i
        while self.c() != "" and self.c().isascii() and (self.c().isalnum() or self.c() == "_"):
            self.i += 1
        name = "".join(chr(ord(ch) - 32) if "a" <= ch <= "z" else ch for ch in self.s[start:self.i])
        if name == "TRUE":
            return Lit(BOOLEAN, True)
        if name == "FALSE":
            return Lit(BOOLEAN, False)
        self.blanks()
        params = None
        if self.c() == "(":
            self.i += 1
            self.level(1)
            params = []
            while True:
                params.append(self.expression())
                self.blanks()
                if self.c() == ",":
                    self.i += 1
                    continue
                if self.c() == ")":
                    self.i += 1
                    break
                raise Err("Forma dei parametri errati")
            self.level(-1)
        if name == "IF":
            return If(name, params)
        if name in CASTS:
            return Cast(name, params, CASTS[name])
        if name in MATH:
            return Math(name, params)
        if name in TEXTF:
            return TextFunc(name, params)
        raise Err("Identificatore sconosciuto %s" % name)

    def parse(self):
        root = self.expression()
        self.blanks()
        if self.i < len(self.s):
            raise Err("%s non appropriato" % self.s[self.i])
        return root


def reading(f):
    try:
        return f()
    except Err as e:
        return "!" + str(e)


def main():
    sys.setrecursionlimit(20000)
    out = []
    for line in sys.stdin.read().split("\n"):
        if line == "":
            continue
        try:
            root = Parser(line).parse()
        except Err as e:
            out.append("PARSE!" + str(e))
            continue
        kind = reading(lambda: KIND_WORD[root.kind()])
        text = reading(root.text)
        real = reading(lambda: "%.17g" % root.real())
        out.append("\t".join((kind, text, real)))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
