/*
 * Compiles a formula text into a list of operations and runs that list to get a number.
 * ParseExpression has BuildOperationList fill the list from the known variables and functions,
 * then gives each operation the routine for its code. Value runs the list in order, the routines
 * reading operand cells and writing result cells, and the last cell is the answer. Variables are
 * bound by address, so a changed variable needs only another Value call, while a new text needs a
 * new compilation.
 */
#include "shell/Parser10.h"

#include <QRandomGenerator>
#include <cmath>
#include <limits>

namespace shell {

namespace {

// Every result is checked: a value is never infinite or not a number.
inline double finite(double r)
{
    if (std::isnan(r))
        throw EInvalidOp(QStringLiteral("Operazione non valida"));
    if (std::isinf(r))
        throw EOverflow(QStringLiteral("Risultato fuori range"));
    return r;
}

// Nothing is computed, so the result cell must already hold its value.
void noOperation(const TParserOperation &) {}
void negation(const TParserOperation &o) { *o.result = finite(-*o.operand1); }
void sum(const TParserOperation &o) { *o.result = finite(*o.operand1 + *o.operand2); }
void difference(const TParserOperation &o) { *o.result = finite(*o.operand1 - *o.operand2); }
void product(const TParserOperation &o) { *o.result = finite(*o.operand1 * *o.operand2); }
void quotient(const TParserOperation &o)
{
    // Tested before dividing: 1/0 would come out infinite and 0/0 not a number, and finite() would
    // raise other errors for them.
    if (*o.operand2 == 0.0)
        throw EZeroDivide(QStringLiteral("Divisione per zero"));
    *o.result = finite(*o.operand1 / *o.operand2);
}

// The operands of MOD and DIV as 32-bit integers.
void integerOperands(const TParserOperation &o, std::int32_t &a, std::int32_t &b)
{
    constexpr double kMax = 2147483647.0;
    // The range is tested before the casts, which are undefined for values that do not fit; the
    // negated form also refuses NaN. The limit is symmetric, so -2147483648 cannot get through and
    // overflow when divided by -1.
    if (!(std::fabs(*o.operand1) <= kMax && std::fabs(*o.operand2) <= kMax))
        throw EIntOverflow(QStringLiteral("Operazioni fra interi fuori range"));
    a = static_cast<std::int32_t>(std::trunc(*o.operand1));
    b = static_cast<std::int32_t>(std::trunc(*o.operand2));
    // Tested after truncation, so a divisor of 0.7 counts as 0.
    if (b == 0)
        throw EZeroDivide(QStringLiteral("Divisione per zero"));
}
// The remainder takes the sign of the first operand: -7 and 3 give -1.
void modulo(const TParserOperation &o)
{
    std::int32_t a = 0, b = 0;
    integerOperands(o, a, b);
    *o.result = static_cast<double>(a % b);
}
// The quotient is cut towards zero: -7 and 2 give -3, not -4.
void intDivision(const TParserOperation &o)
{
    std::int32_t a = 0, b = 0;
    integerOperands(o, a, b);
    *o.result = static_cast<double>(a / b);
}

// Whole powers by repeated squaring and multiplication; a negative exponent gives the reciprocal.
void intPower(const TParserOperation &o)
{
    const double a = *o.operand1;
    const double exponent = std::trunc(*o.operand2);
    double n = std::fabs(exponent);
    double r = 1.0;
    double base = a;
    // Takes the exponent's binary digits from the lowest while base runs through a, a^2, a^4. For
    // exponent 5, n = 5 puts a into r, n = 2 leaves r alone, and n = 1 multiplies by a^4 to give
    // a^5. Exponent 0 skips the loop and gives 1, even for base 0.
    while (n > 0.0) {
        if (std::fmod(n, 2.0) == 1.0)
            r *= base;
        n = std::floor(n / 2.0);
        if (n > 0.0)
            base *= base;
    }
    if (exponent < 0.0) {
        // A power of 0, from a base of 0 or from underflow, has no reciprocal and is refused
        // before the division.
        if (r == 0.0)
            throw EOverflow(QStringLiteral("Risultato fuori range"));
        r = 1.0 / r;
    }
    *o.result = finite(r);
}
void realPower(const TParserOperation &o) { *o.result = finite(std::pow(*o.operand1, *o.operand2)); }
void square(const TParserOperation &o)
{
    const double a = *o.operand1;
    *o.result = finite(a * a);
}
void cube(const TParserOperation &o)
{
    const double a = *o.operand1;
    *o.result = finite(a * (a * a));
}
void fourth(const TParserOperation &o)
{
    const double a = *o.operand1;
    *o.result = finite((a * a) * (a * a));
}
// Functions signal a bad argument by their value: LN of -1 gives NaN, which finite() turns into an
// exception.
void function1(const TParserOperation &o) { *o.result = finite(o.function1(*o.operand1)); }
void function2(const TParserOperation &o) { *o.result = finite(o.function2(*o.operand1, *o.operand2)); }

TOperationRoutine routineOf(std::uint8_t code)
{
    switch (code) {
    case pcNegation:
        return &negation;
    case pcSum:
        return &sum;
    case pcDifference:
        return &difference;
    case pcProduct:
        return &product;
    case pcQuotient:
        return &quotient;
    case pcModulo:
        return &modulo;
    case pcIntDivision:
        return &intDivision;
    case pcIntPower:
        return &intPower;
    case pcRealPower:
        return &realPower;
    case pcSquare:
        return &square;
    case pcCube:
        return &cube;
    case pcFourth:
        return &fourth;
    case pcFunction1:
        return &function1;
    case pcFunction2:
        return &function2;
    default:
        return &noOperation;
    }
}

double fnTan(double x) { return std::tan(x); }
double fnCos(double x) { return std::cos(x); }
double fnSin(double x) { return std::sin(x); }
double fnSinh(double x) { return (std::exp(x) - std::exp(-x)) * 0.5; }
double fnCosh(double x) { return (std::exp(x) + std::exp(-x)) * 0.5; }
double fnArctan(double x) { return std::atan(x); }
double fnExp(double x) { return std::exp(x); }
double fnLn(double x) { return std::log(x); }
double fnSqr(double x) { return x * x; }
double fnSqrt(double x) { return std::sqrt(x); }
double fnAbs(double x) { return std::fabs(x); }
double fnHeav(double x) { return x >= 0.0 ? 1.0 : 0.0; }
double fnSign(double x) { return x > 0.0 ? 1.0 : x == 0.0 ? 0.0 : -1.0; }
double fnZero(double x) { return x == 0.0 ? 0.0 : 1.0; }
double fnPh(double x)
{
    const double y = x / 0.63661977236758134;
    return (y - std::nearbyint(y)) * 6.283185307179586;
}
// Draws a new number on each run, so one formula can give different values. The argument is
// rounded first: 5.8 gives a value between 0 and 6.
double fnRnd(double x) { return std::nearbyint(x) * QRandomGenerator::global()->generateDouble(); }
double fnTrunc(double x) { return std::trunc(x); }
double fnMax(double x, double y) { return x >= y ? x : y; }
double fnMin(double x, double y) { return x >= y ? y : x; }

} // namespace

TCustomParser::TCustomParser(QObject *owner) : QObject(owner) {}

TCustomParser::~TCustomParser() = default;

double TCustomParser::Value() const
{
    if (m_list.operations.empty())
        return 0.0;
    // Running the list writes only the result cells.
    for (const TParserOperation &op : m_list.operations)
        op.function(op);
    // Checked again because a formula that is a single variable runs no computing routine, and its
    // cell may hold NaN or infinity.
    return finite(*m_list.operations.back().result);
}

void TCustomParser::SetExpression(const QString &text)
{
    FreeOperations();
    m_expression = text;
    if (!text.isEmpty())
        ParseExpression(text);
}

bool TCustomParser::ParseExpression(const QString &text)
{
    FreeOperations();
    m_expression = text;
    m_parseError = false;
    try {
        BuildOperationList(text, *this, m_list);
        for (TParserOperation &op : m_list.operations)
            op.function = routineOf(op.code);
        return true;
    } catch (const std::exception &error) {
        // The flag is set and the list emptied before the handler runs, so a handler that reads
        // the parser finds the failed state. The refused text stays in m_expression.
        m_parseError = true;
        FreeOperations();
        if (m_onParserError) {
            m_onParserError(this, error);
            return false;
        }
        throw;
    }
}

void TCustomParser::FreeOperations()
{
    // Operations point into the cells, so both are replaced together; a pointer obtained from
    // FirstOperation() is dangling afterwards.
    m_list = TOperationList{};
}

const TParserOperation *TCustomParser::FirstOperation() const
{
    return m_list.operations.empty() ? nullptr : &m_list.operations.front();
}

double *TCustomParser::FindVariable(QStringView name) const
{
    // Names are stored in upper case and not converted here, so the caller must pass upper case.
    auto it = m_variables.find(name.toString());
    return it == m_variables.end() ? nullptr : it->second;
}

void TCustomParser::DefineVariable(const QString &name, double *cell)
{
    m_variables.emplace(name.toUpper(), cell);
}

void TCustomParser::DefineFunction1(const QString &name, TParserFunction1 function)
{
    // A duplicate leaves the first function in place. Only the one-argument table is checked.
    if (!m_functions1.emplace(name.toUpper(), function).second)
        throw EMathParserError(QStringLiteral("Funzione già definita : ") + name);
}

void TCustomParser::DefineFunction2(const QString &name, TParserFunction2 function)
{
    if (!m_functions2.emplace(name.toUpper(), function).second)
        throw EMathParserError(QStringLiteral("Funzione già definita : ") + name);
}

TParser::TParser(QObject *owner) : TCustomParser(owner)
{
    DefineVariable(QStringLiteral("A"), &A);
    DefineVariable(QStringLiteral("B"), &B);
    DefineVariable(QStringLiteral("C"), &C);
    DefineVariable(QStringLiteral("D"), &D);
    DefineVariable(QStringLiteral("E"), &E);
    DefineVariable(QStringLiteral("X"), &X);
    DefineVariable(QStringLiteral("Y"), &Y);
    DefineVariable(QStringLiteral("T"), &T);
    static const std::pair<const char *, TParserFunction1> kOne[] = {
        {"TAN", &fnTan},   {"COS", &fnCos},   {"SIN", &fnSin},   {"SINH", &fnSinh}, {"COSH", &fnCosh}, {"ARCTAN", &fnArctan},
        {"EXP", &fnExp},   {"LN", &fnLn},     {"SQR", &fnSqr},   {"SQRT", &fnSqrt}, {"ABS", &fnAbs},   {"HEAV", &fnHeav},
        {"SIGN", &fnSign}, {"ZERO", &fnZero}, {"PH", &fnPh},     {"RND", &fnRnd},   {"TRUNC", &fnTrunc}};
    for (const auto &[name, function] : kOne)
        DefineFunction1(QString::fromLatin1(name), function);
    DefineFunction2(QStringLiteral("MAX"), &fnMax);
    DefineFunction2(QStringLiteral("MIN"), &fnMin);
}

} // namespace shell
