// The survey brought onto known coordinates through its fiducial points: the table of fiducial
// rows the dialog edits, the least-squares fit, the two sections kept in the ".TOPOGRAFIA" file,
// the transformation of the whole points book and the report added to its listing.
#pragma once

#include "foundation/core/SurveyRecords.h"
#include "foundation/core/math_topo.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace survey {

class TPointBook;
using foundation::TMatriceRotoTrasla;
using foundation::TRpoint;
using foundation::TSurveyPoint;

// A fiducial point: code 2 or 3, or code 1 with a name beginning with "PF".
bool IsFiducialPoint(const TSurveyPoint &point);

struct TFiducialRow {
    QString cells[4]; // "Punto", "E", "N", "Q": the name and the known (target) coordinates
    bool inBook = false; // the book holds the point: source is its position there
    TRpoint source;
};

class TRotoTranslationSet
{
public:
    static const QStringList &Headers(); // "Punto", "E", "N", "Q"

    void BindToFile(const QString &pointsPath);
    const QString &FileName() const { return m_file; }
    void AddFiducialPoint(const TSurveyPoint &point);
    void LoadFiducialPoints();
    void SaveFiducialPoints();
    void WriteMatrix();
    void ReadMatrix();
    // The fit of the rows whose point is in the book; rows whose point left the book are left
    // out (LeftOut names them). False, matrix unchanged, with fewer than two such rows, sources
    // that coincide, or a scale of about 0.
    bool Fit(bool withScale);
    QStringList LeftOut() const;
    // The lines added to the book's listing after a fit.
    QStringList Report() const;

    std::vector<TFiducialRow> Rows;
    TMatriceRotoTrasla Matrix;

private:
    QString m_file;
    std::vector<int> m_fitted; // rows of Matrix.residuals, in order
};

// How the dialog closed.
enum class TDialogClose { Ok, Cancel, Abort };

// The whole roto-translation of the book: false when there is no fiducial row (the dialog is
// not shown). The dialog runs the fit and answers how it closed.
bool RotoTranslateSurvey(TPointBook &book, bool useStored,
                         const std::function<TDialogClose(TRotoTranslationSet &)> &dialog);
// The transformation stored for the points file; the identity when none is.
TMatriceRotoTrasla GetRotoTranslation(const QString &pointsPath);

} // namespace survey
