#!/bin/sh
# Checks scripts/moc-cache.pl against moc itself, in a scratch folder with a cache of its own:
#   moc-cache-test.sh <moc>
# A second call in another checkout (another path) is served from the cache and writes what moc
# writes; a changed header that the first header includes, a changed argument or another moc
# are misses; a header moc rejects is an error and stores nothing.
# Exits 77 (skipped) where no Qt headers are found.
set -eu
moc=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TVX_MOC_CACHE_DIR="$work/cache"
unset TVX_MOC_CACHE_DISABLE

fail() { echo "FAIL: $*" >&2; exit 1; }

# A checkout: src/ with a header that includes another (whose macro moc must see), build/.
checkout() {
  mkdir -p "$1/src/w" "$1/build/auto"
  cat >"$1/src/w/base.h" <<'EOF'
#pragma once
#include <QObject>
#define TVX_EXTRA_SIGNAL void extra();
EOF
  cat >"$1/src/w/thing.h" <<'EOF'
#pragma once
#include "w/base.h"
class Thing : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE int twice(int x) const { return 2 * x; }
signals:
    void changed(int value);
    TVX_EXTRA_SIGNAL
};
EOF
}
qt_includes=""
for d in /usr/include/x86_64-linux-gnu/qt6 /usr/include/qt6; do
  [ -d "$d/QtCore" ] && qt_includes="-I$d -I$d/QtCore"
done
[ -n "$qt_includes" ] || { echo "no Qt headers: skipped"; exit 77; }
command -v perl >/dev/null || { echo "no perl: skipped"; exit 77; }

# run <cached|plain> <checkout> [extra moc argument]: moc_thing.cpp and its .d in <checkout>/build.
run() {
  how=$1 co=$2
  shift 2
  out=$co/build/auto/moc_thing.cpp
  rm -f "$out" "$out.d"
  # shellcheck disable=SC2086
  set -- -DQT_CORE_LIB $qt_includes "-I$co/src" "$@" --output-dep-file -o "$out" "$co/src/w/thing.h"
  if [ "$how" = cached ]; then
    perl "$here/moc-cache.pl" "$moc" "$co" "$co/build" "$@" 2>"$co/err"
  else
    "$moc" "$@" 2>"$co/err"
  fi
}
entries() { find "$TVX_MOC_CACHE_DIR" -type d -name 'r-*' 2>/dev/null | wc -l; }

checkout "$work/one"
checkout "$work/two"
run plain "$work/two"
cp "$work/two/build/auto/moc_thing.cpp" "$work/expected.cpp"
sed "s#$work/two#CO#g" "$work/two/build/auto/moc_thing.cpp.d" >"$work/expected.d"
grep -q '"extra()"\|extra' "$work/expected.cpp" || fail "moc did not see the included macro"

run cached "$work/one" || fail "first call failed"
[ "$(entries)" = 1 ] || fail "first call stored $(entries) entries, not 1"
cmp -s "$work/one/build/auto/moc_thing.cpp" "$work/expected.cpp" || fail "a miss wrote another output than moc"

# The other checkout, the same sources: a hit, the same output, its dependency file naming the
# other checkout's files.
run cached "$work/two" || fail "second call failed"
[ "$(entries)" = 1 ] || fail "the same inputs stored a second entry"
cmp -s "$work/two/build/auto/moc_thing.cpp" "$work/expected.cpp" || fail "a hit wrote another output than moc"
sed "s#$work/two#CO#g" "$work/two/build/auto/moc_thing.cpp.d" | cmp -s - "$work/expected.d" ||
  fail "a hit wrote another dependency file than moc"

# A header that the first one includes changes what moc writes: a miss, and moc's new output.
sed -i 's/void extra();/void extra(); void more();/' "$work/two/src/w/base.h"
run cached "$work/two" || fail "call after the change failed"
[ "$(entries)" = 2 ] || fail "a changed included header was taken from the cache"
grep -q 'more' "$work/two/build/auto/moc_thing.cpp" || fail "the output misses the changed header's signal"
run plain "$work/one"
cp "$work/one/build/auto/moc_thing.cpp" "$work/one.cpp"
run cached "$work/one" || fail "call with the first header failed"
cmp -s "$work/one/build/auto/moc_thing.cpp" "$work/one.cpp" || fail "the first header's entry was lost"

# Another argument is another entry.
run cached "$work/one" -DTVX_SOMETHING || fail "call with another argument failed"
[ "$(entries)" = 3 ] || fail "another argument was taken from the cache"

# moc is known by its contents, not its path: a copy of the same program is a hit.
cp "$moc" "$work/moc-copy"
moc_saved=$moc
moc=$work/moc-copy
n=$(entries)
run cached "$work/one" || fail "call through the copy failed"
[ "$(entries)" = "$n" ] || fail "a copy of the same moc missed"
moc=$moc_saved

# A header moc rejects: moc's error and status, nothing stored.
printf '#include <QObject>\nclass Broken : public QObject\n{\n    Q_OBJECT\n    Q_PROPERTY(int)\n};\n' \
  >"$work/one/src/w/thing.h"
n=$(entries)
if run cached "$work/one"; then fail "moc's error was taken for success"; fi
[ -s "$work/one/err" ] || fail "moc's error message was lost"
[ "$(entries)" = "$n" ] || fail "a failed moc run was stored"
echo "moc cache: all checks passed"
