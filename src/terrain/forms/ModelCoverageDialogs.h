// What the user is told about the work a computation from a stored model is given: how much of
// it lies off the model before anything is stored, and what got no ground afterwards. Every
// command that computes from a model (sections, axis levels, profiles, volumes, the 3D models'
// slopes and volumes) goes through here.
#pragma once

#include "terrain/core/ModelCoverage.h"

#include <QString>

class QWidget;

namespace terrain {

// Before anything is computed or stored from the model in `modelFile`. Work wholly off the
// model is refused in words naming it (false); work partly off it is said, counted and asked
// about ("Sì" goes on with the part on the model; "No" stops: false); work wholly on it goes on
// without a word.
bool ConfirmModelCoverage(QWidget *parent, const QString &modelFile, const TModelCoverage &coverage);

// After it: the sections, origins or profile that got no ground from the model are named, with
// the reason and how many were computed (an error when none was), and so are the sections whose
// computed ground misses their origin (their level there kept); nothing is shown when every one
// got its ground and its level.
void ShowWithoutGround(QWidget *parent, const QString &modelFile, TModelCoverage::TWork work, const TModelResult &result);

// The names, at most `most` of them, then how many more.
QString NamesText(const QStringList &names, int most = 12);

} // namespace terrain
