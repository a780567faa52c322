/*
 * Builds the messages about how far a stored model covers a piece of work, and shows them in
 * dialogs. ConfirmModelCoverage comes before the computation: it lets full coverage pass silently,
 * refuses work wholly off the model with the words of noneText, and asks about partial work with
 * those of partText. ShowWithoutGround comes after it and reports what was left as it was. Lists
 * of names are shortened by NamesText, and phrases pass through txCoverage before their values are
 * filled in.
 */
#include "terrain/forms/ModelCoverageDialogs.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/mie_routine.h"
#include "platform/widgets/dialogs.h"

namespace terrain {

namespace dialogs = platform::dialogs;

namespace {

// The Italian phrase is translated with its %1 marks still in it, and callers fill them
// afterwards. Changing a phrase, even its spacing, changes what TranslateText is given.
QString txCoverage(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}

// Adding 0.5 before the truncating cast rounds to the nearest whole number, so 2.9999 gives 3 and
// not 2. This holds only for values of zero or more.
QString count(double v)
{
    return QString::number(static_cast<long long>(v + 0.5));
}

// The work as the refusal says it: nothing of it on the model.
QString noneText(const TModelCoverage &c)
{
    using W = TModelCoverage::TWork;
    // There is no default, so a kind of work without a case ends in the empty string below and the
    // refusal gives no reason. A new kind needs a case here and in partText.
    switch (c.work) {
    case W::Sections:
        return txCoverage("nessuna delle sezioni scelte (%1) lo incontra").arg(count(c.total));
    case W::SectionOrigins:
        return txCoverage("nessuna delle sezioni scelte (%1) vi ha l'origine").arg(count(c.total));
    case W::Axis:
        return txCoverage("l'asse %1 (%2 m) non lo incontra").arg(c.name, foundation::FloatToText3(c.total));
    case W::Area:
        return txCoverage("il modello %1 (%2 mq) non vi cade").arg(c.name, foundation::FloatToText3(c.total));
    case W::Slopes:
        return txCoverage("nessuna scarpata dei vertici della sagoma (%1) lo incontra").arg(count(c.total));
    }
    return QString();
}

// The sections whose origin lies off the model: how many of the chosen, and which.
QString originsText(const QString &how, const TModelCoverage &c, const QStringList &names)
{
    // One arg call with all three values replaces the marks in a single pass. Chained calls would
    // scan the inserted text again, and a section named "%2" would be taken for a mark.
    return txCoverage("sezioni con l'origine fuori: %1 di %2 (%3)").arg(how, count(c.total), NamesText(names));
}

// The work as the question says it: how much of it lies off the model, and which.
QString partText(const TModelCoverage &c)
{
    using W = TModelCoverage::TWork;
    switch (c.work) {
    // Only the groups that have names are mentioned. The number wholly outside comes from
    // c.outside, while the other two are the lengths of their own lists.
    case W::Sections: {
        QStringList parts;
        if (!c.outsideNames.isEmpty())
            parts << txCoverage("sezioni fuori: %1 di %2 (%3)").arg(count(c.outside), count(c.total), NamesText(c.outsideNames));
        if (!c.partlyNames.isEmpty())
            parts << txCoverage("sezioni in parte fuori: %1 di %2 (%3)")
                         .arg(QString::number(c.partlyNames.size()), count(c.total), NamesText(c.partlyNames));
        if (!c.originNames.isEmpty())
            parts << originsText(QString::number(c.originNames.size()), c, c.originNames);
        return parts.join(QStringLiteral("; "));
    }
    case W::SectionOrigins:
        return originsText(count(c.outside), c, c.outsideNames);
    // The stretches are turned into text first so that NamesText can shorten them like names:
    // beyond twelve, the rest are only counted.
    case W::Axis: {
        QStringList stretches;
        for (const auto &[from, to] : c.outsideStretches)
            stretches << txCoverage("da %1 a %2").arg(foundation::FloatToText3(from), foundation::FloatToText3(to));
        return txCoverage("asse %1 fuori per %2 m di %3 (%4)").arg(c.name, foundation::FloatToText3(c.outside), foundation::FloatToText3(c.total), NamesText(stretches));
    }
    case W::Area:
        // Singular and plural are whole phrases, so each is translated by itself. Only exactly 1
        // takes the singular; 0 takes the plural.
        return (c.pointsOutside == 1 ? txCoverage("modello %1 fuori per %2 mq di %3, con %4 punto di %5")
                                     : txCoverage("modello %1 fuori per %2 mq di %3, con %4 punti di %5"))
            .arg(c.name, foundation::FloatToText3(c.outside), foundation::FloatToText3(c.total), QString::number(c.pointsOutside), QString::number(c.points));
    case W::Slopes:
        return txCoverage("vertici della sagoma con la scarpata fuori: %1 di %2").arg(count(c.outside), count(c.total));
    }
    return QString();
}

} // namespace

// With the default limit of 12, twelve names are all listed, while 15 give the first 12 and then
// "e altre 3". An empty list gives an empty string.
QString NamesText(const QStringList &names, int most)
{
    if (names.size() <= most)
        return names.join(QStringLiteral(", "));
    return names.mid(0, most).join(QStringLiteral(", ")) + QStringLiteral(", ")
        + txCoverage("e altre %1").arg(QString::number(names.size() - most));
}

bool ConfirmModelCoverage(QWidget *parent, const QString &modelFile, const TModelCoverage &coverage)
{
    // Tested before None, so coverage that answers true to both goes on without a message.
    if (coverage.Whole())
        return true;
    if (coverage.None()) {
        dialogs::showError(parent, txCoverage("Il modello %1 non copre il lavoro: %2.").arg(modelFile, noneText(coverage)) + QStringLiteral("\n")
                                       + txCoverage("Non è stato calcolato né salvato nulla."));
        return false;
    }
    const QString text = txCoverage("Il modello %1 copre solo una parte del lavoro: %2.").arg(modelFile, partText(coverage))
        + QStringLiteral("\n") + txCoverage("Continuare calcolando la sola parte sul modello ?");
    // Only Yes lets the computation go on; any other result of the box counts as a stop.
    return dialogs::messageBox(parent, text, txCoverage("Modello numerico"), dialogs::Icon::Question, dialogs::Yes | dialogs::No) == dialogs::Yes;
}

void ShowWithoutGround(QWidget *parent, const QString &modelFile, TModelCoverage::TWork work, const TModelResult &result)
{
    if (result.withoutGround.isEmpty() && result.levelKept.isEmpty())
        return;
    using W = TModelCoverage::TWork;
    QString text;
    switch (work) {
    case W::Axis:
        text = txCoverage("Profilo dell'asse %1 non calcolato dal modello %2: %3.").arg(NamesText(result.withoutGround), modelFile, result.reason)
            + QStringLiteral("\n") + txCoverage("Il profilo salvato resta com'era.");
        break;
    case W::SectionOrigins:
        text = txCoverage("Quote calcolate dal modello %1: %2 di %3.")
                   .arg(modelFile, QString::number(result.computed), QString::number(result.chosen))
            + QStringLiteral("\n")
            + txCoverage("Senza quota dal modello (%1), lasciate come erano: %2.").arg(result.reason, NamesText(result.withoutGround));
        break;
    // Any work without a case above lands here too. The two lists are checked separately, so
    // either line can appear without the other.
    default:
        text = txCoverage("Sezioni calcolate dal modello %1: %2 di %3.")
                   .arg(modelFile, QString::number(result.computed), QString::number(result.chosen));
        if (!result.withoutGround.isEmpty())
            text += QStringLiteral("\n")
                + txCoverage("Senza terreno dal modello (%1), lasciate come erano: %2.").arg(result.reason, NamesText(result.withoutGround));
        if (!result.levelKept.isEmpty())
            text += QStringLiteral("\n")
                + txCoverage("Senza quota all'origine dal modello (il terreno calcolato non vi arriva), quota lasciata com'era: %1.")
                      .arg(NamesText(result.levelKept));
        break;
    }
    // The result count decides only the kind of dialog: 1 computed of 10 gives a warning, 0 of 10
    // an error, with the text built the same way.
    if (result.computed > 0)
        dialogs::showWarning(parent, text);
    else
        dialogs::showError(parent, text);
}

} // namespace terrain
