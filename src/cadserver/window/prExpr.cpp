// The command line's expression evaluator: scanner, recursive-descent parser and the node tree.
// Long flat chains (a sum of many terms) are read and freed iteratively along their left spine,
// so their length never turns into stack depth; real nesting is capped.
#include "cadserver/window/prExpr.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace kelvast {

namespace {

using TMode = TExpression::TMode;
using TValue = TExpression::TValue;

// Bounds the recursion of the parser, and with it the depth of the tree through brackets, signs
// and parameter lists. TLevel does the counting.
constexpr int kMaxNesting = 1000;
constexpr int kMaxLiteral = 2550;
// Counts the characters of the written number, with its point, exponent letter and exponent sign.
constexpr int kMaxNumberLength = 28;

// Being noreturn, it lets functions with a result end in a raise without a dummy return value.
[[noreturn]] void raise(const QString &message)
{
    throw EExpression(message);
}

// For states that the kind checks should already have excluded; the code tells which check was
// reached.
[[noreturn]] void raiseInternal(int code)
{
    raise(QStringLiteral("Errore interno parese. Codice %1").arg(code));
}

// Indexed directly by the operator's value in ExprOperatorName, so the order here must follow the
// enumeration exactly.
const char *const kOperatorNames[] = {"opNot", "opExp",  "opMult", "opDivide", "opDiv", "opMod", "opAnd",
                                      "opShl", "opShr",  "opPlus", "opMinus",  "opOr",  "opXor", "opEq",
                                      "opNEQ", "opLT",   "opGT",   "opLTE",    "opGTE"};

// Relies on the six comparison operators being consecutive in the enumeration, from opEq to opGTE.
bool isRelational(TExprOperator op)
{
    return op >= opEq && op <= opGTE;
}

// The result kind of an operator on operands of that kind; none when they do not go together.
std::optional<TExprKind> resultKind(TExprOperator op, TExprKind operands)
{
    // A kind that leaves the switch by break may still be compared, which the test after the
    // switch settles. Integers divided by / or raised by ^ give a Float, so 7 / 2 is 3.5 while 7
    // DIV 2 stays the Integer 3.
    switch (operands) {
    case TExprKind::String:
        if (op == opPlus)
            return TExprKind::String;
        break;
    case TExprKind::Float:
        if (op == opExp || op == opMult || op == opDivide || op == opPlus || op == opMinus)
            return TExprKind::Float;
        break;
    case TExprKind::Integer:
        if (op == opExp || op == opDivide)
            return TExprKind::Float;
        if (op == opNot || op == opMult || op == opDiv || op == opMod || op == opAnd || op == opShl || op == opShr ||
            op == opPlus || op == opMinus || op == opOr || op == opXor)
            return TExprKind::Integer;
        break;
    case TExprKind::Boolean:
        if (op == opNot || op == opAnd || op == opOr || op == opXor || op == opEq || op == opNEQ)
            return TExprKind::Boolean;
        // Returns here instead of breaking, because the comparison test below would otherwise let
        // booleans be ordered with < or >.
        return std::nullopt;
    }
    if (isRelational(op))
        return TExprKind::Boolean;
    return std::nullopt;
}

// The raising form of resultKind: 'a' * 2 works on String operands, for which opMult has no
// result, and so ends in the error.
TExprKind checkedKind(TExprOperator op, TExprKind operands)
{
    if (const auto k = resultKind(op, operands))
        return *k;
    raise(QStringLiteral("Operatore %1 incompatibile con %2").arg(ExprOperatorName(op), ExprKindWord(operands)));
}

// Picks the common kind of two operands. It needs the enumerators to run String, Float, Integer,
// Boolean, since ReadByKind converts only towards the earlier ones: 1 + 2.5 works as Float, and
// 'a' + 1 as String, giving a1.
TExprKind lower(TExprKind a, TExprKind b)
{
    return static_cast<uint8_t>(a) < static_cast<uint8_t>(b) ? a : b;
}

// Real results never carry an infinity or a NaN: they are errors.
double checkedReal(double v)
{
    if (std::isnan(v))
        raise(QStringLiteral("Operazione in virgola mobile non valida"));
    if (std::isinf(v))
        raise(QStringLiteral("Overflow in virgola mobile"));
    return v;
}

// std::log would answer zero with minus infinity and a negative number with NaN; testing first
// gives each case its own message.
double lnOf(double x)
{
    if (x == 0)
        raise(QStringLiteral("Divisione per zero in virgola mobile"));
    if (x < 0)
        raise(QStringLiteral("Operazione in virgola mobile non valida"));
    return std::log(x);
}

// e to the power (exponent x ln base).
double powerOf(double base, double exponent)
{
    // The product and the exponential are checked separately, since either can overflow: 10 ^ 400
    // gives a finite product near 921 whose exponential is infinite. Going through the logarithm
    // means that a base of zero or below raises whatever the exponent.
    return checkedReal(std::exp(checkedReal(exponent * lnOf(base))));
}

// Keeps the low 32 bits, so integer arithmetic wraps around: 2147483647 + 1 computed in 64 bits
// becomes -2147483648. Doing the sum in 32 bits would be undefined behaviour.
int32_t wrap(int64_t v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

int32_t toInteger(double v)
{
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused too.
    // The cast below is undefined outside this range.
    if (!(v > -2147483649.0 && v < 2147483648.0))
        raise(QStringLiteral("Operazione in virgola mobile non valida"));
    return static_cast<int32_t>(v);
}

// Changes a to z only and leaves accented letters alone, so the result does not depend on locale.
// It serves both the UPPER function and the matching of names and word operators.
QString asciiUpper(QString s)
{
    for (QChar &c : s)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return s;
}

QString asciiLower(QString s)
{
    for (QChar &c : s)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return s;
}

// A value read in one mode, handed on in another.
TValue convert(TValue v, TMode from, TMode to)
{
    // Equal modes must return early: the Text and Real cases below do not carry their own value
    // over to the result.
    if (from == to)
        return v;
    TValue out;
    switch (from) {
    case TMode::Real:
        out.text = ExprFloatText(v.real); // only Text asks a real for something else
        break;
    case TMode::Integer:
        out.text = QString::number(v.integer);
        out.real = v.integer;
        break;
    case TMode::Boolean:
        out.text = v.boolean ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        out.integer = v.boolean ? 1 : 0;
        out.real = out.integer;
        break;
    case TMode::Text:
        break;
    }
    out.boolean = v.boolean;
    return out;
}

// Destroys a tree with a list instead of recursion. Each node gives up its children before it dies
// at the end of the loop body, so its destructor finds nothing left to free and the stack stays
// flat however long the chain is.
void drain(std::vector<TExprPtr> &pending)
{
    while (!pending.empty()) {
        TExprPtr node = std::move(pending.back());
        pending.pop_back();
        node->ReleaseChildren(pending);
    }
}

// --- literals ---------------------------------------------------------------------------------

class TStringLiteral final : public TExpression
{
public:
    explicit TStringLiteral(QString text) : m_text(std::move(text)) {}
    TExprKind Kind() const override { return TExprKind::String; }
    // The pattern of the node classes: answer the mode of the own kind directly and leave the
    // others to ReadByKind, which calls Read again in the own mode. A class that did not answer
    // its own mode would recurse without end.
    TValue Read(TMode mode) const override
    {
        if (mode != TMode::Text)
            return ReadByKind(mode);
        TValue v;
        v.text = m_text;
        return v;
    }

private:
    QString m_text;
};

// Read as text, the value goes through ExprFloatText; read as an integer or a boolean it raises,
// because ReadByKind has no such conversion.
class TFloatLiteral final : public TExpression
{
public:
    explicit TFloatLiteral(double value) : m_value(value) {}
    TExprKind Kind() const override { return TExprKind::Float; }
    TValue Read(TMode mode) const override
    {
        if (mode != TMode::Real)
            return ReadByKind(mode);
        TValue v;
        v.real = m_value;
        return v;
    }

private:
    double m_value;
};

// An integer also serves as a real or as text: 5 read as Text comes back through ReadByKind as the
// string 5.
class TIntegerLiteral final : public TExpression
{
public:
    explicit TIntegerLiteral(int32_t value) : m_value(value) {}
    TExprKind Kind() const override { return TExprKind::Integer; }
    TValue Read(TMode mode) const override
    {
        if (mode != TMode::Integer)
            return ReadByKind(mode);
        TValue v;
        v.integer = m_value;
        return v;
    }

private:
    int32_t m_value;
};

// The most convertible kind: TRUE reads as the integer 1, the real 1 and the text TRUE.
class TBooleanLiteral final : public TExpression
{
public:
    explicit TBooleanLiteral(bool value) : m_value(value) {}
    TExprKind Kind() const override { return TExprKind::Boolean; }
    TValue Read(TMode mode) const override
    {
        if (mode != TMode::Boolean)
            return ReadByKind(mode);
        TValue v;
        v.boolean = m_value;
        return v;
    }

private:
    bool m_value;
};

// --- operators --------------------------------------------------------------------------------

class TUnaryOp final : public TExpression
{
public:
    // The operand's kind is taken once, while the tree is built, so an error in finding that kind
    // already surfaces during parsing.
    TUnaryOp(TExprOperator op, TExprPtr operand) : m_operand(std::move(operand)), m_op(op)
    {
        if (op != opNot && op != opPlus && op != opMinus)
            raise(QStringLiteral("%1 non è un  semplice operatore unario").arg(ExprOperatorName(op)));
        m_operandKind = m_operand->Kind();
    }
    ~TUnaryOp() override
    {
        std::vector<TExprPtr> pending;
        ReleaseChildren(pending);
        drain(pending);
    }
    // Safe to repeat, since a moved-from pointer is null: the destructor calls it once more after
    // drain has emptied the node.
    void ReleaseChildren(std::vector<TExprPtr> &pending) override
    {
        if (m_operand)
            pending.push_back(std::move(m_operand));
    }
    TExprKind Kind() const override { return checkedKind(m_op, m_operandKind); }
    TValue Read(TMode mode) const override
    {
        // Called for its check alone: it raises for an operator that does not fit the operand,
        // such as a minus before a string, before the operand is read.
        Kind();
        TValue v;
        switch (mode) {
        case TMode::Real:
            // NOT has no real form; ReadByKind reads it as an integer and widens that.
            if (m_op == opNot)
                return ReadByKind(mode);
            v.real = m_operand->Read(TMode::Real).real;
            if (m_op == opMinus)
                v.real = -v.real;
            return v;
        case TMode::Integer:
            // NOT is bitwise on an integer and logical on a boolean: NOT 5 is -6, while NOT TRUE
            // read as an integer is 0.
            if (m_op == opNot) {
                if (m_operandKind == TExprKind::Integer)
                    v.integer = ~m_operand->Read(TMode::Integer).integer;
                else if (m_operandKind == TExprKind::Boolean)
                    v.integer = m_operand->Read(TMode::Boolean).boolean ? 0 : 1;
                else
                    raiseInternal(6);
                return v;
            }
            v.integer = m_operand->Read(TMode::Integer).integer;
            // Negated in 64 bits because the lowest integer has no positive counterpart:
            // -$80000000 wraps back to -2147483648.
            if (m_op == opMinus)
                v.integer = wrap(-static_cast<int64_t>(v.integer));
            return v;
        case TMode::Boolean:
            if (m_op == opNot && m_operandKind == TExprKind::Boolean) {
                v.boolean = !m_operand->Read(TMode::Boolean).boolean;
                return v;
            }
            // Ends in an error, since ReadByKind converts no kind to Boolean.
            return ReadByKind(mode);
        case TMode::Text:
            break;
        }
        return ReadByKind(mode);
    }

private:
    TExprPtr m_operand;
    TExprKind m_operandKind = TExprKind::String;
    TExprOperator m_op;
};

// What reading a two-operand node in one mode does: the mode both operands are read in and the
// operation works in, or a zero without reading anything.
struct TPlan {
    TMode work = TMode::Real;
    // The mode the caller asked for; Finish converts from the work mode to it.
    TMode target = TMode::Real;
    bool zero = false;
};

// Common part of the two-operand nodes. Plan decides the modes on the way down, Finish computes on
// the way up, and Read links the two over the whole left spine. Finish therefore receives the left
// value ready made and must not read the left operand itself.
class TBinaryBase : public TExpression
{
public:
    TBinaryBase(TExprOperator op, TExprPtr left, TExprPtr right)
        : m_left(std::move(left)), m_right(std::move(right)), m_op(op)
    {
    }
    ~TBinaryBase() override
    {
        std::vector<TExprPtr> pending;
        ReleaseChildren(pending);
        drain(pending);
    }
    void ReleaseChildren(std::vector<TExprPtr> &pending) override
    {
        if (m_left)
            pending.push_back(std::move(m_left));
        if (m_right)
            pending.push_back(std::move(m_right));
    }
    TValue Read(TMode mode) const override;
    virtual TPlan Plan(TMode mode) const = 0;
    // The operation on the left value already read (the right one is read here).
    virtual TValue Finish(const TPlan &plan, TValue left) const = 0;
    const TExpression *Left() const { return m_left.get(); }

protected:
    TExprPtr m_left, m_right;
    TExprOperator m_op;
};

// Reads a node whose left operand may itself be a two-operand node, walking the left spine with
// a list instead of the call stack.
TValue TBinaryBase::Read(TMode mode) const
{
    // For 1+2+3 the frames are the outer sum and then 1+2, with 1 as the leaf. Finish then gives
    // 1+2=3 from the last frame and 3+3=6 from the first. Right operands still recurse, which the
    // precedence levels and the nesting cap keep bounded.
    struct TFrame {
        const TBinaryBase *node;
        TPlan plan;
    };
    std::vector<TFrame> frames;
    const TExpression *node = this;
    TMode m = mode;
    bool readLeaf = true;
    while (const auto *b = dynamic_cast<const TBinaryBase *>(node)) {
        const TPlan plan = b->Plan(m);
        frames.push_back({b, plan});
        // A zero plan ends the descent: nothing below is read, so an error that reading those
        // operands would raise does not appear.
        if (plan.zero) {
            readLeaf = false;
            break;
        }
        node = b->Left();
        // The left operand has to arrive in the mode this node computes in, not in the one its
        // caller wants.
        m = plan.work;
    }
    TValue v;
    if (readLeaf)
        v = node->Read(m);
    // Innermost node first, since each result is the left value of the node above it.
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        v = it->plan.zero ? TValue{} : it->node->Finish(it->plan, std::move(v));
    return v;
}

// Arithmetic, bitwise, logical and text joining nodes. It computes in the kind its result has and
// converts only at the end, so 1+2 read as text is 3 and not 12.
class TBinaryOp final : public TBinaryBase
{
public:
    TBinaryOp(TExprOperator op, TExprPtr left, TExprPtr right) : TBinaryBase(op, std::move(left), std::move(right))
    {
        if (op == opNot || isRelational(op))
            raise(QStringLiteral("%1 non è un semplice operatore binario").arg(ExprOperatorName(op)));
        // Both operands work in one common kind; reading the right one in the work mode performs
        // its conversion.
        m_operandKind = lower(m_left->Kind(), m_right->Kind());
    }
    TExprKind Kind() const override { return checkedKind(m_op, m_operandKind); }
    TPlan Plan(TMode mode) const override
    {
        const TExprKind k = Kind();
        TPlan p;
        p.target = mode;
        switch (mode) {
        case TMode::Text:
            if (k == TExprKind::String) {
                // resultKind allows a String result for opPlus alone, so this fires only if that
                // table and this code drift apart.
                if (m_op != opPlus)
                    raiseInternal(10);
                p.work = TMode::Text;
            } else {
                p.work = modeOf(k);
            }
            break;
        // Integer operations are done as integers even for a real reader, so 2147483647+1 wraps to
        // -2147483648 before it is widened. A String result is not computed at all and reads as
        // zero.
        case TMode::Real:
            if (k == TExprKind::String)
                p.zero = true;
            else if (k == TExprKind::Float)
                p.work = TMode::Real;
            else
                p.work = modeOf(k);
            break;
        case TMode::Integer:
            // Neither String nor Float is narrowed to an integer here: 1.5+2 asked for as an
            // integer yields 0 without reading its operands.
            if (k == TExprKind::String || k == TExprKind::Float)
                p.zero = true;
            else
                p.work = modeOf(k);
            break;
        case TMode::Boolean:
            p.work = TMode::Boolean;
            break;
        }
        // The default branches in Finish count on these checks: each takes whatever operator is
        // left over to be a minus or, for booleans, an opXor. Reading 1+2 as a boolean stops here
        // with code 13.
        if (!p.zero) {
            if (p.work == TMode::Real && !(m_op == opExp || m_op == opMult || m_op == opDivide || m_op == opPlus || m_op == opMinus))
                raiseInternal(11);
            if (p.work == TMode::Integer && resultKind(m_op, TExprKind::Integer) != TExprKind::Integer)
                raiseInternal(12);
            if (p.work == TMode::Boolean && !(m_op == opAnd || m_op == opOr || m_op == opXor))
                raiseInternal(13);
        }
        return p;
    }
    TValue Finish(const TPlan &plan, TValue left) const override
    {
        TValue v;
        switch (plan.work) {
        case TMode::Text:
            // The left text grows in place: a long chain of sums stays linear.
            v.text = std::move(left.text);
            v.text += m_right->Read(TMode::Text).text;
            break;
        case TMode::Real: {
            // The right operand is read only now, after the whole left side, so an error on the
            // left is the one reported.
            const double a = left.real, b = m_right->Read(TMode::Real).real;
            switch (m_op) {
            case opExp:
                v.real = powerOf(a, b);
                break;
            case opMult:
                v.real = checkedReal(a * b);
                break;
            case opDivide:
                // Tested beforehand so that the message names the division; checkedReal would
                // report an overflow, or an invalid operation for 0/0.
                if (b == 0)
                    raise(QStringLiteral("Divisione per zero in virgola mobile"));
                v.real = checkedReal(a / b);
                break;
            case opPlus:
                v.real = checkedReal(a + b);
                break;
            default:
                v.real = checkedReal(a - b);
                break;
            }
            break;
        }
        case TMode::Integer: {
            const int32_t a = left.integer, b = m_right->Read(TMode::Integer).integer;
            // Bit operations and shifts work on unsigned copies, where shifting into or out of the
            // sign bit is well defined.
            const uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
            switch (m_op) {
            case opMult:
                v.integer = wrap(static_cast<int64_t>(a) * b);
                break;
            case opDiv:
                if (b == 0)
                    raise(QStringLiteral("Divisione per zero"));
                // Dividing the lowest integer by -1 overflows, which is undefined and traps on
                // common processors, so that divisor becomes a wrapped negation. Otherwise the
                // quotient is cut towards zero: -7 DIV 2 is -3.
                v.integer = (b == -1) ? wrap(-static_cast<int64_t>(a)) : a / b;
                break;
            case opMod:
                if (b == 0)
                    raise(QStringLiteral("Divisione per zero"));
                // The remainder by -1 is 0 for each integer, and computing it would hit the same
                // overflow. Otherwise it takes the sign of the dividend: -7 MOD 2 is -1.
                v.integer = (b == -1) ? 0 : a % b;
                break;
            case opAnd:
                v.integer = static_cast<int32_t>(ua & ub);
                break;
            case opOr:
                v.integer = static_cast<int32_t>(ua | ub);
                break;
            case opXor:
                v.integer = static_cast<int32_t>(ua ^ ub);
                break;
            case opShl:
                // Only the low five bits of the count are used, as shifting by 32 or more is
                // undefined: 1 SHL 33 shifts by 1 and gives 2.
                v.integer = static_cast<int32_t>(ua << (ub & 31u));
                break;
            case opShr:
                // Zeros enter from the left, so the sign is not kept: -1 SHR 1 is 2147483647.
                v.integer = static_cast<int32_t>(ua >> (ub & 31u));
                break;
            case opPlus:
                v.integer = wrap(static_cast<int64_t>(a) + b);
                break;
            default:
                v.integer = wrap(static_cast<int64_t>(a) - b);
                break;
            }
            break;
        }
        case TMode::Boolean:
            // AND and OR skip the right operand when the left one settles the result, so an error
            // that only reading it would raise stays hidden. XOR needs both.
            if (m_op == opAnd)
                v.boolean = left.boolean && m_right->Read(TMode::Boolean).boolean;
            else if (m_op == opOr)
                v.boolean = left.boolean || m_right->Read(TMode::Boolean).boolean;
            else
                v.boolean = left.boolean != m_right->Read(TMode::Boolean).boolean;
            break;
        }
        return convert(v, plan.work, plan.target);
    }

private:
    // The mode a kind is native to, the one its node answers without going through ReadByKind.
    static TMode modeOf(TExprKind k)
    {
        switch (k) {
        case TExprKind::String:
            return TMode::Text;
        case TExprKind::Float:
            return TMode::Real;
        case TExprKind::Integer:
            return TMode::Integer;
        case TExprKind::Boolean:
            break;
        }
        return TMode::Boolean;
    }

    // Kept from construction so that Kind() takes constant time; asking the operands each time
    // would recurse down a long left chain.
    TExprKind m_operandKind = TExprKind::String;
};

// Comparison nodes. Their kind is Boolean whatever the operands, so operands that cannot be
// compared are noticed when the node is read and not when it is built.
class TRelationalOp final : public TBinaryBase
{
public:
    TRelationalOp(TExprOperator op, TExprPtr left, TExprPtr right) : TBinaryBase(op, std::move(left), std::move(right))
    {
        if (!isRelational(op))
            raise(QStringLiteral("%1 Non è un operatore relazionare").arg(ExprOperatorName(op)));
    }
    TExprKind Kind() const override { return TExprKind::Boolean; }
    TPlan Plan(TMode mode) const override
    {
        TPlan p;
        p.target = mode;
        // The operands' common kind decides how they compare, not the mode requested. In 2 < '10'
        // both sides become text, and the result is FALSE because the character 2 sorts after 1.
        switch (lower(m_left->Kind(), m_right->Kind())) {
        case TExprKind::String:
            p.work = TMode::Text;
            break;
        case TExprKind::Float:
            p.work = TMode::Real;
            break;
        case TExprKind::Integer:
            p.work = TMode::Integer;
            break;
        case TExprKind::Boolean:
            // Booleans have no order here; Finish gives them just 0 for equal and 1 for different,
            // which suits = and <> only.
            if (m_op != opEq && m_op != opNEQ)
                raise(QStringLiteral("Non puoi usare %1 come operatore booleano").arg(ExprOperatorName(m_op)));
            p.work = TMode::Boolean;
            break;
        }
        return p;
    }
    TValue Finish(const TPlan &plan, TValue left) const override
    {
        const TValue right = m_right->Read(plan.work);
        int c = 0;
        switch (plan.work) {
        case TMode::Text:
            // Case counts, and the order is by character code, not by the rules of a language.
            c = left.text.compare(right.text, Qt::CaseSensitive);
            break;
        case TMode::Real:
            c = left.real < right.real ? -1 : (left.real > right.real ? 1 : 0);
            break;
        case TMode::Integer:
            c = left.integer < right.integer ? -1 : (left.integer > right.integer ? 1 : 0);
            break;
        case TMode::Boolean:
            c = left.boolean == right.boolean ? 0 : 1;
            break;
        }
        TValue v;
        switch (m_op) {
        case opEq:
            v.boolean = c == 0;
            break;
        case opNEQ:
            v.boolean = c != 0;
            break;
        case opLT:
            v.boolean = c < 0;
            break;
        case opGT:
            v.boolean = c > 0;
            break;
        case opLTE:
            v.boolean = c <= 0;
            break;
        default:
            v.boolean = c >= 0;
            break;
        }
        // A comparison can thus feed arithmetic: in (1<2)+1 the left side is read as an integer,
        // arrives as 1, and the sum is 2.
        return convert(v, TMode::Boolean, plan.target);
    }
};

// --- functions --------------------------------------------------------------------------------

using TParameterList = std::vector<TExprPtr>;

// Base of the named functions. The number and kinds of the parameters are checked when a function
// is used, not when it is parsed, so a wrong call can sit in the tree until it is read.
class TFunction : public TExpression
{
public:
    TFunction(QString name, std::unique_ptr<TParameterList> parameters)
        : m_name(std::move(name)), m_parameters(std::move(parameters))
    {
    }
    ~TFunction() override
    {
        std::vector<TExprPtr> pending;
        ReleaseChildren(pending);
        drain(pending);
    }
    void ReleaseChildren(std::vector<TExprPtr> &pending) override
    {
        if (!m_parameters)
            return;
        for (TExprPtr &p : *m_parameters)
            if (p)
                pending.push_back(std::move(p));
        // With the list gone a second call returns at once, which is what the destructor meets
        // after drain.
        m_parameters.reset();
    }

protected:
    [[noreturn]] void badParameters() const { raise(QStringLiteral("Parametro non valido di %1").arg(m_name)); }
    // Gives -1 for a name written without brackets. A bracketed list holds at least one item,
    // since the parser expects an expression right after the opening bracket.
    int count() const { return m_parameters ? static_cast<int>(m_parameters->size()) : -1; }
    // Neither the index nor the list is checked here, so callers must test count() first.
    const TExpression &parameter(int i) const { return *(*m_parameters)[static_cast<size_t>(i)]; }

    QString m_name;
    std::unique_ptr<TParameterList> m_parameters;
};

// Converts by declaring the target as its kind and reading the parameter in that mode. The
// parameter's own rules still hold: FLOAT(3) works, while FLOAT('3') raises because a string does
// not read as a real.
class TTypeCast final : public TFunction
{
public:
    TTypeCast(QString name, std::unique_ptr<TParameterList> parameters, TExprKind target)
        : TFunction(std::move(name), std::move(parameters)), m_target(target)
    {
    }
    TExprKind Kind() const override { return m_target; }
    TValue Read(TMode mode) const override
    {
        // Other modes go through ReadByKind, which comes back in the target's own mode, so the
        // value passes through the target kind first.
        const bool own = (m_target == TExprKind::String && mode == TMode::Text) ||
                         (m_target == TExprKind::Float && mode == TMode::Real) ||
                         (m_target == TExprKind::Integer && mode == TMode::Integer) ||
                         (m_target == TExprKind::Boolean && mode == TMode::Boolean);
        if (!own)
            return ReadByKind(mode);
        // Only a missing parameter is refused; those after the first are ignored.
        if (count() < 1)
            badParameters();
        return parameter(0).Read(mode);
    }

private:
    TExprKind m_target;
};

// The parser passes the position of a name in kMathNames as this index, so both orders must agree.
enum TMathIndex { mfTrunc, mfRound, mfAbs, mfArctan, mfCos, mfExp, mfFrac, mfInt, mfLn, mfPi, mfSin, mfSqr, mfSqrt, mfPower };

class TMathExpression final : public TFunction
{
public:
    TMathExpression(QString name, std::unique_ptr<TParameterList> parameters, int index)
        : TFunction(std::move(name), std::move(parameters)), m_index(index)
    {
    }
    TExprKind Kind() const override
    {
        // ABS counts as Float even for an integer parameter, and its integer form is used only
        // when an integer is asked for directly.
        return (m_index == mfTrunc || m_index == mfRound) ? TExprKind::Integer : TExprKind::Float;
    }
    TValue Read(TMode mode) const override
    {
        TValue v;
        if (mode == TMode::Real && Kind() == TExprKind::Float) {
            check();
            v.real = real();
            return v;
        }
        if (mode == TMode::Integer && (m_index == mfTrunc || m_index == mfRound || m_index == mfAbs)) {
            check();
            if (m_index == mfAbs) {
                const int32_t i = parameter(0).Read(TMode::Integer).integer;
                // Negated in 64 bits and wrapped, as the lowest integer has no positive
                // counterpart.
                v.integer = i < 0 ? wrap(-static_cast<int64_t>(i)) : i;
            } else {
                const double x = parameter(0).Read(TMode::Real).real;
                // nearbyint follows the current rounding mode, by default halves to the even
                // neighbour: ROUND(2.5) is 2 and ROUND(3.5) is 4. Values beyond 32 bits are
                // refused by toInteger.
                v.integer = toInteger(m_index == mfTrunc ? std::trunc(x) : std::nearbyint(x));
            }
            return v;
        }
        return ReadByKind(mode);
    }

private:
    void check() const
    {
        const int n = count();
        if (n < 0)
            badParameters();
        if (m_index == mfPi)
            return;
        if (m_index == mfPower) {
            // The count comes first because parameter() does not check its index; the later tests
            // run only when both parameters exist.
            if (n != 2 || parameter(0).Kind() == TExprKind::String || parameter(1).Kind() == TExprKind::String)
                badParameters();
            return;
        }
        if (n != 1 || parameter(0).Kind() == TExprKind::String)
            badParameters();
    }
    double real() const
    {
        if (m_index == mfPi)
            return 3.141592653589793;
        const double x = parameter(0).Read(TMode::Real).real;
        switch (m_index) {
        case mfAbs:
            return std::fabs(x);
        case mfArctan:
            return std::atan(x);
        case mfCos:
            return checkedReal(std::cos(x));
        case mfExp:
            return checkedReal(std::exp(x));
        case mfFrac:
            // The fraction keeps the sign of the number: FRAC(-2.75) is -0.75.
            return x - std::trunc(x);
        case mfInt:
            return std::trunc(x);
        case mfLn:
            return lnOf(x);
        case mfSin:
            return checkedReal(std::sin(x));
        case mfSqr:
            return checkedReal(x * x);
        case mfSqrt:
            // std::sqrt would return NaN for a negative number, so it is refused with the same
            // message checkedReal gives for one.
            if (x < 0)
                raise(QStringLiteral("Operazione in virgola mobile non valida"));
            return std::sqrt(x);
        case mfPower:
            return powerOf(x, parameter(1).Read(TMode::Real).real);
        default: // TRUNC and ROUND read as reals go through their integers
            return 0;
        }
    }

    int m_index;
};

// Must match the order of kStringNames, whose position the parser passes as the index.
enum TStringIndex { sfUpper, sfLower, sfCopy, sfPos, sfLength };

class TStringExpression final : public TFunction
{
public:
    TStringExpression(QString name, std::unique_ptr<TParameterList> parameters, int index)
        : TFunction(std::move(name), std::move(parameters)), m_index(index)
    {
    }
    TExprKind Kind() const override
    {
        return (m_index == sfPos || m_index == sfLength) ? TExprKind::Integer : TExprKind::String;
    }
    TValue Read(TMode mode) const override
    {
        TValue v;
        if (mode == TMode::Text && Kind() == TExprKind::String) {
            check();
            // Read as text whatever its kind, so a number is accepted as well: LENGTH(123) is 3.
            const QString s = parameter(0).Read(TMode::Text).text;
            if (m_index == sfUpper) {
                v.text = asciiUpper(s);
            } else if (m_index == sfLower) {
                v.text = asciiLower(s);
            } else {
                // Positions count from 1 and are held in 64 bits so that the sums below cannot
                // overflow.
                int64_t start = parameter(1).Read(TMode::Integer).integer;
                const int64_t n = parameter(2).Read(TMode::Integer).integer;
                if (start < 1)
                    start = 1;
                // COPY('ABCDE',2,3) takes min(3, 5-2+1) = 3 characters from offset 1 and gives
                // BCD. A start below 1 is moved to 1 without shortening the count; a start past
                // the end, or a count of zero or less, gives an empty text.
                if (start <= s.size() && n > 0)
                    v.text = s.mid(static_cast<qsizetype>(start - 1), static_cast<qsizetype>(std::min<int64_t>(n, s.size() - start + 1)));
            }
            return v;
        }
        if (mode == TMode::Integer && Kind() == TExprKind::Integer) {
            check();
            if (m_index == sfLength) {
                v.integer = static_cast<int32_t>(parameter(0).Read(TMode::Text).text.size());
            } else {
                const QString needle = parameter(0).Read(TMode::Text).text;
                const QString hay = parameter(1).Read(TMode::Text).text;
                // indexOf counts from 0 and gives -1 when nothing is found, so adding one yields a
                // position from 1, or 0 for no match. An empty needle would be found at the start,
                // hence its own case.
                v.integer = needle.isEmpty() ? 0 : static_cast<int32_t>(hay.indexOf(needle) + 1);
            }
            return v;
        }
        return ReadByKind(mode);
    }

private:
    void check() const
    {
        const int n = count();
        // Positions and counts must be whole by kind, so COPY('ABC',1.0,2) is refused although its
        // value is integral.
        const auto whole = [&](int i) {
            const TExprKind k = parameter(i).Kind();
            return k == TExprKind::Integer || k == TExprKind::Boolean;
        };
        bool ok = false;
        switch (m_index) {
        case sfCopy:
            // The count guards the two kind tests, which would otherwise reach past the end of the
            // list.
            ok = n == 3 && whole(1) && whole(2);
            break;
        case sfPos:
            ok = n == 2;
            break;
        default:
            ok = n == 1;
            break;
        }
        if (!ok)
            badParameters();
    }

    int m_index;
};

// Behaves entirely as the chosen branch, in kind as well as in value, so IF(1<2,'a',3) is a
// String. Asking its kind evaluates the condition, and operator nodes that ask for it when built
// do so during parsing.
class TConditional final : public TFunction
{
public:
    explicit TConditional(std::unique_ptr<TParameterList> parameters)
        : TFunction(QStringLiteral("IF"), std::move(parameters))
    {
    }
    TExprKind Kind() const override { return branch().Kind(); }
    TValue Read(TMode mode) const override { return branch().Read(mode); }

private:
    const TExpression &branch() const
    {
        // The condition must be Boolean by kind; a number is not taken as true or false.
        if (count() != 3 || parameter(0).Kind() != TExprKind::Boolean)
            raise(QStringLiteral("Parametro non valido per If"));
        // Only the chosen branch is handed on, so an error in reading the other one does not
        // arise.
        return parameter(0).Read(TMode::Boolean).boolean ? parameter(1) : parameter(2);
    }
};

// --- parser -------------------------------------------------------------------------------------

const char *const kCastNames[] = {"STRING", "FLOAT", "prInteger", "BOOLEAN"};
// Paired by position with kCastNames.
const TExprKind kCastKinds[] = {TExprKind::String, TExprKind::Float, TExprKind::Integer, TExprKind::Boolean};
const char *const kMathNames[] = {"TRUNC", "ROUND", "ABS", "ARCTAN", "COS", "EXP", "FRAC",
                                  "INT",   "LN",    "PI",  "SIN",    "SQR", "SQRT", "POWER"};
const char *const kStringNames[] = {"UPPER", "LOWER", "COPY", "POS", "LENGTH"};

// Limited to the ASCII letters; QChar's own test would let accented letters into names.
bool isLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}
bool isWordChar(QChar c)
{
    return isLetter(c) || isDigit(c) || c == u'_';
}

// One method for each precedence level, loosest first: expression for comparisons, sum, term,
// power and factor, each reading its operands through the next. In 1+2*3 the sum takes 1, then
// term() returns 2*3 whole as its right operand. Signs and NOT belong to factor and bind tightest,
// so -2^2 is (-2)^2.
class TParser
{
public:
    // The text ends at its first null character, which leaves a null from at() free to mean the
    // end.
    explicit TParser(const QString &text) : m_text(text.left(text.indexOf(QChar(0)) >= 0 ? text.indexOf(QChar(0)) : text.size())) {}

