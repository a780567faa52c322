// The parser of each recorder model but GSI, by family; ConvertRecorderFormat picks one.
#pragma once

namespace survey {
class TRecorderConverter;
}

namespace survey::recorders {

// Nikon.cpp
bool nikonStandard(TRecorderConverter &c);
bool nikonGeo(TRecorderConverter &c);
bool nikonPre(TRecorderConverter &c);
bool nikonDtm400(TRecorderConverter &c);
bool nikonRaw(TRecorderConverter &c);
// Memotop.cpp
bool memotop1(TRecorderConverter &c);
bool memotopGts700(TRecorderConverter &c);
// Pentax.cpp
bool pentaxR325(TRecorderConverter &c);
bool pentaxPcs215(TRecorderConverter &c);
// Sokkia.cpp: sokkisha1 reads readings, or with `coordinates` the points' coordinates.
bool sokkisha1(TRecorderConverter &c, bool coordinates);
bool sokkiaSdr(TRecorderConverter &c);
bool sokkisha3(TRecorderConverter &c);
bool sokkisha4(TRecorderConverter &c);
bool sokkisha5(TRecorderConverter &c);
// Geodimeter.cpp
bool geodimeter(TRecorderConverter &c);
// Topcon.cpp
bool topconMm2(TRecorderConverter &c);
bool topconScr(TRecorderConverter &c);
// Zeiss.cpp
bool zeiss50(TRecorderConverter &c);
bool zeissRec500(TRecorderConverter &c);
// Galileo.cpp
bool galileoSiscam(TRecorderConverter &c);
// WildTc1600.cpp
bool wildTc1600(TRecorderConverter &c);
// Psion.cpp
bool psion1(TRecorderConverter &c);

} // namespace survey::recorders
