// The command line's expression evaluator: the grammar, the kinds and readings, every error text,
// checked against a table of expected results, against an independent Python evaluator and, for
// the integer operators, the rounding and the number texts, against Free Pascal.
#include "cadserver/window/prExpr.h"
#include "support/core/testsupport.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

using namespace kelvast;

namespace {

// Runs one reading of a parsed expression and turns an EExpression into "!" plus its message, so
// that a failure can be compared as plain text beside the readings that succeed. Other exception
// types are not caught and end the test.
QString reading(const std::function<QString()> &f)
{
    try {
        return f();
    } catch (const EExpression &e) {
        return QStringLiteral("!") + e.message();
    }
}

// Seventeen significant digits tell two different doubles apart, so comparing these texts compares
// the values exactly. PI(5) shows the difference: its text reading stops at 3.14159265358979,
// while this gives 3.1415926535897931.
QString realText(double v)
{
    // Seventeen digits with sign, point and a three-digit exponent take about 24 characters, far
    // below the 64 held here.
    char b[64];
    std::snprintf(b, sizeof b, "%.17g", v);
    return QString::fromLatin1(b);
}

// kind <tab> text <tab> real, or PARSE!error
QString evaluate(const QString &text)
{
    // Declared outside the try block because the readings below need the tree after parsing has
    // succeeded.
    TExprPtr root;
    try {
        root = ParseExpression(text);
    } catch (const EExpression &e) {
        // A text that does not parse has no tree to read, so the line ends here with a single
        // field and no tab. kindAndText() recognises it by the "PARSE!" prefix.
        return QStringLiteral("PARSE!") + e.message();
    }
    // Each reading is caught separately, because a tree can parse and still fail in one reading or
    // in all of them. SIN('a') has the kind Float and fails only when its value is read, while 'a'
    // - 1 already fails when its kind is asked for.
    const QString kind = reading([&] { return ExprKindWord(root->Kind()); });
    const QString asText = reading([&] { return root->AsText(); });
    const QString asReal = reading([&] { return realText(root->AsReal()); });
    // For 7/2 this gives Float, 3.5 and 3.5, separated by tabs. The reference script has to print
    // its lines in the same layout, since they are compared whole.
    return kind + u'\t' + asText + u'\t' + asReal;
}

// One row of the table, held as UTF-8 because some messages contain accented letters. The rows pin
// down choices that are easy to change by accident: 2^3^2 is 64 because powers group from the
// left, (2^3)^2; 1 SHL 33 is 2 because the count is taken modulo 32; -7 DIV 2 is -3 because
// division cuts towards zero.
struct TCase {
    const char *expression;
    const char *kind;  // kind word, or "PARSE" when the text does not parse
    const char *text;  // the text reading, or the error ("!..." for reading errors, the parse error)
};

// Results that follow from the evaluator's rules, written out by hand.
const TCase kCases[] = {
    {"1+2*3", "Integer", "7"},
    {"(1+2)*3", "Integer", "9"},
    {"2^3^2", "Float", "64"},
    {"-2^2", "Float", "!Operazione in virgola mobile non valida"},
    {"2^-1", "Float", "0.5"},
    {"7 DIV 2", "Integer", "3"},
    {"7 mod 2", "Integer", "1"},
    {"-7 DIV 2", "Integer", "-3"},
    {"-7 MOD 2", "Integer", "-1"},
    {"7 MOD -2", "Integer", "1"},
    {"7/2", "Float", "3.5"},
    {"1 SHL 4", "Integer", "16"},
    {"1 SHL 33", "Integer", "2"},
    {"-8 SHR 1", "Integer", "2147483644"},
    {"$FF", "Integer", "255"},
    {"$FFFFFFFF", "Integer", "-1"},
    {"$1FFFFFFFF", "PARSE", "Carattere non ammesso nei numeri esadecimali"},
    {"$", "PARSE", "Carattere non ammesso nei numeri esadecimali"},
    {"1 + 'a'", "String", "1a"},
    {"'a' - 1", "!Operatore opMinus incompatibile con String", "!Operatore opMinus incompatibile con String"},
    {"'a' - 1 + 2", "PARSE", "Operatore opMinus incompatibile con String"},
    {"'a'+'b'", "String", "ab"},
    {"1.5e-3", "Float", "0.0015"},
    {"1e+3", "PARSE", "Formato numerico errato"},
    {"1..2", "PARSE", "Formato numerico errato"},
    {"1e5.2", "PARSE", "Formato numerico errato"},
    {"1e", "PARSE", "Formato numerico errato"},
    {"1234567890123456789012345.678", "PARSE", "Formato numerico errato"},
    {"123456789012345678901234.678", "Float", "1.23456789012346E23"},
    {"2147483647", "Integer", "2147483647"},
    {"2147483648", "PARSE", "'2147483648' non è un valore intero valido"},
    {"2147483647+1", "Integer", "-2147483648"},
    {"(-2147483647-1) DIV -1", "Integer", "-2147483648"},
    {"(-2147483647-1) MOD -1", "Integer", "0"},
    {"1 DIV 0", "Integer", "!Divisione per zero"},
    {"1 MOD 0", "Integer", "!Divisione per zero"},
    {"1/0", "Float", "!Divisione per zero in virgola mobile"},
    {"0/0", "Float", "!Divisione per zero in virgola mobile"},
    {"LN(0)", "Float", "!Divisione per zero in virgola mobile"},
    {"0^2", "Float", "!Divisione per zero in virgola mobile"},
    {"LN(-1)", "Float", "!Operazione in virgola mobile non valida"},
    {"SQRT(-1)", "Float", "!Operazione in virgola mobile non valida"},
    {"POWER(-2, 2)", "Float", "!Operazione in virgola mobile non valida"},
    {"POWER(2, 10)", "Float", "1024"},
    {"EXP(1000)", "Float", "!Overflow in virgola mobile"},
    {"1e308*10", "Float", "!Overflow in virgola mobile"},
    {"SQR(1e200)", "Float", "!Overflow in virgola mobile"},
    {"1e400", "PARSE", "Overflow in virgola mobile"},
    {"TRUE AND 1", "Integer", "1"},
    {"TRUE AND FALSE", "Boolean", "FALSE"},
    {"TRUE XOR TRUE", "Boolean", "FALSE"},
    {"NOT FALSE AND TRUE", "Boolean", "TRUE"},
    {"NOT 0", "Integer", "-1"},
    {"TRUE < FALSE", "Boolean", "!Non puoi usare opLT come operatore booleano"},
    {"TRUE = TRUE", "Boolean", "TRUE"},
    {"'abc' < 'abd'", "Boolean", "TRUE"},
    {"'B' < 'a'", "Boolean", "TRUE"},
    {"1 = 1.0", "Boolean", "TRUE"},
    {"IF(1>2, 'a', 'b')", "String", "b"},
    {"IF(1, 2, 3)", "!Parametro non valido per If", "!Parametro non valido per If"},
    {"IF(TRUE, 2)", "!Parametro non valido per If", "!Parametro non valido per If"},
    {"IF", "!Parametro non valido per If", "!Parametro non valido per If"},
    {"SIN(1,2)", "Float", "!Parametro non valido di SIN"},
    {"SIN('a')", "Float", "!Parametro non valido di SIN"},
    {"PI(5)", "Float", "3.14159265358979"},
    {"PI", "Float", "!Parametro non valido di PI"},
    {"STRING", "String", "!Parametro non valido di STRING"},
    {"FLOAT", "Float", "!Parametro non valido di FLOAT"},
    {"STRING(1.5)", "String", "1.5"},
    {"FLOAT(3)", "Float", "3"},
    {"BOOLEAN(1>0)", "Boolean", "TRUE"},
    {"BOOLEAN(1)", "Boolean", "!Non puoi leggere Integer come booleano"},
    {"FLOAT('x')", "Float", "!Non puoi leggere String come reale"},
    {"PRINTEGER(1)", "PARSE", "Identificatore sconosciuto PRINTEGER"},
    {"ROUND(2.5)", "Integer", "2"},
    {"ROUND(3.5)", "Integer", "4"},
    {"ROUND(-2.5)", "Integer", "-2"},
    {"TRUNC(-2.7)", "Integer", "-2"},
    {"TRUNC(3e9)", "Integer", "!Operazione in virgola mobile non valida"},
    {"ABS(-3)", "Float", "3"},
    {"INT(-2.5)+FRAC(2.25)", "Float", "-1.75"},
    {"'it''s'", "String", "it's"},
    {"'abc", "PARSE", "Espressione non terminata"},
    {"1)", "PARSE", ") non appropriato"},
    {"", "PARSE", "Fine dei fattori inaspettata"},
    {"   ", "PARSE", "Fine dei fattori inaspettata"},
    {"(1+2", "PARSE", "aspetta  ) "},
    {"X1", "PARSE", "Identificatore sconosciuto X1"},
    {"1 AN 2", "PARSE", "A non appropriato"},
    {"1 ANDX 2", "PARSE", "A non appropriato"},
    {"*2", "PARSE", "opMult non permesso in questa posizione"},
    {"1 + DIV", "PARSE", "opDiv non permesso in questa posizione"},
    {".5", "PARSE", "Errore di sintassi"},
    {"SIN(1", "PARSE", "Forma dei parametri errati"},
    {"SIN()", "PARSE", "Fine dei fattori inaspettata"},
    {"UPPER('abcà')", "String", "ABCà"},
    {"LOWER('ABC1')", "String", "abc1"},
    {"COPY('abcdef', 2, 3)", "String", "bcd"},
    {"COPY('abcdef', 0, 2)", "String", "ab"},
    {"COPY('abcdef', 9, 2)", "String", ""},
    {"COPY('abcdef', 5, 10)", "String", "ef"},
    {"COPY('abc', 1.5, 2)", "String", "!Parametro non valido di COPY"},
    {"POS('cd', 'abcdef')", "Integer", "3"},
    {"POS('x', 'abc')", "Integer", "0"},
    {"LENGTH('abc')+LENGTH(12)", "Integer", "5"},
    {"0.1+0.2", "Float", "0.3"},
    {"1/3", "Float", "0.333333333333333"},
    {"1e15", "Float", "1E15"},
    {"1e-5", "Float", "0.00001"},
    {"1.5e-6", "Float", "1.5E-6"},
    {"-(2)", "Integer", "-2"},
    {"- - 2", "Integer", "2"},
    {"-'a'", "!Operatore opMinus incompatibile con String", "!Operatore opMinus incompatibile con String"},
    {"-('a'-1)", "PARSE", "Operatore opMinus incompatibile con String"},
    {"SQRT(3^2+4^2)/2", "Float", "2.5"},
    {"1 <> 2", "Boolean", "TRUE"},
    {"2 >= 2.5", "Boolean", "FALSE"},
    {"1 < 2 = TRUE", "Boolean", "TRUE"},
    {"(1 > 0) OR (1 DIV 0 = 1)", "Boolean", "TRUE"},
    {"TRUE OR 1 DIV 0 = 1", "Boolean", "!Divisione per zero"},
    {"(1 < 0) AND (1 DIV 0 = 1)", "Boolean", "FALSE"},
    {"(1 > 0) XOR (1 DIV 0 = 1)", "Boolean", "!Divisione per zero"},
    {"x", "PARSE", "Identificatore sconosciuto X"},
    {"1 2", "PARSE", "2 non appropriato"},
};

// Builds the two fields that kindAndText() leaves. A row of kind PARSE thus becomes "PARSE", a tab
// and the message, the same form that kindAndText() gives a parse error.
QString expected(const TCase &c)
{
    return QString::fromUtf8(c.kind) + u'\t' + QString::fromUtf8(c.text);
}

// Drops the real reading, for which the table has no column, and brings both line forms of
// evaluate() to two fields. "Integer", "7", "7" becomes "Integer", "7".
QString kindAndText(const QString &line)
{
    // The prefix "PARSE!" is six characters long, so mid(6) leaves the bare message and the tab
    // takes the place of the exclamation mark.
    if (line.startsWith(QLatin1String("PARSE!")))
        return QStringLiteral("PARSE\t") + line.mid(6);
    // Fields are counted from zero, so 0 to 1 keeps the kind, the tab and the text.
    return line.section(u'\t', 0, 1);
}

// Runs a program to its end with the given standard input and returns its standard output as
// UTF-8. On failure it records a test failure with the error output and still returns what was
// printed, so the caller has to check ok before using the result.
QString runTool(const QString &program, const QStringList &arguments, const QByteArray &input, bool *ok)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Python otherwise picks the encoding of its pipes from the environment, and messages such as
    // "non è un valore intero valido" might not come through as the UTF-8 decoded below.
    env.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    p.write(input);
    // Closing the channel sends end of file once the input is written. A program that reads its
    // input to the end would otherwise wait until the 60 second limit runs out.
    p.closeWriteChannel();
    *ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    // ADD_FAILURE does not leave the function, which could not use a fatal assertion anyway
    // because it returns a value.
    if (!*ok)
        ADD_FAILURE() << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The build has to define TVX_TESTS_DIR as a quoted string, since it is joined to the rest of the
// path as adjacent literals.
QString scriptPath()
{
    return QStringLiteral(TVX_TESTS_DIR "/cadserver/window/expr_reference.py");
}

} // namespace

