/*
 * Fits a rotation, shift and optional scale between the fiducial points of a point book and their
 * target coordinates, then moves the whole book by it. A set is bound to a file next to the points
 * file, filled with rows that pair target text with a book position, and fitted, which yields the
 * matrix and the residuals the report prints. Binding comes first because it clears the rows and
 * fixes the path that loading and saving use. Stored rows must be loaded before book points are
 * added, since loading replaces the row list.
 */
#include "survey/core/RotoTranslation.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/mie_routine.h"
#include "survey/core/PointBook.h"

#include <QFileInfo>
#include <cmath>

namespace survey {

using namespace foundation;

namespace {

QString tr(const char *italian)
{
    return drawing::TranslateText(QString::fromUtf8(italian));
}

// Section names as written on disk: with another spelling, files already saved would no longer be
// found to hold a matrix or rows.
const QString kMatrix = QStringLiteral("MATRICEROTOTRASLA");
const QString kFiducials = QStringLiteral("PUNTIFIDUCIALI");

} // namespace

// Codes 2 and 3 qualify whatever the name; code 1 needs a name starting with PF in either case, so
// "pf12" passes and "A12" does not.
bool IsFiducialPoint(const TSurveyPoint &p)
{
    return p.code == 2 || p.code == 3 || (p.code == 1 && p.name.toUpper().startsWith(QLatin1String("PF")));
}

// The order must match the four cells of a row. The same words serve as report titles and as key
// prefixes in the file, so they are deliberately not translated.
const QStringList &TRotoTranslationSet::Headers()
{
    static const QStringList headers = {QStringLiteral("Punto"), QStringLiteral("E"), QStringLiteral("N"),
                                        QStringLiteral("Q")};
    return headers;
}

void TRotoTranslationSet::BindToFile(const QString &pointsPath)
{
    Matrix = TMatriceRotoTrasla{};
    const QFileInfo info(pointsPath);
    // Only the last suffix is replaced: "job.a.pts" gives "job.a.TOPOGRAFIA", and a path without
    // suffix just gains the extension.
    const QString base = info.suffix().isEmpty() ? pointsPath : pointsPath.left(pointsPath.size() - info.suffix().size() - 1);
    m_file = base + QStringLiteral(".TOPOGRAFIA");
    Rows.clear();
    m_fitted.clear();
}

// Names match without case. A row already present keeps its target cells and only takes the book
// position as source; a new row starts with its own position as target, so it asks for no movement
// until its cells are edited. If a name occurs twice in the book, the later point supplies the
// source.
void TRotoTranslationSet::AddFiducialPoint(const TSurveyPoint &p)
{
    TFiducialRow *row = nullptr;
    for (TFiducialRow &r : Rows)
        if (r.cells[0].compare(p.name, Qt::CaseInsensitive) == 0) {
            row = &r;
            break;
        }
    if (!row) {
        Rows.push_back(TFiducialRow{{p.name, FloatToText3(p.E), FloatToText3(p.N), FloatToText3(p.Q)}, false, {}});
        row = &Rows.back();
    }
    row->inBook = true;
    row->source = TRpoint{p.E, p.N, p.Q};
}

void TRotoTranslationSet::LoadFiducialPoints()
{
    TBigIniFile ini(m_file);
    const int n = ini.ReadCount(kFiducials);
    Rows.assign(static_cast<std::size_t>(n), TFiducialRow{});
    // Keys count from 1 and rows from 0: the first row reads Punto@1, E@1, N@1 and Q@1. A missing
    // key reads as "0".
    for (int r = 1; r <= n; ++r)
        for (int c = 0; c < 4; ++c)
            Rows[static_cast<std::size_t>(r - 1)].cells[c] =
                ini.ReadString(kFiducials, Headers()[c] + QLatin1Char('@') + QString::number(r), QStringLiteral("0"));
}

void TRotoTranslationSet::SaveFiducialPoints()
{
    WriteMatrix();
    TBigIniFile ini(m_file);
    // Without the erase, going from five rows to three would leave the keys of rows 4 and 5
    // behind.
    ini.EraseSection(kFiducials);
    ini.WriteInteger(kFiducials, QStringLiteral("NUM@"), static_cast<int>(Rows.size()));
    for (std::size_t r = 0; r < Rows.size(); ++r)
        for (int c = 0; c < 4; ++c)
            ini.WriteString(kFiducials, Headers()[c] + QLatin1Char('@') + QString::number(r + 1), Rows[r].cells[c]);
    ini.UpdateFile();
}

void TRotoTranslationSet::WriteMatrix()
{
    TBigIniFile ini(m_file);
    ini.EraseSection(kMatrix);
    ini.WriteBool(kMatrix, QStringLiteral("ESISTE"), true);
    ini.WriteFloat(kMatrix, QStringLiteral("Eo"), Matrix.Eo);
    ini.WriteFloat(kMatrix, QStringLiteral("No"), Matrix.No);
    ini.WriteFloat(kMatrix, QStringLiteral("Dz"), Matrix.Dz);
    ini.WriteFloat(kMatrix, QStringLiteral("S"), Matrix.S);
    ini.WriteFloat(kMatrix, QStringLiteral("r11"), Matrix.r11);
    ini.WriteFloat(kMatrix, QStringLiteral("r21"), Matrix.r21);
    ini.UpdateFile();
}

void TRotoTranslationSet::ReadMatrix()
{
    TBigIniFile ini(m_file);
    // Without a stored matrix the current one stays as it is, which after binding is the default.
    if (!ini.ReadBool(kMatrix, QStringLiteral("ESISTE"), false))
        return;
    Matrix.Eo = ini.ReadFloat(kMatrix, QStringLiteral("Eo"), 0);
    Matrix.No = ini.ReadFloat(kMatrix, QStringLiteral("No"), 0);
    Matrix.Dz = ini.ReadFloat(kMatrix, QStringLiteral("Dz"), 0);
    Matrix.S = ini.ReadFloat(kMatrix, QStringLiteral("S"), 1.0);
    Matrix.r11 = ini.ReadFloat(kMatrix, QStringLiteral("r11"), 1.0);
    Matrix.r21 = ini.ReadFloat(kMatrix, QStringLiteral("r21"), 0);
}

bool TRotoTranslationSet::Fit(bool withScale)
{
    // A row whose point is no longer in the book has no position to fit: entering it at
    // (0, 0, 0) would pull the whole survey towards the origin.
    VettoriDinPunti targets, sources;
    // Row index of each fitted pair, pushed in step with the two vectors: with rows 0 and 2 in the
    // book, it holds {0, 2} and residual 1 belongs to row 2.
    std::vector<int> fitted;
    for (std::size_t r = 0; r < Rows.size(); ++r) {
        if (!Rows[r].inBook)
            continue;
        targets.push_back({TextToFloat(Rows[r].cells[1]), TextToFloat(Rows[r].cells[2]), TextToFloat(Rows[r].cells[3])});
        sources.push_back(Rows[r].source);
        fitted.push_back(static_cast<int>(r));
    }
    TMatriceRotoTrasla m;
    if (!HelmertFit(targets, sources, withScale, m))
        return false;
    // Written as a negated comparison so that a NaN scale is refused along with zero and negative
    // ones. The fit goes into a local matrix, so a refusal leaves the previous result untouched.
    if (!(m.S > 1e-9) || !std::isfinite(m.S) || !std::isfinite(m.r11) || !std::isfinite(m.r21))
        return false;
    Matrix = m;
    m_fitted = fitted;
    return true;
}

QStringList TRotoTranslationSet::LeftOut() const
{
    QStringList names;
    for (const TFiducialRow &r : Rows)
        if (!r.inBook)
            names << r.cells[0];
    return names;
}

QStringList TRotoTranslationSet::Report() const
{
    const QChar tab = u'\t';
    QStringList lines;
    lines << QStringLiteral(" ") << QStringLiteral(" ") << QString(tab) + tab + tr("ROTOTRASLAZIONE RILIEVO")
          << QStringLiteral(" ") << tr("Modulo di deformazione : ") + FloatToText5(Matrix.S);
    QString header;
    for (const QString &h : Headers())
        header += h + tab;
    lines << header + QStringLiteral("Scarto3D");
    // Turns the fitted indices around, from row to residual, with -1 for a row that took no part.
    // Rows must not be removed or reordered between the fit and the report, or the indices point
    // at the wrong row.
    std::vector<int> residualOf(Rows.size(), -1);
    for (std::size_t k = 0; k < m_fitted.size(); ++k)
        residualOf[static_cast<std::size_t>(m_fitted[k])] = static_cast<int>(k);
    for (std::size_t r = 0; r < Rows.size(); ++r) {
        QString line;
        for (const QString &c : Rows[r].cells)
            line += c + tab;
        const int k = residualOf[r];
        if (k >= 0 && k < static_cast<int>(Matrix.residuals.size())) {
            const TRpoint &v = Matrix.residuals[static_cast<std::size_t>(k)];
            // Length of the residual vector: components 0.003, 0.004 and 0 give 0.005.
            line += FloatToText3(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
        } else {
            line += tr("escluso, punto assente dal libretto");
        }
        lines << line;
    }
    return lines;
}

// False means the book has no fiducial row to work with; true is returned after a cancelled dialog
// too, so it does not tell that points were moved.
bool RotoTranslateSurvey(TPointBook &book, bool useStored,
                         const std::function<TDialogClose(TRotoTranslationSet &)> &dialog)
{
    book.ExtraListingLines().clear();
    TRotoTranslationSet set;
    set.BindToFile(book.FileName());
    if (useStored) {
        set.WriteMatrix();
        set.LoadFiducialPoints();
    }
    for (int r = 1; r <= book.PointCount(); ++r) {
        const TSurveyPoint p = book.GetPointRow(r);
        if (IsFiducialPoint(p))
            set.AddFiducialPoint(p);
    }
    if (set.Rows.empty())
        return false;
    // A missing dialog counts as a cancel. The dialog receives the set itself, so its edits and
    // its fit are what the steps below use.
    const TDialogClose close = dialog ? dialog(set) : TDialogClose::Cancel;
    if (close == TDialogClose::Ok) {
        if (useStored)
            set.SaveFiducialPoints();
        // Every point of the book is moved, not just the fiducial ones, so a second accepted run
        // starts from the moved coordinates.
        for (int r = 1; r <= book.PointCount(); ++r) {
            TRpoint p;
            book.GetPointENQ(r, p.x, p.y, p.z);
            const TRpoint q = ApplyRotoTranslation(p, set.Matrix);
            book.SetPointENQ(r, {0, QString(), q.x, q.y, q.z, -1, QString()});
        }
        book.ExtraListingLines() << set.Report();
        const QStringList out = set.LeftOut();
        if (!out.isEmpty() && book.Host.error)
            book.Host.error(tr("Punti fiduciali assenti dal libretto, esclusi dalla rototraslazione") + QStringLiteral(" : ")
                            + out.join(QStringLiteral(", ")));
    } else if (book.Host.information) {
        book.Host.information(tr("- Rototraslazione non effettuata !!"));
    }
    if (useStored)
        book.SavePointBook();
    return true;
}

// Gives the default matrix when the file holds none; residuals are not stored, so the result
// carries none from the fit.
TMatriceRotoTrasla GetRotoTranslation(const QString &pointsPath)
{
    TRotoTranslationSet set;
    set.BindToFile(pointsPath);
    set.ReadMatrix();
    return set.Matrix;
}

} // namespace survey
