// The drawing-script recorder and interpreter.
#include "cadserver/window/d_editor_comandi.h"

#include "ui_d_editor_comandi.h"

#include "foundation/core/BigIni.h"
#include "foundation/core/mparser.h"
#include "platform/widgets/handlers.h"

namespace kelvast {

namespace {

QString realField(double v)
{
    return foundation::FloatToText23(v);
}

QString intField(int32_t v)
{
    return QString::number(v);
}

// Reads the fields of one line in order; the first number that does not read spoils the line.
class TFieldReader
{
public:
    explicit TFieldReader(const foundation::TmParser &parser) : m_parser(parser) {}
    bool ok() const { return m_ok; }
    // After a failure nothing more is parsed and 0 is returned, but the position still moves on.
    // Callers can therefore read a whole line and test ok() once at the end.
    int32_t integer()
    {
        int32_t v = 0;
        if (m_ok && !m_parser.FieldInt(m_next, v))
            m_ok = false;
        ++m_next;
        return v;
    }
    double real()
    {
        double v = 0;
        if (m_ok && !m_parser.FieldFloat(m_next, v))
            m_ok = false;
        ++m_next;
        return v;
    }
    // Text cannot spoil the line; only numbers are checked.
    QString text() { return m_parser.FieldText(m_next++); }
    TRpoint point()
    {
        // Separate statements fix the reading order x, y, z.
        TRpoint p;
        p.x = real();
        p.y = real();
        p.z = real();
        return p;
    }
    void seek(int index) { m_next = index; }

private:
    const foundation::TmParser &m_parser;
    // Field 0 is the keyword, so reading starts at 1.
    int m_next = 1;
    bool m_ok = true;
};

} // namespace

// The drawing is not owned. Recording and running use it without a null test, so it must be valid
// before either starts.
Tform_nrpCadInterprete::Tform_nrpCadInterprete(QWidget *owner, IScriptDrawing *drawing)
    : QWidget(owner, Qt::Window), ui(std::make_unique<Ui::form_nrpCadInterprete>()), m_drawing(drawing)
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

Tform_nrpCadInterprete::~Tform_nrpCadInterprete() = default;

void Tform_nrpCadInterprete::bindHandlers()
{
    platform::handlers::connectHandler(ui->butt_esegui, &QPushButton::clicked, this, &Tform_nrpCadInterprete::butt_eseguiClick);
}

void Tform_nrpCadInterprete::FormCreate()
{
    // The window opens only when asked for.
    hide();
}

void Tform_nrpCadInterprete::butt_eseguiClick()
{
    RunScript(ui->editor_comandi->toPlainText());
}

QString Tform_nrpCadInterprete::record(const QString &line)
{
    // The recording gathers lines with their line ends, while the caller gets the bare line back.
    m_recorded += line + QStringLiteral("\r\n");
    return line;
}

QString Tform_nrpCadInterprete::pointFields(TRpoint p) const
{
    // The point is a copy, so the caller's stays in view coordinates. World coordinates are
    // written, and runTransform goes back to the view when the line is replayed. Each field brings
    // its own leading separator, so the result is appended straight after another field.
    m_drawing->ViewToWorld(p);
    return m_separator + realField(p.x) + m_separator + realField(p.y) + m_separator + realField(p.z);
}

QString Tform_nrpCadInterprete::RecordLine(const TRpoint &p1, const TRpoint &p2, int32_t layer)
{
    // Keyword, layer and two points of three fields make 8 fields, the minimum RunScript asks of a
    // LINE; the other recorders must match their branches there in the same way.
    return record(QStringLiteral("LINE") + m_separator + intField(layer) + pointFields(p1) + pointFields(p2));
}

QString Tform_nrpCadInterprete::RecordSolid(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, const TRpoint &p4, int32_t layer)
{
    return record(QStringLiteral("SOLID") + m_separator + intField(layer) + pointFields(p1) + pointFields(p2) + pointFields(p3)
                  + pointFields(p4));
}

QString Tform_nrpCadInterprete::RecordArc(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer)
{
    return record(QStringLiteral("ARC") + m_separator + intField(layer) + pointFields(p1) + pointFields(p2) + pointFields(p3));
}

QString Tform_nrpCadInterprete::RecordCircle(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer)
{
    return record(QStringLiteral("CIRCLE") + m_separator + intField(layer) + pointFields(p1) + pointFields(p2) + pointFields(p3));
}

QString Tform_nrpCadInterprete::RecordText(const TRpoint &p, int32_t layer, const QString &text, double height, double rotation,
                                           bool opaque)
{
    const QChar s = m_separator;
    // Here the point comes before the layer. The text is cut to 80 characters, as it is again on
    // reading.
    return record(QStringLiteral("TEXT") + pointFields(p) + s + intField(layer) + s + text.left(80) + s + realField(height) + s
                  + realField(rotation) + s + intField(opaque ? 1 : 0));
}

QString Tform_nrpCadInterprete::RecordPolygon(int n, const QString &text, double textSize, int32_t layer)
{
    const QChar s = m_separator;
    // Five fields come before the points, the last being their number; RunScript works out the
    // position of each point from this.
    QString line = QStringLiteral("POLYGON") + s + intField(layer) + s + text + s + realField(textSize) + s + intField(n);
    for (int i = 1; i <= n; ++i)
        line += pointFields(m_drawing->InputPoint(i));
    return record(line);
}

QString Tform_nrpCadInterprete::RecordHatch(int n, int32_t outlineLayer, int32_t fillLayer, int32_t pattern, double step)
{
    const QChar s = m_separator;
    // The hatch has one field more ahead of its points than the polygon, six in all.
    QString line = QStringLiteral("HATCH") + s + intField(outlineLayer) + s + intField(fillLayer) + s + intField(pattern) + s
                   + realField(step) + s + intField(n);
    for (int i = 1; i <= n; ++i)
        line += pointFields(m_drawing->InputPoint(i));
    return record(line);
}

QString Tform_nrpCadInterprete::RecordInsertSymbol(const QString &symbol, int32_t layer, const QString &fieldName,
                                                   const QString &fieldValue, const TRpoint &p, double sx, double sy, double sz,
                                                   double rotation)
{
    const QChar s = m_separator;
    // Five fields, a point and four numbers make the 12 fields the reader requires.
    return record(QStringLiteral("INSERT_SIMBOLO") + s + intField(layer) + s + symbol + s + fieldName + s + fieldValue + pointFields(p)
                  + s + realField(sx) + s + realField(sy) + s + realField(sz) + s + realField(rotation));
}

QString Tform_nrpCadInterprete::RecordDimension(const TRpoint &p1, const TRpoint &p2, const QString &prefix, const QString &suffix,
                                                double textSize, double scale, double offset, int32_t digits, int32_t layer,
                                                int32_t kind)
{
    const QChar s = m_separator;
    // Two points come first, and the layer is only the last but one of the 15 fields.
    return record(QStringLiteral("QUOTA") + pointFields(p1) + pointFields(p2) + s + prefix + s + suffix + s + realField(textSize) + s
                  + realField(scale) + s + realField(offset) + s + intField(digits) + s + intField(layer) + s + intField(kind));
}

void Tform_nrpCadInterprete::SetRunTransform(const TRpoint &origin, double sx, double sy, double sz, bool mirrorX, bool mirrorY)
{
    // These values stay in force for every later run until they are set again.
    m_origin = origin;
    m_sx = sx;
    m_sy = sy;
    m_sz = sz;
    m_mirrorX = mirrorX;
    m_mirrorY = mirrorY;
}

void Tform_nrpCadInterprete::runTransform(TRpoint &p) const
{
    // Mirroring comes before the shift, so the origin is given in mirrored coordinates. With
    // mirrorX, origin (10, 5) and scales of 2, the point (12, 3) becomes (12, -3) and then (4,
    // -16).
    if (m_mirrorX)
        p.y = -p.y;
    if (m_mirrorY)
        p.x = -p.x;
    p.x = (p.x - m_origin.x) * m_sx;
    p.y = (p.y - m_origin.y) * m_sy;
    p.z = (p.z - m_origin.z) * m_sz;
    // The conversion to view coordinates comes last, since origin and scales apply to world
    // coordinates.
    m_drawing->WorldToView(p);
}

// Treats each line on its own, so a bad one does not stop the rest. A branch checks the number of
// fields, reads them all, and only then transforms the points and hands them to the drawing. A
// line that was handed over ends with continue; whatever falls through its branch is counted as
// skipped at the bottom of the loop.
TScriptRunResult Tform_nrpCadInterprete::RunScript(const QString &text)
{
    TScriptRunResult result;
    foundation::TmParser parser;
    parser.SetSeparator(m_separator);
    parser.SetText(text);

    // A line that read well but that the drawing did not store counts as unavailable, not skipped.
    // The keyword is kept for the first such line only, when the count was still 0.
    auto done = [&](const QString &keyword, bool stored) {
        if (stored) {
            ++result.stored;
        } else {
            if (result.unavailable++ == 0)
                result.firstUnavailable = keyword;
        }
    };

    for (qsizetype li = 0; li < parser.size(); ++li) {
        parser.SplitLine(li);
        const int count = parser.FieldCount();
        // An empty line counts as skipped too, so stored, unavailable and skipped add up to the
        // number of lines.
        if (count == 0 || (count == 1 && parser.FieldText(0).isEmpty())) {
            ++result.skipped;
            continue;
        }
        // Keywords are accepted in upper or lower case.
        const QString keyword = parser.FieldText(0).toUpper();
        TFieldReader f(parser);
        // The count is a minimum: further fields at the end of the line are ignored.
        if (keyword == QLatin1String("LINE") && count >= 8) {
            const int32_t layer = f.integer();
            TRpoint p1 = f.point(), p2 = f.point();
            if (f.ok()) {
                runTransform(p1);
                runTransform(p2);
                done(keyword, m_drawing->StoreLine(p1, p2, layer));
                continue;
            }
        } else if (keyword == QLatin1String("SOLID") && count >= 14) {
            const int32_t layer = f.integer();
            // A braced list is evaluated from left to right, so the points are read in the order
            // of the line.
            TRpoint p[4] = {f.point(), f.point(), f.point(), f.point()};
            if (f.ok()) {
                for (TRpoint &q : p)
                    runTransform(q);
                done(keyword, m_drawing->StoreSolid(p[0], p[1], p[2], p[3], layer));
                continue;
            }
        } else if ((keyword == QLatin1String("ARC") || keyword == QLatin1String("CIRCLE")) && count >= 11) {
            const int32_t layer = f.integer();
            TRpoint p[3] = {f.point(), f.point(), f.point()};
            if (f.ok()) {
                for (TRpoint &q : p)
                    runTransform(q);
                const bool arc = keyword == QLatin1String("ARC");
                done(keyword, arc ? m_drawing->StoreArc(p[0], p[1], p[2], layer) : m_drawing->StoreCircle(p[0], p[1], p[2], layer));
                continue;
            }
        } else if (keyword == QLatin1String("TEXT") && count >= 9) {
            TRpoint p = f.point();
            const int32_t layer = f.integer();
            const QString t = f.text().left(80);
            const double height = f.real();
            const double rotation = f.real();
            const int32_t opaque = f.integer();
            if (f.ok()) {
                runTransform(p);
                // The height follows the x scale alone, and the rotation is passed on as recorded.
                done(keyword, m_drawing->StoreText(p, layer, t, height * m_sx, rotation, opaque != 0));
                continue;
            }
        } else if (keyword == QLatin1String("POLYGON") || keyword == QLatin1String("HATCH")) {
            const bool polygon = keyword == QLatin1String("POLYGON");
            int32_t layer = 0, fillLayer = 0, pattern = 0;
            // Holds the text size of a polygon or the line step of a hatch, whichever the keyword
            // calls for.
            double size = 0;
            QString t;
            if (polygon) {
                layer = f.integer();
                t = f.text();
                size = f.real();
            } else {
                layer = f.integer();
                fillLayer = f.integer();
                pattern = f.integer();
                size = f.real();
            }
            const int32_t n = f.integer();
            // Index of the first coordinate, equal to the number of fields ahead of it.
            const int first = polygon ? 5 : 6;
            // The count must match exactly here: a POLYGON of 4 points has 5 + 12 = 17 fields, a
            // HATCH 18. Testing n against the buffer's capacity first keeps the points inside the
            // buffer and stops a huge n before it is multiplied.
            if (f.ok() && n >= 4 && n < m_drawing->InputPointCapacity() && count == first + 3 * n) {
                int read = 0;
                for (int i = 1; i <= n; ++i) {
                    TFieldReader pf(parser);
                    // Each point has its own reader, placed by calculation: point 2 of a POLYGON
                    // starts at field 5 + 3 = 8.
                    pf.seek(first + 3 * (i - 1));
                    TRpoint p = pf.point();
                    if (!pf.ok())
                        continue;
                    runTransform(p);
                    // The store calls below receive only the number of points and take the points
                    // themselves from the input buffer, so all must be written there first, from
                    // slot 1.
                    m_drawing->SetInputPoint(i, p);
                    ++read;
                }
                // One unreadable point is enough to drop the whole outline.
                if (read == n) {
                    done(keyword, polygon ? m_drawing->StorePolygon(n, t, size, layer)
                                          : m_drawing->StoreHatch(n, layer, fillLayer, pattern, size));
                    continue;
                }
            }
        } else if (keyword == QLatin1String("INSERT_SIMBOLO") && count >= 12) {
            const int32_t layer = f.integer();
            const QString symbol = f.text();
            const QString fieldName = f.text();
            const QString fieldValue = f.text();
            TRpoint p = f.point();
            // The symbol's own scales are multiplied by those of the run, axis by axis, so it
            // grows along with the geometry around it.
            const double sx = f.real(), sy = f.real(), sz = f.real();
            const double rotation = f.real();
            if (f.ok()) {
                runTransform(p);
                // Each run flag mirrors the symbol across the same axis as it mirrors points.
                done(keyword, m_drawing->InsertSymbol(symbol, layer, fieldName, fieldValue, p, sx * m_sx, sy * m_sy, sz * m_sz,
                                                      rotation, m_mirrorY, m_mirrorX));
                continue;
            }
        } else if (keyword == QLatin1String("QUOTA") && count >= 15) {
            TRpoint p1 = f.point(), p2 = f.point();
            const QString prefix = f.text().left(80);
            const QString suffix = f.text().left(80);
            const double size = f.real(), scale = f.real(), offset = f.real();
            const int32_t digits = f.integer(), layer = f.integer(), kind = f.integer();
            if (f.ok()) {
                // Moving the points changes the measured length, so the scale is divided by the
                // run's x scale. With m_sx = 2 a recorded length of 5 becomes 10, and a scale of 1
                // becomes 0.5, which gives 5 again. Text size and offset are drawn lengths and are
                // multiplied instead.
                runTransform(p1);
                runTransform(p2);
                // The figure stays that of the recorded geometry.
                done(keyword, m_drawing->StoreDimension(p1, p2, prefix, suffix, size * m_sx, scale / m_sx, offset * m_sx, digits,
                                                        layer, kind));
                continue;
            }
        }
        // Reached by an unknown keyword, a wrong number of fields or a number that does not read.
        ++result.skipped;
    }
    return result;
}

} // namespace kelvast