TEST(ParseExpression, GivesTheKindsTextsAndErrorsOfTheRules)
{
    // A default-constructed QLocale is the current default locale. It is kept so that the C locale
    // set next, which makes the run independent of the machine's language, does not stay in force
    // for later tests.
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    // EXPECT lets the loop go on after a mismatch, so one run reports every wrong row. Some rows
    // also show which operands get read: (1 < 0) AND (1 DIV 0 = 1) is FALSE without touching the
    // division, while the same right side under XOR gives the division error because both sides
    // are needed.
    for (const TCase &c : kCases)
        EXPECT_EQ(kindAndText(evaluate(QString::fromUtf8(c.expression))).toStdString(), expected(c).toStdString())
            << "expression: " << c.expression;
    QLocale::setDefault(saved);
}

TEST(ParseExpression, AgreesWithAnIndependentEvaluatorOnEveryCase)
{
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    // Expressions travel to the script one per line and the answers are matched by position, so no
    // entry may contain a line break.
    QStringList lines;
    // The empty row and the row of spaces stay out, since a blank line cannot be relied on to
    // bring back an answer and one lost answer would shift the pairs after it.
    for (const TCase &c : kCases)
        if (*c.expression && QString::fromUtf8(c.expression).trimmed().size() > 0)
            lines << QString::fromUtf8(c.expression);
    // Some more, with reals read from every node kind.
    lines << QStringLiteral("TRUE") << QStringLiteral("TRUNC(7.9)*2") << QStringLiteral("'5' = 5") << QStringLiteral("NOT TRUE")
          << QStringLiteral("COS(PI(0))") << QStringLiteral("ARCTAN(1)*4") << QStringLiteral("EXP(1)") << QStringLiteral("$7FFFFFFF+$1")
          << QStringLiteral("3 * (2 - 5) / 4") << QStringLiteral("IF(2 > 1, 3, 4.5) + 1") << QStringLiteral("ROUND(-0.5) - ROUND(1.5)")
          << QStringLiteral("2 XOR 7 OR 8 AND 12") << QStringLiteral("1E3 + $ff") << QStringLiteral("1 < 2 < 3")
          << QStringLiteral("1 OR2") << QStringLiteral("-2147483648") << QStringLiteral("2^0.5") << QStringLiteral("ABS(-3) DIV 2")
          << QStringLiteral("NOT 1 = -2") << QStringLiteral("'a' < 1") << QStringLiteral("1.5 MOD 2") << QStringLiteral("TRUE + 1")
          << QStringLiteral("COPY(123456, TRUE, 3)") << QStringLiteral("UPPER(1.5e-7)") << QStringLiteral("IF(FALSE, 1, 'x') + 1")
          << QStringLiteral("STRING(1, 2)") << QStringLiteral("PI(1, 'a')") << QStringLiteral("1e-400") << QStringLiteral("(((2)))^(1+1)")
          << QStringLiteral("7 SHR 33") << QStringLiteral("$80000000 DIV -1") << QStringLiteral("FRAC(-2.75)") << QStringLiteral("LENGTH('')")
          << QStringLiteral("POS('', 'abc')") << QStringLiteral("1 + + 2") << QStringLiteral("1 <= 1.0") << QStringLiteral("'ab' >= 'a'");
    bool ok = false;
    // The added line break ends the last expression. The output ends in a line break too, and
    // SkipEmptyParts removes the empty piece that split() would leave after it.
    const QStringList reference =
        runTool(QStringLiteral("/usr/bin/python3"), {scriptPath()}, (lines.join(u'\n') + u'\n').toUtf8(), &ok).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_TRUE(ok);
    // Has to stop the test when it fails, because the loop below uses the index of lines for
    // reference as well.
    ASSERT_EQ(reference.size(), lines.size());
    // Keeps the comparison from passing on a list that has shrunk to a handful of expressions.
    ASSERT_GE(lines.size(), 60);
    // Compares the whole line, so this is where the real reading is checked with all its digits,
    // as well as kind and text.
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(evaluate(lines[i]).toStdString(), reference[i].toStdString()) << "expression: " << lines[i].toStdString();
    QLocale::setDefault(saved);
}

