// The formula parser: precedence from the recognisers' order, its limits and messages, live
// variables, and agreement with an independent evaluator on generated formulas.
#include "shell/Parser10.h"

#include "support/core/testsupport.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <random>
#include <array>
#include <functional>

using namespace shell;

namespace {

// The class of a parser error, by name, and its message.
QString errorOf(const std::function<void()> &run)
{
    // An exception of a type not listed below is not turned into text: it leaves this function and
    // fails the calling test. The text is "class|message", the same form the tables and the
    // reference evaluator's answers use.
    try {
        run();
    } catch (const ESyntaxError &e) {
        return QStringLiteral("ESyntaxError|") + e.message();
    } catch (const EExpressionHasBlanks &e) {
        return QStringLiteral("EExpressionHasBlanks|") + e.message();
    } catch (const EExpressionTooComplex &e) {
        return QStringLiteral("EExpressionTooComplex|") + e.message();
    } catch (const ETooManyNestings &e) {
        return QStringLiteral("ETooManyNestings|") + e.message();
    } catch (const EMissMatchingBracket &e) {
        return QStringLiteral("EMissMatchingBracket|") + e.message();
    } catch (const EParserInternalError &e) {
        return QStringLiteral("EParserInternalError|") + e.message();
    } catch (const EIntOverflow &e) {
        return QStringLiteral("EIntOverflow|") + e.message();
    } catch (const EZeroDivide &e) {
        return QStringLiteral("EZeroDivide|") + e.message();
    } catch (const EInvalidOp &e) {
        return QStringLiteral("EInvalidOp|") + e.message();
    } catch (const EOverflow &e) {
        return QStringLiteral("EOverflow|") + e.message();
    }
    // Reached only when run returned normally, so callers take an empty text as success.
    return {};
}

// One row of the precedence table. error must not be null: its first character is read to tell the
// two kinds of row apart, and value is ignored when an error is expected.
struct TCase {
    const char *formula;
    double value;       // when error is empty
    const char *error;  // "class|message"
};

// A full tree of products `depth` levels deep: 2^(depth-1) operations on its deepest level.
QString productTree(int depth)
{
    // Depth 0 is a bare variable, so depth 1 gives (A)*(A), one product, and depth 2 gives three,
    // two of them on the deepest level.
    if (depth == 0)
        return QStringLiteral("A");
    // The half is built once and both %1 markers receive it, so the recursion makes one call per
    // level while the text roughly doubles.
    const QString half = productTree(depth - 1);
    return QStringLiteral("(%1)*(%1)").arg(half);
}

} // namespace

