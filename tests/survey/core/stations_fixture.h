// A project folder for the stations and readings tests: a ".TOP" with the code list of a new
// project (ST at 1, PF at 2, 2D at 4, NO at 10), stations and readings files written as the
// program writes them.
#pragma once

#include "foundation/core/BigIni.h"
#include "foundation/core/TOPOGTYPES.h"
#include "support/core/testsupport.h"
#include "survey/core/ReadingBook.h"
#include "survey/core/StationList.h"

#include <QStringList>
#include <QTemporaryDir>
#include <utility>

// Builds a throwaway project folder on disk and reads its files back as text, so that tests can
// compare what is there with what they expect. The constructor writes the code list into RIL.TOP;
// stations and readings files appear once writeStations and writeReadings are called. Both writers
// put one cell on a line ended by CR LF, ten lines to a station and eight to a reading, and
// readingNames depends on that eight. The folder is removed together with the object.
struct TStationsProject {
    QTemporaryDir dir;
    QString stz;
    QStringList errors;

    TStationsProject()
    {
        stz = dir.filePath(QStringLiteral("RIL.STZ"));
        foundation::TBigIniFile top(dir.filePath(QStringLiteral("RIL.TOP")));
        const QStringList names = {"NN", "ST", "PF", "VT", "2D", "X5", "FF", "X7", "X8", "X9", "NO"};
        // NUM@ holds the count, 11, while the keys run from @0 to @10, so a name's place in the
        // list is its code number: 2D at index 4 gets COD@4=2D, SIM@4=SIM2D and LAY@4=14.
        top.WriteInteger("CODICI", "NUM@", static_cast<int>(names.size()));
        for (int i = 0; i < names.size(); ++i) {
            top.WriteString("CODICI", "COD@" + QString::number(i), names[i]);
            top.WriteString("CODICI", "SIM@" + QString::number(i), "SIM" + names[i]);
            top.WriteInteger("CODICI", "LAY@" + QString::number(i), 10 + i);
            top.WriteString("CODICI", "DESCRIZIONE@" + QString::number(i), "descr " + names[i]);
        }
        top.UpdateFile();
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    void setTop(const QString &section, const QString &key, const QString &value)
    {
        foundation::TBigIniFile top(path(QStringLiteral("RIL.TOP")));
        top.WriteString(section, key, value);
        top.UpdateFile();
    }

    // One station: name, instrument height, E, N, Q, orientation.
    struct TSt {
        QString name;
        double hi = 1.5;
        double E = 0, N = 0, Q = 0, az = 0;
        QString comment;
        // Each parameter has a default, so a test gives just the leading values it cares about. In
        // the initialiser list the bare names mean the parameters, which hide the members of the
        // same name.
        TSt(QString name = {}, double hi = 1.5, double E = 0, double N = 0, double Q = 0, double az = 0,
            QString comment = {})
            : name(std::move(name)), hi(hi), E(E), N(N), Q(Q), az(az), comment(std::move(comment))
        {
        }
    };
    static QByteArray stzOf(const QList<TSt> &stations)
    {
        QByteArray out;
        int n = 0;
        for (const TSt &s : stations) {
            // An empty comment still gets its own line; dropping it would shift the cells of the
            // next station by one.
            const QStringList cells = {QString::number(++n), s.name, foundation::FloatToText3(s.hi), "760.000", "20.000",
                                       foundation::FloatToText3(s.E), foundation::FloatToText3(s.N),
                                       foundation::FloatToText3(s.Q), foundation::FloatToText5(s.az), s.comment};
            for (const QString &c : cells)
                out += c.toLatin1() + "\r\n";
        }
        return out;
    }
    void writeStations(const QList<TSt> &stations) const { testsupport::writeBytes(stz, stzOf(stations)); }

    // One reading: name, Hz, zenith, slope distance, prism height, code text.
    struct TRd {
        QString name;
        double Hz = 0, z = 100, s = 0, hp = 0;
        QString code = QStringLiteral("NN");
        QString description;
        TRd(QString name = {}, double Hz = 0, double z = 100, double s = 0, double hp = 0,
            QString code = QStringLiteral("NN"), QString description = {})
            : name(std::move(name)), Hz(Hz), z(z), s(s), hp(hp), code(std::move(code)),
              description(std::move(description))
        {
        }
    };
    void writeReadings(const QString &station, const QList<TRd> &readings) const
    {
        QByteArray out;
        int n = 0;
        for (const TRd &r : readings) {
            const QStringList cells = {QString::number(++n), r.name, foundation::FloatToText5(r.Hz),
                                       foundation::FloatToText5(r.z), foundation::FloatToText3(r.s),
                                       foundation::FloatToText3(r.hp), r.code, r.description};
            for (const QString &c : cells)
                out += c.toLatin1() + "\r\n";
        }
        testsupport::writeBytes(foundation::StationFileName(stz, station), out);
    }
    QStringList lines(const QString &file) const
    {
        QStringList l = QString::fromLatin1(testsupport::readBytes(file)).split(QStringLiteral("\r\n"));
        // The CR LF after the last cell makes split return one empty string too many. Just that
        // one is removed, so an empty description in the last reading stays as a line and the
        // count remains a multiple of eight.
        if (!l.isEmpty() && l.last().isEmpty())
            l.removeLast();
        return l;
    }
    // The point names of a station's readings file, in order.
    QStringList readingNames(const QString &fileOrStation) const
    {
        // A slash marks a full path; a bare station name is turned into the path of its readings
        // file.
        const QString file = fileOrStation.contains(u'/') ? fileOrStation
                                                           : foundation::StationFileName(stz, fileOrStation);
        QStringList out;
        const QStringList l = lines(file);
        // The name is the second of a reading's eight lines, so two readings have theirs at 1 and
        // 9.
        for (int i = 1; i < l.size(); i += 8)
            out << l[i];
        return out;
    }
};
