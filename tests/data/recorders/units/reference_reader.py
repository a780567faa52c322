#!/usr/bin/python3
"""An independent reading of field-recorder files, written from the formats' public
descriptions (see docs/decisions.md, "Field recorders and the serial port"). It never calls
the program: it prints what a file says in gon and metres, one line per set-up and reading:

    S name instrument_height E N Q orientation_gon
    R name horizontal_gon zenith_gon slope_m target_height_m
    REFUSED unit-text
    NOT_SEXAGESIMAL line

A declared sexagesimal angle (DDD.MMSS) whose minutes or seconds are 60 or more is no such
angle: the file is refused at its line (from 1).

Usage: reference_reader.py FAMILY FILE [FAMILY FILE ...], FAMILY one of sdr, nikonraw, gts,
gts7, geodimeter, gsi. With more than one file each file's lines follow a line "FILE path".
"""
import math
import sys

US_FOOT = 1200.0 / 3937.0
FOOT = 0.3048
LINE = [0]  # the line being read (from 1), named when an angle is refused


class NotSexagesimal(Exception):
    pass


def dms_dot(v):
    """DDD.MMSS (minutes and seconds after the point) to decimal degrees."""
    sign = -1.0 if v < 0 else 1.0
    text = "%.8f" % abs(v)
    whole, frac = text.split(".")
    frac = (frac + "0000")[:8]
    minutes, seconds = int(frac[0:2]), float(frac[2:4] + "." + frac[4:])
    if minutes >= 60 or seconds >= 60.0:
        raise NotSexagesimal()
    deg = int(whole) + minutes / 60.0 + seconds / 3600.0
    return sign * deg


def to_gon(v, unit):
    if unit == "gon":
        return v
    if unit == "deg":
        return v * 400.0 / 360.0
    if unit == "dms":
        return dms_dot(v) * 400.0 / 360.0
    if unit == "dmspacked":
        return dms_dot(v / 10000.0) * 400.0 / 360.0
    if unit == "mil":
        return v * 400.0 / 6400.0
    raise ValueError(unit)


def to_m(v, unit):
    return v * {"m": 1.0, "ft": FOOT, "usft": US_FOOT}[unit]


class Out:
    def __init__(self):
        self.lines = []

    def station(self, name, hi, e=0.0, n=0.0, q=0.0, orientation=0.0):
        self.lines.append("S %s %.6f %.6f %.6f %.6f %.6f" % (name, hi, e, n, q, orientation))

    def reading(self, name, hz, zen, sd, hp):
        self.lines.append("R %s %.7f %.7f %.6f %.6f" % (name, hz, zen, sd, hp))

    def refuse(self, unit):
        self.lines = ["REFUSED " + unit]


def polar(st, e, n, q, hp):
    """What a station (E, N, Q, instrument height) measures to a target at E, N, Q with a
    target of height hp: horizontal angle from north, clockwise, zenith angle, slope."""
    de, dn = e - st[0], n - st[1]
    dz = (q + hp) - (st[2] + st[3])
    hd = math.hypot(de, dn)
    hz = math.atan2(de, dn) * 200.0 / math.pi
    if hz < 0:
        hz += 400.0
    zen = math.atan2(hd, dz) * 200.0 / math.pi
    return hz, zen, math.hypot(hd, dz)


