#!/usr/bin/env bash
# Runs a program as an unprivileged user when started as root, so that
# permission bits apply to it; as anyone else it runs the program as it is.
#   scripts/as-unprivileged.sh PROGRAM [ARGS...]
# The program is copied to a world-readable folder first: the build folder
# may lie where that user cannot reach it.
set -euo pipefail
if [[ $(id -u) -ne 0 ]]; then exec "$@"; fi
user=nobody
group=$(id -gn "$user")
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
chmod 755 "$copy"
cp "$1" "$copy/"
program=$copy/$(basename "$1")
shift
setpriv --reuid="$user" --regid="$group" --clear-groups --reset-env -- "$program" "$@"