TEST(TParser, FollowsTheRecognisersPrecedence)
{
    // One parser serves the whole table, so a row that follows an error row also checks that the
    // error left nothing behind.
    TParser p;
    p.A = 2, p.B = 3, p.C = 5, p.X = 3;
    // The operands are chosen so that a different grouping shows in the result: with A=2, B=3,
    // C=5, A-B-C is -6 from the left but would be 4 from the right. In the integer rows 7DIV2
    // drops the fraction, -7MOD2 keeps the sign of the dividend, and 3000000000 exceeds
    // 2147483647, the largest signed 32-bit integer.
    const TCase cases[] = {
        {"A-B-C", -6, ""},                 // (A-B)-C
        {"A+B-C", 0, ""},                  // A+(B-C)
        {"A*B/C", 1.2, ""},                // A*(B/C)
        {"A/B*C", 2.0 / 3.0 * 5, ""},      // (A/B)*C
        {"A/B/C", 2.0 / 3.0 / 5, ""},      // (A/B)/C
        {"-A^2", -4, ""},                  // -(A^2)
        {"-A*B", -6, ""},                  // (-A)*B
        {"2^3^2", 64, ""},                 // (2^3)^2
        {"2^5^2", 33554432, ""},           // 2^(5^2)
        {"A*-2", -4, ""},
        {"A*(-B)", -6, ""},
        {"A*-B", 0, "ESyntaxError|Errore nella formula:\rA\r-B"},
        {"sin(pi/2)", 1, ""},
        {"2 + 3", 0, "EExpressionHasBlanks|Presenza di spazi nella formula"},
        {"  2+3  ", 5, ""},
        {"((2+3)", 0, "EMissMatchingBracket|Mancano parentesi nella formula"},
        {")2+3(", 0, "ESyntaxError|Errore nella formula:\r)2+3("},
        {"7DIV2", 3, ""},
        {"-7MOD2", -1, ""},
        {"3000000000MOD2", 0, "EIntOverflow|Operazioni fra interi fuori range"},
        {"7DIV0.5", 0, "EZeroDivide|Divisione per zero"},
        {"2^-1", 0.5, ""},
        {"2^0.5", std::sqrt(2.0), ""},
        {"2^X", 8, ""},
        {"MAX(1,2)", 2, ""},
        {"MIN(MAX(1,2),-3)", -3, ""},
        {"-(2+3)*4", -20, ""},
        {"ZERO(0)", 0, ""},
        {"ZERO(5)", 1, ""},
        {"SINH(0)+COSH(0)", 1, ""},
        {"SQRT(16)+SQR(3)", 13, ""},
        {"((((A))))", 2, ""},
        {"1/0", 0, "EZeroDivide|Divisione per zero"},
        {"LN(-1)", 0, "EInvalidOp|Operazione non valida"},
        {"EXP(1000)", 0, "EOverflow|Risultato fuori range"},
        {"0^-1", 0, "EOverflow|Risultato fuori range"},
        {"1E999", 0, "ESyntaxError|Errore nella formula:\r1E999"},
        {"A^", 0, "ESyntaxError|Errore nella formula:\rA^"},
        {"PH(PI)", (3.141592653589793 / 0.63661977236758134 - 5.0) * 6.283185307179586, ""},
        {"TRUNC(-2.7)", -2, ""},
        {"HEAV(0)-SIGN(-3)", 2, ""},
    };
    for (const TCase &c : cases) {
        const QString formula = QString::fromLatin1(c.formula);
        double value = 0.0;
        // Compiling and evaluating share one call because errors come from both: blanks are
        // refused by SetExpression, while a division by zero appears only in Value.
        const QString error = errorOf([&] {
            p.SetExpression(formula);
            value = p.Value();
        });
        if (*c.error) {
            EXPECT_EQ(error.toStdString(), std::string(c.error)) << c.formula;
        } else {
            ASSERT_TRUE(error.isEmpty()) << c.formula << ": " << error.toStdString();
            // The tolerance is absolute up to magnitude 1 and relative beyond it: for 33554432 it
            // allows about 0.00003.
            EXPECT_NEAR(value, c.value, 1e-12 * std::max(1.0, std::fabs(c.value))) << c.formula;
        }
    }
}

TEST(TParser, ListsOperationsDeepestLevelFirst)
{
    TParser p;
    p.SetExpression(QStringLiteral("A+B*C^2"));
    ASSERT_EQ(p.OperationCount(), 3);
    std::vector<int> codes;
    for (const TParserOperation *op = p.FirstOperation(); op; op = op->next)
        codes.push_back(op->code);
    // C^2 must come before the product that uses it, and the product before the sum, so that a
    // single walk along next finds each operand already computed.
    EXPECT_EQ(codes, (std::vector<int>{pcSquare, pcProduct, pcSum}));

    // A single variable or number: one operation that does nothing.
    p.SetExpression(QStringLiteral("E"));
    EXPECT_EQ(p.OperationCount(), 0);
    ASSERT_NE(p.FirstOperation(), nullptr);
    // The placeholder operation's result points at the parser's own E, not at a copy, which is why
    // the assignment below changes Value without another SetExpression.
    EXPECT_EQ(p.FirstOperation()->result, &p.E);
    p.E = 7.5;
    EXPECT_EQ(p.Value(), 7.5);
}

