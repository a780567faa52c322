/*
 * Turns a formula in text form into a flat list of operations to be run from first to last.
 * BuildOperationList upper-cases and checks the text, then TCompiler splits a term at an operator
 * and goes down into its operands. Precedence and grouping come from the order in which term kinds
 * are tried and from the operand kinds each operator accepts; there is no separate token pass.
 * Operations are linked through addresses of double cells: variables use the parser's own cells,
 * constants and results use cells in the list. The list is therefore good only while both sets of
 * cells stay where they are.
 */
#include "shell/P10Build.h"

#include "foundation/core/mie_routine.h"
#include "shell/Parser10.h"

#include <cmath>
#include <QLocale>
#include <unordered_map>

namespace shell {

// Scans the whole text by hand before converting it, so only an optional sign, digits, an optional
// point part and an optional upper-case E exponent get through: "1E-3" passes, ".5" and "1e3" do
// not. On false, value is left as it was.
bool ParsePascalNumber(QStringView text, double &value)
{
    if (text == u"PI") {
        value = 3.141592653589793;
        return true;
    }
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto digit = [&](qsizetype k) { return k < n && text[k] >= u'0' && text[k] <= u'9'; };
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    if (!digit(i))
        return false;
    while (digit(i))
        ++i;
    if (i < n && text[i] == u'.') {
        ++i;
        while (digit(i))
            ++i;
    }
    if (i < n && text[i] == u'E') {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        if (!digit(i))
            return false;
        while (digit(i))
            ++i;
    }
    if (i != n)
        return false;
    bool ok = false;
    const double v = text.toString().toDouble(&ok);
    // A well-formed text such as "1E999" can still be too large for a double, so the result is
    // tested as well.
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

namespace {

// The numeric values go into the key of the memo; the order in which kinds are tried is set by
// kOrder in processTerm, not here.
enum TKind : int {
    kVariable,
    kNumber,
    kNegation,
    kSum,
    kDifference,
    kProduct,
    kIntDivision,
    kModulo,
    kQuotient,
    kFunction1OrSmallPower,
    kIntPower,
    kRealPower,
    kFunction2,
    kBracketed,
    kKindCount,
};

// Operand kinds a side of an operator accepts.
enum TAccept : unsigned {
    aV = 1u << 0, // variable, number or bracketed term
    aNeg = 1u << 1,
    aSum = 1u << 2,
    aDiff = 1u << 3,
    aProd = 1u << 4,
    aDiv = 1u << 5,
    aMod = 1u << 6,
    aQuot = 1u << 7,
    aF = 1u << 8, // one-argument function or small power, two-argument function
    aP = 1u << 9, // integer or real power
};

// Operands are half-open offsets into the formula, with outer brackets already stripped. Which
// fields mean something depends on code: a leaf has a cell or a value, a one-argument term only lb
// and le.
struct TSplit {
    bool ok = false;
    std::uint8_t code = 0;
    int lb = 0, le = 0; // left (or only) operand
    int rb = 0, re = 0; // right operand
    double value = 0.0; // number
    double *cell = nullptr; // variable
    TParserFunction1 function1 = nullptr;
    TParserFunction2 function2 = nullptr;
};

// The operand texts a recogniser left on the term it was trying.
struct TTermTexts {
    // A single blank means that no split was tried. It can't be mistaken for an operand, as the
    // formula holds no blanks by then.
    QString left = QStringLiteral(" ");
    QString right = QStringLiteral(" ");
};

class TCompiler
{
public:
    TCompiler(const QString &text, const TCustomParser &parser) : m_s(text), m_parser(parser)
    {
        const int n = static_cast<int>(text.size());
        // Running counts: m_open[i] is the number of "(" in the first i characters. For "(A)*B"
        // m_open is 0,1,1,1,1,1 and m_close 0,0,0,1,1,1, so balanced answers for any span with two
        // subtractions.
        m_open.assign(static_cast<std::size_t>(n) + 1, 0);
        m_close.assign(static_cast<std::size_t>(n) + 1, 0);
        for (int i = 0; i < n; ++i) {
            m_open[i + 1] = m_open[i] + (text[i] == u'(' ? 1 : 0);
            m_close[i + 1] = m_close[i] + (text[i] == u')' ? 1 : 0);
        }
    }

    // Every term and its operation, depth first, left operand before right.
    void Build(TOperationList &list)
    {
        int b = 0, e = static_cast<int>(m_s.size());
        strip(b, e);
        m_list = &list;
        processTerm(b, e, 0, nullptr, 1);
        // Deepest level first, within a level in order of place.
        list.operations.reserve(m_drafts.size());
        // An operation's operands lie one level deeper than itself, so going from the deepest
        // level up computes them first. "2*X+3" has the sum on level 1 and the product on level 2,
        // and is listed as product, sum. Level 0 is never filled.
        for (int level = static_cast<int>(m_levels.size()) - 1; level >= 1; --level)
            for (TParserOperation *op : m_levels[static_cast<std::size_t>(level)])
                list.operations.push_back(*op);
        if (list.operations.empty()) {
            // A single variable or number: one operation that does nothing, its result the cell.
            TParserOperation op;
            // Reached only when the whole formula is a leaf. The list then has one entry but
            // operationCount is 0, so the two must not be taken as equal.
            op.code = m_rootLeaf.code;
            op.result = m_rootLeaf.cell;
            op.operand1 = m_rootLeaf.cell;
            list.operations.push_back(op);
            list.operationCount = 0;
        } else {
            list.operationCount = static_cast<int>(list.operations.size());
        }
        // Linked only after the last push_back, because next holds addresses of elements in the
        // list itself.
        for (std::size_t i = 0; i + 1 < list.operations.size(); ++i)
            list.operations[i].next = &list.operations[i + 1];
    }

private:
    QStringView view(int b, int e) const { return QStringView(m_s).mid(b, e - b); }
    // Compares counts only, not the order of the brackets; nested and bracketedNow look at the
    // order.
    bool balanced(int b, int e) const { return m_open[e] - m_open[b] == m_close[e] - m_close[b]; }
    bool at(int p, QStringView op) const { return view(p, p + static_cast<int>(op.size())) == op; }

    // True when the first bracket is closed by the last one. In "(A)+(B)" the depth falls to 0 at
    // the first ")", so its outer characters are not a pair and strip leaves them alone.
    bool bracketedNow(int b, int e) const
    {
        if (e - b < 2 || m_s[b] != u'(' || m_s[e - 1] != u')')
            return false;
        int depth = 0;
        for (int i = b; i < e - 1; ++i) {
            if (m_s[i] == u'(')
                ++depth;
            else if (m_s[i] == u')')
                --depth;
            if (depth <= 0)
                return false;
        }
        return depth == 1;
    }
    bool bracketed(int b, int e) { return check(kBracketed, b, e); }
    void strip(int &b, int &e)
    {
        while (bracketed(b, e)) {
            ++b;
            --e;
        }
    }
    // "(" + text + ")" is a bracketed term.
    bool nested(int b, int e) const
    {
        int depth = 0;
        for (int i = b; i < e; ++i) {
            if (m_s[i] == u'(')
                ++depth;
            else if (m_s[i] == u')' && --depth < 0)
                return false;
        }
        return depth == 0;
    }

    bool check(int kind, int b, int e)
    {
        // Each offset has 20 bits, so b and e must stay below 1048576 or keys of different spans
        // would coincide. Without the memo the mutual recursion of accepts and recognise would
        // test the same spans again and again.
        const std::uint64_t key = (static_cast<std::uint64_t>(kind) << 40) | (static_cast<std::uint64_t>(b) << 20) |
                                  static_cast<std::uint64_t>(e);
        auto it = m_memo.find(key);
        if (it != m_memo.end())
            return it->second;
        // No texts are passed here, so trial checks on inner spans don't overwrite the operands
        // kept for the error message.
        const bool ok = kind == kBracketed ? bracketedNow(b, e) : recognise(kind, b, e, nullptr).ok;
        m_memo.emplace(key, ok);
        return ok;
    }

    // True if the span is one of the kinds in mask. A bracketed span passes under aV whatever it
    // contains; its inside is only examined when processTerm goes down into it.
    bool accepts(unsigned mask, int b, int e)
    {
        if ((mask & aV) && (check(kVariable, b, e) || check(kNumber, b, e) || bracketed(b, e)))
            return true;
        if ((mask & aF) && (check(kFunction1OrSmallPower, b, e) || check(kFunction2, b, e)))
            return true;
        if ((mask & aP) && (check(kIntPower, b, e) || check(kRealPower, b, e)))
            return true;
        if ((mask & aNeg) && check(kNegation, b, e))
            return true;
        if ((mask & aQuot) && check(kQuotient, b, e))
            return true;
        if ((mask & aProd) && check(kProduct, b, e))
            return true;
        if ((mask & aDiv) && check(kIntDivision, b, e))
            return true;
        if ((mask & aMod) && check(kModulo, b, e))
            return true;
        if ((mask & aDiff) && check(kDifference, b, e))
            return true;
        if ((mask & aSum) && check(kSum, b, e))
            return true;
        return false;
    }

    // Takes the leftmost place where both sides are accepted, so the masks decide the grouping.
    // For "A-B-C" the first minus fails because a difference may not stand on the right; the
    // second gives (A-B)-C.
    TSplit split(std::uint8_t code, QStringView op, unsigned left, unsigned right, int b, int e, TTermTexts *texts,
                 int window = -1)
    {
        const int len = static_cast<int>(op.size());
        // Starts at b + 1 and stops before e so that neither operand is empty; a leading minus is
        // thus never read as a difference.
        for (int p = b + 1; p + len < e; ++p) {
            if (window >= 0 && p - b >= window)
                break;
            if (!at(p, op) || !balanced(b, p) || !balanced(p + len, e))
                continue;
            TSplit s;
            s.code = code;
            s.lb = b, s.le = p, s.rb = p + len, s.re = e;
            strip(s.lb, s.le);
            strip(s.rb, s.re);
            // Written before the operands are tested, so a refused split still leaves its texts
            // behind for the error message.
            if (texts) {
                texts->left = view(s.lb, s.le).toString();
                texts->right = view(s.rb, s.re).toString();
            }
            // Tests the spans with their brackets still on. In "(A+B)*C" the left side passes as a
            // bracketed term; stripped to A+B it would be a sum, which a product refuses.
            if (accepts(left, b, p) && accepts(right, p + len, e)) {
                s.ok = true;
                return s;
            }
        }
        return {};
    }

    // A power's base: a variable, bracketed term, number, one-argument function or small
    // power, or two-argument function.
    bool powerBase(int b, int e)
    {
        return check(kVariable, b, e) || bracketed(b, e) || check(kNumber, b, e) || check(kFunction1OrSmallPower, b, e) ||
               check(kFunction2, b, e);
    }

    // Finds the leftmost "^" with an accepted base, and lets rightOk choose the operation code
    // from the exponent (0 refuses). "X^2^3" fails at the first "^", as "2^3" is no number, and
    // becomes (X^2)^3 at the second. A window of 255 allows a base of at most 254 characters; -1
    // sets no limit.
    template <class RightOk>
    TSplit power(int b, int e, TTermTexts *texts, int window, RightOk rightOk)
    {
        for (int p = b + 1; p + 1 < e; ++p) {
            if (window >= 0 && p - b >= window)
                break;
            if (m_s[p] != u'^' || !balanced(b, p) || !balanced(p + 1, e))
                continue;
            TSplit s;
            s.lb = b, s.le = p, s.rb = p + 1, s.re = e;
            strip(s.lb, s.le);
            strip(s.rb, s.re);
            if (texts) {
                texts->left = view(s.lb, s.le).toString();
                texts->right = view(s.rb, s.re).toString();
            }
            if (powerBase(b, p)) {
                const int code = rightOk(p + 1, e);
                if (code > 0) {
                    s.ok = true;
                    s.code = static_cast<std::uint8_t>(code);
                    return s;
                }
            }
        }
        return {};
    }

    // Tests a span against one kind and, if it fits, says where to split it. Apart from what it
    // adds to the memo and to texts, it changes nothing, so it can be used both for trials and for
    // the real descent.
    TSplit recognise(int kind, int b, int e, TTermTexts *texts)
    {
        // Negation is accepted on the left only: "-A*B" is (-A)*B, while "A*-B" is refused and
        // needs A*(-B). "A*-2" passes because "-2" is a number.
        constexpr unsigned kLeftAdd = aV | aNeg | aDiff | aProd | aDiv | aMod | aQuot | aF | aP;
        constexpr unsigned kLeftMul = aV | aNeg | aDiv | aMod | aQuot | aF | aP;
        constexpr unsigned kRightDiv = aV | aF | aP;
        TSplit s;
        switch (kind) {
        case kVariable:
            if (double *cell = m_parser.FindVariable(view(b, e))) {
                s.ok = true;
                s.code = pcVariable;
                s.cell = cell;
            }
            return s;
        case kNumber: {
            double v = 0.0;
            bool ok = false;
            if (m_parser.PascalNumberformat()) {
                ok = ParsePascalNumber(view(b, e), v);
            } else {
                v = foundation::UserLocale().toDouble(view(b, e), &ok);
                if (view(b, e) == u"PI") {
                    v = 3.141592653589793;
                    ok = true;
                }
                ok = ok && std::isfinite(v);
            }
            if (ok) {
                s.ok = true;
                s.code = pcConstant;
                s.value = v;
            }
            return s;
        }
        case kNegation:
            if (e - b >= 2 && m_s[b] == u'-') {
                const int rb = b + 1;
                // Powers are accepted here, products and sums are not, so "-X^2" is -(X^2), giving
                // -9 for X = 3.
                if (bracketed(rb, e) || check(kVariable, rb, e) || check(kFunction1OrSmallPower, rb, e) ||
                    check(kFunction2, rb, e) || check(kIntPower, rb, e) || check(kRealPower, rb, e)) {
                    s.ok = true;
                    s.code = pcNegation;
                    s.lb = rb, s.le = e;
                    strip(s.lb, s.le);
                }
            }
            return s;
        case kSum:
            // The right side may be a sum or a difference, the left may not be a sum: "A+B+C"
            // becomes A+(B+C).
            return split(pcSum, u"+", kLeftAdd, aV | aSum | aDiff | aProd | aDiv | aMod | aQuot | aF | aP, b, e, texts);
        case kDifference:
            return split(pcDifference, u"-", kLeftAdd, aV | aProd | aDiv | aMod | aQuot | aF | aP, b, e, texts);
        case kProduct:
            return split(pcProduct, u"*", kLeftMul, aV | aProd | aDiv | aMod | aQuot | aF | aP, b, e, texts);
        case kIntDivision:
            return split(pcIntDivision, u"DIV", kLeftMul, kRightDiv, b, e, texts);
        case kModulo:
            return split(pcModulo, u"MOD", kLeftMul, kRightDiv, b, e, texts);
        case kQuotient:
            return split(pcQuotient, u"/", kLeftMul, kRightDiv, b, e, texts);
        case kFunction1OrSmallPower: {
            for (const auto &[name, function] : m_parser.Functions1()) {
                const int len = static_cast<int>(name.size());
                // The rest after the name must be one bracket pair, so "SIN(X)^2" is not taken as
                // a call here but falls through to power, with SIN(X) as its base.
                if (e - b > len && view(b, b + len) == name && bracketed(b + len, e)) {
                    s.ok = true;
                    s.code = pcFunction1;
                    s.function1 = function;
                    s.lb = b + len, s.le = e;
                    strip(s.lb, s.le);
                    return s;
                }
            }
            return power(b, e, texts, 255, [this](int rb, int re) {
                double v = 0.0;
                if (!exponent(rb, re, v))
                    return 0;
                return v == 2.0 ? int(pcSquare) : v == 3.0 ? int(pcCube) : v == 4.0 ? int(pcFourth) : 0;
            });
        }
        case kIntPower:
            return power(b, e, texts, -1, [this](int rb, int re) {
                // Refuses 2, 3 and 4, which have operations of their own; other whole exponents,
                // negative ones included, come here.
                double v = 0.0;
                if (!exponent(rb, re, v) || std::trunc(v) != v || v == 2.0 || v == 3.0 || v == 4.0)
                    return 0;
                return int(pcIntPower);
            });
        case kRealPower:
            return power(b, e, texts, -1, [this](int rb, int re) {
                double v = 0.0;
                // A plain number counts only if it has a fraction. A bracketed exponent is not a
                // plain number, so "X^(2)" is a real power while "X^2" is a square.
                if (exponent(rb, re, v))
                    return std::trunc(v) != v ? int(pcRealPower) : 0;
                return check(kVariable, rb, re) || bracketed(rb, re) || check(kFunction1OrSmallPower, rb, re) ||
                               check(kFunction2, rb, re)
                           ? int(pcRealPower)
                           : 0;
            });
        case kFunction2:
            for (const auto &[name, function] : m_parser.Functions2()) {
                const int len = static_cast<int>(name.size());
                const int ib = b + len + 1, ie = e - 1;
                // The length test must come first: it guarantees that b + len and e - 1 lie inside
                // the span before they are used as indexes.
                if (ie - ib < 0 || view(b, b + len) != name || m_s[b + len] != u'(' || m_s[e - 1] != u')')
                    continue;
                for (int p = ib + 1; p + 1 < ie; ++p) {
                    if (m_s[p] != u',' || !balanced(ib, p) || !balanced(p + 1, ie))
                        continue;
                    TSplit f;
                    f.code = pcFunction2;
                    f.function2 = function;
                    f.lb = ib, f.le = p, f.rb = p + 1, f.re = ie;
                    strip(f.lb, f.le);
                    strip(f.rb, f.re);
                    if (texts) {
                        texts->left = view(f.lb, f.le).toString();
                        texts->right = view(f.rb, f.re).toString();
                    }
                    // Each argument must be well nested by itself, which leaves only a comma at
                    // the outer level of the call. The arguments' contents are checked later, by
                    // processTerm.
                    if (nested(ib, p) && nested(p + 1, ie)) {
                        f.ok = true;
                        return f;
                    }
                }
            }
            return s;
        default:
            return s;
        }
    }

    // Reads v only when the span is a plain number. The check has already proved that it converts,
    // so the locale branch needs no second look at ok.
    bool exponent(int b, int e, double &v)
    {
        if (!check(kNumber, b, e))
            return false;
        if (m_parser.PascalNumberformat())
            return ParsePascalNumber(view(b, e), v);
        bool ok = false;
        v = view(b, e) == u"PI" ? 3.141592653589793 : foundation::UserLocale().toDouble(view(b, e), &ok);
        return true;
    }

    void processTerm(int b, int e, int level, TParserOperation *parent, int side)
    {
        // The first kind that fits wins, so looser operators come before tighter ones. Numbers
        // precede sums, which keeps "1E+5" a single constant instead of a split at the plus.
        static constexpr int kOrder[] = {kVariable,   kNumber,  kNegation,  kSum,       kDifference,
                                         kProduct,    kIntDivision, kModulo, kQuotient, kFunction1OrSmallPower,
                                         kIntPower,   kRealPower, kFunction2};
        TTermTexts texts;
        TSplit s;
        for (int kind : kOrder) {
            s = recognise(kind, b, e, &texts);
            if (s.ok)
                break;
        }
        if (!s.ok) {
            // With no split tried, the whole term is quoted; otherwise the operands of the last
            // one tried. "2+*3" is refused at the plus, then at the star, and reports "2+" and
            // "3".
            if (texts.left == u" " && texts.right == u" ")
                throw ESyntaxError(QStringLiteral("Errore nella formula:\r%1").arg(view(b, e).toString()));
            throw ESyntaxError(QStringLiteral("Errore nella formula:\r%1\r%2").arg(texts.left, texts.right));
        }
        if (s.code == pcVariable || s.code == pcConstant) {
            double *cell = s.cell;
            if (s.code == pcConstant) {
                // The address of the new cell is kept while more cells are added, so cells must be
                // a container that doesn't move its elements when it grows.
                m_list->cells.push_back(s.value);
                cell = &m_list->cells.back();
            }
            if (!parent) {
                m_rootLeaf.code = s.code;
                m_rootLeaf.cell = cell;
            } else if (side == 1) {
                parent->operand1 = cell;
            } else {
                parent->operand2 = cell;
            }
            return;
        }
        // Levels count nested operations, not brackets: "A+B+C+D" already uses three, since each
        // sum holds the next as its right operand.
        const int opLevel = level + 1;
        if (opLevel > kMaxParserLevels)
            throw ETooManyNestings(QStringLiteral("Formula con troppi livelli di parentesi"));
        if (static_cast<int>(m_levels.size()) <= opLevel)
            m_levels.resize(static_cast<std::size_t>(opLevel) + 1);
        // Taken after the resize and used only before the recursive calls below, which may resize
        // m_levels and leave this reference dangling.
        auto &places = m_levels[static_cast<std::size_t>(opLevel)];
        if (static_cast<int>(places.size()) >= kMaxOperationsPerLevel)
            throw EExpressionTooComplex(QStringLiteral("Formula troppo complessa"));
        switch (s.code) {
        case pcNegation:
        case pcSum:
        case pcDifference:
        case pcProduct:
        case pcQuotient:
        case pcModulo:
        case pcIntDivision:
        case pcIntPower:
        case pcRealPower:
        case pcSquare:
        case pcCube:
        case pcFourth:
        case pcFunction1:
        case pcFunction2:
            break;
        default:
            throw EParserInternalError(QStringLiteral("Errore interno"));
        }
        m_drafts.emplace_back();
        TParserOperation *op = &m_drafts.back();
        op->code = s.code;
        op->function1 = s.function1;
        op->function2 = s.function2;
        m_list->cells.push_back(0.0);
        op->result = &m_list->cells.back();
        places.push_back(op);
        // The parent gets the address of the result cell before anything has been computed; the
        // value is there in time because deeper levels run first.
        if (parent)
            (side == 1 ? parent->operand1 : parent->operand2) = op->result;
        // For a square, cube or fourth power the exponent is already in the code, so its text is
        // not compiled. Integer and real powers keep the exponent as a second operand.
        const bool twoOperands = !(s.code == pcNegation || s.code == pcSquare || s.code == pcCube ||
                                   s.code == pcFourth || s.code == pcFunction1);
        processTerm(s.lb, s.le, opLevel, op, 1);
        if (twoOperands)
            processTerm(s.rb, s.re, opLevel, op, 2);
    }

    struct TLeaf {
        std::uint8_t code = 0;
        double *cell = nullptr;
    };

    // Held by reference, so the text must outlive the compiler.
    const QString &m_s;
    const TCustomParser &m_parser;
    std::vector<int> m_open, m_close;
    std::unordered_map<std::uint64_t, bool> m_memo;
    // A deque, because m_levels and the recursion keep pointers to drafts while new ones are added
    // at the end.
    std::deque<TParserOperation> m_drafts;
    std::vector<std::vector<TParserOperation *>> m_levels;
    TOperationList *m_list = nullptr;
    TLeaf m_rootLeaf;
};

} // namespace

// Either fills list completely or leaves it empty and passes the exception on, so a half-built
// list is never seen by the caller.
void BuildOperationList(const QString &formula, const TCustomParser &parser, TOperationList &list)
{
    list = TOperationList{};
    try {
        // Names, PI, DIV, MOD and the exponent's E are all compared in upper case from here on.
        // Blanks around the formula are dropped, but one inside it, as in "A +B", is an error.
        const QString text = formula.toUpper().trimmed();
        for (QChar c : text)
            if (c.isSpace())
                throw EExpressionHasBlanks(QStringLiteral("Presenza di spazi nella formula"));
        if (text.count(u'(') != text.count(u')'))
            throw EMissMatchingBracket(QStringLiteral("Mancano parentesi nella formula"));
        if (text.size() > kMaxFormulaLength)
            throw EExpressionTooComplex(QStringLiteral("Formula troppo complessa"));
        TCompiler(text, parser).Build(list);
    } catch (...) {
        list = TOperationList{};
        throw;
    }
}

} // namespace shell
