#!/usr/bin/env python3
"""Checks that every folder under src/ includes only the folders and Qt modules its layer may use.

Every target exports the whole src/ folder as an include path, so the compiler lets any layer
include any header and only the link (late, and not always) catches a wrong one. This check reads
every #include under src/, maps it to the folder (or Qt module) it names and fails with the list
of lines that break the layer graph below. The table is the one place the graph is written down;
docs/decisions.md explains it.

Usage: check_layers.py [--src DIR] [--qt-headers DIR]
"""

import argparse
import os
import re
import subprocess
import sys

# Folder -> (folders it may include directly, Qt modules it links itself). Each folder may also
# include itself and, transitively, whatever the folders it may include may include: the same
# closure as the libraries' links. An entry naming a header (".h") allows that header alone, for a
# layer that implements an interface declared elsewhere without linking its library. A file belongs to the longest folder of the table holding it;
# a file in no folder of the table is itself an error, so a new folder is added here first.
LAYERS = {
    "platform/core": ([], ["QtCore"]),
    "platform/widgets": (["platform/core"], ["QtGui", "QtWidgets", "QtPrintSupport"]),
    "foundation/core": (["platform/core"], ["QtCore"]),
    # The shared controls and windows show their texts through the translation client.
    "foundation/widgets": (["foundation/core", "platform/widgets", "drawing/widgets", "cadserver/api"], ["QtWidgets"]),
    "drawing/core": (["foundation/core", "platform/core"], ["QtGui"]),
    "drawing/widgets": (["drawing/core", "platform/widgets"], ["QtWidgets"]),
    # The translator module implements the translator interface; it links no drawing library.
    "drawing/translator": (["platform/core", "drawing/core/INRPTranslator.h"], ["QtCore"]),
    "alignment/core": (["foundation/core", "drawing/core"], []),
    "alignment/forms": (["alignment/core", "foundation/widgets", "drawing/widgets", "cadserver/api"],
                        ["QtWidgets"]),
    "sections/core": (["alignment/core", "foundation/core", "drawing/core"], []),
    "sections/forms": (["sections/core", "foundation/widgets", "drawing/widgets", "cadserver/api"],
                       ["QtWidgets"]),
    "terrain/core": (["sections/core", "alignment/core", "foundation/core", "drawing/core", "cadserver/api"], []),
    "terrain/forms": (["terrain/core", "foundation/widgets", "drawing/widgets", "cadserver/api"],
                      ["QtWidgets"]),
    "survey/core": (["terrain/core", "foundation/core", "drawing/core"], ["QtSerialPort"]),
    "survey/forms": (["survey/core", "foundation/widgets", "drawing/widgets", "cadserver/api"],
                     ["QtWidgets"]),
    # The main program and its layers reach the CAD server through its interface headers only.
    "shell": (["alignment/forms", "sections/forms", "terrain/forms", "survey/forms",
               "foundation/widgets", "drawing/widgets", "cadserver/api", "platform/widgets"],
              ["QtWidgets", "QtPrintSupport"]),
    "app": (["shell"], []),
    "cadserver/api": (["platform/core"], []),
    # The engine draws on the painter it is given: QtGui, never QtWidgets.
    "cadserver/engine": (["drawing/core", "platform/core"], ["QtGui"]),
    # The window sends the client the event-channel codes of the interface headers.
    # It asks its numbers through the shared number fields and dialogs of foundation/widgets.
    "cadserver/window": (["cadserver/engine", "drawing/widgets", "platform/widgets", "cadserver/api",
                          "foundation/widgets"],
                         ["QtWidgets", "QtPrintSupport", "QtSvg", "QtOpenGLWidgets"]),
    "cadserver/automation": (["cadserver/window", "cadserver/engine", "cadserver/api"], []),
}

# What each Qt module brings with it.
QT_MODULE_DEPENDS = {
    "QtCore": [],
    "QtGui": ["QtCore"],
    "QtWidgets": ["QtGui"],
    "QtPrintSupport": ["QtWidgets"],
    "QtSvg": ["QtGui"],
    "QtOpenGL": ["QtGui"],
    "QtOpenGLWidgets": ["QtOpenGL", "QtWidgets"],
    "QtSerialPort": ["QtCore"],
}

SOURCE_EXTENSIONS = (".h", ".hpp", ".cpp", ".cc", ".cxx")
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def closure(start, edges):
    seen, todo = set(), list(start)
    while todo:
        item = todo.pop()
        if item in seen:
            continue
        seen.add(item)
        todo.extend(edges(item))
    return seen


def allowed_tables():
    folders, modules = {}, {}
    for folder in LAYERS:
        reach = closure([folder], lambda f: LAYERS[f][0] if f in LAYERS else [])
        folders[folder] = reach
        own = set()
        for f in reach:
            own.update(LAYERS[f][1] if f in LAYERS else [])
        modules[folder] = closure(own, lambda m: QT_MODULE_DEPENDS.get(m, []))
    return folders, modules


