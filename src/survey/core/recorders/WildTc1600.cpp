// The Wild TC1600 files: GSI words whose remark carries the station and the sighting.
#include "survey/core/recorders/Fields.h"
#include "survey/core/recorders/Parsers.h"

#include <algorithm>

namespace survey::recorders {

// Turns each record that begins with an 11 word into a reading, and opens a station when the
// remark names one. What a remark sets is declared outside the loop, so later records without a
// remark go on using the last sighting, flag and prism height.
bool wildTc1600(TRecorderConverter &c)
{
    bool numeric = false;
    int stationNumber = 0;
    int counter = 0;
    int sighted = 0;
    int flag = 0;
    double prism = 0.0;
    for (qsizetype li = 0; li < c.input.size(); ++li) {
        c.step(static_cast<int>(li));
        std::vector<TGsiWord> words;
        for (const QString &w : c.input.at(li).split(u' ', Qt::SkipEmptyParts))
            words.push_back(SplitGsiWord(w));
        if (words.empty() || words[0].index != QLatin1String("11")) {
            // A record of GSI words of another kind is a record not used; a line that is no
            // GSI word is named.
            const bool gsiWord = !words.empty() && words[0].word.size() >= 15 && (words[0].word.at(6) == u'+' || words[0].word.at(6) == u'-');
            if (gsiWord)
                c.Unused(UnusedRecordText);
            else
                c.Skip(UnrecognisedLineText);
            continue;
        }
        if (words.size() > 5 && words[5].index == QLatin1String("71")) {
            // The first seven characters of the word are its index and sign. The remark 45030210
            // gives height 45, station 3, sighted station 2, flag 1 and prism digit 0; a field
            // that is missing or not a number reads as 0.
            const QString remark = words[5].word.mid(7).trimmed();
            const int h = remark.mid(0, 2).toInt();
            const int st = remark.mid(2, 2).toInt();
            sighted = remark.mid(4, 2).toInt();
            flag = remark.mid(6, 1).toInt();
            const int g = remark.mid(7, 1).toInt();
            // Once a flag of 1 is met, names stay numeric to the end of the input: station 3 is
            // called 300, not S3.
            if (flag == 1)
                numeric = true;
            // A shorter remark has no prism digit and leaves the height as it was; digit 0 gives
            // 2.15.
            if (remark.size() >= 8)
                prism = g + 2.15;
            if (st >= 1) {
                stationNumber = st;
                c.StartStation();
                c.station.name = numeric ? QString::number(st * 100) : QStringLiteral("S") + QString::number(st);
                // The two digits are hundredths added to 1, so 45 gives 1.45.
                c.station.instrumentHeight = h / 100.0 + 1.0;
                c.WriteStationLine();
                counter = 0;
            }
        }
        // Counted before the numbers are checked, so a skipped record still uses up a point
        // number. With numeric names, the second point of station 3 is 302.
        ++counter;
        if (std::any_of(words.begin(), words.end(), [](const TGsiWord &w) {
                for (const char *measure : {"21", "22", "31", "32", "33", "87"})
                    if (w.index == QLatin1String(measure))
                        return !GsiValueReads(w.value);
                return false;
            })) {
            c.Skip(UnreadableNumbersText);
            continue;
        }
        c.StartReading();
        c.reading.prismHeight = prism;
        double hd = 0.0;
        for (const TGsiWord &w : words) {
            const QString &i = w.index;
            if (i == QLatin1String("11")) {
                if (sighted > 0) {
                    c.reading.pointName = numeric ? QString::number(sighted * 100) : QStringLiteral("S") + QString::number(sighted);
                    // A sighted station is named by its own number, so the point number is given
                    // back.
                    --counter;
                } else if (flag == 9) {
                    c.reading.pointName = QStringLiteral("PF") + QString::number(GsiInteger(w.value));
                    --counter;
                } else if (numeric)
                    c.reading.pointName = QString::number(stationNumber * 100 + counter);
                else
                    c.reading.pointName = QString::number(GsiInteger(w.value));
            } else if (i == QLatin1String("21"))
                c.reading.horizontalReading = GsiAngle(w);
            else if (i == QLatin1String("22"))
                c.reading.zenith = GsiAngle(w);
            else if (i == QLatin1String("31"))
                c.reading.slopeDistance = GsiLength(w);
            else if (i == QLatin1String("32")) {
                hd = GsiLength(w);
                slopeFromHd(c, hd);
            } else if (i == QLatin1String("33")) {
                // hd is filled only by a 32 word earlier in the same record, so the order of the
                // words matters here.
                if (hd > 0.001)
                    slopeFromHdDh(c, hd, GsiLength(w));
                else
                    c.reading.zenith = 100.0;
            } else if (i == QLatin1String("87")) {
                // Kept for the records that follow, until another 87 word or a remark of eight
                // characters replaces it.
                prism = GsiLength(w);
                c.reading.prismHeight = prism;
            }
        }
        c.WriteReadingLine();
    }
    return c.finish();
}

} // namespace survey::recorders
