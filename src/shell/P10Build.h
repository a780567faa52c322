// The compiler of formulas: a formula text is taken apart by a fixed sequence of recognisers
// (each takes the whole text as one kind of term or splits it at one operator) into a flat list
// of operations, deepest level first, that the parser then runs without any text handling.
#pragma once

#include <QString>
#include <cstdint>
#include <deque>
#include <vector>

namespace shell {

class TCustomParser;
struct TParserOperation;

using TParserFunction1 = double (*)(double);
using TParserFunction2 = double (*)(double, double);
using TOperationRoutine = void (*)(const TParserOperation &);

// Operation codes of the compiled list.
enum TParserCode : std::uint8_t {
    pcVariable = 0,
    pcConstant = 1,
    pcNegation = 3,
    pcSum = 4,
    pcDifference = 5,
    pcProduct = 6,
    pcQuotient = 7,
    pcModulo = 8,
    pcIntDivision = 9,
    pcIntPower = 10,
    pcRealPower = 11,
    pcSquare = 12,
    pcCube = 13,
    pcFourth = 14,
    pcFunction1 = 15,
    pcFunction2 = 16,
};

struct TParserOperation {
    double *operand1 = nullptr;
    double *operand2 = nullptr;
    double *result = nullptr;
    TParserOperation *next = nullptr;
    TOperationRoutine function = nullptr;
    std::uint8_t code = 0;
    TParserFunction1 function1 = nullptr; // code 15
    TParserFunction2 function2 = nullptr; // code 16
};

// A compiled formula: the operations in running order (each `next` links to the following
// one) and the cells of its constants and results. Variable cells belong to the parser.
struct TOperationList {
    std::vector<TParserOperation> operations;
    std::deque<double> cells;
    // Operations that compute something (0 for a formula that is a single variable or number).
    int operationCount = 0;
};

// Limits of a formula.
inline constexpr int kMaxParserLevels = 200;
inline constexpr int kMaxOperationsPerLevel = 50;
// Longer texts are refused as too complex before they are taken apart: far beyond what 200
// levels of 50 operations can hold in practice, and it keeps the recognisers' work bounded.
inline constexpr int kMaxFormulaLength = 4096;

// Compiles the formula against the parser's variables and functions into `list` (emptied
// first). Raises the parser's exceptions (ESyntaxError, EExpressionHasBlanks, ...); the list is
// then left empty.
void BuildOperationList(const QString &formula, const TCustomParser &parser, TOperationList &list);

// Reads a number as the parser does with the Pascal number format: an optional sign, digits,
// an optional fraction after '.', an optional exponent after 'E'; "PI" is pi. False for
// anything else, and for a value that is not finite.
bool ParsePascalNumber(QStringView text, double &value);

} // namespace shell
