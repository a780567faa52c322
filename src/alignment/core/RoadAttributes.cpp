/*
 * Holds the table of road categories and moves one axis's road attributes between memory and its
 * section of the axes file. A chosen list item becomes a full record through CategoryValues;
 * SaveRoadAttributes stores that record with the item's position, and LoadRoadAttributes reads
 * both back. The road type code is worked out from the category text only when saving and is not
 * part of what loading returns. Loading and saving spell each key separately, so a renamed key
 * must be changed in both.
 */
#include "alignment/core/RoadAttributes.h"

#include "foundation/core/BigIni.h"
#include "foundation/core/mie_routine.h"

namespace alignment {

const std::array<TRoadCategory, kRoadCategoryCount> &RoadCategories()
{
    // Built once and shared, so the returned reference stays valid. The position in this table
    // selects the values in CategoryValues, so moving an item changes what a given position sets.
    static const std::array<TRoadCategory, kRoadCategoryCount> items = {{
        {"CATEGORIA A AUTOSTRADE AMBITO EX.  :  2+2 corsie   90<Vp<140", 8.2, 2.6, 3, 0, 140, 90, 0},
        {"CATEGORIA A AUTOSTRADE AMBITO EX.  :  3+3 corsie   90<Vp<140", 11.95, 2.6, 3, 0, 140, 90, 0},
        {"CATEGORIA A AUTOSTRADE AMBITO URB. :  2+2 corsie   80<Vp<140", 8.2, 1.8, 3, 0, 140, 80, 0},
        {"CATEGORIA A AUTOSTRADE AMBITO URB. :  3+3 corsie   90<Vp<140", 11.95, 1.8, 3, 0, 140, 80, 0},
        {"CATEGORIA B EXTRAURBANE PRINCIPALI :  2+2 corsie   70<Vp<120", 8, 2.5, 1.75, 0, 120, 70, 0},
        {"CATEGORIA B EXTRAURBANE PRINCIPALI :  3+3 corsie   70<Vp<120", 11.75, 2.5, 1.75, 0, 120, 70, 0},
        {"CATEGORIA C EXTRAURBANE SECONDARIE :  2 corsie C1  60<Vp<100", 3.75, 0, 1.5, 0, 100, 60, 45},
        {"CATEGORIA C EXTRAURBANE SECONDARIE :  2 corsie C2  60<Vp<100", 3.5, 0, 1.25, 0, 100, 60, 45},
        {"CATEGORIA D URBANE  DI SCORRIMENTO :  2+2 corsie   50<Vp<80", 7, 1.8, 1, 1.5, 80, 50, 45},
        {"CATEGORIA D URBANE  DI SCORRIMENTO :  3+3 corsie   50<Vp<80", 10.25, 1.8, 1, 1.5, 80, 50, 45},
        {"CATEGORIA E URBANE  DI QUARTIERE   :  1+1 corsie   40<Vp<60", 3, 0, 0.5, 1.5, 60, 40, 0},
        {"CATEGORIA E URBANE  DI QUARTIERE   :  2+2 corsie   40<Vp<60", 6.75, 0, 0.5, 1.5, 60, 40, 0},
        {"CATEGORIA F-EX. LOCALI  AMBITO EX.     :  2 corsie F1  40<Vp<100", 3.5, 0, 1, 0, 100, 40, 45},
        {"CATEGORIA F-EX. LOCALI  AMBITO EX.     :  2 corsie F2  40<Vp<100", 3.25, 0, 1, 0, 100, 40, 45},
        {"CATEGORIA F LOCALI  AMBITO URB.    :  2 corsie F2  25<Vp<60", 2.75, 0, 0.5, 1.5, 60, 25, 0},
        {"SENZA CATEGORIA", 3.75, 0, 1.5, 0, 100, 60, 45},
    }};
    return items;
}

// Looks for the key anywhere in the text and ignores case; the first match gives its index plus 1.
// "CATEGORIA C EXTRAURBANE SECONDARIE ..." gives 3, while "SENZA CATEGORIA" has no letter after
// the word and gives -1.
std::int32_t RoadTypeOfCategory(const QString &text)
{
    static const char *const keys[] = {"CATEGORIA A ", "CATEGORIA B ", "CATEGORIA C ", "CATEGORIA D ",
                                       "CATEGORIA E ", "CATEGORIA F ", "CATEGORIA F-EX."};
    const QString upper = text.toUpper();
    for (int i = 0; i < 7; ++i)
        if (upper.contains(QLatin1String(keys[i])))
            return i + 1;
    return -1;
}

TRoadAttributes CategoryValues(int item, const QString &itemText)
{
    // The last item and any index outside the table fall back to item 6. Choosing item 15 or
    // passing -1 therefore gives a half-width of 3.75, shoulders of 1.5 and speeds from 60 to 100.
    const TRoadCategory &c = RoadCategories()[static_cast<std::size_t>(
        item >= 0 && item < kRoadCategoryCount - 1 ? item : kDefaultRoadCategory)];
    TRoadAttributes a;
    // The text as shown is kept, not the table's, so a translated caption ends up in the
    // description.
    a.tipoStrada = itemText;
    a.asino = true;
    a.semiCarreg = c.semiCarreg;
    a.spartitraffico = c.spartitraffico;
    // The table has one shoulder and one footway width per category, used for both sides; only the
    // record can hold different sides.
    a.banchinaSx = a.banchinaDx = c.banchina;
    a.marciapiedeSx = a.marciapiedeDx = c.marciapiede;
    a.vMax = c.vMax;
    a.vMin = c.vMin;
    a.allCurva = c.allCurva;
    a.vIniz = a.vFin = a.vMax;
    return a;
}

QString RoadAttributesSection(const QString &axisName)
{
    return axisName + QStringLiteral("@") + QStringLiteral("STRADE");
}

namespace {
double readReal(foundation::TBigIniFile &ini, const QString &section, const char *key)
{
    return foundation::TextToFloat(ini.ReadString(section, QLatin1String(key), QStringLiteral("0")));
}
void writeReal(foundation::TBigIniFile &ini, const QString &section, const char *key, double v)
{
    ini.WriteString(section, QLatin1String(key), foundation::FloatToText3(v));
}
} // namespace

TStoredRoadAttributes LoadRoadAttributes(const QString &fileName, const QString &axisName)
{
    // An empty file name returns this untouched record, with exists false and position -1, and
    // opens no file.
    TStoredRoadAttributes s;
    if (fileName.isEmpty())
        return s;
    foundation::TBigIniFile ini(fileName);
    const QString sec = RoadAttributesSection(axisName);
    // Separates a section saved with zeros from one that was never saved, because the numbers
    // below read as 0 in both cases.
    s.exists = ini.ReadBool(sec, QStringLiteral("ESISTEREC@"), false);
    TRoadAttributes &a = s.values;
    a.tipoStrada = ini.ReadString(sec, QStringLiteral("TIPOSTRADA@"), QString());
    a.marciapiedeSx = readReal(ini, sec, "MARCIAPIEDESX@");
    a.marciapiedeDx = readReal(ini, sec, "MARCIAPIEDEDX@");
    a.allCurva = readReal(ini, sec, "ALLCURVA@");
    a.semiCarreg = readReal(ini, sec, "SEMICARREG@");
    a.spartitraffico = readReal(ini, sec, "SPARTITRAFFICO@");
    a.banchinaSx = readReal(ini, sec, "BANCHINASX@");
    a.banchinaDx = readReal(ini, sec, "BANCHINADX@");
    a.vMax = readReal(ini, sec, "VMAX@");
    a.vMin = readReal(ini, sec, "VMIN@");
    a.vIniz = readReal(ini, sec, "VINIZ@");
    a.vFin = readReal(ini, sec, "VFIN@");
    a.asino = ini.ReadBool(sec, QStringLiteral("ASINO@"), false);
    s.position = ini.ReadInteger(sec, QStringLiteral("POSIZIONELISTASTRADE@"), -1);
    return s;
}

// Replaces the axis's whole section, so the caller must pass a complete record: a field left at
// its default overwrites the stored value. An empty file name saves nothing.
void SaveRoadAttributes(const QString &fileName, const QString &axisName, const TRoadAttributes &a, int position,
                        const QString &categoryText)
{
    if (fileName.isEmpty())
        return;
    foundation::TBigIniFile ini(fileName);
    const QString sec = RoadAttributesSection(axisName);
    // Erasing first means no key from an earlier save survives. Anything else kept in this section
    // would be lost too.
    ini.EraseSection(sec);
    ini.WriteBool(sec, QStringLiteral("ESISTEREC@"), true);
    ini.WriteString(sec, QStringLiteral("TIPOSTRADA@"), a.tipoStrada);
    writeReal(ini, sec, "MARCIAPIEDESX@", a.marciapiedeSx);
    writeReal(ini, sec, "MARCIAPIEDEDX@", a.marciapiedeDx);
    writeReal(ini, sec, "ALLCURVA@", a.allCurva);
    writeReal(ini, sec, "SEMICARREG@", a.semiCarreg);
    writeReal(ini, sec, "SPARTITRAFFICO@", a.spartitraffico);
    writeReal(ini, sec, "BANCHINASX@", a.banchinaSx);
    writeReal(ini, sec, "BANCHINADX@", a.banchinaDx);
    writeReal(ini, sec, "VMAX@", a.vMax);
    writeReal(ini, sec, "VMIN@", a.vMin);
    writeReal(ini, sec, "VINIZ@", a.vIniz);
    writeReal(ini, sec, "VFIN@", a.vFin);
    ini.WriteBool(sec, QStringLiteral("ASINO@"), a.asino);
    ini.WriteInteger(sec, QStringLiteral("POSIZIONELISTASTRADE@"), position);
    // Without a chosen item the text is not consulted, so a leftover caption cannot give a type.
    // LoadVertexAxisAttributes reads this code to work out the radii.
    ini.WriteInteger(sec, QStringLiteral("CATEGSTRADA@"), position >= 0 ? RoadTypeOfCategory(categoryText) : -1);
    // Comes last, once the section is complete again after the erase.
    ini.UpdateFile();
}

} // namespace alignment