TEST(TParser, ReadsVariablesLiveWithoutCompilingAgain)
{
    TParser p;
    p.X = 3;
    p.SetExpression(QStringLiteral("2^X"));
    const TParserOperation *first = p.FirstOperation();
    EXPECT_EQ(p.Value(), 8);
    p.X = 4;
    EXPECT_EQ(p.Value(), 16);
    // Assigning X must not rebuild the list, so the first operation is still the same object.
    EXPECT_EQ(p.FirstOperation(), first);
    // An evaluation error leaves the list compiled.
    p.X = 0.5;
    // X is 0.5 here, so the divisor is already zero, yet compiling does not raise: the variables'
    // values matter only when Value runs.
    p.SetExpression(QStringLiteral("1/(X-0.5)"));
    EXPECT_THROW(p.Value(), EZeroDivide);
    p.X = 1.5;
    EXPECT_EQ(p.Value(), 1.0);
    // An empty text leaves no list: 0.
    p.SetExpression(QString());
    EXPECT_EQ(p.Value(), 0.0);
    EXPECT_EQ(p.FirstOperation(), nullptr);
}

TEST(TParser, RefusesMoreThanFiftyOperationsOnALevelAndTwoHundredLevels)
{
    TParser p;
    // Six levels of products: 32 operations on level 6, each with two operands on level 7;
    // n of those 64 operands are products themselves.
    auto formula = [](int n) {
        QString leaves;
        // Counts the leaves made so far in one formula; the first n become products and the rest
        // stay plain variables.
        int made = 0;
        std::function<QString(int)> tree = [&](int depth) -> QString {
            if (depth == 6) {
                auto leaf = [&] { return made++ < n ? QStringLiteral("(A*A)") : QStringLiteral("A"); };
                const QString l = leaf();
                const QString r = leaf();
                return l + QStringLiteral("*") + r;
            }
            // The two subtrees may be built in either order, which moves the products about on
            // level 7 but does not change how many there are.
            return QStringLiteral("(%1)*(%2)").arg(tree(depth + 1), tree(depth + 1));
        };
        return tree(1);
    };
    p.A = 1.0;
    p.SetExpression(formula(50));
    // Levels 1 to 6 hold 1+2+4+8+16+32 = 63 products, and level 7 holds the 50 bracketed leaves,
    // exactly the limit.
    EXPECT_EQ(p.OperationCount(), 63 + 50);
    EXPECT_EQ(p.Value(), 1.0);
    EXPECT_EQ(errorOf([&] { p.SetExpression(formula(51)); }), QStringLiteral("EExpressionTooComplex|Formula troppo complessa"));
    // Unlike an evaluation error, a refused formula discards the list of the one compiled before
    // it, so Value gives 0 instead of the old result.
    EXPECT_EQ(p.FirstOperation(), nullptr);
    EXPECT_EQ(p.Value(), 0.0);
    EXPECT_TRUE(p.ParseError());
    // Depth 7 puts 2^6 = 64 products on the deepest level, again over fifty.
    EXPECT_EQ(errorOf([&] { p.SetExpression(productTree(7)); }), QStringLiteral("EExpressionTooComplex|Formula troppo complessa"));

    // Each level adds one negation: nested(3) is -(-(-A)). With A at 1, the 200 negations accepted
    // below cancel in pairs and give 1.
    auto nested = [](int levels) { return QStringLiteral("-(").repeated(levels - 1) + QStringLiteral("-A") + QString(levels - 1, u')'); };
    p.SetExpression(nested(200));
    EXPECT_EQ(p.OperationCount(), 200);
    EXPECT_EQ(p.Value(), 1.0);
    EXPECT_EQ(errorOf([&] { p.SetExpression(nested(201)); }),
              QStringLiteral("ETooManyNestings|Formula con troppi livelli di parentesi"));
}

TEST(TParser, ReportsThroughOnParserErrorInsteadOfRaising)
{
    TParser p;
    QString seen;
    QObject *sender = nullptr;
    // With a handler set, a bad formula makes ParseExpression return false and call it, with the
    // parser itself as sender, instead of throwing. what() carries the message without the class
    // name.
    p.SetOnParserError([&](QObject *s, const std::exception &e) {
        sender = s;
        seen = QString::fromStdString(e.what());
    });
    EXPECT_FALSE(p.ParseExpression(QStringLiteral("2 + 3")));
    EXPECT_EQ(sender, &p);
    EXPECT_EQ(seen, QStringLiteral("Presenza di spazi nella formula"));
    EXPECT_TRUE(p.ParseError());
    EXPECT_EQ(p.Value(), 0.0);
    // A good formula clears the error state left by the one before.
    EXPECT_TRUE(p.ParseExpression(QStringLiteral("2+3")));
    EXPECT_FALSE(p.ParseError());
    EXPECT_EQ(p.Value(), 5.0);
}

