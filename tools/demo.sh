#!/usr/bin/env bash
# Shows the front-end at work in a demo prefix of its own, made afresh on
# every run, with conflicting products and an ordinary program installed by
# real installers. With a screen the window opens for you to try; without
# one the demo runs under Xvfb in Wine's virtual desktop, plays the user, and
# saves pictures.
#   tools/demo.sh BUILD_DIR
set -euo pipefail
build=$1
tools=$(cd "$(dirname "$0")" && pwd)
source "$tools/wine-session.sh"

demo=$build/demo
interactive=${DISPLAY:+yes}
[[ -d $demo/prefix ]] && WINEPREFIX=$demo/prefix wineserver -k 2>/dev/null || true
rm -rf "$demo"
mkdir -p "$demo/media" "$demo/pictures"
prefix=$demo/prefix
# Output is collected until the program ends: helper processes that Wine
# starts on demand must not hold the pipes of this script open.
run() { "$tools/wine-run" --buffered "$prefix" "$@"; }

wine_session_start "$prefix"
trap wine_session_stop EXIT
if [[ $interactive != yes ]]; then
  # Xvfb has no window manager: Wine's virtual desktop draws the title bars
  # and frames, so the pictures show the windows as a user sees them. The
  # desktop is made when the prefix starts, so the prefix starts again.
  run reg.exe add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null
  run reg.exe add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
  WINEPREFIX=$prefix wineserver -p
fi

cp "$build/app/install.exe" "$demo/media/install.exe"
cp "$build/app/demo_setup.exe" "$demo/media/setup.exe"
cp "$build/app/url_recorder.exe" "$demo/url_recorder.exe"

echo "installing the demo products with their real installers"
for installer in norton_setup sophos_setup avast_setup notes_setup; do
  run "$build/app/installers/$installer.exe" /S
done

# The welcome page opens through the prefix's handler for http addresses: a
# recorder that writes the address down.
windows_path() { run winepath.exe -w "$1" 2>/dev/null | tr -d '\r'; }
reg_text() { sed 's/\\/\\\\/g'; }
recorder=$(windows_path "$demo/url_recorder.exe" | reg_text)
pages=$(windows_path "$demo/pages.txt" | reg_text)
cat >"$demo/browser.reg" <<REG
REGEDIT4

[HKEY_CLASSES_ROOT\\http\\shell\\open\\command]
@="\\"$recorder\\" \\"$pages\\" \\"%1\\""
REG
run regedit.exe /S "$(windows_path "$demo/browser.reg")"

transcript=$demo/transcript.txt
{
  echo "demo products in the uninstall list:"
  run reg.exe query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s /v DisplayName 2>/dev/null |
    tr -d '\r' | sed -n 's/^ *DisplayName *REG_SZ *\(.*\)$/  \1/p'
} | tee "$transcript"

cd "$demo/media"
if [[ $interactive == yes ]]; then
  echo "the front-end's window is open: try it" | tee -a "$transcript"
  "$tools/wine-run" "$prefix" install.exe
else
  "$tools/wine-run" "$prefix" install.exe </dev/null >/dev/null 2>&1 &
  front_end=$!
  run "$build/app/demo_driver.exe" "$(windows_path "$demo/pictures")" | tr -d '\r' | tee -a "$transcript"
  wait "$front_end" || true
fi

{
  if [[ -f setup-ran.txt ]]; then tr -d '\r' <setup-ran.txt; else echo "setup.exe did not run"; fi
  for _ in $(seq 50); do [[ -s $demo/pages.txt ]] && break; sleep 0.1; done
  if [[ -s $demo/pages.txt ]]; then
    echo "the welcome page opened: $(tr -d '\r' <"$demo/pages.txt")"
  else
    echo "no welcome page opened"
  fi
  echo "left in the uninstall list:"
  run reg.exe query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s /v DisplayName 2>/dev/null |
    tr -d '\r' | sed -n 's/^ *DisplayName *REG_SZ *\(.*\)$/  \1/p'
} | tee -a "$transcript"

for picture in "$demo"/pictures/*.bmp; do
  [[ -e $picture ]] || continue
  convert "$picture" "${picture%.bmp}.png" && rm -f "$picture"
done
echo
echo "transcript: $transcript"
ls "$demo"/pictures/*.png >/dev/null 2>&1 && echo "pictures:   $demo/pictures/" && ls "$demo/pictures"
