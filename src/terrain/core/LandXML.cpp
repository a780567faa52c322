// LandXML export of the terrain model.
#include "terrain/core/LandXML.h"

#include "foundation/core/mie_routine.h"
#include "terrain/core/dtm_internal.h"

#include "platform/core/safefile.h"

#include <QDateTime>
#include <QFileInfo>
#include <charconv>
#include <cmath>

namespace terrain {

namespace {
// The maker's addresses: none published yet, so the optional attributes are left out.
const QString kManufacturerUrl;
const QString kContactEmail;
} // namespace

// Lines are handed to the file in blocks of this size.
constexpr qsizetype kBlock = 1 << 16;

// Each later call relies on the caller for order: header, surface, points, faces, alignment, then
// Finish. Nothing here checks the nesting, so a call out of turn writes a misplaced element
// without complaint.
TLAndXML::TLAndXML(const QString &fileName) : m_file(std::make_unique<platform::StagedFile>(fileName))
{
    // A failed open is not reported at once: m_ok stays false, line and rawLine then drop their
    // text, and the caller learns of it from Finish. The extra 1024 bytes reserved leave room for
    // the line that carries the first block past its limit.
    m_ok = m_file->open();
    m_pending.reserve(kBlock + 1024);
}

// An unfinished file takes its temporary file with it.
TLAndXML::~TLAndXML() = default;

QString TLAndXML::Number(double v)
{
    // printf-style names such as "inf" or "nan" are not valid XML Schema doubles; INF, -INF and
    // NaN are.
    if (!std::isfinite(v))
        return std::isnan(v) ? QStringLiteral("NaN") : (v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF"));
    const double m = std::fabs(v);
    // Below 1e8 there are at most 8 digits before the point, so 4 decimals fit in the 12 digits.
    // Above it each further integer digit costs one decimal: 123456789.12345 has 9, leaves 3
    // decimals and gives "123456789.123".
    if (m < 1e8)
        return foundation::FloatToTextN(4, v);
    const int intDigits = static_cast<int>(std::floor(std::log10(m))) + 1;
    const int decimals = std::max(0, 12 - intDigits);
    double rounded = v;
    // Past 12 integer digits the number itself is rounded to a multiple of unit: with 14 digits
    // unit is 100, so the last two digits become zeros.
    if (intDigits > 12) {
        const double unit = std::pow(10.0, intDigits - 12);
        rounded = std::round(v / unit) * unit;
    }
    // The text is filled back to 4 decimals with zeros, "123456789.123" becoming "123456789.1230".
    // With no decimals the text has no point yet, so it is added first; otherwise the zeros would
    // multiply the value.
    QString s = foundation::FloatToTextN(decimals, rounded);
    if (decimals == 0)
        s += u'.';
    return s + QString(4 - decimals, u'0');
}

QString TLAndXML::Escape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // One pass over the source characters, so the '&' of an entity just written is not escaped
    // again. Line feeds and carriage returns also turn into spaces, which keeps an element on its
    // one line.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        case '\'': out += QStringLiteral("&apos;"); break;
        default:
            // Control characters have no place in an XML 1.0 attribute.
            out += (c.unicode() < 0x20 && c != u'\t') ? QChar(u' ') : c;
        }
    }
    return out;
}

void TLAndXML::line(const QString &text)
{
    if (!m_ok)
        return;
    // The size is tested after the line is added, so a block handed to the file ends at a line's
    // end and may be somewhat longer than kBlock.
    m_pending += text.toUtf8();
    m_pending += "\r\n";
    if (m_pending.size() >= kBlock)
        writeOut();
}

void TLAndXML::writeOut()
{
    // m_ok goes false at the first failed write and is not set again, so no later block follows a
    // gap. The pending text is cleared even then, so it does not pile up.
    if (m_ok && !m_pending.isEmpty())
        m_ok = m_file->write(m_pending);
    m_pending.clear();
}

QString TLAndXML::triple(const TRpoint &p) const
{
    // LandXML coordinates read northing, easting, elevation, hence y before x. AddPoint writes the
    // same order by itself: change both or neither.
    return Number(p.y) + u' ' + Number(p.x) + u' ' + Number(p.z);
}

namespace {

// Number's text appended to a line in the making: the points and faces of a large model are
// written without a string made for each number.
void appendNumber(std::string &out, double v)
{
    // The limit is the one in Number: values from 1e8 up and non-finite ones need its digit
    // handling, and are rare enough for the temporary string not to matter.
    if (std::isfinite(v) && std::fabs(v) < 1e8)
        foundation::AppendFixedText(out, v, 4);
    else
        out += TLAndXML::Number(v).toStdString();
}

void appendInteger(std::string &out, int32_t v)
{
    // The longest int32_t, -2147483648, takes 11 characters, so to_chars cannot run out of room.
    // It writes no terminating zero, hence the append by range.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    out.append(digits, end);
}

} // namespace

