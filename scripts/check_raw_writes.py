#!/usr/bin/env python3
"""Fails on a file written, renamed or removed in src/ beside the file layer.

Every write, rename or removal of a project file goes through the safe writes and the file set of
platform/core (StagedFile and commitStagedFiles, writeTextLines, writeFileAtomic, writeTextFamily,
removeFile, FileSet): they keep what a file was until the user's action ends well, put it back
when it does not, and journal it against a kill. A QFile opened for writing, a QSaveFile, a
QFile::remove or a std::rename elsewhere escapes all of that without a word. This check reads
every source file under src/ outside src/platform/ and lists each such call.

A write that is no project file's may stay raw with a marker comment on its line (or on the line
above it) naming one of the reasons of ALLOWED_REASONS: `// raw-write: log` and the like. A
marker with another reason, or on a line that holds no raw write, fails too, so that an allowance
never outlives the write it was made for. Files another change is still moving onto the layer are
listed in PENDING by the text of their line; an entry that matches nothing fails, so the list only
ever shrinks.

Usage: check_raw_writes.py [--src DIR]
"""

import argparse
import os
import re
import sys

# The kinds of raw write allowed, each for files that are no data of a project.
ALLOWED_REASONS = {
    "log": "the project's log: a record of the session appended line by line, no action's data",
    "settings": "the user's settings folder, shared by every project and never part of an action",
    "print": "printing's own files: a job's temporary file, a PDF the printer dialog was told to make",
    "device": "a device, not a file: the serial port of a field recorder",
    "kept": "a rename whose old and new names the open file set keeps just before it "
            "(the layer has no rename of its own yet)",
}

# Raw writes of files that another change is moving onto the layer: (file under src/, text of the
# line, why it waits). Each entry is to be removed with the change that mends its line.
PENDING = [
    # CopyFileContents truncates its destination in place. Its one caller left is the stations
    # list's upgrade of old readings names, which the program no longer runs (the opening
    # upgrades them through staged copies inside an action); only its own test calls it.
    ("foundation/core/mie_routine.cpp", "QFile::remove(target);",
     "pending: CopyFileContents removes a copy cut short raw (the stations list's unused upgrade)"),
    ("foundation/core/mie_routine.cpp", "if (!out.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered))",
     "pending: CopyFileContents truncates the destination in place (the stations list's unused upgrade)"),
]

SOURCE_SUFFIXES = (".cpp", ".h", ".hpp", ".cc", ".cxx")
# The file layer itself.
LAYER = "platform" + os.sep

MARKER = re.compile(r"//\s*raw-write:\s*([A-Za-z-]+)")

WRITE_FLAGS = re.compile(r"\b(WriteOnly|ReadWrite|Append|Truncate|NewOnly|O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_APPEND)\b")

# (kind, pattern) on the text with comments blanked.
PATTERNS = [
    ("QSaveFile", re.compile(r"\bQSaveFile\b")),
    ("QFile static", re.compile(r"\bQFile(?:Device)?::(remove|rename|copy|link|moveToTrash|resize|setPermissions)\s*\(")),
    ("QDir static", re.compile(r"\bQDir::(remove|rename|removeRecursively|rmdir|rmpath)\s*\(")),
    ("QDir member", re.compile(r"\bQDir\s*\([^;]*?\)\s*\.\s*(remove|rename|removeRecursively)\s*\(")),
    ("std::rename", re.compile(r"\bstd::rename\s*\(")),
    ("filesystem", re.compile(r"\bfilesystem::(remove|remove_all|rename|copy|copy_file|resize_file|create_symlink|"
                              r"create_hard_link|permissions)\s*\(")),
    ("system call", re.compile(r"(?<![\w.>:])(?:::)?(unlink|unlinkat|renameat2?|creat|ftruncate|truncate|mkstemps?|"
                               r"mkostemps?|linkat|symlink|symlinkat)\s*\(")),
    ("system call", re.compile(r"(?<![\w])::(remove|rename|link|rmdir)\s*\(")),
    ("stream", re.compile(r"\b(?:std::)?(?:basic_)?o?fstream\b")),
    ("image save", re.compile(r"(?:\.|->)\s*save\s*\(\s*[^)\s]")),
    ("writer", re.compile(r"\b(QImageWriter|QPdfWriter|QSvgGenerator|QSettings|QTemporaryFile|QLockFile)\b")),
    ("printer file", re.compile(r"\bsetOutputFileName\s*\(")),
]

# Words one of which a match of each kind holds.
HINTS = {
    "QSaveFile": ["QSaveFile"],
    "QFile static": ["QFile"],
    "QDir static": ["QDir::"],
    "QDir member": ["QDir"],
    "std::rename": ["std::rename"],
    "filesystem": ["filesystem::"],
    "system call": ["unlink", "rename", "creat", "truncate", "mkstemp", "mkostemp", "link", "::remove", "rmdir"],
    "stream": ["fstream"],
    "image save": ["save"],
    "writer": ["QImageWriter", "QPdfWriter", "QSvgGenerator", "QSettings", "QTemporaryFile", "QLockFile"],
    "printer file": ["setOutputFileName"],
}

