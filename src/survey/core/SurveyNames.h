// What the survey's parents' names key in their files (contours, traverses, stations, offsets'
// base lines), in the register of parents' names.
#pragma once

#include <QString>

namespace survey {

// Adds the survey's entries to the register (foundation/core/NameRegister.h); again, nothing more.
void ProvideSurveyNames();

// The titles of the listings the project's archive keeps under a parent's name.
QString ContourListingTitle(const QString &contour);   // "Contorni = <name>"
QString BaseLineListingTitle(const QString &baseLine); // "SQUADRO : <name>"
QString ReadingsListingTitle(const QString &station);  // "Libretto Misure STAZ = <name>"
// The beginnings of the lines of those listings that name their parent (the contour's goes on
// with its description).
QString ContourListingHeading(const QString &contour);
QString ReadingsListingHeading(const QString &station);

} // namespace survey