TEST(ParseExpression, ReadsAndWritesRealsWithThePointOnAnItalianDesktop)
{
    // Italian writes decimals with a comma, while the expression language keeps the point both in
    // what it reads and in what it writes. The object has to live until the end of the test for
    // its setting to cover every line.
    testsupport::ItalianDesktop italian;
    EXPECT_EQ(ParseExpression(QStringLiteral("7/2"))->AsText(), QStringLiteral("3.5"));
    EXPECT_EQ(ParseExpression(QStringLiteral("2.5e-7"))->AsText(), QStringLiteral("2.5E-7"));
    EXPECT_EQ(ParseExpression(QStringLiteral("1.25*2"))->AsReal(), 2.5);
    // 1e-400 is below the smallest double and counts as zero instead of raising an error, so the
    // sum is exactly 0.1. The next line shows the other end: 1e400 is above the largest double,
    // about 1.8e308, and is refused while parsing.
    EXPECT_EQ(ParseExpression(QStringLiteral("0.1+1e-400"))->AsReal(), 0.1);
    EXPECT_THROW(ParseExpression(QStringLiteral("1e400")), EExpression);
}

TEST(ParseExpression, ReadsAndFreesAFlatChainOfAHundredThousandTerms)
{
    // A flat chain has no brackets and so must not run into the nesting limit, however long it is.
    // If reading or freeing it took one nested call per term, a hundred thousand terms could
    // exhaust the stack.
    QString text = QStringLiteral("1");
    text.reserve(400000);
    // The counter runs from 1 to 99999, which gives 50000 odd steps adding 2 and 49999 even steps
    // subtracting 1. With the leading 1 the sum is 1 + 100000 - 49999 = 50002.
    for (int i = 1; i < 100000; ++i)
        text += (i % 2) ? QStringLiteral("+2") : QStringLiteral("-1");
    // One tree serves all three readings and is freed when the test ends, so the freeing of the
    // long chain is exercised too.
    const TExprPtr sum = ParseExpression(text);
    EXPECT_EQ(sum->AsInteger(), 1 + 50000 * 2 - 49999);
    EXPECT_EQ(sum->AsReal(), 1 + 50000 * 2 - 49999);
    EXPECT_EQ(sum->AsText(), QString::number(1 + 50000 * 2 - 49999));
    // The same chain of reals and of texts.
    QString reals = QStringLiteral("0.5");
    // Multiplying by 1.0 is exact, so the result must be 0.5 to the last bit after all 99999
    // factors.
    for (int i = 1; i < 100000; ++i)
        reals += QStringLiteral("*1.0");
    EXPECT_EQ(ParseExpression(reals)->AsReal(), 0.5);
    QString texts = QStringLiteral("'a'");
    for (int i = 1; i < 100000; ++i)
        texts += QStringLiteral("+'b'");
    // One letter from the first term and one from each of the 99999 others make 100000 characters.
    EXPECT_EQ(ParseExpression(texts)->AsText().size(), 100000);
}