TEST(TParser, ReadsNumbersWithTheLocaleWhenPascalFormatIsOff)
{
    const QLocale saved;
    // The default locale belongs to the whole process, so it has to be put back or later tests
    // would run under the Italian one.
    testsupport::ScopeGuard back([saved] { QLocale::setDefault(saved); });
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    TParser p;
    EXPECT_TRUE(p.PascalNumberformat());
    // The point is still the decimal sign under an Italian default locale as long as the Pascal
    // format is on; once it is off, the comma takes that place.
    p.SetExpression(QStringLiteral("2.5*2"));
    EXPECT_EQ(p.Value(), 5.0);
    p.SetPascalNumberformat(false);
    p.SetExpression(QStringLiteral("2,5*2"));
    EXPECT_EQ(p.Value(), 5.0);
}

TEST(TParser, RndScalesARandomFractionOfTheRoundedArgument)
{
    TParser p;
    p.SetExpression(QStringLiteral("RND(10.4)"));
    for (int i = 0; i < 50; ++i) {
        // The argument 10.4 counts as 10, so 10 itself is out of reach. Scaling by 10.4 would pass
        // that bound in about one even draw out of 26, hence the fifty repetitions.
        const double v = p.Value();
        EXPECT_GE(v, 0.0);
        EXPECT_LT(v, 10.0);
    }
}

