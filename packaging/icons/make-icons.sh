#!/bin/sh
# Renders the icon, drawn once as io.github.somma_frazioni.SommaFrazioni.svg, to what the
# packages install: a PNG at each usual size of the hicolor icon theme, for Linux desktops, and
# one Windows .ico holding the sizes that Explorer, the taskbar and the Start menu show. The
# results are kept in the repository, so that building needs neither tool: run this again after
# changing the drawing. Needs librsvg2-bin (rsvg-convert) and icoutils (icotool).
set -eu
cd "$(dirname "$0")"
id=io.github.somma_frazioni.SommaFrazioni
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "hicolor/${size}x${size}/apps"
    rsvg-convert --width "$size" --height "$size" "$id.svg" --output "hicolor/${size}x${size}/apps/$id.png"
done
icotool --create --output somma-frazioni.ico \
    hicolor/16x16/apps/$id.png hicolor/24x24/apps/$id.png hicolor/32x32/apps/$id.png \
    hicolor/48x48/apps/$id.png hicolor/64x64/apps/$id.png hicolor/128x128/apps/$id.png \
    --raw=hicolor/256x256/apps/$id.png
