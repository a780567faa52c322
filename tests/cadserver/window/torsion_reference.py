#!/usr/bin/env python3
"""Second, independent implementation of the boundary-element section constants.

Reads JSON lines {"name", "contours": [{"x": [...], "y": [...], "hole": bool}], "got": {...}}
where got holds the values the CAD server computed (keys as in the result record, plus "nodes").
Computes the same constants here, from the method's formulas (numpy, the linear system solved by
LAPACK), and prints one line per value that differs by more than 1e-8 relative (1e-9 absolute
for values near 0). With --print the values are printed instead (JSON lines). Exits 1 on any
difference.
"""
import json
import math
import sys

import numpy as np

NU = 0.12 / 1.12
ELEMENT = 3.0


def signed_area(xs, ys):
    m = len(xs)
    return sum(xs[j] * ys[(j + 1) % m] - xs[(j + 1) % m] * ys[j] for j in range(m)) / 2


def normal(dx, dy, hole):
    L = math.hypot(dx, dy)
    if L == 0:
        return L, 0.0, 0.0
    return (L, -dy / L, dx / L) if hole else (L, dy / L, -dx / L)


def edges(contours):
    """Every edge of every contour: (x_j, y_j, x_k, y_k, L, a, b, hole)."""
    out = []
    for xs, ys, hole in contours:
        m = len(xs)
        for j in range(m):
            k = (j + 1) % m
            L, a, b = normal(xs[k] - xs[j], ys[k] - ys[j], hole)
            out.append((xs[j], ys[j], xs[k], ys[k], L, a, b, hole))
    return out