// Random formulas of digits, variables, operators, brackets and functions (a few of them mangled)
// compiled and evaluated here and by the reference evaluator in Python.
TEST(TParser, AgreesWithTheReferenceEvaluatorOnGeneratedFormulas)
{
    if (!testsupport::haveProgram(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 is not installed";
    // The fixed seed lets a build repeat the same formulas, so a failure can be reproduced. pick
    // gives 0 to n-1 by remainder and needs n above zero.
    std::mt19937 random(20261212);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // The sizes of these three tables are written as plain numbers in the pick calls below (10, 9
    // and 17) and must change with them: a new entry would never be drawn, and a removed one would
    // be read past the end.
    static const char *const kVariables[] = {"A", "B", "C", "D", "E", "T", "X", "Y", "a", "x"};
    static const char *const kOperators[] = {"+", "-", "*", "/", "DIV", "MOD", "^", "div", "mod"};
    static const char *const kFunctions[] = {"SIN", "COS", "TAN", "SINH", "COSH", "ARCTAN", "EXP", "LN", "SQR",
                                             "SQRT", "ABS", "HEAV", "SIGN", "ZERO", "PH", "TRUNC", "sqrt"};
    std::function<QString(int)> expr = [&](int depth) -> QString {
        // At depth 0 only the three leaf cases can be drawn, which ends the recursion.
        const int choice = depth <= 0 ? pick(3) : pick(10);
        switch (choice) {
        case 0: {
            QString n = QString::number(pick(20));
            if (pick(3) == 0)
                n += QStringLiteral(".") + QString::number(pick(1000));
            if (pick(8) == 0)
                n += QStringLiteral("E") + QString::number(pick(5) - 2);
            if (pick(6) == 0)
                n.prepend(u'-');
            return n;
        }
        case 1:
            return QString::fromLatin1(kVariables[pick(10)]);
        case 2:
            return pick(4) == 0 ? QStringLiteral("PI") : QString::number(pick(5));
        case 3:
        case 4:
        case 5:
            // No brackets are put round the operands, so the grouping is left to the precedence
            // rules under test.
            return expr(depth - 1) + QString::fromLatin1(kOperators[pick(9)]) + expr(depth - 1);
        case 6:
            return QStringLiteral("(") + expr(depth - 1) + QStringLiteral(")");
        case 7:
            return QStringLiteral("-") + expr(depth - 1);
        case 8:
            return QString::fromLatin1(kFunctions[pick(17)]) + QStringLiteral("(") + expr(depth - 1) + QStringLiteral(")");
        default:
            return QString::fromLatin1(pick(2) ? "MAX(" : "MIN(") + expr(depth - 1) + QStringLiteral(",") + expr(depth - 1) +
                   QStringLiteral(")");
        }
    };
    const char *const kJunk = "()+-*/^,.E ";
    QStringList lines;
    std::vector<std::array<double, 8>> values;
    std::vector<QString> formulas;
    for (int i = 0; i < 3000; ++i) {
        QString f = expr(1 + pick(5));
        if (pick(12) == 0) {
            // The position may equal the length, where there is nothing to remove, so a character
            // is then appended even if a removal was drawn.
            const int at = pick(static_cast<int>(f.size()) + 1);
            if (pick(2) && at < f.size())
                f.remove(at, 1);
            else
                f.insert(at, QChar::fromLatin1(kJunk[pick(11)]));
        }
        std::array<double, 8> v{};
        // Values run from -10.00 to 10.00 in steps of a hundredth. An exact zero would be rare, so
        // one formula in ten has a variable forced to 0 below.
        for (double &x : v)
            x = (static_cast<int>(random() % 2001) - 1000) / 100.0;
        if (pick(10) == 0)
            v[static_cast<std::size_t>(pick(8))] = 0.0;
        QStringList texts;
        // Seventeen significant digits bring a double back exactly, so both evaluators start from
        // the same values.
        for (double x : v)
            texts << QString::number(x, 'g', 17);
        // A tab separates the eight values from the formula because a damaged formula may itself
        // contain a blank.
        lines << texts.join(u' ') + u'\t' + f;
        values.push_back(v);
        formulas.push_back(f);
    }
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("formulas.txt"));
    testsupport::writeBytes(input, lines.join(u'\n').toUtf8());
    QString out;
    const QString script = QStringLiteral(TVX_TESTS_DIR "/shell/text/formula_reference.py");
    ASSERT_EQ(testsupport::runCommand(QStringLiteral("python3 '%1' < '%2'").arg(script, input), &out), 0);
    const QStringList answers = out.split(u'\n', Qt::SkipEmptyParts);
    // Answers are matched to formulas by position alone, so a missing or extra line would shift
    // every later comparison.
    ASSERT_EQ(answers.size(), lines.size());

    TParser p;
    int compiled = 0, failed = 0;
    for (int i = 0; i < answers.size(); ++i) {
        const auto &v = values[static_cast<std::size_t>(i)];
        // The same order as the values written on each input line.
        p.A = v[0], p.B = v[1], p.C = v[2], p.D = v[3], p.E = v[4], p.T = v[5], p.X = v[6], p.Y = v[7];
        double value = 0.0;
        QString error = errorOf([&] {
            p.SetExpression(formulas[static_cast<std::size_t>(i)]);
            value = p.Value();
        });
        // Syntax errors contain carriage returns, which the one-line answers spell as a backslash
        // and r.
        error.replace(u'\r', QStringLiteral("\\r"));
        const QString &expected = answers[i];
        const std::string where = formulas[static_cast<std::size_t>(i)].toStdString();
        if (expected.startsWith(QStringLiteral("OK "))) {
            ++compiled;
            ASSERT_TRUE(error.isEmpty()) << where << " -> " << error.toStdString();
            const double reference = expected.mid(3).toDouble();
            // The tolerance is purely relative, so tiny results are held to the same precision as
            // large ones; two zeros pass, and a result that is not a number fails.
            EXPECT_LE(std::fabs(value - reference), 1e-12 * std::max(std::fabs(value), std::fabs(reference)))
                << where << " " << value << " vs " << reference;
        } else {
            ++failed;
            // If the parser accepts a formula the reference refuses, error is empty and the
            // comparison fails here too.
            EXPECT_EQ((QStringLiteral("ERR ") + error).toStdString(), expected.toStdString()) << where;
        }
    }
    // The generated set exercises both outcomes.
    EXPECT_GT(compiled, 1000);
    // Without these minimums, a change to the generator that made nearly every formula valid, or
    // nearly every one invalid, would go unnoticed.
    EXPECT_GT(failed, 300);
}
