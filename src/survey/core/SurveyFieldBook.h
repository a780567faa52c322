// The program's own field book: '|'-separated station lines (kind 1) and reading lines (kind 2)
// with CR LF line ends. Every acquisition path (recorders, serial captures, the tacheometer
// input, handheld ".EWR" files) ends in this format; the stations and readings editors read it.
#pragma once

#include "foundation/core/SurveyRecords.h"

#include <QString>

namespace foundation {
class TmParser;
}

namespace survey {

// Companion file extensions of the survey intake, appended to the project base path.
inline constexpr char FieldBookExtension[] = ".$XX";
inline constexpr char TacheometerGridExtension[] = ".$$T";
inline constexpr char SerialCaptureExtension[] = ".$C$";

// A new station as the recorder import starts it: empty name and comment, height 0,
// temperature 20, pressure 760, position and orientation 0.
foundation::TSurveyStation FieldBookStationDefaults();
// A new reading as the recorder import starts it: zenith 100, everything else 0 or empty.
foundation::TSurveyReading FieldBookReadingDefaults();

// A text as it goes into a field: cut to 255 characters; a '|' would be read as a separator
// and shift every later field, so it becomes a blank.
QString FieldBookText(const QString &text);

// "1|name|h|t|p|E|N|Q|azimuth|comment": reals with 3 decimals, the azimuth with 5; the line
// ends with the '|' after the azimuth when there is no comment.
QString FieldBookStationLine(const foundation::TSurveyStation &station);
// "2|name|Hz|zenith|slope|prism|code|description|".
QString FieldBookReadingLine(const foundation::TSurveyReading &reading);
// The station line of the tacheometer input: "1|NAME|h|20|760|0.000|0.00|0.00|0.00|".
QString TacheometerStationLine(const QString &name, double instrumentHeight);

// The kind of the line split last (field 0 as an integer), 0 when it does not read.
int FieldBookLineKind(const foundation::TmParser &parser);
// The station of a split kind-1 line: name, the eight reals of fields 2..8, the comment.
// False when any real does not read.
bool ReadFieldBookStation(const foundation::TmParser &parser, foundation::TSurveyStation &station);
// The reading of a split kind-2 line: name, fields 2..5 reals, field 6 the code, field 7 the
// description (kept from `reading` when empty). A code above lastCode becomes 0. False when a
// number does not read.
bool ReadFieldBookReading(const foundation::TmParser &parser, int lastCode, foundation::TSurveyReading &reading);

} // namespace survey