# Calls whose arguments decide: a single-argument std::remove (the C library's, not the
# algorithm's), an open with a writing mode, an fopen with a writing mode.
CALLS = re.compile(r"\b(?P<head>std::remove|f(?:re|d)?open|open)\s*\(")
RECEIVER = re.compile(r"(\w+)\s*(?:\.|->)\s*$")


# A string or character literal (kept), or a comment (blanked).
TOKENS = re.compile(r'"(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\'|//[^\n]*|/\*.*?\*/', re.S)


def blank_comments(text):
    """The text with comments blanked (newlines kept), string and character literals kept."""
    def blank(m):
        t = m.group(0)
        if t.startswith("/"):
            return re.sub(r"[^\n]", " ", t)
        return t
    return TOKENS.sub(blank, text)


def arguments(text, open_paren):
    """The top-level arguments of the call whose '(' is at open_paren."""
    depth, args, start = 0, [], open_paren + 1
    for k in range(open_paren, len(text)):
        ch = text[k]
        if ch in "([{":
            depth += 1
        elif ch in ")]}":
            depth -= 1
            if depth == 0:
                args.append(text[start:k])
                return [a.strip() for a in args if a.strip()]
        elif ch == "," and depth == 1:
            args.append(text[start:k])
            start = k + 1
    return [a.strip() for a in args if a.strip()]


def findings_in(code):
    """(offset, kind) of each raw write of a comment-blanked source text."""
    found = []
    buffers = set(re.findall(r"\bQBuffer\s+(\w+)", code))
    for kind, pattern in PATTERNS:
        # Most files hold none of a pattern's words: they are not searched for it.
        if not any(word in code for word in HINTS[kind]):
            continue
        for m in pattern.finditer(code):
            # An image saved into a QBuffer (bytes the layer then writes) is no file write.
            if kind == "image save":
                args = arguments(code, code.index("(", m.start()))
                if args and args[0].lstrip("&").strip() in buffers and args[0].startswith("&"):
                    continue
            found.append((m.start(), kind))
    if "open" not in code and "std::remove" not in code:
        return sorted(set(found))
    for m in CALLS.finditer(code):
        head = m.group("head")
        args = arguments(code, m.end() - 1)
        if head.startswith("std::remove"):
            if len(args) == 1:
                found.append((m.start(), "std::remove"))
        elif re.match(r"f(re|d)?open", head):
            mode = args[1] if len(args) > 1 else ""
            if re.search(r'"[^"]*[wa+][^"]*"', mode):
                found.append((m.start(), "fopen"))
        elif (recv := RECEIVER.search(code, max(0, m.start() - 80), m.start())) and recv.group(1) in buffers:
            continue
        elif any(WRITE_FLAGS.search(a) for a in args):
            found.append((m.start(), "open for writing"))
    return sorted(set(found))


def check_file(path, rel, pending_left):
    """The problems of one file; `pending_left` loses each PENDING entry that matched."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    lines = text.split("\n")
    code = blank_comments(text)
    line_starts = [0]
    for line in lines:
        line_starts.append(line_starts[-1] + len(line) + 1)

    def line_of(offset):
        lo, hi = 0, len(line_starts) - 1
        while lo + 1 < hi:
            mid = (lo + hi) // 2
            if line_starts[mid] <= offset:
                lo = mid
            else:
                hi = mid
        return lo + 1

    markers = {}
    for number, line in enumerate(lines, 1):
        m = MARKER.search(line)
        if m:
            markers[number] = m.group(1)
    used = set()
    problems = []
    for offset, kind in findings_in(code):
        number = line_of(offset)
        line = lines[number - 1]
        marker_line = next((k for k in (number, number - 1) if k in markers), None)
        if marker_line is not None and markers[marker_line] in ALLOWED_REASONS:
            used.add(marker_line)
            continue
        pending = [p for p in PENDING if p[0] == rel and p[1] in line]
        if pending:
            for p in pending:
                pending_left.discard(p)
            continue
        problems.append(f"src/{rel}:{number}: raw file write ({kind}) beside the file layer: {line.strip()}")
    for number, reason in sorted(markers.items()):
        if reason not in ALLOWED_REASONS:
            problems.append(f"src/{rel}:{number}: 'raw-write: {reason}' names no allowed reason "
                            f"({', '.join(sorted(ALLOWED_REASONS))})")
        elif number not in used:
            problems.append(f"src/{rel}:{number}: 'raw-write: {reason}' marks no raw write")
    return problems


def check(src):
    problems = []
    pending_left = set(PENDING)
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src)
            if rel.startswith(LAYER):
                continue
            problems += check_file(path, rel.replace(os.sep, "/"), pending_left)
    for rel, text, why in sorted(pending_left):
        problems.append(f"scripts/check_raw_writes.py: the pending entry for src/{rel} ({text}) matches no line: remove it")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--src", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src"))
    args = parser.parse_args()
    problems = check(os.path.abspath(args.src))
    for p in problems:
        print(p)
    if problems:
        print(f"check_raw_writes: {len(problems)} raw file write(s): write through platform/core "
              "(StagedFile, writeFileAtomic, writeTextLines, removeFile) inside an action, or mark a "
              "write that is no project file's with one of the reasons of ALLOWED_REASONS", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
