// A points book window bound to a file in a temporary folder, drawing through the recording
// double, with scripted dialogs.
#pragma once

#include "platform/widgets/winmsg.h"
#include "support/core/RecordingKelvast.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"
#include "survey/forms/PointGridView.h"
#include "survey/forms/formE_N_Q.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// Tests call open() first; until then form and drive are null, and book() and name() must not be
// used. It writes the input files, builds the window, loads the book and clears the recorded calls
// last, so a test counts just what its own actions cause. Rows start at 1.
struct TFormCoordFixture : ::testing::Test {
    QTemporaryDir dir;
    testsupport::TRecordingKelvast cad;
    testsupport::ScriptedDialogs dialogs;
    std::unique_ptr<survey::TFormCoord> form;
    std::unique_ptr<testsupport::FormDriver> drive;

    QString path(const QString &name) const { return dir.filePath(name); }
    // A ".TOP" with the code table "ST", "PF", "VT" at 1..3 (0 "A", 4 "2D").
    void writeCodes(const QString &enq)
    {
        // Drops the four characters of ".ENQ", so "p.ENQ" gives "p.TOP" beside it.
        QFile f(enq.left(enq.size() - 4) + QStringLiteral(".TOP"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[CODICI]\r\nNUM@=5\r\nCOD@0=A\r\nCOD@1=ST\r\nCOD@2=PF\r\nCOD@3=VT\r\nCOD@4=2D\r\n");
    }
    void open(bool codes = false, const QByteArray &enqText = {})
    {
        const QString enq = path(QStringLiteral("p.ENQ"));
        if (codes)
            writeCodes(enq);
        // Empty text writes no file and skips the load below, leaving the book empty.
        if (!enqText.isEmpty()) {
            // The block's end closes and flushes the file before LoadPointBook reads it.
            QFile f(enq);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(enqText);
        }
        form = std::make_unique<survey::TFormCoord>();
        form->AttachCad(&cad);
        form->ResetForFile(enq, false);
        if (!enqText.isEmpty())
            form->LoadPointBook(false);
        drive = std::make_unique<testsupport::FormDriver>(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        cad.Calls.clear();
    }
    survey::TPointBook &book() { return form->Book(); }
    QString name(int row) { return book().Cell(row, survey::colName); }
    void TearDown() override
    {
        // Null when a test was skipped before open().
        if (form) {
            form->hide();
            form.reset();
        }
    }
};

// Seven lines per point, as the points file holds them.
inline QByteArray enqOf(const QList<QStringList> &points)
{
    QByteArray out;
    int n = 0;
    for (const QStringList &p : points) {
        out += QByteArray::number(++n) + "\r\n";
        // value() gives an empty string past the list's end: {"A", "0.000", "0.000", "1.000"}
        // still yields seven lines, the last two empty.
        for (int c = 0; c < 6; ++c)
            out += p.value(c).toUtf8() + "\r\n";
    }
    return out;
}
