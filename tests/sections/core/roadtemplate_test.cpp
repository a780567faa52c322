// The road template record: what a section of the archive holds after a write, and how a read
// takes stored values through the fields' ranges.
#include "alignment/core/RoadAttributes.h"
#include "foundation/core/BigIni.h"
#include "sections/core/RoadTemplate.h"
#include "support/core/testsupport.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using foundation::TBigIniFile;
using namespace sections;

namespace {

alignment::TRoadAttributes axisOne()
{
    alignment::TRoadAttributes a;
    a.semiCarreg = 3.75;
    a.marciapiedeSx = 1.5;
    a.marciapiedeDx = 1.25;
    a.spartitraffico = 2.6;
    a.banchinaSx = 0.5;
    a.banchinaDx = 0.75;
    a.asino = true;
    return a;
}

struct TArchive {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("PRJ.SXP"));
    QByteArray bytes() const { return testsupport::readBytes(path); }
};

QByteArray fixture(const char *name)
{
    return testsupport::readBytes(testsupport::dataPath(QStringLiteral("templates/") + QLatin1String(name)));
}

} // namespace

TEST(TRoadTemplate, NewTemplateFromAnAxisWritesTheWholeTableInOrder)
{
    TArchive a;
    const alignment::TRoadAttributes axis = axisOne();
    TRoadTemplate t;
    t.SetText("ASSEDEFAULT", QStringLiteral("ASSE 1"));
    t.ApplyNewDefaults(&axis);
    {
        TBigIniFile ini(a.path);
        t.Write(ini, 1);
        ini.UpdateFile();
    }
    EXPECT_EQ(a.bytes(), fixture("new_from_axis.SXP"));
}

TEST(TRoadTemplate, ReadThenWriteTakesValuesThroughTheFieldsAndDropsUnknownKeys)
{
    // Unknown key dropped, 70.4 in a field without decimals, a step count below its minimum,
    // an unreadable number, a stored pavement total that is not the sum, rounding to the
    // field's decimals, values outside the range, codes with blanks, a block offset that is no
    // number, a Windows-1252 block name, a missing lining thickness (0 is outside its range);
    // the trench template of the same file is left as it was.
    TArchive a;
    testsupport::writeBytes(a.path, fixture("edge_in.SXP"));
    {
        TBigIniFile ini(a.path);
        ASSERT_TRUE(TRoadTemplate::Exists(ini, 2));
        const TRoadTemplate t = TRoadTemplate::Read(ini, 2, nullptr);
        EXPECT_DOUBLE_EQ(t.Value("RAPPHMUROSX@"), 70.0);
        EXPECT_DOUBLE_EQ(t.Value("GALL_H_RIVESTIMENTO"), 0.5);
        t.Write(ini, 2);
        ini.UpdateFile();
    }
    const QByteArray expected = fixture("edge_out.SXP");
    EXPECT_EQ(a.bytes(), expected);

    // A section written by the store reads and writes back byte for byte.
    {
        TBigIniFile ini(a.path);
        TRoadTemplate::Read(ini, 2, nullptr).Write(ini, 2);
        ini.UpdateFile();
    }
    EXPECT_EQ(a.bytes(), expected);
}

TEST(TRoadTemplate, AValueOutsideItsRangeTakesTheNewTemplateValueWhateverWasReadBefore)
{
    struct Case {
        const char *key;
        const char *stored; // nullptr: key missing
        double expected;
    } cases[] = {
        {"GALL_H_RIVESTIMENTO", nullptr, 0.5}, {"GALL_H_RIVESTIMENTO", "0.05", 0.5},
        {"GALL_H_RIVESTIMENTO", "11", 0.5},    {"GALL_H_RIVESTIMENTO", "0.8", 0.8},
        {"GALL_H_RIVESTIMENTO", "0.3", 0.3},   {"NUMGRADONIMUROTRINCDX@", "21", 3},
        {"NUMGRADONIMUROTRINCDX@", "2", 2},    {"GEOT_PESOTERR_TRINC", "50", 1900},
        {"TIPOSPARTITRAFFICO@", "3", 1},       {"TIPOSPARTITRAFFICO@", "-1", 1},
        {"PENDCUNETTARIL@", "6", 0.15}, // a fill-gutter key: new templates keep it, so "if absent"
        {"CARREGGIATASX", "101", 3.75}, // from the axis
        {"HMARCSPARTIT@", "1.0004", 0.0},
    };
    const alignment::TRoadAttributes axis = axisOne();
    for (const Case &c : cases) {
        TArchive a;
        QByteArray text = "[STANDARD@1]\r\nFLAGESISTENZA=1\r\n";
        if (c.stored)
            text += QByteArray(c.key) + '=' + c.stored + "\r\n";
        testsupport::writeBytes(a.path, text);
        TBigIniFile ini(a.path);
        EXPECT_DOUBLE_EQ(TRoadTemplate::Read(ini, 1, &axis).Value(c.key), c.expected)
            << c.key << " " << (c.stored ? c.stored : "(missing)");
    }
}

TEST(TRoadTemplate, WithoutAnAxisTheAxisValuesReadAsAbsent)
{
    TRoadTemplate t;
    t.SetValue("CARREGGIATASX", 9.0);
    t.SetValue("ASINO@", 1.0);
    t.SetValue("LARGCUNETTARIL@", 2.0);
    t.ApplyNewDefaults(nullptr);
    for (const char *key : {"CARREGGIATASX", "CARREGGIATADX", "MARCIAPIEDESX@", "SPARTITRAFFICO@", "ASINO@"})
        EXPECT_DOUBLE_EQ(t.Value(key), 0.0) << key;
    EXPECT_DOUBLE_EQ(t.Value("LARGCUNETTARIL@"), 2.0); // kept
    EXPECT_DOUBLE_EQ(t.Value("HCASSON@"), 0.8);
    EXPECT_DOUBLE_EQ(t.Value("RILlARGDRENO"), 0.8);
}

TEST(TRoadTemplate, PriceItemsAreTheTrimmedCodesAfterAnEmptyFirstEntry)
{
    TRoadTemplate t;
    t.ApplyNewDefaults(nullptr);
    t.SetText("CAP_CLS2", QStringLiteral("  Cls 9 "));
    const TQuantityItems items = t.PriceItems();
    ASSERT_EQ(items.size(), 22u);
    EXPECT_TRUE(items[0].code.isEmpty());
    EXPECT_EQ(items[1].code, QStringLiteral("Bitume0001"));
    EXPECT_EQ(items[11].code, QStringLiteral("Cls 9"));
    EXPECT_EQ(items[19].code, QStringLiteral("Galleria1"));
    EXPECT_EQ(items[21].code, QStringLiteral("Gabbionata001"));
}

TEST(TRoadTemplate, EveryKeyAndEveryFieldIsNamedOnce)
{
    QSet<QString> keys, controls;
    for (const TTemplateKey &k : TemplateKeys()) {
        EXPECT_FALSE(keys.contains(QString::fromLatin1(k.key).toUpper())) << k.key;
        keys.insert(QString::fromLatin1(k.key).toUpper());
        if (k.control == EControl::None || k.control == EControl::BlockCell)
            continue;
        EXPECT_FALSE(controls.contains(QString::fromLatin1(k.controlName))) << k.controlName;
        controls.insert(QString::fromLatin1(k.controlName));
    }
}