    TExprPtr Parse()
    {
        TExprPtr root = expression();
        skipBlanks();
        // Text left after a complete expression is an error, as in 1 2 or a closing bracket too
        // many.
        if (m_pos < m_text.size())
            raise(QStringLiteral("%1 non appropriato").arg(m_text.at(m_pos)));
        return root;
    }

private:
    QChar at(qsizetype i) const { return i < m_text.size() ? m_text.at(i) : QChar(0); }
    QChar cur() const { return at(m_pos); }
    void skipBlanks()
    {
        // Control characters count as blanks along with the space.
        while (m_pos < m_text.size() && m_text.at(m_pos).unicode() >= 1 && m_text.at(m_pos).unicode() <= 32)
            ++m_pos;
    }

    // The operator at the position, and its length; none when there is none.
    std::optional<TExprOperator> peekOperator(qsizetype &length) const
    {
        const QChar c = cur();
        length = 1;
        switch (c.unicode()) {
        case '*':
            return opMult;
        case '+':
            return opPlus;
        case '-':
            return opMinus;
        case '/':
            return opDivide;
        case '^':
            return opExp;
        case '=':
            return opEq;
        case '<':
            if (at(m_pos + 1) == u'=') {
                length = 2;
                return opLTE;
            }
            if (at(m_pos + 1) == u'>') {
                length = 2;
                return opNEQ;
            }
            return opLT;
        case '>':
            if (at(m_pos + 1) == u'=') {
                length = 2;
                return opGTE;
            }
            return opGT;
        default:
            break;
        }
        if (!QStringLiteral("ADMNOSXadmnosx").contains(c) || c.isNull())
            return std::nullopt;
        qsizetype n = 0;
        // Counting up to four characters is enough to tell a longer word from an operator: ORDER
        // reaches four and is left to identifier() instead of being read as OR.
        while (n < 4 && isWordChar(at(m_pos + n)))
            ++n;
        if (n < 2 || n > 3)
            return std::nullopt;
        const QString word = asciiUpper(m_text.mid(m_pos, n));
        static const struct {
            const char *word;
            TExprOperator op;
        } words[] = {{"NOT", opNot}, {"DIV", opDiv}, {"MOD", opMod}, {"AND", opAnd},
                     {"SHL", opShl}, {"SHR", opShr}, {"OR", opOr},   {"XOR", opXor}};
        for (const auto &w : words)
            if (word == QLatin1String(w.word)) {
                length = n;
                return w.op;
            }
        // Short names such as SIN or ABS pass the first-letter test and end here, to be read as
        // identifiers.
        return std::nullopt;
    }

