#!/usr/bin/env bash
# The icon theme's pictures against the drawing of the program's icon: the
# committed ones must be it pixel for pixel, and the check must notice a
# changed pixel, a missing picture and a file that is none (shown on the
# smallest size, the quickest to draw).
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
draw=$top/ui/make_icon.py
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
check() { # description, then a command that must succeed
    local what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}
fails() { ! "$@" 2>/dev/null; }

check "committed pictures are the drawing" python3 "$draw" --check "$top/packaging/icons"

cp -r "$top/packaging/icons" "$dir/changed"
python3 - "$dir/changed/16x16/apps/org.vorlex.Vorlex.png" "$draw" <<'PY'
import os, sys
sys.path.insert(0, os.path.dirname(sys.argv[2]))
import make_icon as icon
with open(sys.argv[1], "rb") as f:
    rows = icon.png_rows(f.read())
r, g, b, a = rows[8][8]
rows[8][8] = (r ^ 1, g, b, a)
with open(sys.argv[1], "wb") as f:
    f.write(icon.png_bytes(rows))
PY
check "one changed pixel is noticed" fails python3 "$draw" --check "$dir/changed" 16

cp -r "$top/packaging/icons" "$dir/missing"
rm "$dir/missing/16x16/apps/org.vorlex.Vorlex.png"
check "a missing picture is noticed" fails python3 "$draw" --check "$dir/missing" 16

printf 'not a picture' > "$dir/missing/16x16/apps/org.vorlex.Vorlex.png"
check "a file that is no picture is noticed" fails python3 "$draw" --check "$dir/missing" 16

python3 "$draw" "$dir/vorlex.ico"
check "the .ico is still the one the program has" cmp -s "$dir/vorlex.ico" "$top/ui/vorlex.ico"

[ "$failures" = 0 ]
