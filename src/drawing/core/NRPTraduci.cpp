// The translation client's state and the calls it makes on the translator.
#include "drawing/core/NRPTraduci.h"

namespace drawing {

QString TranslateText(const QString &message)
{
    return message;
}

void TranslateStrings(QStringList *list)
{
    (void)list;
}

} // namespace drawing