    // Takes the next operator when it is one of `ops`.
    template <size_t N>
    std::optional<TExprOperator> takeOperator(const std::array<TExprOperator, N> &ops)
    {
        skipBlanks();
        qsizetype length = 0;
        const auto op = peekOperator(length);
        if (!op)
            return std::nullopt;
        // An operator of another level is left in place: in 2*3+1 term() sees the plus, stops, and
        // sum() takes it.
        for (TExprOperator o : ops)
            if (o == *op) {
                m_pos += length;
                return op;
            }
        return std::nullopt;
    }

    // The loop makes the operators group to the left and adds no recursion per operand, so a long
    // chain costs no stack while parsing.
    TExprPtr expression()
    {
        TExprPtr left = sum();
        while (const auto op = takeOperator(std::array{opEq, opNEQ, opLT, opGT, opLTE, opGTE})) {
            TExprPtr right = sum();
            left = std::make_unique<TRelationalOp>(*op, std::move(left), std::move(right));
        }
        return left;
    }
    TExprPtr sum()
    {
        TExprPtr left = term();
        while (const auto op = takeOperator(std::array{opPlus, opMinus, opOr, opXor})) {
            TExprPtr right = term();
            // The tree so far becomes the left operand, so 10-3-2 is (10-3)-2 = 5, and the chain
            // grows along the left spine that TBinaryBase::Read walks.
            left = std::make_unique<TBinaryOp>(*op, std::move(left), std::move(right));
        }
        return left;
    }
    TExprPtr term()
    {
        TExprPtr left = power();
        while (const auto op = takeOperator(std::array{opMult, opDivide, opDiv, opMod, opAnd, opShl, opShr})) {
            TExprPtr right = power();
            left = std::make_unique<TBinaryOp>(*op, std::move(left), std::move(right));
        }
        return left;
    }
    TExprPtr power()
    {
        TExprPtr left = factor();
        // Powers also group to the left: 2^3^2 is (2^3)^2, that is 64 and not 512.
        while (takeOperator(std::array{opExp})) {
            TExprPtr right = factor();
            left = std::make_unique<TBinaryOp>(opExp, std::move(left), std::move(right));
        }
        return left;
    }

