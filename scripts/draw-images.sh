#!/usr/bin/env bash
# Draws the program's pictures (logo, window icon, tray icon theme) with ImageMagick. The results
# are committed under resources/; run this again only to change the drawings.
set -euo pipefail
cd "$(dirname "$0")/../resources"
font=/usr/share/fonts/truetype/open-sans/OpenSans-Bold.ttf
red='#f24b4b'; dark='#363434'

# The mark: a red rounded square with a white orbit ring and the letter O.
mark() { # size output
    local s=$1 out=$2 r=$(( $1 / 6 )) w=$(( $1 / 14 + 1 ))
    convert -size "${s}x${s}" xc:none -fill "$red" -draw "roundrectangle 0,0 $((s-1)),$((s-1)) $r,$r" \
        -fill none -stroke white -strokewidth "$w" \
        -draw "ellipse $((s/2)),$((s/2)) $((s*34/100)),$((s*34/100)) 0,360" \
        -fill white -stroke none -draw "circle $((s*78/100)),$((s*28/100)) $((s*78/100+w)),$((s*28/100))" \
        "$out"
}

mkdir -p images icons/morel/32x32
mark 150 images/zev-logo.png
mark 256 /tmp/orvo-mark-256.png
for s in 16 32 48 256; do convert /tmp/orvo-mark-256.png -resize ${s}x${s} /tmp/orvo-mark-$s.png; done
convert /tmp/orvo-mark-16.png /tmp/orvo-mark-32.png /tmp/orvo-mark-48.png /tmp/orvo-mark-256.png ZEV.ico

# The header logo: the mark beside the word "Orvo".
mark 160 /tmp/orvo-mark-160.png
convert -size 520x160 xc:none /tmp/orvo-mark-160.png -geometry +0+0 -composite \
    -font "$font" -pointsize 96 -fill white -annotate +185+118 'Orvo' images/logotipo.png

# Tray icons: on (green dot), off (grey), warn (amber), error (red).
tray() { # dot-colour output
    convert /tmp/orvo-mark-32.png -fill "$1" -stroke "$dark" -strokewidth 1 -draw "circle 25,25 25,31" "$2"
}
tray '#4caf50' icons/morel/32x32/icon-on.png
tray '#9e9e9e' icons/morel/32x32/icon-off.png
tray '#ffb300' icons/morel/32x32/icon-warn.png
tray "$red" icons/morel/32x32/icon-error.png
rm -f /tmp/orvo-mark-*.png
