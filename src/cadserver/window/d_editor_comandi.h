// The drawing-script recorder and interpreter: one text line per entity that a client draws in
// script mode, and the replay of such text into the drawing, moved, scaled and mirrored.
#pragma once

#include "foundation/core/TOPOGTYPES.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>

namespace Ui {
class form_nrpCadInterprete;
}

namespace kelvast {

using foundation::TRpoint;

// What the interpreter stores through and the recorder reads from: the CAD window's engine and
// its mode-0 drawing routines. A Store routine answers false when the drawing cannot take the
// entity in this build (the routine is not available yet); the run then reports it.
class IScriptDrawing
{
public:
    virtual ~IScriptDrawing() = default;
    virtual void WorldToView(TRpoint &p) const = 0;
    virtual void ViewToWorld(TRpoint &p) const = 0;
    // The engine's 1-based input point buffer, in view coordinates.
    virtual int InputPointCapacity() const = 0;
    virtual TRpoint InputPoint(int i) const = 0;
    virtual void SetInputPoint(int i, const TRpoint &p) = 0;

    virtual bool StoreLine(const TRpoint &p1, const TRpoint &p2, int32_t layer) = 0;
    virtual bool StoreSolid(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, const TRpoint &p4, int32_t layer) = 0;
    virtual bool StoreArc(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer) = 0;
    virtual bool StoreCircle(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer) = 0;
    virtual bool StoreText(const TRpoint &p, int32_t layer, const QString &text, double height, double rotation, bool opaque) = 0;
    // n points from the input buffer (1..n), closed.
    virtual bool StorePolygon(int n, const QString &text, double textSize, int32_t layer) = 0;
    virtual bool StoreHatch(int n, int32_t outlineLayer, int32_t fillLayer, int32_t pattern, double step) = 0;
    virtual bool InsertSymbol(const QString &symbol, int32_t layer, const QString &fieldName, const QString &fieldValue,
                              const TRpoint &p, double sx, double sy, double sz, double rotation, bool mirrorX, bool mirrorY) = 0;
    virtual bool StoreDimension(const TRpoint &p1, const TRpoint &p2, const QString &prefix, const QString &suffix, double textSize,
                                double scale, double offset, int32_t digits, int32_t layer, int32_t kind) = 0;
};

// What one run did.
struct TScriptRunResult {
    int stored = 0;       // lines whose entity went into the drawing
    int skipped = 0;      // lines skipped as the format says (short, unreadable, unknown keyword)
    int unavailable = 0;  // lines the drawing could not store in this build
    QString firstUnavailable; // keyword of the first such line
};

class Tform_nrpCadInterprete : public QWidget
{
    Q_OBJECT

public:
    Tform_nrpCadInterprete(QWidget *owner, IScriptDrawing *drawing);
    ~Tform_nrpCadInterprete() override;

    // --- recorder: each appends its line (with CR LF) to the recorded text and returns it;
    // points arrive in view coordinates and are written in world coordinates.
    QString RecordLine(const TRpoint &p1, const TRpoint &p2, int32_t layer);
    QString RecordSolid(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, const TRpoint &p4, int32_t layer);
    QString RecordArc(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer);
    QString RecordCircle(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer);
    QString RecordText(const TRpoint &p, int32_t layer, const QString &text, double height, double rotation, bool opaque);
    QString RecordPolygon(int n, const QString &text, double textSize, int32_t layer);
    QString RecordHatch(int n, int32_t outlineLayer, int32_t fillLayer, int32_t pattern, double step);
    QString RecordInsertSymbol(const QString &symbol, int32_t layer, const QString &fieldName, const QString &fieldValue,
                               const TRpoint &p, double sx, double sy, double sz, double rotation);
    QString RecordDimension(const TRpoint &p1, const TRpoint &p2, const QString &prefix, const QString &suffix, double textSize,
                            double scale, double offset, int32_t digits, int32_t layer, int32_t kind);

    const QString &RecordedText() const { return m_recorded; }
    void SetRecordedText(const QString &text) { m_recorded = text; }

    // --- interpreter
    void SetRunTransform(const TRpoint &origin, double sx, double sy, double sz, bool mirrorX, bool mirrorY);
    TScriptRunResult RunScript(const QString &text);

    TRpoint RunOrigin() const { return m_origin; }
    double RunScaleX() const { return m_sx; }

private:
    void bindHandlers();
    void FormCreate();
    void butt_eseguiClick();
    QString record(const QString &line);
    QString pointFields(TRpoint p) const;
    void runTransform(TRpoint &p) const;

    std::unique_ptr<Ui::form_nrpCadInterprete> ui;
    IScriptDrawing *m_drawing;
    TRpoint m_origin{0, 0, 0};
    double m_sx = 1, m_sy = 1, m_sz = 1;
    bool m_mirrorX = false;
    bool m_mirrorY = false;
    QChar m_separator = u';';
    QString m_recorded;
};

} // namespace kelvast