    // One level deeper (a bracket, a sign, a parameter list); too deep is an error.
    struct TLevel {
        explicit TLevel(int &depth) : m_depth(depth)
        {
            // The thousandth level still passes and the next one raises. A constructor that raises
            // gets no destructor call, so the count stays one too high, but the parser is given up
            // with the error.
            if (++m_depth > kMaxNesting)
                raise(QStringLiteral("Espressione troppo lunga"));
        }
        ~TLevel() { --m_depth; }
        int &m_depth;
    };

    TExprPtr factor()
    {
        skipBlanks();
        qsizetype length = 0;
        if (const auto op = peekOperator(length)) {
            if (*op != opNot && *op != opPlus && *op != opMinus)
                raise(QStringLiteral("%1 non permesso in questa posizione").arg(ExprOperatorName(*op)));
            m_pos += length;
            // Repeated signs recurse through factor() without any bracket, so they count towards
            // the nesting cap too.
            TLevel level(m_depth);
            TExprPtr operand = factor();
            return std::make_unique<TUnaryOp>(*op, std::move(operand));
        }
        const QChar c = cur();
        // An operand is missing, as in an empty text, 1+ or an empty pair of brackets.
        if (m_pos >= m_text.size() || c == u')' || c == u',')
            raise(QStringLiteral("Fine dei fattori inaspettata"));
        if (c == u'$')
            return hexadecimal();
        if (c == u'\'')
            return textLiteral();
        if (c == u'(') {
            ++m_pos;
            TLevel level(m_depth);
            TExprPtr inner = expression();
            skipBlanks();
            if (cur() != u')' || m_pos >= m_text.size())
                raise(QStringLiteral("aspetta  ) "));
            ++m_pos;
            // Brackets leave no node behind; they act only through the shape of the tree.
            return inner;
        }
        if (isDigit(c))
            return number();
        if (isLetter(c) || c == u'_')
            return identifier();
        raise(QStringLiteral("Errore di sintassi"));
    }