# --- Sokkia SDR33: fixed columns; header unit flags at columns 41 (angles 1 deg, 2 gon,
# 4 mil), 42 (distances 1 m, 2 ft), 45 (coordinates 1 NEZ, 2 ENZ).
def sdr(lines, out):
    ang, dist, enz, horizon = "gon", "m", False, False
    long_fields = False
    th = 0.0
    st = (0.0, 0.0, 0.0, 0.0)

    def cols(line, pieces):
        return [line[a - 1:b].strip() for a, b in pieces]

    for LINE[0], line in enumerate(lines, 1):
        kind = line[:4]
        if kind.startswith("00"):
            long_fields = line[4:9] == "SDR33"
            if len(line) >= 45:
                a, d, o = line[40], line[41], line[44]
                if a not in "124" or d not in "12" or o not in "12":
                    out.refuse("SDR " + line[40:46])
                    return
                # Degrees are decimal degrees (201.27666667 is 201 deg 16' 36").
                ang = {"1": "deg", "2": "gon", "4": "mil"}[a]
                dist = {"1": "m", "2": "ft"}[d]
                enz = o == "2"
        elif kind.startswith("01"):
            horizon = len(line) >= 51 and line[50] == "2"
        elif kind.startswith("02"):
            w = 16 if long_fields else 10
            f = cols(line, [(5, 20), (21, 36), (37, 52), (53, 68), (69, 84)] if long_fields else
                      [(5, 8), (9, 18), (19, 28), (29, 38), (39, 48)])
            a, b, q, hi = (float(x) for x in f[1:5])
            n, e = (b, a) if enz else (a, b)
            name = f[0].lstrip("0") or "0" if f[0].isdigit() else f[0]
            st = (to_m(e, dist), to_m(n, dist), to_m(q, dist), to_m(hi, dist))
            out.station(name, st[3], st[0], st[1], st[2])
            del w
        elif kind.startswith("03"):
            f = cols(line, [(5, 20)] if long_fields else [(5, 14)])
            th = to_m(float(f[0]), dist)
        elif kind in ("08TP", "08KI"):
            f = cols(line, [(5, 20), (21, 36), (37, 52), (53, 68)] if long_fields else
                     [(5, 8), (9, 18), (19, 28), (29, 38)])
            a, b, q = float(f[1]), float(f[2]), float(f[3])
            n, e = (b, a) if enz else (a, b)
            name = f[0].lstrip("0") or "0" if f[0].isdigit() else f[0]
            hz, zen, sd = polar(st, to_m(e, dist), to_m(n, dist), to_m(q, dist), th)
            out.reading(name, hz, zen, sd, th)
        elif kind.startswith("09"):
            f = cols(line, [(5, 20), (21, 36), (37, 52), (53, 68), (69, 84)] if long_fields else
                     [(5, 8), (9, 12), (13, 22), (23, 32), (33, 42)])
            sd = to_m(float(f[2]), dist) if f[2] else 0.0
            zen = to_gon(float(f[3]), ang)
            if horizon:
                zen = 100.0 - zen
            name = f[1].lstrip("0") or "0" if f[1].isdigit() else f[1]
            out.reading(name, to_gon(float(f[4]), ang), zen, sd, th)


# --- Nikon RAW v2.00: comma separated records; units in the CO header comments.
def nikon(lines, out):
    ang, dist, horizon, bs = "gon", "m", False, ""
    # "DDDMMSS" values are written with a point: 268.2305 is 268 deg 23' 05".
    angles = {"gons": "gon", "gon": "gon", "grads": "gon", "ddd.mmss": "dms", "dddmmss": "dms",
              "degrees": "deg", "decimal degrees": "deg", "mils": "mil"}
    dists = {"metres": "m", "meters": "m", "feet": "ft", "international feet": "ft", "us feet": "usft",
             "us survey feet": "usft"}

    def shot(name, ht, sd, ha, va, face2):
        hz, zen = to_gon(float(ha), ang), to_gon(float(va), ang)
        if horizon:
            zen = 100.0 - zen
        if face2 and zen > 200.01:
            zen = 400.0 - zen
            hz = hz - 200.0 if hz > 200.0 else hz + 200.0
        out.reading(name, hz, zen, to_m(float(sd), dist) if sd else 0.0, to_m(float(ht), dist))

    for LINE[0], line in enumerate(lines, 1):
        f = line.split(",")
        k = f[0].upper()
        if k == "CO" and ":" in f[1]:
            key, value = (x.strip() for x in f[1].split(":", 1))
            if key.lower() == "angle units":
                if value.lower() not in angles:
                    out.refuse(f[1].strip())
                    return
                ang = angles[value.lower()]
            elif key.lower() == "dist units":
                if value.lower() not in dists:
                    out.refuse(f[1].strip())
                    return
                dist = dists[value.lower()]
            elif key.lower() == "zero va":
                horizon = value.lower().startswith("horiz")
        elif k == "ST":
            bs = f[3]
            out.station(f[1], to_m(float(f[5]), dist))
        elif k == "SS":
            shot(f[1], f[2], f[3], f[4], f[5], False)
        elif k in ("CP", "SO"):
            shot(f[1], f[3], f[4], f[5], f[6], False)
        elif k in ("F1", "F2", "BS"):
            name = f[1] or bs
            if name:
                shot(name, f[2], f[3], f[4], f[5], k == "F2")
        elif k == "BKB":
            out.reading(f[1] or bs, to_gon(float(f[3]), ang), 100.0, 0.0, 0.0)


