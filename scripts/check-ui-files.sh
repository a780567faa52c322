#!/usr/bin/env bash
# Forms are kept as Qt Designer writes them, one element per line: a form file with a line
# longer than 300 characters has been minified by hand and cannot be reviewed or diffed.
#   check-ui-files.sh [SOURCE_FOLDER]   (default: src beside this script)
set -euo pipefail
root=${1:-$(dirname "$0")/../src}
[ -d "$root" ] || { echo "no folder $root"; exit 2; }
bad=0
while IFS= read -r -d '' file; do
  if long=$(awk 'length > 300 { printf "%s:%d: %d characters\n", FILENAME, FNR, length }' "$file") && [ -n "$long" ]; then
    echo "$long"
    bad=1
  fi
done < <(find "$root" -name '*.ui' -type f -print0)
if [ "$bad" -ne 0 ]; then
  echo "Form files must be kept as Qt Designer writes them (one element per line)."
  exit 1
fi
echo "ok"