def layer_of(relpath):
    """The table's longest folder holding the src-relative path, or None."""
    parts = relpath.split("/")[:-1]
    while parts:
        key = "/".join(parts)
        if key in LAYERS:
            return key
        parts.pop()
    return None


def strip_comments(text):
    """The text with comments blanked out (line breaks kept), strings and characters left alone."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c == "/" and i + 1 < n and text[i + 1] == "/":
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif c == "/" and i + 1 < n and text[i + 1] == "*":
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def find_qt_headers(given):
    candidates = [given] if given else []
    try:
        q = subprocess.run(["qmake6", "-query", "QT_INSTALL_HEADERS"], capture_output=True,
                           text=True, check=False)
        candidates.append(q.stdout.strip())
    except OSError:
        pass
    candidates.append("/usr/include/x86_64-linux-gnu/qt6")
    for c in candidates:
        if c and os.path.isdir(os.path.join(c, "QtCore")):
            return c
    return None


def qt_header_index(root):
    """Header name -> Qt module, from the installed module folders."""
    index = {}
    for module in sorted(os.listdir(root)):
        path = os.path.join(root, module)
        if not module.startswith("Qt") or not os.path.isdir(path):
            continue
        index.setdefault(module, module)  # the module's own all-in-one header
        for name in os.listdir(path):
            index.setdefault(name, module)
    return index


def qt_module_of(target, index):
    head = target.split("/", 1)[0]
    if "/" in target and head.startswith("Qt"):
        return head
    return index.get(target)


def check(src, qt_root):
    problems = [f"scripts/check_layers.py: {layer} lists {dep}, which is no layer and no header "
                f"under src/" for layer, (deps, _) in LAYERS.items() for dep in deps
                if dep not in LAYERS and not os.path.isfile(os.path.join(src, dep))]
    folders, modules = allowed_tables()
    qt_index = qt_header_index(qt_root) if qt_root else {}
    for dirpath, dirnames, filenames in os.walk(src):
        dirnames.sort()
        for name in sorted(filenames):
            if not name.endswith(SOURCE_EXTENSIONS):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            layer = layer_of(rel)
            if layer is None:
                problems.append(f"src/{rel}: its folder is in no layer of scripts/check_layers.py")
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                text = strip_comments(f.read())
            for lineno, line in enumerate(text.split("\n"), 1):
                m = INCLUDE_RE.match(line)
                if not m:
                    continue
                problem = judge(m.group(1), m.group(2), dirpath, src, layer, folders[layer],
                                modules[layer], qt_index)
                if problem:
                    problems.append(f"src/{rel}:{lineno}: #include {m.group(1)}{m.group(2)}"
                                    f"{'>' if m.group(1) == '<' else chr(34)}: {problem}")
    return problems


def judge(delim, target, dirpath, src, layer, allowed, qt_allowed, qt_index):
    base = os.path.basename(target)
    # Files generated from the folder's own forms and classes.
    if delim == '"' and re.fullmatch(r"(ui_.+\.h|moc_.+\.cpp|.+\.moc)", base):
        return None
    local = os.path.normpath(os.path.join(dirpath, target))
    from_src = os.path.normpath(os.path.join(src, target))
    resolved = None
    if delim == '"' and os.path.isfile(local):
        resolved = local
    elif os.path.isfile(from_src):
        resolved = from_src
    if resolved is not None:
        rel = os.path.relpath(resolved, src).replace(os.sep, "/")
        if rel.startswith("../"):
            return "reaches outside src/"
        target_layer = layer_of(rel)
        if target_layer is None:
            return "names a folder in no layer"
        if target_layer not in allowed and rel not in allowed:
            return f"{layer} may not include {target_layer}"
        return None
    if delim == '"':
        return "no such file under src/ (write project headers as folder/layer/name.h)"
    module = qt_module_of(target, qt_index)
    if module is not None and module not in qt_allowed:
        return f"{layer} may not use {module}"
    return None


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--src", default=os.path.join(here, "..", "src"))
    parser.add_argument("--qt-headers", default=None, help="the folder holding QtCore/, QtGui/, ...")
    args = parser.parse_args()
    qt_root = find_qt_headers(args.qt_headers)
    if qt_root is None:
        print("check_layers: Qt's header folder not found (give --qt-headers)", file=sys.stderr)
        return 2
    problems = check(os.path.abspath(args.src), qt_root)
    if problems:
        print(f"{len(problems)} include(s) break the layer graph:")
        for p in problems:
            print("  " + p)
        return 1
    print("every include keeps to the layer graph")
    return 0


if __name__ == "__main__":
    sys.exit(main())