# --- Topcon GTS tagged stream: _'station _(comment _)height _+point _ measurement _*code
# _,target height; measurement ?<dist>m|f<zenith>+<hz>g|d (R: horizontal distance).
def gts(lines, out):
    blocks = [(n, l.strip("\x02\x03\x04 \r\n")) for n, l in enumerate(lines, 1)]
    blocks = [(n, b) for n, b in blocks if b]
    framed = all(len(b) >= 4 and b[-4:].isdigit() and int(b[-4]) == i % 10 for i, (n, b) in enumerate(blocks))
    text, starts = "", []
    for n, b in blocks:
        starts.append((len(text), n))
        text += b[:-4] if framed else b
    tokens = []
    i = text.find("_")
    while 0 <= i < len(text) - 1:
        tag = text[i + 1]
        end = text.find({"'": "_(", "(": "_)"}.get(tag, "_"), i + 2)
        if end < 0:
            end = len(text)
        tokens.append((tag, text[i + 2:end].strip(), max(n for at, n in starts if at <= i)))
        i = end if end < len(text) else -1
    # Heights are in the distance unit of the measurements (m or f after the distance).
    hunit = "m"
    for tag, value, n in tokens:
        if tag == " " and value:
            letters = [ch for ch in value[1:] if ch.isalpha()]
            hunit = "ft" if letters and letters[0] == "f" else "m"
            break
    station, reading = None, None

    def flush():
        nonlocal reading
        if reading is not None:
            out.reading(*reading)
        reading = None

    for tag, value, LINE[0] in tokens:
        if tag == "'":
            flush()
            station = [value, 0.0]
        elif tag == ")" and station is not None:
            station[1] = to_m(float(value), hunit)
        elif tag == "+":
            if station is not None:
                out.station(station[0], station[1])
                station = None
            flush()
            reading = [value, 0.0, 100.0, 0.0, 0.0]
        elif tag == " " and reading is not None and value:
            mode, rest = value[0], value[1:]
            j = next(k for k, ch in enumerate(rest) if ch.isalpha())
            dist = int(rest[:j]) / 1000.0
            if rest[j] not in "mf":
                out.refuse("GTS " + rest[j])
                return
            dist = to_m(dist, "m" if rest[j] == "m" else "ft")
            rest = rest[j + 1:]
            p = rest.index("+")
            zen_raw = int(rest[:p])
            rest = rest[p:]
            j = next(k for k, ch in enumerate(rest) if ch.isalpha())
            hz_raw, unit = int(rest[:j]), rest[j]
            if unit == "g":
                zen, hz = zen_raw / 10000.0, hz_raw / 10000.0
            elif unit == "d":
                zen, hz = to_gon(zen_raw, "dmspacked"), to_gon(hz_raw, "dmspacked")
            else:
                out.refuse("GTS " + unit)
                return
            if mode == "R":
                dist = dist / math.sin(zen * math.pi / 200.0)
            reading[1:4] = [hz, zen, dist]
        elif tag == "," and reading is not None:
            reading[4] = to_m(float(value), hunit)
    flush()


# --- Topcon GTS-7: "UNITS M,D"; STN name,hi; SS name,ht; SD hz,zen,sd.
def gts7(lines, out):
    ang, dist, pending = "gon", "m", None
    for LINE[0], line in enumerate(lines, 1):
        f = [x.strip() for x in line.split(",")]
        if f[0].startswith("UNITS"):
            d, a = f[0][5:].strip().upper(), f[1].upper()
            if d not in ("M", "F") or a not in ("G", "D"):
                out.refuse(line.strip())
                return
            dist = "m" if d == "M" else "ft"
            ang = "gon" if a == "G" else "dms"
        elif f[0].startswith("STN"):
            out.station(f[0][3:].strip(), to_m(float(f[1]), dist))
        elif f[0].startswith("SS") or f[0].startswith("BS"):
            pending = (f[0][2:].strip(), to_m(float(f[1]), dist))
        elif f[0].startswith("SD") and pending:
            out.reading(pending[0], to_gon(float(f[0][2:]), ang), to_gon(float(f[1]), ang),
                        to_m(float(f[2]), dist), pending[1])
            pending = None
        elif f[0].startswith("HV") and pending:
            # Angles only (a backsight without a distance).
            out.reading(pending[0], to_gon(float(f[0][2:]), ang), to_gon(float(f[1]), ang), 0.0, pending[1])
            pending = None


