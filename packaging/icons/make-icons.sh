#!/bin/sh
# Renders the icon, drawn once as io.github.somma_frazioni.SommaFrazioni.svg, to what the
# packages install: a PNG at each usual size of the hicolor icon theme, for Linux desktops; one
# Windows .ico holding the sizes that Explorer, the taskbar and the Start menu show; and the web
# page's app icons, 192 and 512 px, with a maskable one of 512 px whose board sits inside the
# circle that any mask leaves whole (the middle 80%), on the board's own green to the edges. The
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

mkdir -p web
for size in 192 512; do
    rsvg-convert --width "$size" --height "$size" "$id.svg" --output "web/icon-$size.png"
done
# The drawing's board (240 px of its 256) scaled so that its corners touch the safe circle:
# 0.8 * 512 / sqrt(2) = 290 px, a scale of 1.2, centred.
{
    echo '<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 512 512">'
    echo '<rect width="512" height="512" fill="#2e6b4f"/>'
    echo '<g transform="translate(102.4 102.4) scale(1.2)">'
    sed -n '/^<svg /,/^<\/svg>/p' "$id.svg" | sed '1d;$d'
    echo '</g></svg>'
} | rsvg-convert --width 512 --height 512 --output web/icon-maskable-512.png
