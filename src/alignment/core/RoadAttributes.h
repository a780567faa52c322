// The road attributes of one axis (category, cross-section widths, speeds), kept in the axes
// file in the section axis name + "@STRADE", and the road categories that fill them in.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace alignment {

struct TRoadAttributes {
    QString tipoStrada;          // free description, the chosen category's text
    double marciapiedeSx = 0.0;  // footways, m
    double marciapiedeDx = 0.0;
    double allCurva = 0.0;       // widening coefficient X of the curves (2 X / R)
    double semiCarreg = 0.0;     // half-width of the carriageway, m
    double spartitraffico = 0.0; // median, m
    double banchinaSx = 0.0;     // shoulders, m
    double banchinaDx = 0.0;
    double vMax = 0.0;           // design speeds, km/h
    double vMin = 0.0;
    double vIniz = 0.0;
    double vFin = 0.0;
    bool asino = false;          // crowned carriageway
};

// One item of the category list and the values choosing it sets.
struct TRoadCategory {
    const char *text;
    double semiCarreg, spartitraffico, banchina, marciapiede, vMax, vMin, allCurva;
};

inline constexpr int kRoadCategoryCount = 16;
inline constexpr int kDefaultRoadCategory = 6;
// The items of the list, in order. The texts are the stored ones, blanks included; the last
// ("SENZA CATEGORIA") is shown translated and takes the values of the default item.
const std::array<TRoadCategory, kRoadCategoryCount> &RoadCategories();
// The road type code of a category text: "CATEGORIA A " 1 .. "CATEGORIA F " 6,
// "CATEGORIA F-EX." 7, -1 for none. The blank after the letter keeps the F-EX. items out of 6.
std::int32_t RoadTypeOfCategory(const QString &text);
// What choosing item `item` (shown as `itemText`) sets: the description, the item's widths and
// speeds (the last item those of the default item), the speeds at both ends = the maximum,
// footways and widening from the table, the crown flag set.
TRoadAttributes CategoryValues(int item, const QString &itemText);

// The attributes as the file holds them.
struct TStoredRoadAttributes {
    TRoadAttributes values;
    bool exists = false;  // ESISTEREC@: the section was saved once
    int position = -1;    // POSIZIONELISTASTRADE@
};

QString RoadAttributesSection(const QString &axisName);
// A missing file, section or key reads as its default (0, false, -1).
TStoredRoadAttributes LoadRoadAttributes(const QString &fileName, const QString &axisName);
// Erases the section and writes every key in the file's order; CATEGSTRADA@ is the road type of
// the chosen category's text, -1 when none is chosen (position below 0).
void SaveRoadAttributes(const QString &fileName, const QString &axisName, const TRoadAttributes &values, int position,
                        const QString &categoryText);

} // namespace alignment