    void addLiteralChar(QString &literal, QChar c)
    {
        if (literal.size() > kMaxLiteral)
            raise(QStringLiteral("Espressione troppo lunga"));
        literal.append(c);
    }

    TExprPtr hexadecimal()
    {
        ++m_pos;
        QString digits;
        // isxdigit is defined only for values an unsigned char can hold, so other characters are
        // replaced by g, which is not a hexadecimal digit.
        while (m_pos < m_text.size() && isxdigit(m_text.at(m_pos).unicode() < 128 ? m_text.at(m_pos).toLatin1() : 'g')) {
            addLiteralChar(digits, m_text.at(m_pos));
            ++m_pos;
        }
        bool ok = !digits.isEmpty();
        uint64_t value = 0;
        for (const QChar d : digits) {
            value = value * 16 + static_cast<uint64_t>(QString(d).toInt(nullptr, 16));
            // Tested after each digit, so the value stays far below 64 bits however many digits
            // follow. Leading zeros do no harm.
            if (value > 0xFFFFFFFFull) {
                ok = false;
                break;
            }
        }
        if (!ok)
            raise(QStringLiteral("Carattere non ammesso nei numeri esadecimali"));
        // The digits give the bit pattern, so $FF is 255 but $FFFFFFFF is -1.
        return std::make_unique<TIntegerLiteral>(static_cast<int32_t>(static_cast<uint32_t>(value)));
    }

