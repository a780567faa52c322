// What follows from the stations and their readings: the points book computed from every reading,
// the station network solved from reciprocal readings, the survey scheme and the links between
// stations drawn in the CAD drawing.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace survey {

class TPointBook;
class TStationList;
class TReadingBook;

// What the computations ask of the window that runs them.
struct TNetworkHost {
    std::function<void(const QString &text)> status;        // the progress window's message
    std::function<void(int position, int maximum)> progress; // its bar
    std::function<void()> processMessages;
    std::function<void(const QString &message)> error;       // an error box
    std::function<void(const QString &message)> information; // an information box
};

// How the points book's window takes part: emptied with a new drawing, fitted onto its fiducial
// points, drawn. An empty member does it on the book alone (no fit).
struct TPointBookSteps {
    std::function<void()> clear;
    std::function<void()> rotoTranslate;
    std::function<void()> draw;
    // Every point is in the book (before the fit and the drawing, which show their own
    // progress): the computation's progress ends.
    std::function<void()> computed;
};

// Puts every station and the target of every reading (other than a station) into the points
// book, averaging repeated points pairwise, then fits the survey onto its fiducial points and
// draws the book. The readings book is left empty.
void ComputePointBook(TStationList &stations, TReadingBook &readings, TPointBook &book,
                      const TPointBookSteps &steps, const TNetworkHost &host);

struct TNetworkResult {
    bool ran = false;       // false: no origin
    QStringList unlinked;   // stations never reached
    QString message;        // the final box's text
};

// Solves the stations linked to the origin row by reciprocal readings, pass after pass, and saves
// the stations list. A station whose step from its neighbour has no horizontal length is left as
// it was and named among the unlinked ones.
TNetworkResult SolveStationNetwork(TStationList &stations, TReadingBook &readings, int origin,
                                   const TNetworkHost &host);

// Draws every active station (positive number) with its readings and, unless told not to (a plan
// drawn again without writing), saves the drawing as the project's "Rilievo" DXF, which joins
// the server's list of DXF files.
void DrawSurveyScheme(TStationList &stations, TReadingBook &readings, const TNetworkHost &host, bool saveDrawing = true);

// Draws the chain of fiducial readings (layer 3) and a line between each two stations of which
// the earlier one reads the later one (layer 19), at the points book's coordinates.
void DrawStationLinks(TStationList &stations, TReadingBook &readings, const TPointBook &book,
                      const TNetworkHost &host);

} // namespace survey
