// The command line's expression evaluator: a line of text such as SQRT(3^2+4^2)/2 becomes a tree
// of nodes that is evaluated on demand as text, real, integer or boolean. Literals, operators and
// built-in functions only: there are no variables. Errors are EExpression with fixed Italian texts
// (they are not translated). QtCore only.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kelvast {

// The value kinds, weakest first: where two kinds meet, the lower one is taken.
enum class TExprKind : uint8_t { String, Float, Integer, Boolean };

// Operator codes; their names (opNot ...) stand in the messages.
enum TExprOperator : uint8_t {
    opNot, opExp, opMult, opDivide, opDiv, opMod, opAnd, opShl, opShr, opPlus, opMinus, opOr, opXor,
    opEq, opNEQ, opLT, opGT, opLTE, opGTE,
};

class EExpression : public std::runtime_error
{
public:
    explicit EExpression(const QString &message);
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The word of a kind in messages ("String", "Float", "Integer", "Boolean").
QString ExprKindWord(TExprKind kind);
// The name of an operator in messages ("opNot" .. "opGTE").
QString ExprOperatorName(TExprOperator op);
// The text of a real as the general number format writes it: up to 15 significant digits, the
// locale's decimal separator, an exponent from 1E15 up and below 1E-5.
QString ExprFloatText(double value);

class TExpression;
using TExprPtr = std::unique_ptr<TExpression>;

// A node of the tree. Every reading evaluates the node's subtree again.
class TExpression
{
public:
    virtual ~TExpression() = default;
    QString AsText() const;
    double AsReal() const;
    int32_t AsInteger() const;
    bool AsBoolean() const;
    virtual TExprKind Kind() const = 0;

    // How a node is read (internal to the evaluator, public for its node classes).
    enum class TMode : uint8_t { Text, Real, Integer, Boolean };
    struct TValue {
        QString text;
        double real = 0;
        int32_t integer = 0;
        bool boolean = false;
    };
    virtual TValue Read(TMode mode) const;
    // Hands the owned children over, so that a long chain is freed without deep recursion.
    virtual void ReleaseChildren(std::vector<TExprPtr> &) {}

protected:
    // The readings of the base class, by the node's kind.
    TValue ReadByKind(TMode mode) const;
    static void FreeChildren(TExpression &node);
};

// Parses a line; the caller owns the tree. Raises EExpression on a syntax error, leaving
// nothing allocated.
TExprPtr ParseExpression(const QString &text);

} // namespace kelvast
