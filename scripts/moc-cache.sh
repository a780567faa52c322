#!/bin/sh
# A cache for moc, as ccache is one for the compiler: moc's output and dependency file for the
# same moc, the same arguments and the same contents of every file moc read are taken from the
# cache instead of running moc again. No compiler cache serves the AUTOMOC steps, and in a fresh
# clone they run moc on every header with Q_OBJECT.
#
#   moc-cache.sh <moc> <source dir> <build dir> <moc arguments>
#
# Called by the moc wrapper that cmake/TvxHelpers.cmake writes (<build>/tvx_moc.sh).
#
# Key: this script's format, the moc executable's contents, the arguments (the source and build
# folders written as placeholders, so that two clones share entries) with where the build folder
# lies against the source folder (moc writes its #include of the header as a path relative to
# its output), and the header's contents. Under the key, a manifest lists every file moc read
# (its dependency file, written with --output-dep-file); an entry matches when each of those
# files has the same contents now (sha256), as ccache's direct mode matches its manifests.
# moc's messages are kept and repeated on a hit. A call the script does not understand (another
# option, a header outside the source and build folders, no dependency file) runs moc itself.
#
# Entries live beside ccache's (its cache_dir, so a new empty CCACHE_DIR starts without them) in
# tvx-moc/, or in TVX_MOC_CACHE_DIR; TVX_MOC_CACHE_DISABLE=1 runs moc every time. Entries not used
# for 30 days are removed now and then when an entry is stored.
set -u
moc=$1 src=$2 bin=$3
shift 3

run_moc() { exec "$moc" "$@"; }

[ -z "${TVX_MOC_CACHE_DISABLE:-}" ] || run_moc "$@"
dir=${TVX_MOC_CACHE_DIR:-}
if [ -z "$dir" ]; then
  command -v ccache >/dev/null 2>&1 || run_moc "$@"
  ccdir=$(ccache -k cache_dir 2>/dev/null) || run_moc "$@"
  [ -n "$ccdir" ] || run_moc "$@"
  dir=$ccdir/tvx-moc
fi

# The arguments CMake's AUTOMOC passes: -D.. -I.. --include <file> --output-dep-file -o <file>
# <header>. Anything else (an option file, JSON output, another dependency file path) runs moc.
out="" header="" depfile=0 expect=""
for a do
  if [ -n "$expect" ]; then
    [ "$expect" = o ] && out=$a
    expect=""
    continue
  fi
  case $a in
    -D?* | -I?* | -U?*) ;;
    --include) expect=include ;;
    -o) expect=o ;;
    --output-dep-file) depfile=1 ;;
    -*) run_moc "$@" ;;
    *) [ -z "$header" ] || run_moc "$@"; header=$a ;;
  esac