    TExprPtr textLiteral()
    {
        ++m_pos;
        QString text;
        for (;;) {
            if (m_pos >= m_text.size())
                raise(QStringLiteral("Espressione non terminata"));
            const QChar c = m_text.at(m_pos);
            if (c == u'\'') {
                // Two quotes in a row stand for one quote inside the text; a single one closes it.
                if (at(m_pos + 1) == u'\'') {
                    addLiteralChar(text, c);
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                break;
            }
            addLiteralChar(text, c);
            ++m_pos;
        }
        return std::make_unique<TStringLiteral>(text);
    }

    TExprPtr number()
    {
        const qsizetype start = m_pos;
        bool dot = false, exponent = false;
        const auto bad = [] { raise(QStringLiteral("Formato numerico errato")); };
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos);
            if (isDigit(c)) {
                ++m_pos;
            } else if (c == u'.') {
                // A point may appear once, and not within the exponent.
                if (dot || exponent)
                    bad();
                dot = true;
                ++m_pos;
            } else if (c == u'e' || c == u'E') {
                if (exponent)
                    bad();
                exponent = true;
                ++m_pos;
                // Only a minus is accepted before the exponent's digits, so 1e-3 reads while 1e+3
                // is refused.
                if (cur() == u'-')
                    ++m_pos;
                if (!isDigit(cur()) || m_pos >= m_text.size())
                    bad();
            } else {
                break;
            }
        }
        const QString text = m_text.mid(start, m_pos - start);
        if (text.size() > kMaxNumberLength)
            bad();
        // Without point or exponent the number is an Integer, even when too large: 2147483648
        // raises instead of turning into a Float. The sign is applied later by TUnaryOp, so the
        // lowest integer cannot be written as a signed decimal.
        if (!dot && !exponent) {
            bool ok = false;
            const qlonglong v = text.toLongLong(&ok);
            if (!ok || v > std::numeric_limits<int32_t>::max())
                raise(QStringLiteral("'%1' non è un valore intero valido").arg(text));
            return std::make_unique<TIntegerLiteral>(static_cast<int32_t>(v));
        }
        // Read with the point whatever the C library's locale: beyond a double's range the
        // value is infinite (refused below) or, for a tiny one, zero.
        const QByteArray latin = text.toLatin1();
        double v = 0.0;
        // from_chars leaves the value untouched when out of range, so the sign of the exponent
        // decides: 1e-999 becomes 0 and 1e999 an infinity, which checkedReal turns into the
        // overflow error.
        if (std::from_chars(latin.constData(), latin.constData() + latin.size(), v).ec == std::errc::result_out_of_range)
            v = latin.contains("e-") || latin.contains("E-") ? 0.0 : HUGE_VAL;
        return std::make_unique<TFloatLiteral>(checkedReal(v));
    }