# --- Geodimeter job files: label=value; 2 station, 62 its reference object, 5 point; 3 IH,
# 6 SH, 7 HA (24 when 7 is absent; 17 face II), 8 VA (25; 18 face II), 9 SD, 10 VD, 11 HD,
# 21 the circle reading on the reference object, 23 units (angle digit, distance digit),
# 37 north, 38 east, 39 height of the block's point.
def geodimeter(lines, out):
    ang, dist = "gon", "m"
    rows = []
    for n, line in enumerate(lines, 1):
        if line.startswith("*,"):
            line = line[2:]
        if "=" in line:
            label, value = line.split("=", 1)
            rows.append((n, int(label), value.strip()))
    # Every name's position in the file (its first block that has north and east).
    where, name, block = {}, None, {}
    for n, label, value in rows + [(0, 5, "")]:
        if label in (2, 5, 62):
            if name is not None and 37 in block and 38 in block:
                where.setdefault(name, (block[38], block[37], block.get(39, 0.0)))
            name, block = value, {}
        elif label in (37, 38, 39):
            block[label] = float(value)

    station, point = None, None

    def end_station():
        nonlocal station
        s, station = station, None
        if s is None:
            return
        at = s["at"] if 37 in s["at"] and 38 in s["at"] else None
        at = (at[38], at[37], at.get(39, 0.0)) if at else where.get(s["name"])
        e, nn, q = (to_m(v, dist) for v in at) if at else (0.0, 0.0, 0.0)
        o = 0.0
        ro = s["ro_at"] if 37 in s["ro_at"] and 38 in s["ro_at"] else None
        ro = (ro[38], ro[37]) if ro else (where.get(s["ro"]) if s["ro"] else None)
        if at and ro and 21 in s and (ro[0], ro[1]) != (at[0], at[1]):
            az = math.atan2(ro[0] - at[0], ro[1] - at[1]) * 200.0 / math.pi
            o = (az - s[21]) % 400.0
        out.station(s["name"], s.get(3, 0.0), e, nn, q, o)

    def end_point():
        nonlocal point
        p, point = point, None
        if p is None:
            return
        hz = p.get(7, p.get(24))
        if hz is None and 17 in p:
            hz = p[17] - 200.0 if p[17] >= 200.0 else p[17] + 200.0
        zen = p.get(8, p.get(25))
        if zen is None and 18 in p:
            zen = 400.0 - p[18] if p[18] > 200.0 else p[18]
        if hz is None and zen is None and 9 not in p and 11 not in p:
            return
        hz = 0.0 if hz is None else hz
        if 9 in p:
            sd, zen = p[9], 100.0 if zen is None else zen
        elif 11 in p and 10 in p and p[11] > 0.001:
            sd = math.hypot(p[11], p[10])
            zen = 100.0 - math.atan(p[10] / p[11]) * 200.0 / math.pi
        elif 11 in p and zen is not None and zen > 1.0:
            sd = p[11] / math.sin(zen * math.pi / 200.0)
        elif 11 in p:
            sd, zen = p[11], 100.0  # planimetric: horizontal angle and distance
        else:
            sd, zen = 0.0, 100.0 if zen is None else zen
        out.reading(p["name"], hz, zen, sd, p.get(6, 0.0))

    target = None
    for LINE[0], label, value in rows:
        if label == 23:
            if len(value) < 2 or value[0] not in "1234" or value[1] not in "12":
                out.refuse("23=" + value)
                return
            ang = {"1": "gon", "2": "dms", "3": "deg", "4": "mil"}[value[0]]
            dist = "m" if value[1] == "1" else "ft"
        elif label == 2:
            end_point()
            station = {"name": value, "at": {}, "ro": None, "ro_at": {}}
            target = station["at"]
        elif label == 62 and station is not None:
            station["ro"] = value
            target = station["ro_at"]
        elif label == 3 and station is not None:
            station[3] = to_m(float(value), dist)
        elif label == 21 and station is not None:
            station[21] = to_gon(float(value), ang)
        elif label == 5:
            end_station()
            end_point()
            point = {"name": value}
            target = None
        elif label in (37, 38, 39) and target is not None:
            target[label] = float(value)
        elif point is not None and label in (7, 17, 24, 8, 18, 25):
            point[label] = to_gon(float(value), ang)
        elif point is not None and label in (6, 9, 10, 11):
            point[label] = to_m(float(value), dist)
    end_point()