TEST(ParseExpression, RefusesNestingDeeperThanAThousand)
{
    // Wraps the number 1 in as many pairs of brackets as asked for; a depth of 2 gives ((1)).
    const auto nested = [](int depth) { return QString(depth, u'(') + QStringLiteral("1") + QString(depth, u')'); };
    EXPECT_EQ(ParseExpression(nested(1000))->AsInteger(), 1);
    // Gives an empty text when nothing is thrown, which matches none of the expected messages, so
    // a missing error makes the comparison fail.
    const auto messageOf = [](const QString &text) {
        try {
            ParseExpression(text);
        } catch (const EExpression &e) {
            return e.message();
        }
        return QString();
    };
    // One level more than the accepted 1000 is enough to be refused, which fixes the limit from
    // both sides.
    EXPECT_EQ(messageOf(nested(1001)), QStringLiteral("Espressione troppo lunga"));
    // The limit has to act while the brackets are being read. If it were checked only afterwards,
    // a recursive parser could run out of stack on 200000 levels first.
    EXPECT_EQ(messageOf(nested(200000)), QStringLiteral("Espressione troppo lunga"));
    // Signs and function calls nest as brackets do and fall under the same limit, although the
    // chain of signs contains no bracket at all.
    EXPECT_EQ(messageOf(QString(5000, u'-') + u'1'), QStringLiteral("Espressione troppo lunga"));
    EXPECT_EQ(messageOf(QStringLiteral("SIN(").repeated(1500) + u'1' + QString(1500, u')')), QStringLiteral("Espressione troppo lunga"));
    // A thousand signs are still accepted, and because their number is even they cancel out to 1.
    EXPECT_EQ(ParseExpression(QString(1000, u'-') + u'1')->AsInteger(), 1);
    // Literals are limited to 2551 characters.
    EXPECT_EQ(ParseExpression(u'\'' + QString(2551, u'x') + u'\'')->AsText().size(), 2551);
    // One character over the limit is refused, for quoted texts and for hexadecimal digits alike.
    // The digits in the next line are all zeros, so it is their number and not their value that is
    // refused.
    EXPECT_EQ(messageOf(u'\'' + QString(2552, u'x') + u'\''), QStringLiteral("Espressione troppo lunga"));
    EXPECT_EQ(messageOf(u'$' + QString(2552, u'0')), QStringLiteral("Espressione troppo lunga"));
    // The text ends at its first NUL.
    EXPECT_EQ(ParseExpression(QStringLiteral("2*3") + QChar(0) + QStringLiteral("junk"))->AsInteger(), 6);
}

