// Between the safe writes and the file sets: the names a save of this process holds, which the
// clean-up of killed saves leaves alone.
#pragma once

#include <QByteArray>

namespace platform {

void markLiveName(const QByteArray &name);
void unmarkLiveName(const QByteArray &name);

} // namespace platform
