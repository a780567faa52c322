#!/usr/bin/env python3
"""Reads the siblings' binary exchange files field by field and checks them against tables.

Runs a test executable with TVX_SIBLING_FILES_OUT naming an empty folder, so that its scenario
tests write their files there, then compares each folder of the tables' root with the folder of
the same name the tests made: the same set of files, and every byte of every file as its table
says.

A table is "<file name>.txt", one line a field:  offset  type  value
  i16 / i32          little-endian signed integer
  f32 / f64          little-endian IEEE real; the value is rounded to the type before comparing
  text N "..."       N bytes of Windows-1252 text, blank-padded
  blank N / zero N   N bytes of 32 / of 0
  f32*K v, i16*K v   K fields of the same value
Offsets run on without gaps from 0 to the file's end. '#' starts a comment.
"""
import argparse
import os
import shlex
import struct
import subprocess
import sys
import tempfile

SCALARS = {"i16": "<h", "i32": "<i", "f32": "<f", "f64": "<d"}


def same_real(fmt, got, want):
    return struct.pack(fmt, got) == struct.pack(fmt, want)


def check_file(data, table_path):
    """Returns a list of faults of one file against its table."""
    faults = []
    pos = 0
    name = os.path.basename(table_path)[:-4]
    with open(table_path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            words = shlex.split(line, comments=True)
            if not words:
                continue
            where = "%s line %d" % (name, number)
            offset = int(words[0])
            kind = words[1]
            if offset != pos:
                faults.append("%s: offset %d, expected %d" % (where, offset, pos))
                pos = offset
            count = 1
            if "*" in kind:
                kind, times = kind.split("*")
                count = int(times)
            if kind in SCALARS:
                fmt = SCALARS[kind]
                size = struct.calcsize(fmt)
                want = float(words[2]) if kind[0] == "f" else int(words[2])
                for k in range(count):
                    if pos + size > len(data):
                        faults.append("%s: file ends at %d" % (where, len(data)))
                        return faults
                    (got,) = struct.unpack_from(fmt, data, pos)
                    ok = same_real(fmt, got, want) if kind[0] == "f" else got == want
                    if not ok:
                        faults.append("%s: at %d %s %r, expected %r" % (where, pos, kind, got, want))
                    pos += size
            elif kind in ("blank", "zero"):
                size = int(words[2]) * count
                want = (b" " if kind == "blank" else b"\0") * size
                if data[pos:pos + size] != want:
                    faults.append("%s: at %d %d bytes %r, expected %s" % (where, pos, size, data[pos:pos + size], kind))
                pos += size
            elif kind == "text":
                size = int(words[2])
                text = words[3].encode("cp1252")[:size]
                want = text + b" " * (size - len(text))
                if data[pos:pos + size] != want:
                    faults.append("%s: at %d text %r, expected %r" % (where, pos, data[pos:pos + size], want))
                pos += size
            else:
                faults.append("%s: unknown type %s" % (where, kind))
    if pos != len(data):
        faults.append("%s: %d bytes, the table covers %d" % (name, len(data), pos))
    return faults


def check_folder(made, tables):
    faults = []
    wanted = sorted(f[:-4] for f in os.listdir(tables) if f.endswith(".txt"))
    got = sorted(os.listdir(made)) if os.path.isdir(made) else []
    if wanted != got:
        faults.append("%s: files %s, expected %s" % (os.path.basename(made), got, wanted))
    for name in wanted:
        path = os.path.join(made, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                faults += ["%s/%s" % (os.path.basename(made), x) for x in check_file(f.read(), os.path.join(tables, name + ".txt"))]
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--filter", required=True)
    parser.add_argument("--tables", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as out:
        env = dict(os.environ, TVX_SIBLING_FILES_OUT=out, QT_QPA_PLATFORM="offscreen")
        run = subprocess.run([args.binary, "--gtest_filter=" + args.filter], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True)
        if run.returncode != 0:
            print(run.stdout)
            print("the scenario tests failed")
            return 1
        faults = []
        scenarios = sorted(d for d in os.listdir(args.tables) if os.path.isdir(os.path.join(args.tables, d)))
        for scenario in scenarios:
            faults += check_folder(os.path.join(out, scenario), os.path.join(args.tables, scenario))
        for fault in faults:
            print(fault)
        print("%d folders checked, %d faults" % (len(scenarios), len(faults)))
        return 1 if faults or not scenarios else 0


if __name__ == "__main__":
    sys.exit(main())
