#!/bin/sh
# The desktop's files of the player: the desktop file as the desktop's validator reads it, the
# publication type as shared-mime-info compiles it, and the type that the desktop file and the
# thumbnailer name being the one defined.
set -eu
data=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

said=$(desktop-file-validate "$data/ludora.desktop" 2>&1) || fail "desktop-file-validate: $said"
echo "$said" | grep -q "error:" && fail "desktop-file-validate: $said"

mkdir -p "$tmp/mime/packages"
cp "$data/ludora.xml" "$tmp/mime/packages/"
said=$(XDG_DATA_DIRS="$tmp" update-mime-database "$tmp/mime" 2>&1) || fail "update-mime-database: $said"
[ -z "$said" ] || fail "update-mime-database: $said"
grep -q "application/x-ludora-publication:\*\.pub" "$tmp/mime/globs2" || fail "no *.pub glob in $(cat "$tmp/mime/globs2")"

type=application/x-ludora-publication
grep -q "^MimeType=.*$type;" "$data/ludora.desktop" || fail "the desktop file does not open $type"
grep -q "^MimeType=.*$type;" "$data/ludora.thumbnailer" || fail "the thumbnailer does not take $type"
grep -q "^Exec=ludora-tool thumbnail %i %o %s$" "$data/ludora.thumbnailer" || fail "the thumbnailer's command"
