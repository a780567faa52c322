// The LandXML 1.1 writer of the terrain model: one element per line, written to the file as it
// is made (a model of a million points never sits in memory as text) and put in place whole,
// only once every byte has reached the disk.
#pragma once

#include "foundation/core/TOPOGTYPES.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <string>

namespace platform {
class StagedFile;
}

namespace terrain {

using foundation::TRpoint;

class TLAndXML
{
public:
    // Opens the target through a temporary file; nothing replaces it before Finish.
    explicit TLAndXML(const QString &fileName);
    ~TLAndXML();

    void WriteHeader(const QString &project);
    void BeginSurface(const QString &name);
    void BeginPoints();
    void AddPoint(const TRpoint &p);
    void EndPoints();
    void BeginFaces();
    void AddFace(int32_t a, int32_t b, int32_t c);
    void EndFaces();
    void EndSurface();
    // length: the sum of the lines that follow.
    void BeginAlignment(const QString &name, const TRpoint &start, double length);
    void AddLine(const TRpoint &from, const TRpoint &to);
    void EndAlignment();
    // False (and the reason, naming the file) when the file could not be written whole; the
    // file of the last save then stays as it was.
    bool Finish(QString *error = nullptr);

    // Numbers as the file holds them: fixed, 4 decimals, at most 12 significant digits,
    // '.' whatever the locale.
    static QString Number(double v);
    static QString Escape(const QString &text);

private:
    void line(const QString &text);
    // A line of ASCII text.
    void rawLine(const std::string &text);
    void writeOut();
    QString triple(const TRpoint &p) const;

    std::unique_ptr<platform::StagedFile> m_file;
    bool m_ok = false;
    QByteArray m_pending; // lines not yet handed to the file
    int32_t m_id = 0;
    std::string m_line; // the point or face line in the making
};

} // namespace terrain