done
[ -z "$expect" ] && [ -n "$out" ] && [ -n "$header" ] && [ "$depfile" = 1 ] || run_moc "$@"
case $header in "$bin"/* | "$src"/*) ;; *) run_moc "$@" ;; esac
case $out in "$bin"/*) ;; *) run_moc "$@" ;; esac
[ -f "$header" ] || run_moc "$@"
case $src$bin in *\\* | *@*) run_moc "$@" ;; esac

# Writes each line of stdin with the build and source folders replaced by @B@ and @S@ (the
# longer first, in case one holds the other), or back with -v back=1.
norm() {
  awk -v src="$src" -v bin="$bin" -v back="${1:-0}" '
    function swap(s, from, to,    i, r) {
      r = ""
      while ((i = index(s, from)) > 0) { r = r substr(s, 1, i - 1) to; s = substr(s, i + length(from)) }
      return r s
    }
    # A folder is replaced only as a whole: followed by "/" or at the end of the line.
    function folder(s, from, to) {
      s = swap(s, from "/", to "/")
      if (length(s) >= length(from) && substr(s, length(s) - length(from) + 1) == from)
        s = substr(s, 1, length(s) - length(from)) to
      return s
    }
    {
      if (back) { $0 = swap(swap($0, "@B@", bin), "@S@", src) }
      else if (length(bin) >= length(src)) { $0 = folder(folder($0, bin, "@B@"), src, "@S@") }
      else { $0 = folder(folder($0, src, "@S@"), bin, "@B@") }
      print
    }'
}
sha() { sha256sum | cut -c1-64; }

key=$({
  echo "tvx-moc-cache 1"
  sha256sum <"$moc"
  realpath -sm --relative-to="$bin" "$src"
  for a do printf '%s\n' "$a"; done | norm
  sha256sum <"$header"
} | sha) || run_moc "$@"
entry=$dir/$(printf %.2s "$key")/$key

# The files a manifest names (one a line, normalised) with their contents' hashes, one a line; a
# file that is missing now gives no line, so the state cannot match a stored one.
contents() { norm 1 <"$1" | xargs -r -d '\n' sha256sum -- 2>/dev/null | norm; }
state_of() { { cat "$1"; contents "$1"; } | sha; }

if [ -d "$entry" ]; then
  for m in "$entry"/m-*; do
    [ -f "$m" ] || continue
    state=$(state_of "$m")
    hit=$entry/r-${m##*/m-}-$state
    [ -f "$hit/out" ] || continue
    tmp=$out.tvx-moc.$$
    cp "$hit/out" "$tmp" && mv -f "$tmp" "$out" || { rm -f "$tmp"; run_moc "$@"; }
    norm 1 <"$hit/dep" >"$out.d.tmp.$$" && mv -f "$out.d.tmp.$$" "$out.d" || run_moc "$@"
    cat "$hit/err" >&2
    touch "$entry"
    exit 0
  done
fi

# A miss: run moc, keep what it wrote.
errlog=$(mktemp) || run_moc "$@"
"$moc" "$@" 2>"$errlog"
status=$?
cat "$errlog" >&2
if [ "$status" -ne 0 ] || [ ! -f "$out" ] || [ ! -f "$out.d" ]; then
  rm -f "$errlog"
  exit "$status"
fi
store() {
  # The dependency file: "<output>: <file> \" then one file a line; a file name with a blank
  # (written escaped) is not cached.
  deps=$(mktemp) || return 1
  sed -e '1s/^[^:]*:[[:space:]]*//' -e 's/[[:space:]]*\\$//' -e 's/^[[:space:]]*//' "$out.d" |
    grep -v '^$' >"$deps" || return 1
  if grep -q '[[:space:]\\]' "$deps"; then rm -f "$deps"; return 1; fi
  if grep -qF -e '@B@' -e '@S@' "$deps" "$out.d"; then rm -f "$deps"; return 1; fi
  # The output holds no path of this clone (moc writes the header's path relative to it).
  if grep -qF -e "$src" -e "$bin" "$out"; then rm -f "$deps"; return 1; fi
  mkdir -p "$entry" || return 1
  work=$(mktemp -d "$entry/tmp.XXXXXX") || return 1
  norm <"$deps" >"$work/manifest"
  rm -f "$deps"
  mhash=$(sha <"$work/manifest")
  if [ "$(contents "$work/manifest" | wc -l)" -ne "$(wc -l <"$work/manifest")" ]; then
    rm -rf "$work"
    return 1
  fi
  state=$(state_of "$work/manifest")
  cp "$out" "$work/out" && norm <"$out.d" >"$work/dep" && cp "$errlog" "$work/err" || { rm -rf "$work"; return 1; }
  [ -f "$entry/m-$mhash" ] || { cp "$work/manifest" "$entry/m-$mhash.tmp.$$" && mv -f "$entry/m-$mhash.tmp.$$" "$entry/m-$mhash"; }
  rm -f "$work/manifest"
  # Another build may have stored the same entry meanwhile: keep the first.
  mv -T "$work" "$entry/r-$mhash-$state" 2>/dev/null || rm -rf "$work"
  # Now and then, entries unused for 30 days go.
  case $key in 00*) find "$dir" -mindepth 2 -maxdepth 2 -type d -mtime +30 -exec rm -rf {} + 2>/dev/null ;; esac
  return 0
}
store || true
rm -f "$errlog"
exit 0