    TExprPtr identifier()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && isWordChar(m_text.at(m_pos)))
            ++m_pos;
        // Names match in any case because the tables compared below are searched with the
        // upper-case form.
        const QString name = asciiUpper(m_text.mid(start, m_pos - start));
        // The two constants are settled before any bracket is looked for, so they take no
        // parameters.
        if (name == QLatin1String("TRUE"))
            return std::make_unique<TBooleanLiteral>(true);
        if (name == QLatin1String("FALSE"))
            return std::make_unique<TBooleanLiteral>(false);
        skipBlanks();
        std::unique_ptr<TParameterList> parameters;
        if (cur() == u'(' && m_pos < m_text.size()) {
            ++m_pos;
            // Lives until the closing bracket is read, so nested calls count as deeper levels
            // while parameters side by side do not.
            TLevel level(m_depth);
            parameters = std::make_unique<TParameterList>();
            for (;;) {
                parameters->push_back(expression());
                skipBlanks();
                if (cur() == u',' && m_pos < m_text.size()) {
                    ++m_pos;
                    continue;
                }
                if (cur() == u')' && m_pos < m_text.size()) {
                    ++m_pos;
                    break;
                }
                // Reached when neither a comma nor a closing bracket follows a parameter, and also
                // when the text ends inside the list.
                raise(QStringLiteral("Forma dei parametri errati"));
            }
        }
        if (name == QLatin1String("IF"))
            return std::make_unique<TConditional>(std::move(parameters));
        for (int i = 0; i < 4; ++i)
            if (name == QLatin1String(kCastNames[i]))
                return std::make_unique<TTypeCast>(name, std::move(parameters), kCastKinds[i]);
        // The loop bounds here are the lengths of the tables and must grow with them; i becomes
        // the index the function object switches on.
        for (int i = 0; i < 14; ++i)
            if (name == QLatin1String(kMathNames[i]))
                return std::make_unique<TMathExpression>(name, std::move(parameters), i);
        for (int i = 0; i < 5; ++i)
            if (name == QLatin1String(kStringNames[i]))
                return std::make_unique<TStringExpression>(name, std::move(parameters), i);
        raise(QStringLiteral("Identificatore sconosciuto %1").arg(name));
    }

    QString m_text;
    qsizetype m_pos = 0;
    int m_depth = 0;
};

} // namespace