def section(raw):
    contours = []
    for c in raw:
        xs, ys = list(map(float, c["x"])), list(map(float, c["y"]))
        if len(xs) < 3:
            continue
        if signed_area(xs, ys) < 0:
            xs.reverse()
            ys.reverse()
        contours.append((xs, ys, bool(c.get("hole", False))))
    if not contours:
        return None

    num_x = den_x = num_y = den_y = 0.0
    for xj, yj, xk, yk, L, a, b, _ in edges(contours):
        num_x += L * b * (xj * (2 * yj + yk) + xk * (2 * yk + yj)) / 3
        den_x += (yj + yk) * L * b
        num_y += L * a * (yj * (2 * xj + xk) + yk * (2 * xk + xj)) / 3
        den_y += (xj + xk) * L * a
    xg, yg = num_x / den_x, num_y / den_y
    contours = [([x - xg for x in xs], [y - yg for y in ys], h) for xs, ys, h in contours]

    A = Ixx = Iyy = Ixy = per = 0.0
    for xj, yj, xk, yk, L, a, b, hole in edges(contours):
        if not hole:
            per += L
        A += L * ((yj + yk) * b + (xj + xk) * a) / 4
        Ixx += L * a * (xj * (3 * yj**2 + 2 * yj * yk + yk**2) + xk * (yj**2 + 2 * yj * yk + 3 * yk**2)) / 12
        Iyy += L * b * (yj * (3 * xj**2 + 2 * xj * xk + xk**2) + yk * (xj**2 + 2 * xj * xk + 3 * xk**2)) / 12
        Ixy += L * (b * (2 * (yj**2 * xj + yk**2 * xk) + (xj + xk) * (yj + yk) ** 2)
                    + a * (2 * (xj**2 * yj + xk**2 * yk) + (yj + yk) * (xj + xk) ** 2)) / 48

    if Iyy - Ixx != 0:
        th = math.atan(2 * Ixy / (Iyy - Ixx)) / 2
    else:
        th = math.pi / 4 if Ixy > 0 else (-math.pi / 4 if Ixy < 0 else 0.0)
    Iu = (Ixx + Iyy) / 2 + (Ixx - Iyy) / 2 * math.cos(2 * th) - Ixy * math.sin(2 * th)
    Iv = (Ixx + Iyy) / 2 - (Ixx - Iyy) / 2 * math.cos(2 * th) + Ixy * math.sin(2 * th)
    s, c = math.sin(th), math.cos(th)
    uv = [([-x * s + y * c for x, y in zip(xs, ys)], [-x * c - y * s for x, y in zip(xs, ys)], h) for xs, ys, h in contours]
    wx = Iu / max(abs(u) for us, _, _ in uv for u in us)
    wy = Iv / max(abs(v) for _, vs, _ in uv for v in vs)

    # Nodes: each vertex followed by the division points of its edge.
    px, py, cid, starts = [], [], [], []
    for ci, (us, vs, h) in enumerate(uv):
        starts.append(len(px))
        m = len(us)
        for j in range(m):
            k = (j + 1) % m
            parts = round(math.hypot(us[k] - us[j], vs[k] - vs[j]) / ELEMENT) + 1  # halves to even
            for t in range(parts):
                px.append(us[j] + (us[k] - us[j]) * t / parts)
                py.append(vs[j] + (vs[k] - vs[j]) * t / parts)
                cid.append(ci)
    starts.append(len(px))
    N = len(px)
    prv, nxt = [0] * N, [0] * N
    for ci in range(len(uv)):
        a0, a1 = starts[ci], starts[ci + 1]
        for g in range(a0, a1):
            prv[g] = a1 - 1 if g == a0 else g - 1
            nxt[g] = a0 if g == a1 - 1 else g + 1
    P = np.array([px, py]).T
    el = np.zeros(N)
    en = np.zeros((N, 2))
    for q in range(N):
        L, a, b = normal(px[nxt[q]] - px[q], py[nxt[q]] - py[q], uv[cid[q]][2])
        el[q], en[q] = L, (a, b)

    gauss = [-1 / math.sqrt(3), 1 / math.sqrt(3)]
    n1 = [(1 - g) / 2 for g in gauss]
    n2 = [(1 + g) / 2 for g in gauss]
    G = [n1[i] * P + n2[i] * P[nxt] for i in range(2)]  # Gauss points of each element q -> q+

    H = np.zeros((N, N))
    B1, B2, B3 = np.zeros(N), np.zeros(N), np.zeros(N)
    for p in range(N):
        X = P[p]
        dp = np.zeros(N)
        dm = np.zeros(N)
        lnr = []
        for i in range(2):
            d = G[i] - X
            r2 = (d * d).sum(axis=1)
            with np.errstate(divide="ignore", invalid="ignore"):
                f = (d * en).sum(axis=1) / r2
                lnr.append(0.5 * np.log(r2))
            dp += n1[i] * f
            dm += n2[i] * f
        Dp = dp.copy()
        Dm = dm[prv].copy()
        Cu = sum(G[i][:, 0] ** 2 * lnr[i] for i in range(2))
        Cv = sum(G[i][:, 1] ** 2 * lnr[i] for i in range(2))
        E1 = sum(n1[i] * lnr[i] for i in range(2))
        E2 = sum(n2[i] * lnr[i] for i in range(2))
        # Singular neighbours on the same contour.
        q = p
        up, vp = P[p]
        uq, vq = P[nxt[p]]
        l = el[p]
        Dp[q] = Dm[q] = 0
        Cu[q] = 2 / 3 * math.log(l) * (up**2 + up * uq + uq**2) - (11 * up**2 + 5 * up * uq + 2 * uq**2) / 9
        Cv[q] = 2 / 3 * math.log(l) * (vp**2 + vp * vq + vq**2) - (11 * vp**2 + 5 * vp * vq + 2 * vq**2) / 9
        E1[q], E2[q] = math.log(l) - 1.5, math.log(l) - 0.5
        q = prv[p]
        uq, vq = P[q]
        l = el[q]
        d = P[q] - X
        Dp[q] = 2 * (d @ en[q]) / (d @ d)
        Cu[q] = 2 / 3 * math.log(l) * (uq**2 + uq * up + up**2) - (2 * uq**2 + 5 * uq * up + 11 * up**2) / 9
        Cv[q] = 2 / 3 * math.log(l) * (vq**2 + vq * vp + vp**2) - (2 * vq**2 + 5 * vq * vp + 11 * vp**2) / 9
        E1[q], E2[q] = math.log(l) - 0.5, math.log(l) - 1.5
        q = nxt[p]
        d = P[q] - X
        Dm[q] = 2 * (d @ en[p]) / (d @ d)
        H[p] = (el[prv] * Dm + el * Dp) / 2
        al, be = en[:, 0], en[:, 1]
        B1[p] = (el * al * (Cu - NU * Cv) / (4 * Iu)).sum()
        B2[p] = (el * be * (Cv - NU * Cu) / (4 * Iv)).sum()
        B3[p] = (el * ((P[:, 1] * al - P[:, 0] * be) * E1 + (P[nxt, 1] * al - P[nxt, 0] * be) * E2) / 4).sum()
        H[p, p] -= H[p].sum() - H[p, p]

    def qf(a, b):
        return 3 * a * a + 2 * a * b + b * b

    w, s1, s2, s3, s4 = (np.zeros(N) for _ in range(5))
    for p in range(N):
        u, v = P[p]
        um, vm = P[prv[p]]
        uq, vq = P[nxt[p]]
        lm, (am, bm) = el[prv[p]], en[prv[p]]
        lp, (ap, bp) = el[p], en[p]
        w[p] = (lm * ((2 * u + um) * bm - (2 * v + vm) * am) + lp * ((2 * u + uq) * bp - (2 * v + vq) * ap)) / 3
        s1[p] = lm * am * (qf(u, um) + NU * qf(v, vm)) + lp * ap * (qf(u, uq) + NU * qf(v, vq))
        s2[p] = lm * bm * (qf(v, vm) + NU * qf(u, um)) + lp * bp * (qf(v, vq) + NU * qf(u, uq))
        s3[p] = lm * bm * qf(v, vm) + lp * bp * qf(v, vq)
        s4[p] = lm * am * qf(v, vm) + lp * ap * qf(v, vq)

    sol = np.linalg.solve(H[: N - 1, : N - 1], np.array([B1[: N - 1], B2[: N - 1], B3[: N - 1]]).T)
    phi1, phi2, omega = (np.append(sol[:, i], 0.0) for i in range(3))
    J = Iu + Iv + (w * omega).sum()

    T1 = T2 = T3 = T4 = cx = cy = cxy = 0.0
    for uj, vj, uk, vk, L, a, b, _ in edges(uv):
        T1 += L * b * (vj * (4 * uj**3 + 3 * uj**2 * uk + 2 * uj * uk**2 + uk**3) + vk * (uj**3 + 2 * uj**2 * uk + 3 * uj * uk**2 + 4 * uk**3)) / 20
        R = (3 * uj * uk + uj**2 + 6 * uk**2) * vk**2 + (4 * uj * uk + 3 * uj**2 + 3 * uk**2) * vj * vk + (3 * uj * uk + 6 * uj**2 + uk**2) * vj**2
        T2 += L * b * R / 60
        T3 += L * a * R / 60
        T4 += L * a * (uj * (4 * vj**3 + 3 * vj**2 * vk + 2 * vj * vk**2 + vk**3) + uk * (vj**3 + 2 * vj**2 * vk + 3 * vj * vk**2 + 4 * vk**3)) / 20
        U5 = (uj**3 + uk**3) * (uj**2 + uj * uk + uk**2) / 3
        V5 = (vj**3 + vk**3) * (vj**2 + vj * vk + vk**2) / 3
        U3V2 = ((4 * vj * vk + vj**2 + 10 * vk**2) * uk**3 + (4 * vj * vk + 10 * vj**2 + vk**2) * uj**3) / 30 + (
            uk**2 * uj * (2 * vj * vk + vj**2 + 2 * vk**2) + uj**2 * uk * (2 * vj * vk + 2 * vj**2 + vk**2)) / 10
        V3U2 = ((4 * uj * uk + uj**2 + 10 * uk**2) * vk**3 + (4 * uj * uk + 10 * uj**2 + uk**2) * vj**3) / 30 + (
            vk**2 * vj * (2 * uj * uk + uj**2 + 2 * uk**2) + vj**2 * vk * (2 * uj * uk + 2 * uj**2 + uk**2)) / 10
        cx += L * (a * (5 * NU * U3V2 - 7 * U5) + NU * b * (3 * NU * V5 - 5 * V3U2))
        cy += L * (b * (5 * NU * V3U2 - 7 * V5) + NU * a * (3 * NU * U5 - 5 * U3V2))
        cxy += L * (a * (V3U2 - NU * V5) + b * (U3V2 - NU * U5))
    xt = -(T3 - NU * T1) / (2 * Iv) + (w * phi2).sum() / 2
    yt = -(T2 - NU * T4) / (2 * Iu) - (w * phi1).sum() / 2
    far = max(math.hypot(u - xt, v - yt) for us, vs, _ in uv for u, v in zip(us, vs))
    return {
        "Xg": xg, "Yg": yg, "theta": th, "A": A, "Iu": Iu, "Iv": Iv, "J": J,
        "Chix": A * (cx / (120 * Iu * Iu) + (s1 * phi1).sum() / (24 * Iu)),
        "Chiy": A * (cy / (120 * Iv * Iv) + (s2 * phi2).sum() / (24 * Iv)),
        "Chixy": A * (-cxy / (24 * Iu * Iv) + (s4 * phi2 / (24 * Iu) + s3 * phi1 / (24 * Iv)).sum()),
        "Xt": xt, "Yt": yt, "Wx": wx, "Wy": wy, "Wt": J / far, "perimeter": per, "nodes": N,
    }


def main():
    show = "--print" in sys.argv
    failures = 0
    for line in sys.stdin:
        if not line.strip():
            continue
        case = json.loads(line)
        ref = section(case["contours"])
        if show:
            print(json.dumps({"name": case.get("name"), **ref}))
            continue
        got = case["got"]
        scale = max(abs(ref["Iu"]), abs(ref["Iv"]))
        for key, want in ref.items():
            have = got[key]
            # Values that should be 0 (a product term, a centre on an axis) are judged against
            # the size of the section.
            tol = 1e-8 * abs(want) + (1e-9 if key not in ("Chixy", "Xt", "Yt", "theta") else 1e-9 * max(1.0, math.sqrt(math.sqrt(scale))))
            if not abs(have - want) <= tol:
                print(f"{case.get('name')}: {key} {have!r} != {want!r}")
                failures += 1
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
