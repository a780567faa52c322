// Any bytes as one kind of project file (TVX_FUZZ_KIND: the settings, points, sections, grade
// lines or axes file), read by the program's own readers: never a crash, and never more rows
// than the file has lines (a count read from the file allocates nothing beyond that).
#include "alignment/core/AxesList.h"
#include "alignment/core/GradeLines.h"
#include "alignment/core/VertexTable.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/ListSezione.h"
#include "sections/core/SectionEditor.h"
#include "sections/core/SectionsList.h"
#include "shell/ProjectSettings.h"
#include "survey/core/PointBook.h"
#include "survey/core/RotoTranslation.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// The values index the `extensions` array in the entry function, so this order and that array
// change together. The kinds start at 1, which is why slot 0 there is a filler.
enum TKind { kTop = 1, kEnq, kSez, kLiv, kPol };

// CR and LF each add one to a start of 1, so "a\r\nb" gives 1 + 2 = 3 where a text editor shows
// two lines. The result is therefore an upper bound whichever line end a reader splits on, and
// empty input gives 1.
qsizetype lineCount(const std::uint8_t *data, std::size_t size)
{
    qsizetype n = 1;
    for (std::size_t i = 0; i < size; ++i)
        n += data[i] == '\n' || data[i] == '\r';
    return n;
}

// Expects the input already written and closed under `folder` as F plus the extension of `kind`.
// Each case loads it with the program's classes and aborts when a row count passes the limit drawn
// from `lines`; refusing or ignoring damaged content is a fine outcome.
void readAll(TKind kind, const QString &folder, qsizetype lines)
{
    const QString base = folder + QStringLiteral("/F");
    switch (kind) {
    case kTop: {
        shell::TProjectSettings s;
        shell::TProjectSettingsFile(base).LoadAll(s, {});
        if (s.codes.size() > lines || s.layers.size() > lines || s.comparisons.size() > lines + 1)
            std::abort();
        survey::TPointCodeTable codes;
        codes.Read(base + QStringLiteral(".TOP"));
        if (codes.names.size() > lines)
            std::abort();
        // The other readers of the settings' counts: the sections list's and the section
        // editor's layers and area pairs, and the fiducial points (same bytes, own file).
        sections::TSectionsList list;
        // This kind writes F.TOP and F.TOPOGRAFIA but no F.SEZ: the name passed here only leads to
        // the project whose settings hold the layer counts under test.
        list.ResetForFile(base + QStringLiteral(".SEZ"), true);
        if (list.LayerNames().size() > lines + 10)
            std::abort();
        sections::TSectionEditor editor;
        editor.ResetForFile(base + QStringLiteral(".SEZ"), true, false);
        if (editor.LayerCount() > lines + 10 || static_cast<qsizetype>(editor.AreaPairs().size()) > lines + 10)
            std::abort();
        editor.CloseStore();
        survey::TRotoTranslationSet fiducials;
        fiducials.BindToFile(base + QStringLiteral(".ENQ"));
        fiducials.LoadFiducialPoints();
        if (static_cast<qsizetype>(fiducials.Rows.size()) > lines)
            std::abort();
        break;
    }
    case kEnq: {
        survey::TPointBook book;
        book.ResetForFile(base + QStringLiteral(".ENQ"), false);
        // A refusal by exception is an accepted result. The checks after it still run on whatever
        // rows the book holds by then, so a partly loaded book keeps to the same limits; another
        // exception type would escape and end the run.
        try {
            book.LoadPointBook(false);
        } catch (const foundation::ETerravox &) {
        }
        // Tighter than the other limits, with integer division: 20 lines allow 20 / 7 + 1 = 3
        // points, and 6 lines allow 1.
        if (book.PointCount() > lines / 7 + 1)
            std::abort();
        for (int r = 1; r <= book.PointCount(); ++r) {
            survey::TSurveyPoint p = book.GetPointRow(r);
            book.CheckDuplicate(p, false);
        }
        break;
    }
    case kSez: {
        sections::TSectionsList list;
        list.ResetForFile(base + QStringLiteral(".SEZ"), true);
        list.LoadSections();
        if (list.SectionCount() > lines)
            std::abort();
        // The points of the first sections, as the section editor reads them: their counts
        // bounded by the section's lines too.
        sections::TSectionEditor editor;
        editor.ResetForFile(base + QStringLiteral(".SEZ"), true, false);
        editor.SetLayerMenu({QStringLiteral("TERRENO")}, 0);
        // At most three sections are opened, which bounds the work on a file listing very many.
        // Two sections give rows 1 and 2, an empty list none.
        for (int row = 1; row <= std::min(list.SectionCount(), 3); ++row) {
            editor.SetSection(list.GetSectionRow(row));
            editor.LoadLayers();
            if (editor.PointCount() > lines)
                std::abort();
        }
        editor.CloseStore();
        break;
    }
    case kLiv: {
        foundation::TBigIniFile ini(base + QStringLiteral(".LIV"));
        QStringList sections;
        ini.ReadSections(sections);
        // Every section of the file is read as a grade line, whatever its name. The list is new
        // for each one, so counts do not add up across sections.
        for (const QString &section : sections) {
            foundation::TlistSezione list;
            alignment::ReadGradeLine(ini, section, list);
            const auto rows = alignment::ReadStoredRows(ini, section, alignment::GradeLineHeadings());
            if (list.count() > lines || rows.size() > lines)
                std::abort();
        }
        // Drops whatever is pending in the store before it is destroyed, as this case only means
        // to read.
        ini.DiscardChanges();
        break;
    }
    case kPol: {
        alignment::TAxesList axes;
        // Load opens a store of its own and closes it on return, so the store below reads the file
        // afresh.
        axes.Load(base + QStringLiteral(".POL"));
        if (axes.Count() > lines)
            std::abort();
        foundation::TBigIniFile ini(base + QStringLiteral(".POL"));
        QStringList sections;
        ini.ReadSections(sections);
        for (const QString &section : sections) {
            alignment::TVertexTable table;
            table.Load(ini, section);
            const auto rows = alignment::ReadStoredRows(ini, section, alignment::CrossfallHeadings());
            if (table.VertexCount() > lines || rows.size() > lines)
                std::abort();
        }
        ini.DiscardChanges();
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    // Fixed when the target is built, so one program tries one kind. It must lie within 1 to 5,
    // because it indexes `extensions` with no check.
    static const TKind kind = static_cast<TKind>(TVX_FUZZ_KIND);
    static const char *const extensions[] = {"", ".TOP", ".ENQ", ".SEZ", ".LIV", ".POL"};
    {
        // The name is the same on each run, so Truncate is needed to remove the tail of a longer
        // earlier input. The inner block closes the file, which puts the bytes on disk before a
        // reader opens it by name.
        QFile f(dir.filePath(QStringLiteral("F")) + QString::fromLatin1(extensions[kind]));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    // The settings kind needs the same bytes under a second name for the fiducial points. Since
    // both files are equal, one line count bounds the readers of either.
    if (kind == kTop) {
        QFile f(dir.filePath(QStringLiteral("F.TOPOGRAFIA")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    readAll(kind, dir.path(), lineCount(data, size));
    return 0;
}