// The base class holds the message as UTF-8 for what(), while m_message keeps the original
// QString.
EExpression::EExpression(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}

QString ExprKindWord(TExprKind kind)
{
    switch (kind) {
    case TExprKind::String:
        return QStringLiteral("String");
    case TExprKind::Float:
        return QStringLiteral("Float");
    case TExprKind::Integer:
        return QStringLiteral("Integer");
    case TExprKind::Boolean:
        break;
    }
    return QStringLiteral("Boolean");
}

QString ExprOperatorName(TExprOperator op)
{
    // No range check: the operator must have its entry in the table.
    return QString::fromLatin1(kOperatorNames[op]);
}

// Writes up to 15 significant digits without trailing zeros. For 1234.5 the buffer holds
// 1.23450000000000e+03, the digits trim to 12345, and exponent 3 puts the point after four of
// them.
QString ExprFloatText(double value)
{
    if (value == 0 || !std::isfinite(value))
        return QStringLiteral("0");
    // to_chars writes no terminator; the zero filling and the byte held back supply the one atoi
    // needs below.
    char buffer[64] = {};
    std::to_chars(buffer, buffer + sizeof buffer - 1, std::fabs(value), std::chars_format::scientific, 14);
    // d.dddddddddddddde[+-]xx
    QString digits = QString::fromLatin1(buffer, 1) + QString::fromLatin1(buffer + 2, 14);
    // The layout is fixed: one digit, the point, 14 digits and the e fill places 0 to 16, so the
    // exponent's sign stands at 17.
    const int exponent = std::atoi(buffer + 17);
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);
    const QChar point = u'.'; // the program's numbers, whatever the locale
    QString out = value < 0 ? QStringLiteral("-") : QString();
    // Exponents from -5 to 14 are written out in full, others with an E: 0.00001 stays as it is,
    // while 0.000001 becomes 1E-6.
    if (exponent >= 15 || exponent < -5) {
        out += digits.left(1);
        if (digits.size() > 1)
            out += point + digits.mid(1);
        out += QStringLiteral("E") + QString::number(exponent);
    } else if (exponent >= 0) {
        // Zeros fill up to the units when the digits run out: 1500000 has the digits 15 and
        // exponent 6, and is padded to seven places.
        const QString whole = digits.left(exponent + 1).leftJustified(exponent + 1, u'0');
        out += whole;
        if (digits.size() > exponent + 1)
            out += point + digits.mid(exponent + 1);
    } else {
        // For 0.00012 the exponent is -4, which puts three zeros between the point and the digits
        // 12.
        out += QStringLiteral("0") + point + QString(-exponent - 1, u'0') + digits;
    }
    return out;
}

QString TExpression::AsText() const
{
    return Read(TMode::Text).text;
}

double TExpression::AsReal() const
{
    return Read(TMode::Real).real;
}

int32_t TExpression::AsInteger() const
{
    return Read(TMode::Integer).integer;
}

bool TExpression::AsBoolean() const
{
    return Read(TMode::Boolean).boolean;
}

// The default knows only conversions, so a node class has to override it at least for the mode of
// its own kind.
TExpression::TValue TExpression::Read(TMode mode) const
{
    return ReadByKind(mode);
}

// Conversions run one way: Boolean to Integer, Integer to Real, and those three to text. Each step
// calls Read again in a mode nearer the node's own kind, which ends the recursion.
TExpression::TValue TExpression::ReadByKind(TMode mode) const
{
    const TExprKind k = Kind();
    TValue v;
    switch (mode) {
    case TMode::Text:
        if (k == TExprKind::Float)
            v.text = ExprFloatText(Read(TMode::Real).real);
        else if (k == TExprKind::Integer)
            v.text = QString::number(Read(TMode::Integer).integer);
        else if (k == TExprKind::Boolean)
            v.text = Read(TMode::Boolean).boolean ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        else
            raise(QStringLiteral("Non puoi leggere %1 come Stringa").arg(ExprKindWord(k)));
        return v;
    case TMode::Real:
        if (k != TExprKind::Integer && k != TExprKind::Boolean)
            raise(QStringLiteral("Non puoi leggere %1 come reale").arg(ExprKindWord(k)));
        // A Boolean takes two steps, since its Integer reading comes back here and asks for the
        // Boolean one.
        v.real = Read(TMode::Integer).integer;
        return v;
    case TMode::Integer:
        if (k != TExprKind::Boolean)
            raise(QStringLiteral("Non puoi leggere %1 come Intero").arg(ExprKindWord(k)));
        v.integer = Read(TMode::Boolean).boolean ? 1 : 0;
        return v;
    case TMode::Boolean:
        break;
    }
    // No kind converts to Boolean, so reaching this point is an error even for a Boolean node,
    // which should have answered the mode itself.
    raise(QStringLiteral("Non puoi leggere %1 come booleano").arg(ExprKindWord(k)));
}

// Empties a node without recursion, for use from a destructor: the children are taken first and
// drain then dismantles whatever hangs below them.
void TExpression::FreeChildren(TExpression &node)
{
    std::vector<TExprPtr> pending;
    node.ReleaseChildren(pending);
    drain(pending);
}

// The parser lives only for this call, and the tree keeps its own copies of names and literals.
// Errors arrive as EExpression, and a tree returned without one may still raise when it is read.
TExprPtr ParseExpression(const QString &text)
{
    return TParser(text).Parse();
}

} // namespace kelvast