// Free Pascal's own operators, rounding and real texts are the reference for the integer
// arithmetic, ROUND and TRUNC and the text of a real.
TEST(ParseExpression, MatchesFreePascalArithmeticRoundingAndRealTexts)
{
    // Searches the directories of PATH and gives an empty text when the compiler is absent. The
    // test is then skipped before the default locale has been changed.
    const QString fpc = QStandardPaths::findExecutable(QStringLiteral("fpc"));
    if (fpc.isEmpty())
        GTEST_SKIP() << "fpc is not installed";
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    // Mixed signs show which way DIV and MOD round, and shift counts above 31 show the wrapping:
    // 33 acts as 1 and 36 acts as 4.
    const int ints[][2] = {{7, 2}, {-7, 2}, {7, -2}, {-7, -2}, {2147483647, 3}, {-2147483647, 10}, {1, 31}, {-8, 1}, {12345, 33}, {-1, 36}};
    // Kept as text so that the same characters go into the Pascal source and into the expression,
    // with no conversion in between that could alter them.
    const char *const reals[] = {"2.5",  "3.5",    "-2.5",      "-3.5",   "0.5",  "1.5",     "-0.5", "2.7",   "-2.7",
                                 "1e14", "1.5e-7", "123456.789", "0.0001", "1e-5", "1.23e20", "1e15", "99.99", "0.000012345"};
    // FloatToStr uses the separator of the format settings, so the program sets the point itself
    // and does not depend on the machine's language.
    QString program = QStringLiteral("program r;\n{$mode objfpc}\nuses SysUtils;\nvar a, b: longint; x: double;\nbegin\n"
                                     "DefaultFormatSettings.DecimalSeparator := '.';\n");
    QStringList expressions;
    for (const auto &p : ints) {
        program += QStringLiteral("a := %1; b := %2;\n").arg(p[0]).arg(p[1]);
        // The count is masked to five bits and the results are brought back to 32 bits. The cast
        // to longword makes the right shift fill with zeros: -8 shr 1 gives 2147483644 and not -4.
        // The four results are written in the order in which the expressions are added below,
        // because they are paired by position.
        program += QStringLiteral("writeln(a div b); writeln(a mod b); writeln(longint(a shl (b and 31))); writeln(longint(longword(a) shr (b and 31)));\n");
        // The brackets keep the sign with its number wherever the operand is placed, as in (-7)
        // DIV (-2).
        const QString a = QStringLiteral("(%1)").arg(p[0]), b = QStringLiteral("(%1)").arg(p[1]);
        expressions << a + QStringLiteral(" DIV ") + b << a + QStringLiteral(" MOD ") + b << a + QStringLiteral(" SHL ") + b
                    << a + QStringLiteral(" SHR ") + b;
    }
    for (const char *r : reals) {
        program += QStringLiteral("x := %1;\n").arg(QString::fromLatin1(r));
        // The brackets serve twice: as a grouped operand in (2.5)/3 and as the argument list in
        // ROUND(2.5).
        const QString x = QStringLiteral("(%1)").arg(QString::fromLatin1(r));
        // Whole numbers of 32 bits only: beyond them ROUND and TRUNC are errors here.
        if (std::fabs(QString::fromLatin1(r).toDouble()) < 2e9) {
            program += QStringLiteral("writeln(Round(x)); writeln(Trunc(x));\n");
            expressions << QStringLiteral("ROUND") + x << QStringLiteral("TRUNC") + x;
        }
        // Dividing by 3 yields many values whose digits do not end, which tests where the text is
        // cut and rounded. These two lines are written for large values as well, since FLOAT and
        // division have no 32-bit limit.
        program += QStringLiteral("writeln(FloatToStr(x)); writeln(FloatToStr(x / 3));\n");
        expressions << QStringLiteral("FLOAT") + x << x + QStringLiteral("/3");
    }
    program += QStringLiteral("end.\n");
    // The folder is deleted with its contents when the test ends, so source and program leave
    // nothing behind.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile source(dir.filePath(QStringLiteral("r.pas")));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write(program.toLatin1());
    // Closing writes out the buffered text; the compiler could otherwise find an incomplete source
    // file.
    source.close();
    bool ok = false;
    // The option -v0 silences the compiler's messages and -o sets the path of the program that is
    // run next.
    runTool(fpc, {QStringLiteral("-v0"), QStringLiteral("-o") + dir.filePath(QStringLiteral("r")), source.fileName()}, {}, &ok);
    ASSERT_TRUE(ok);
    const QStringList pascal = runTool(dir.filePath(QStringLiteral("r")), {}, {}, &ok).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_TRUE(ok);
    // The ten integer pairs give 40 lines, the fifteen reals below 2e9 give 60 and the three
    // larger ones give 6, so both lists hold 106 entries. Unequal counts would pair results with
    // the wrong expressions.
    ASSERT_EQ(pascal.size(), expressions.size());
    for (qsizetype i = 0; i < expressions.size(); ++i)
        EXPECT_EQ(ParseExpression(expressions[i])->AsText().toStdString(), pascal[i].trimmed().toStdString())
            << "expression: " << expressions[i].toStdString();
    QLocale::setDefault(saved);
}
