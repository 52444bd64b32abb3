#!/usr/bin/env bash
# The questions are read aloud through Qt's speech plugin for speech-dispatcher and its eSpeak NG
# voices. The game plays without them (silently, saying once why), so the package recommends
# them rather than depending on them; checks the built package for that, and that the plugin
# package brings the engine the program reads with (src/platform/texttospeech.h).
set -euo pipefail

package_dir=${1:?usage: speech-recommends.sh PACKAGE_DIR ENGINE}
engine=${2:?usage: speech-recommends.sh PACKAGE_DIR ENGINE}
deb=$(ls "$package_dir"/quillomar_*.deb)

recommends=$(dpkg-deb -f "$deb" Recommends)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Recommends: $recommends"
failed=0
for package in qt6-speech-speechd-plugin speech-dispatcher speech-dispatcher-espeak-ng; do
    if ! tr ',' '\n' <<<"$recommends" | sed 's/^ *//; s/ .*//' | grep -qxF "$package"; then
        echo "Recommends lacks $package"
        failed=1
    fi
    if tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -qxF "$package"; then
        echo "Depends names $package: the game must install without a voice"
        failed=1
    fi
done
if ! dpkg -L qt6-speech-speechd-plugin 2>/dev/null | grep -q "/texttospeech/libqtexttospeech_${engine}\.so$"; then
    echo "qt6-speech-speechd-plugin (as installed here) brings no plugin for the engine '$engine'"
    failed=1
fi
[ "$failed" = 0 ] || exit 1
echo "the voice is recommended: qt6-speech-speechd-plugin (engine $engine), speech-dispatcher, speech-dispatcher-espeak-ng"
