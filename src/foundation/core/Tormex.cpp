/*
 * Writes the fixed-size binary records that describe a building's terrain and ground to a set of
 * files in one work folder. Points, triangles, boreholes, joints and edges have a stream apiece:
 * an Open method starts it, the matching Write method appends one record, and the Close method
 * puts the file in place. The streams are independent and share the folder, which is read when a
 * file is opened and so must be set before. The depth file uses no stream: it is read whole, its
 * first six bytes are replaced, and it is written back.
 */
#include "foundation/core/Tormex.h"

#include "foundation/core/ETerravox.h"
#include "foundation/core/ExchangeRecord.h"
#include "platform/core/fileset.h"
#include "platform/core/folders.h"
#include "platform/core/safefile.h"
#include "platform/core/textfile.h"

#include <QFile>
#include <cerrno>
#include <cstdio>

namespace foundation {

// The sums spell out the field widths behind the record sizes: a 2-byte flag, then the reals or
// integers. A borehole is 2 + 3 * 4 + 6 * 4 = 38 bytes. A field added to a writer needs its term
// here and its bytes in the header's constant.
static_assert(2 + 3 * 8 == kTormexPointRecord);
static_assert(2 + 3 * 4 == kTormexTriangleRecord);
static_assert(2 + 3 * 4 + 6 * 4 == kTormexBoreholeRecord);
static_assert(2 + 3 * 4 + 36 == kTormexJointRecord);
static_assert(2 + 2 + 2 + 2 * 4 == kTormexEdgeRecord);
static_assert(2 + 3 * 4 == kTormexDepthRecord);

TTormex::TTormex(bool variant) : m_variant(variant) {}

// Defined here because the header merely declares TExchangeStream, and unique_ptr needs the
// complete type to destroy it.
TTormex::~TTormex() = default;

void TTormex::SetWorkFolder(const QString &folder)
{
    // An empty folder stays empty, so file names remain relative. Any other gets a closing slash,
    // since path() simply joins folder and name.
    m_folder = folder.isEmpty() ? folder : platform::mapLegacyPath(folder);
    if (!m_folder.isEmpty() && !m_folder.endsWith(u'/'))
        m_folder += u'/';
}

QString TTormex::path(const QString &name) const
{
    // An existing file keeps the case of its name.
    const QString wanted = m_folder + name;
    // On a case-sensitive file system, opening "MESHNRP.dat" beside an existing "meshnrp.dat"
    // would make a second file. With no match the wanted spelling names the new one.
    const QString found = platform::findFileCaseless(wanted);
    return found.isEmpty() ? wanted : found;
}

QString TTormex::PointsFile() const
{
    return path(m_variant ? QStringLiteral("PUNTINRP1.dat") : QStringLiteral("PUNTINRP.dat"));
}

QString TTormex::MeshFile() const
{
    return path(m_variant ? QStringLiteral("MESHNRP1.dat") : QStringLiteral("MESHNRP.dat"));
}

void TTormex::open(std::unique_ptr<TExchangeStream> &stream, const QString &file)
{
    if (!stream)
        stream = std::make_unique<TExchangeStream>();
    // Drops whatever an earlier, unclosed use of this stream had gathered before the new file
    // begins.
    stream->cancel();
    stream->open(file);
}

TExchangeStream &TTormex::openOf(std::unique_ptr<TExchangeStream> &stream, const char *name)
{
    // Covers both a stream never created and one already closed.
    if (!stream || !stream->isOpen())
        throw ETerravox(QStringLiteral("File di scambio non aperto: %1").arg(QString::fromLatin1(name)));
    return *stream;
}

void TTormex::OpenPoints()
{
    open(m_points, PointsFile());
}

void TTormex::WritePoint(double x, double y, double z)
{
    // Coordinates stay 64-bit here, while the borehole, joint and edge records hold 32-bit reals.
    openOf(m_points, "PUNTINRP").write(TExchangeRecord(kTormexPointRecord).i16(1).f64(x).f64(y).f64(z).bytes());
}

void TTormex::ClosePoints()
{
    // Closing a file that was never opened does nothing; the other Close methods follow the same
    // pattern.
    if (m_points)
        m_points->close();
}

void TTormex::OpenMesh()
{
    open(m_mesh, MeshFile());
}

void TTormex::WriteTriangle(std::int32_t a, std::int32_t b, std::int32_t c)
{
    openOf(m_mesh, "MESHNRP").write(TExchangeRecord(kTormexTriangleRecord).i16(1).i32(a).i32(b).i32(c).bytes());
}

void TTormex::CloseMesh()
{
    if (m_mesh)
        m_mesh->close();
}

void TTormex::OpenBoreholes()
{
    // Absent files are skipped. A removal that fails throws before the borehole stream is opened.
    for (const char *name : {"STRATGEN.dat", "verttria.dat", "Collstr.dat"}) {
        const QString found = platform::findFileCaseless(m_folder + QString::fromLatin1(name));
        // Set aside in the export's action: given up, the earlier files come back.
        if (platform::FileFailure failure; !found.isEmpty() && !platform::removeFile(found, &failure))
            throw EFCreateError(platform::describeFileFailure(failure));
    }
    open(m_boreholes, path(QStringLiteral("STRATGEN.dat")));
}

void TTormex::WriteBorehole(double x, double y, double z)
{
    openOf(m_boreholes, "STRATGEN.dat")
        .write(TExchangeRecord(kTormexBoreholeRecord)
                   .i16(1)
                   .f32(static_cast<float>(x))
                   .f32(static_cast<float>(y))
                   .f32(static_cast<float>(-z))
                   .f32s(0.0f, 6)
                   .bytes());
}

void TTormex::CloseBoreholes()
{
    if (m_boreholes)
        m_boreholes->close();
}

void TTormex::OpenJoints()
{
    open(m_joints, path(QStringLiteral("GEOTECFIL.dat")));
}

void TTormex::WriteJoint(const TGeotecJoint &joint)
{
    // A missing joint still takes a full 50-byte record, so the records after it keep their
    // positions.
    TExchangeRecord record(kTormexJointRecord);
    if (joint.Exists)
        record.i16(1).f32(0.0f).f32(joint.SlopeX).f32(joint.SlopeY).zeros(36);
    else
        record.zeros(kTormexJointRecord);
    openOf(m_joints, "GEOTECFIL.dat").write(record.bytes());
}

void TTormex::CloseJoints()
{
    if (m_joints)
        m_joints->close();
}

void TTormex::OpenEdges()
{
    open(m_edges, path(QStringLiteral("GEOTECPL.dat")));
}

void TTormex::WriteEdge(std::int16_t firstJoint, std::int16_t secondJoint, double along, double across)
{
    openOf(m_edges, "GEOTECPL.dat")
        .write(TExchangeRecord(kTormexEdgeRecord)
                   .i16(1)
                   .i16(firstJoint)
                   .i16(secondJoint)
                   .f32(static_cast<float>(along))
                   .f32(static_cast<float>(across))
                   .bytes());
}

void TTormex::CloseEdges()
{
    if (m_edges)
        m_edges->close();
}

void TTormex::SetDepth(float value)
{
    const QString file = path(QStringLiteral("PARAMGEOTEC.dat"));
    // Contents for a new file, 2 + 3 * 4 = 14 bytes. They also complete a short one: 6 old bytes
    // are followed by bytes 6 to 13 of this record.
    QByteArray bytes = TExchangeRecord(kTormexDepthRecord).i16(1).f32(0.0f).f32(1.0f).f32(1.0f).bytes();
    if (QFile::exists(file)) {
        QByteArray old;
        platform::FileFailure failure;
        if (!platform::readFileBytes(file, old, &failure))
            throw EFOpenError(platform::describeFileFailure(failure));
        // What the file holds is kept; a file shorter than the record takes the new file's
        // values for what it lacks.
        bytes = old.size() >= kTormexDepthRecord ? old : old + bytes.mid(old.size());
    }
    // The flag and depth take 2 + 4 = 6 bytes and replace as many, so nothing behind them moves,
    // including bytes beyond the 14 of the record.
    const QByteArray head = TExchangeRecord(6).i16(1).f32(value).bytes();
    bytes.replace(0, head.size(), head);
    WriteExchangeFile(file, bytes);
}

} // namespace foundation