void TLAndXML::rawLine(const std::string &text)
{
    if (!m_ok)
        return;
    m_pending.append(text.data(), static_cast<qsizetype>(text.size()));
    m_pending += "\r\n";
    if (m_pending.size() >= kBlock)
        writeOut();
}

void TLAndXML::WriteHeader(const QString &project)
{
    // The clock is read once, so that date and time belong to the same instant even around
    // midnight.
    const QDateTime now = QDateTime::currentDateTime();
    line(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>"));
    line(QStringLiteral("<LandXML xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                        "xsi:schemaLocation=\"http://www.landxml.org/schema/LandXML-1.1 "
                        "http://www.landxml.org/schema/LandXML-1.1/LandXML-1.1.xsd\" "
                        "xmlns=\"http://www.landxml.org/schema/LandXML-1.1\" version=\"1.1\" date=\"")
         + now.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("\" time=\"") + now.toString(QStringLiteral("HH:mm:ss"))
         + QStringLiteral("\"  readOnly=\"false\" language=\"English\">"));
    line(QStringLiteral("<Project name=\"") + Escape(project) + QStringLiteral("\" />"));
    line(QStringLiteral("<Units>"));
    line(QStringLiteral("<Metric areaUnit=\"squareMeter\" linearUnit=\"meter\" volumeUnit=\"cubicMeter\" "
                        "temperatureUnit=\"celsius\" pressureUnit=\"mmHG\" />"));
    line(QStringLiteral("</Units>"));
    QString app = QStringLiteral("<Application name=\"viatrix\" manufacturer=\"nrp srl\"");
    if (!kManufacturerUrl.isEmpty())
        app += QStringLiteral(" manufacturerURL=\"") + Escape(kManufacturerUrl) + u'"';
    line(app + u'>');
    QString author = QStringLiteral("<Author createdBy=\"Viatrix\"");
    if (!kContactEmail.isEmpty())
        author += QStringLiteral(" createdByEmail=\"") + Escape(kContactEmail) + u'"';
    line(author + QStringLiteral(" company=\"nrp s.r.l.\" />"));
    line(QStringLiteral("</Application>"));
}

void TLAndXML::BeginSurface(const QString &name)
{
    line(QStringLiteral("<Surfaces name=\"\" desc=\"\">"));
    line(QStringLiteral("<Surface name=\"") + Escape(name) + QStringLiteral("\" desc=\"\" state=\"proposed\">"));
    line(QStringLiteral("<Definition surfType=\"TIN\">"));
}

void TLAndXML::BeginPoints()
{
    line(QStringLiteral("<Pnts>"));
    // AddPoint increments before writing, so ids start at 1, like the Points array of the engine.
    // The faces name their corners by these ids.
    m_id = 0;
}

void TLAndXML::AddPoint(const TRpoint &p)
{
    ++m_id;
    // The member string keeps its capacity from one point to the next; rawLine copies it into the
    // pending bytes before it is used again.
    std::string &l = m_line;
    l.assign("<P id=\"");
    appendInteger(l, m_id);
    l += "\">";
    appendNumber(l, p.y);
    l += ' ';
    appendNumber(l, p.x);
    l += ' ';
    appendNumber(l, p.z);
    l += "</P>";
    rawLine(l);
}

void TLAndXML::EndPoints()
{
    line(QStringLiteral("</Pnts>"));
}

void TLAndXML::BeginFaces()
{
    line(QStringLiteral("<Faces>"));
    m_id = 0;
}

void TLAndXML::AddFace(int32_t a, int32_t b, int32_t c)
{
    std::string &l = m_line;
    l.assign("<F>");
    appendInteger(l, a);
    l += ' ';
    appendInteger(l, b);
    l += ' ';
    appendInteger(l, c);
    l += "</F>";
    rawLine(l);
}

void TLAndXML::EndFaces()
{
    line(QStringLiteral("</Faces>"));
}

void TLAndXML::EndSurface()
{
    line(QStringLiteral("</Definition>"));
    line(QStringLiteral("</Surface>"));
    line(QStringLiteral("</Surfaces>"));
}

void TLAndXML::BeginAlignment(const QString &name, const TRpoint &start, double length)
{
    line(QStringLiteral("<Alignments name=\"\">"));
    line(QStringLiteral("<Alignment name=\"") + Escape(name) + QStringLiteral("\" length=\"") + Number(length)
         + QStringLiteral("\" staStart=\"0\">"));
    line(QStringLiteral("<Start>") + triple(start) + QStringLiteral("</Start>"));
    line(QStringLiteral("<CoordGeom>"));
}

void TLAndXML::AddLine(const TRpoint &from, const TRpoint &to)
{
    // The length is measured in plan: z is left out, so a sloping line counts its horizontal
    // distance only.
    const double length = std::hypot(to.x - from.x, to.y - from.y);
    line(QStringLiteral("<Line length=\"") + Number(length) + QStringLiteral("\">"));
    line(QStringLiteral("<Start>") + triple(from) + QStringLiteral("</Start>"));
    line(QStringLiteral("<End>") + triple(to) + QStringLiteral("</End>"));
    line(QStringLiteral("</Line>"));
}

void TLAndXML::EndAlignment()
{
    line(QStringLiteral("</CoordGeom>"));
    line(QStringLiteral("</Alignment>"));
    line(QStringLiteral("</Alignments>"));
}

bool TLAndXML::Finish(QString *error)
{
    line(QStringLiteral("</LandXML>"));
    // The last lines are usually short of a block and would stay in memory without this; it must
    // come before finish closes the staged file's content.
    writeOut();
    platform::FileFailure failure;
    // The steps stop at the first that fails, so the target is replaced only after every write and
    // the finish succeeded.
    if (m_ok && m_file->finish() && platform::commitStagedFiles({m_file.get()}, &failure))
        return true;
    // An error held by the staged file itself, such as an earlier failed write, takes precedence
    // over what the commit reported. It is copied before the cancel.
    if (m_file->failure().error != 0)
        failure = m_file->failure();
    m_file->cancel();
    if (error)
        *error = platform::describeFileFailure(failure);
    return false;
}

bool TDtm_Eng::WriteLandXml()
{
    const QFileInfo info(Name);
    const QString base = Name.left(Name.size() - info.fileName().size());
    // The dot is sought in the file name alone, so one in a folder is not taken for an extension:
    // "v1.2/ground" gives "v1.2/ground.xml".
    const qsizetype dot = info.fileName().lastIndexOf(u'.');
    const QString xmlName = base + (dot >= 0 ? info.fileName().left(dot) : info.fileName()) + QStringLiteral(".xml");
    TLAndXML x(xmlName);
    x.WriteHeader(info.completeBaseName());
    x.BeginSurface(info.fileName());
    x.BeginPoints();
    double dx = 0, dy = 0;
    // Points and Triangles count from 1. An empty model takes a zero point here, and the alignment
    // then has zero length.
    const TRpoint first = PointCount > 0 ? Points[1] : TRpoint{};
    for (int32_t i = 1; i <= PointCount; ++i) {
        // No point may be skipped: the writer numbers them in sequence, and the triangle corners
        // are indexes into Points used as ids.
        x.AddPoint(Points[i]);
        const double ddx = Points[i].x - first.x, ddy = Points[i].y - first.y;
        // dx and dy keep the sign of the farthest offset from the first point: with first.x 100
        // and others at 90 and 130, the offsets -10 and 30 leave dx at 30.
        if (std::fabs(ddx) > std::fabs(dx))
            dx = ddx;
        if (std::fabs(ddy) > std::fabs(dy))
            dy = ddy;
    }
    x.EndPoints();
    x.BeginFaces();
    for (int32_t t = 1; t <= TriangleCount; ++t)
        if (CornersValid(t))
            x.AddFace(Triangles[t].a, Triangles[t].b, Triangles[t].c);
    x.EndFaces();
    x.EndSurface();
    QString name = QStringLiteral("Assi punto:");
    const int32_t row = PointCount > 0 ? SourceNumber[1] : 0;
    name += PointsEditor ? PointsEditor->PointName(row) : QString::number(row);
    // Both lines start at the first point, one along x and one along y, at its elevation; their
    // lengths |dx| and |dy| add up to the length declared here.
    x.BeginAlignment(name, first, std::fabs(dx) + std::fabs(dy));
    x.AddLine(first, TRpoint{first.x + dx, first.y, first.z});
    x.AddLine(first, TRpoint{first.x, first.y + dy, first.z});
    x.EndAlignment();
    QString error;
    if (!x.Finish(&error)) {
        ShowError(error); // names the file and the reason
        return false;
    }
    return true;
}

} // namespace terrain
