// The structural and geotechnical programs' files: written into a folder, the bytes read back by
// tests/sibling_files/check_files.py against hand-written tables (TVX_SIBLING_FILES_OUT).
#include "foundation/core/Tormex.h"

#include "foundation/core/ETerravox.h"
#include "support/core/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>

using namespace foundation;

namespace {

// The folder a scenario writes into: under TVX_SIBLING_FILES_OUT when the table checker runs us.
class ScenarioFolder
{
public:
    explicit ScenarioFolder(const QString &name)
    {
        const QByteArray out = qgetenv("TVX_SIBLING_FILES_OUT");
        m_path = (out.isEmpty() ? m_dir.path() : QString::fromLocal8Bit(out)) + u'/' + name + u'/';
        QDir().mkpath(m_path);
    }
    const QString &path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

QByteArray le32(float v)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    bits = qToLittleEndian(bits);
    return QByteArray(reinterpret_cast<const char *>(&bits), 4);
}

} // namespace

TEST(SiblingExportFiles, Tormex)
{
    ScenarioFolder folder(QStringLiteral("tormex"));
    // A parameter file of 40 bytes: the reals at 6 and 10 and the bytes past 14 stay.
    QByteArray param = QByteArray("\x00\x00", 2) + le32(7.0f) + le32(2.5f) + le32(3.0f) + QByteArray(26, 'x');
    testsupport::writeBytes(folder.path() + QStringLiteral("PARAMGEOTEC.dat"), param);
    TTormex tormex;
    tormex.SetWorkFolder(folder.path());
    tormex.SetDepth(-1.25f);
    tormex.OpenPoints();
    tormex.WritePoint(1.5, -2.25, 100.125);
    tormex.WritePoint(1234567.891, 4987654.321, 0.1);
    tormex.ClosePoints();
    tormex.OpenMesh();
    tormex.WriteTriangle(1, 2, 3);
    tormex.WriteTriangle(70000, 2, 1);
    tormex.CloseMesh();
    tormex.OpenBoreholes();
    tormex.WriteBorehole(10.5, 20.25, 3.5);
    tormex.WriteBorehole(0.0, 0.0, -2.0);
    tormex.CloseBoreholes();
    tormex.OpenJoints();
    tormex.WriteJoint({true, 2.37f, -0.5f});
    tormex.WriteJoint({});
    tormex.CloseJoints();
    tormex.OpenEdges();
    tormex.WriteEdge(1, 3, 1.234, -0.75);
    tormex.CloseEdges();
}

TEST(SiblingExportFiles, TormexVariantModelsCleared)
{
    ScenarioFolder folder(QStringLiteral("tormex_variant"));
    testsupport::writeBytes(folder.path() + QStringLiteral("PUNTINRP1.dat"), QByteArray(52, '\1'));
    TTormex tormex(true);
    tormex.SetWorkFolder(folder.path());
    tormex.OpenPoints();
    tormex.OpenMesh();
    tormex.ClosePoints();
    tormex.CloseMesh();
}

TEST(Tormex, OpeningTheBoreholesRemovesTheOlderBoreholeFiles)
{
    QTemporaryDir dir;
    for (const char *name : {"STRATGEN.DAT", "VERTTRIA.dat", "Collstr.dat", "STRAT1.dat"})
        testsupport::writeBytes(dir.path() + u'/' + QString::fromLatin1(name), "old");
    TTormex tormex;
    tormex.SetWorkFolder(dir.path());
    tormex.OpenBoreholes();
    tormex.CloseBoreholes();
    // The older files are gone, whatever the case of their names; what is not named stays.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), (QStringList{"STRAT1.dat", "STRATGEN.dat"}));
    EXPECT_EQ(testsupport::readBytes(dir.path() + QStringLiteral("/STRATGEN.dat")).size(), 0);
}

TEST(Tormex, FailuresLeaveNoHalfWrittenFile)
{
    QTemporaryDir dir;
    TTormex missing;
    missing.SetWorkFolder(dir.path() + QStringLiteral("/nowhere"));
    EXPECT_THROW(missing.OpenPoints(), EFCreateError);
    EXPECT_THROW(missing.SetDepth(1.0f), EFCreateError);
    // A write without its open file is refused.
    EXPECT_THROW(missing.WritePoint(0, 0, 0), ETerravox);
    // Dropped before its close: the older file stays whole.
    testsupport::writeBytes(dir.path() + QStringLiteral("/MESHNRP.dat"), "older");
    {
        TTormex tormex;
        tormex.SetWorkFolder(dir.path());
        tormex.OpenMesh();
        tormex.WriteTriangle(1, 2, 3);
    }
    EXPECT_EQ(testsupport::readBytes(dir.path() + QStringLiteral("/MESHNRP.dat")), QByteArray("older"));
    // A parameter file shorter than its record takes the new file's values for what it lacks.
    testsupport::writeBytes(dir.path() + QStringLiteral("/PARAMGEOTEC.dat"), QByteArray("\1\0", 2) + le32(9.0f) + QByteArray("\0\0", 2));
    TTormex tormex;
    tormex.SetWorkFolder(dir.path());
    tormex.SetDepth(4.0f);
    const QByteArray bytes = testsupport::readBytes(dir.path() + QStringLiteral("/PARAMGEOTEC.dat"));
    ASSERT_EQ(bytes.size(), 14);
    EXPECT_EQ(bytes.mid(2, 4), le32(4.0f));
    EXPECT_EQ(bytes.mid(6, 2), QByteArray("\0\0", 2));
    EXPECT_EQ(bytes.mid(8, 2), le32(1.0f).mid(2, 2));
    EXPECT_EQ(bytes.mid(10, 4), le32(1.0f));
}
