// The formula parser: an arithmetic formula compiled once into a list of operations and
// evaluated on demand with the current values of its variables.
#pragma once

#include "foundation/core/ETerravox.h"
#include "shell/P10Build.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <exception>
#include <functional>
#include <map>
#include <memory>

namespace shell {

// Errors of compiling a formula.
class EMathParserError : public foundation::ETerravox
{
public:
    using ETerravox::ETerravox;
};
class ESyntaxError : public EMathParserError
{
public:
    using EMathParserError::EMathParserError;
};
class EExpressionHasBlanks : public EMathParserError
{
public:
    using EMathParserError::EMathParserError;
};
class EExpressionTooComplex : public EMathParserError
{
public:
    using EMathParserError::EMathParserError;
};
class ETooManyNestings : public EMathParserError
{
public:
    using EMathParserError::EMathParserError;
};
class EMissMatchingBracket : public EMathParserError
{
public:
    using EMathParserError::EMathParserError;
};
class EParserInternalError : public EMathParserError
{
public:
    using EMathParserError::EMathParserError;
};

// Errors of evaluating a compiled formula: a value is never infinite or not a number.
// "Operazioni fra interi fuori range": MOD or DIV of an operand beyond 32 bits.
class EIntOverflow : public foundation::ETerravox
{
public:
    using ETerravox::ETerravox;
};
// "Divisione per zero": '/' by 0, or MOD and DIV by a divisor that truncates to 0.
class EZeroDivide : public foundation::ETerravox
{
public:
    using ETerravox::ETerravox;
};
// "Operazione non valida": a result that is not a number (square root or logarithm of a
// negative number, 0 raised to a negative real power of a negative base, ...).
class EInvalidOp : public foundation::ETerravox
{
public:
    using ETerravox::ETerravox;
};
// "Risultato fuori range": a result too large to hold (or the logarithm of 0).
class EOverflow : public foundation::ETerravox
{
public:
    using ETerravox::ETerravox;
};

using TParserExceptionEvent = std::function<void(QObject *sender, const std::exception &error)>;

class TCustomParser : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double Value READ Value)
    Q_PROPERTY(QString Expression READ Expression WRITE SetExpression)
    Q_PROPERTY(bool PascalNumberformat READ PascalNumberformat WRITE SetPascalNumberformat)

public:
    explicit TCustomParser(QObject *owner = nullptr);
    ~TCustomParser() override;

    // Runs the compiled list; 0 when nothing is compiled. Raises the evaluation errors; the
    // list stays compiled.
    double Value() const;
    const QString &Expression() const { return m_expression; }
    // Frees the compiled formula and, for a text that is not empty, compiles it.
    void SetExpression(const QString &text);
    bool PascalNumberformat() const { return m_pascalNumberFormat; }
    void SetPascalNumberformat(bool on) { m_pascalNumberFormat = on; }
    const TParserExceptionEvent &OnParserError() const { return m_onParserError; }
    void SetOnParserError(TParserExceptionEvent handler) { m_onParserError = std::move(handler); }

    // Compiles the text. A compilation error sets the error flag and goes to OnParserError
    // (answer false) when one is assigned, otherwise it propagates.
    bool ParseExpression(const QString &text);
    void FreeOperations();
    bool ParseError() const { return m_parseError; }
    int OperationCount() const { return m_list.operationCount; }
    const TParserOperation *FirstOperation() const;

    // --- names known to the compiler (upper case) ---
    double *FindVariable(QStringView name) const;
    // The one- and two-argument functions in sorted order of their names.
    const std::map<QString, TParserFunction1> &Functions1() const { return m_functions1; }
    const std::map<QString, TParserFunction2> &Functions2() const { return m_functions2; }

protected:
    // A variable reading the given cell; a name already known keeps its first cell.
    void DefineVariable(const QString &name, double *cell);
    // A duplicate name raises EMathParserError.
    void DefineFunction1(const QString &name, TParserFunction1 function);
    void DefineFunction2(const QString &name, TParserFunction2 function);

private:
    QString m_expression;
    bool m_pascalNumberFormat = true;
    bool m_parseError = false;
    TParserExceptionEvent m_onParserError;
    TOperationList m_list;
    std::map<QString, double *> m_variables;
    std::map<QString, TParserFunction1> m_functions1;
    std::map<QString, TParserFunction2> m_functions2;
};

// The parser with the eight variables A, B, C, D, E, T, X, Y and the function tables.
class TParser : public TCustomParser
{
    Q_OBJECT
    Q_PROPERTY(double A MEMBER A)
    Q_PROPERTY(double B MEMBER B)
    Q_PROPERTY(double C MEMBER C)
    Q_PROPERTY(double D MEMBER D)
    Q_PROPERTY(double E MEMBER E)
    Q_PROPERTY(double T MEMBER T)
    Q_PROPERTY(double X MEMBER X)
    Q_PROPERTY(double Y MEMBER Y)

public:
    explicit TParser(QObject *owner = nullptr);

    double A = 0.0;
    double B = 0.0;
    double C = 0.0;
    double D = 0.0;
    double E = 0.0;
    double T = 0.0;
    double X = 0.0;
    double Y = 0.0;
};

} // namespace shell
