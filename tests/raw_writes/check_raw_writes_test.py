#!/usr/bin/env python3
"""The check of raw file writes (scripts/check_raw_writes.py) on small source trees: each case is
one file's text under src/, and the problems the check must report for it (their kinds, by line),
or none."""

import importlib.util
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
module_def = importlib.util.spec_from_file_location("check_raw_writes", os.path.join(HERE, "..", "..", "scripts", "check_raw_writes.py"))
check_raw_writes = importlib.util.module_from_spec(module_def)
module_def.loader.exec_module(check_raw_writes)

# (path under src/, text, expected: list of (line, fragment of the problem)).
CASES = [
    # Raw writers, each caught.
    ("survey/core/a.cpp", 'void f(const QString &p) { QFile::remove(p); }\n', [(1, "QFile static")]),
    ("survey/core/b.cpp", '#include <QSaveFile>\nQSaveFile out(p);\n', [(1, "QSaveFile"), (2, "QSaveFile")]),
    ("survey/core/c.cpp", 'QFile f(p);\nf.open(QIODevice::WriteOnly\n       | QIODevice::Truncate);\n', [(2, "open for writing")]),
    ("survey/core/d.cpp", 'if (std::rename(a, b) != 0) {}\nstd::remove(QFile::encodeName(p).constData());\n',
     [(1, "std::rename"), (2, "std::remove")]),
    ("survey/core/e.cpp", 'FILE *f = fopen(name, "ab");\n::unlink(path);\nstd::ofstream out(name);\n',
     [(1, "fopen"), (2, "system call"), (3, "stream")]),
    ("survey/core/f.cpp", 'image.save(name, "BMP");\nQDir(folder).removeRecursively();\n', [(1, "image save"), (2, "QDir member")]),
    # What is no file write: reads, memory, algorithms, comments, names alike.
    ("survey/core/g.cpp",
     'QFile f(p);\nf.open(QIODevice::ReadOnly);\nQBuffer b;\nb.open(QIODevice::ReadWrite);\nimage.save(&b, "BMP");\n'
     'v.erase(std::remove(v.begin(), v.end(), 0), v.end());\n// QFile::remove(p) in a comment\n'
     'painter.save();\nvoid T::rename(const QString &to);\nentry.rename(a, b);\nFILE *r = fopen(name, "rb");\n',
     []),
    # The file layer itself is free.
    ("platform/core/safefile.cpp", '::rename(a, b);\n::unlink(p);\n', []),
    # Allowances: a named reason on the line or the line above; an unknown reason, or a marker on
    # no raw write, fails.
    ("survey/core/h.cpp", 'QFile log(p); log.open(QIODevice::Append); // raw-write: log\n'
                          '// raw-write: device\nconst int fd = ::open(dev, O_RDWR);\n', []),
    ("survey/core/i.cpp", 'QFile::remove(p); // raw-write: project\n', [(1, "QFile static"), (1, "names no allowed reason")]),
    ("survey/core/j.cpp", 'int x = 0; // raw-write: log\n', [(1, "marks no raw write")]),
]


def run_case(rel, text):
    with tempfile.TemporaryDirectory() as src:
        path = os.path.join(src, rel)
        os.makedirs(os.path.dirname(path))
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        saved = check_raw_writes.PENDING
        check_raw_writes.PENDING = []
        try:
            return check_raw_writes.check(src)
        finally:
            check_raw_writes.PENDING = saved


def main():
    failures = []
    for rel, text, expected in CASES:
        problems = run_case(rel, text)
        found = []
        for line, fragment in expected:
            hit = [p for p in problems if p.startswith(f"src/{rel}:{line}:") and fragment in p]
            if not hit:
                failures.append(f"{rel}: expected line {line} '{fragment}', got {problems}")
            found += hit
        extra = [p for p in problems if p not in found]
        if extra:
            failures.append(f"{rel}: unexpected {extra}")
    # A pending entry that matches nothing is reported, so that the list only shrinks.
    with tempfile.TemporaryDirectory() as src:
        saved = check_raw_writes.PENDING
        check_raw_writes.PENDING = [("shell/x.cpp", "QFile::remove(f);", "pending: test")]
        try:
            problems = check_raw_writes.check(src)
        finally:
            check_raw_writes.PENDING = saved
        if not any("matches no line" in p for p in problems):
            failures.append(f"a stale pending entry was not reported: {problems}")
    for f in failures:
        print(f)
    print(f"check_raw_writes_test: {len(CASES) + 1} cases, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