# --- Leica GSI: words of 16 (GSI-8) or 24 (GSI-16) characters; index in characters 1-2,
# unit digit in character 6, sign and value from character 7.
def gsi(lines, out):
    def value(word):
        word = word.lstrip("*")
        return word[:2], word[5], word[6:]

    def number(v):
        return int(v[0] + (v[1:].lstrip("0") or "0"))

    def length(u, v):
        n = number(v)
        return {"0": n / 1000.0, "1": n / 1000.0 * FOOT, "6": n / 10000.0, "7": n / 10000.0 * FOOT,
                "8": n / 100000.0}.get(u, n / 1000.0)

    def angle(u, v):
        n = number(v)
        if u == "3":
            return n / 100000.0 * 400.0 / 360.0
        if u == "4":
            return dms_dot(n / 100000.0) * 400.0 / 360.0
        if u == "5":
            return n / 10000.0 * 400.0 / 6400.0
        return n / 100000.0

    th = 0.0
    for LINE[0], line in enumerate(lines, 1):
        words = [value(w) for w in line.split()]
        if not words:
            continue
        idx = [w[0] for w in words]
        if idx[0] == "11" and set(idx) & {"84", "85", "86"} and not set(idx) & {"21", "22", "31", "32"}:
            # A set-up: the station's coordinates on a line that measures nothing.
            d = {w[0]: w for w in words}
            at = [length(d[k][1], d[k][2]) if k in d else 0.0 for k in ("84", "85", "86")]
            if "87" in d:
                th = length(d["87"][1], d["87"][2])
            hi = length(d["88"][1], d["88"][2]) if "88" in d else 0.0
            out.station(d["11"][2][1:].lstrip("0").strip(), hi, *at)
        elif idx[0] == "41" and "42" in idx and "43" in idx:
            d = {w[0]: w for w in words}
            info = d["43"][2]
            hi = float(info.lstrip("+0") or "0") if "." in info else length(d["43"][1], info)
            out.station(d["42"][2][1:].lstrip("0").strip(), hi)
        elif idx[0] == "11" and len(idx) > 1 and idx[1] == "21":
            name, hz, zen, sd, hd = "", 0.0, 100.0, 0.0, None
            for i, u, v in words:
                if i == "11":
                    name = v[1:].lstrip("0").strip()
                elif i == "21":
                    hz = angle(u, v)
                elif i == "22":
                    zen = angle(u, v)
                    if zen > 200.01:
                        zen = 400.0 - zen
                        hz = hz - 200.0 if hz > 200.0 else hz + 200.0
                elif i == "31":
                    sd = length(u, v)
                elif i == "32":
                    hd = length(u, v)
                    if zen > 1.0:
                        sd = hd / math.sin(zen * math.pi / 200.0)
                elif i == "87":
                    th = length(u, v)
            out.reading(name, hz, zen, sd, th)


FAMILIES = {"sdr": sdr, "nikonraw": nikon, "gts": gts, "gts7": gts7, "geodimeter": geodimeter, "gsi": gsi}

def read(family, path):
    with open(path, "rb") as f:
        text = f.read().replace(b"\x00", b"").decode("cp1252", errors="replace")
    lines = [l.strip(" \t\r\x02\x03\x04") for l in text.replace("\r\n", "\n").replace("\r", "\n").split("\n")]
    o = Out()
    try:
        FAMILIES[family](lines, o)
    except NotSexagesimal:
        return ["NOT_SEXAGESIMAL %d" % LINE[0]]
    return o.lines


if __name__ == "__main__":
    pairs = list(zip(sys.argv[1::2], sys.argv[2::2]))
    for family, path in pairs:
        if len(pairs) > 1:
            print("FILE " + path)
        print("\n".join(read(family, path)))
