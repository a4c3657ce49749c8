#!/usr/bin/env bash
# Runs a command as an unprivileged user when started as root, so that
# permission bits apply to it; as anyone else it runs the command as it is.
set -euo pipefail
if [[ $(id -u) -ne 0 ]]; then exec "$@"; fi
user=nobody
group=$(id -gn "$user")
exec setpriv --reuid="$user" --regid="$group" --clear-groups --reset-env -- "$@"
