#!/bin/sh
# Runs a command against a Secret Service of its own: a private session bus with a
# gnome-keyring whose login keyring lives in a throw-away home folder and is unlocked
# from the start with a throw-away password. Nothing reaches the user's own keyring or
# session bus. The folder goes away and the keyring daemon is stopped whatever the
# command's outcome; the command's exit status is the script's.
#
#   run-with-secret-service.sh <command> [arguments...]
set -eu

if [ "$#" -eq 0 ]; then
    echo "usage: $0 <command> [arguments...]" >&2
    exit 2
fi
for tool in dbus-run-session gdbus gnome-keyring-daemon; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$0: $tool is missing; scripts/setup installs it" >&2
        exit 1
    fi
done

root=$(mktemp -d "${TMPDIR:-/tmp}/voxtide-secret-service.XXXXXX")
trap 'rm -rf "$root"' EXIT
trap 'exit 143' INT TERM
mkdir -m 700 "$root/home" "$root/runtime"

# Every place the keyring or a desktop setting could be looked up in points into the
# private folder, and no desktop is named, so that QtKeychain picks the Secret Service.
status=0
env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u GNOME_DESKTOP_SESSION_ID \
    -u KDE_SESSION_VERSION -u KDE_FULL_SESSION -u DBUS_SESSION_BUS_ADDRESS \
    HOME="$root/home" \
    XDG_RUNTIME_DIR="$root/runtime" \
    XDG_DATA_HOME="$root/home/.local/share" \
    XDG_CONFIG_HOME="$root/home/.config" \
    XDG_CACHE_HOME="$root/home/.cache" \
    VOXTIDE_PRIVATE_SECRET_SERVICE=1 \
    dbus-run-session -- sh -c '
        set -eu
        # A child of this shell rather than a daemon of its own, so that it is stopped
        # and reaped here.
        printf "\n" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null &
        pid=$!
        trap "kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true" EXIT
        trap "exit 143" INT TERM
        # Until the daemon holds its bus name, a call to the name would make the bus
        # start a second, locked keyring of its own.
        gdbus wait --session --timeout 60 org.freedesktop.secrets
        "$@"
    ' sh "$@" || status=$?
exit "$status"
