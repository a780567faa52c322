// The structure under (or around) a viaduct or tunnel section: the deck, or the tunnel's floor
// slab, inner outline and lining, with the guard rails of their sidewalks. Drawn with the
// structure's own sidewalks (and tunnel shoulders) in place of the template's.
#pragma once

#include "sections/core/TemplateFitting.h"

#include <QString>
#include <vector>

namespace sections {

// CAD layer of a tunnel's lining and of the deck's block.
inline constexpr int kTunnelLiningLayer = 23;
inline constexpr int kDeckBlockLayer = 7;

// Nothing unless the section is a viaduct (kind 5).
std::vector<TDrawItem> DrawViaduct(const TTemplateFitting &f);
// Nothing unless the section is a tunnel (kind 6). When an arched section is lower than half
// its width the arch is left out and `problem` (if given) receives the translated message; the
// slab and guard rails are drawn all the same.
std::vector<TDrawItem> DrawTunnel(const TTemplateFitting &f, QString *problem = nullptr);
// A guard rail on each sidewalk at least 0.1 wide, with the values in force in `f`.
std::vector<TDrawItem> DrawDeckGuardRails(const TTemplateFitting &f);

} // namespace sections
