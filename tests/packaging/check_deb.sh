#!/usr/bin/env bash
# Packaging: builds the Debian package from this build tree with CPack, unpacks
# it into a scratch root with dpkg -x and checks what a desktop would get from
# it: the program, vorlane-rip with its manual page, the desktop entry, both
# icons and the AppStream metainfo, each accepted by its validator and all
# under one id, and a Depends field that names the right packages.
#
#   check_deb.sh CPACK CPACK_CONFIG DESKTOP_ID VERSION
#
# Exit 0 when it passes, 1 when it fails (saying what is wrong), 77 when this
# machine lacks a tool it needs.
set -Eeuo pipefail

cpack=$1
config=$2
id=$3
version=$4

skip() {
  echo "SKIPPED: $*"
  exit 77
}

[ -x "$cpack" ] || skip "no cpack at $cpack"
for tool in dpkg dpkg-deb dpkg-shlibdeps dpkg-query desktop-file-validate appstreamcli readelf ldd; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (scripts/setup.sh installs it)"
done
[ -f "$config" ] || {
  echo "FAILED: no CPack configuration at $config"
  exit 1
}

# Private and removed at the end, so two runs in one build tree never meet.
work=$(mktemp -d -t vorlane-deb.XXXXXX)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# --- the package --------------------------------------------------------------

if ! "$cpack" --config "$config" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAILED: cpack could not make the package"
  exit 1
fi
arch=$(dpkg --print-architecture)
deb=$work/out/vorlane_${version}_${arch}.deb
[ -f "$deb" ] || {
  cat "$work/cpack.log"
  ls -l "$work/out"
  echo "FAILED: cpack made no $(basename "$deb")"
  exit 1
}

while read -r field expected; do
  actual=$(dpkg-deb -f "$deb" "$field")
  [ "$actual" = "$expected" ] || fail "the package's $field is '$actual', not '$expected'"
done <<FIELDS
Package vorlane
Version $version
Architecture $arch
Section sound
Maintainer The Vorlane developers <vorlane@users.noreply.github.com>
FIELDS

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# One line per dependency, its alternatives separated by spaces, without
# version constraints or architecture qualifiers.
alternatives=$(sed -e 's/([^)]*)//g' -e 's/:[a-z0-9]*//g' -e 's/ *, */\n/g' -e 's/ *| */ /g' <<<"$depends")

# What the program needs at run time: Qt 6 Widgets and its xcb platform plugin
# (loaded, not linked), FluidSynth, and a General MIDI SoundFont to play with.
for needed in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins libfluidsynth3 sf2-soundfont-gm; do
  grep -Eq "(^| )${needed}( |$)" <<<"$alternatives" || fail "Depends does not name $needed"
done
# Every dependency can be met by a package this machine has installed (it built
# and runs the program), so a misspelt name cannot slip through.
while read -r -a choices; do
  met=
  for p in "${choices[@]}"; do
    if dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -qx 'install ok installed'; then
      met=$p
      break
    fi
  done
  [ -n "$met" ] || fail "no package of the dependency '${choices[*]}' is installed here"
done <<<"$alternatives"

# --- its files ----------------------------------------------------------------

root=$work/root
dpkg -x "$deb" "$root"
stray=$(cd "$root" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$stray" ] || fail "files outside /usr: $stray"
[ ! -e "$root/usr/local" ] && [ ! -e "$root/usr/usr" ] || fail "files under a doubled prefix: $(cd "$root" && find usr/local usr/usr 2>/dev/null | head -5)"

program=$root/usr/bin/vorlane
rip_program=$root/usr/bin/vorlane-rip
rip_manual=$root/usr/share/man/man1/vorlane-rip.1.gz
desktop=$root/usr/share/applications/$id.desktop
png=$root/usr/share/icons/hicolor/32x32/apps/$id.png
svg=$root/usr/share/icons/hicolor/scalable/apps/$id.svg
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
for f in "$program" "$rip_program" "$rip_manual" "$desktop" "$png" "$svg" "$metainfo"; do
  [ -f "$f" ] && [ -s "$f" ] || fail "the package has no ${f#"$root"}"
done
if ((failures > 0)); then
  echo "The package holds:"
  (cd "$root" && find . -type f | sort)
  exit 1
fi

# The programs: executable ELF files that find every library they link on
# this machine, with no run path left pointing into a build tree.
for p in "$program" "$rip_program"; do
  name=${p#"$root"}
  [ -x "$p" ] || fail "$name is not executable"
  [ "$(head -c 4 "$p" | tail -c 3)" = ELF ] || fail "$name is not an ELF program"
  runpath=$(readelf -d "$p" | grep -E 'RPATH|RUNPATH' || true)
  [ -z "$runpath" ] || fail "$name keeps a run path: $runpath"
  missing_libraries=$(ldd "$p" | grep 'not found' || true)
  [ -z "$missing_libraries" ] || fail "$name misses libraries: $missing_libraries"
done
rip_version=$("$rip_program" --version 2>&1 || true)
[ "$rip_version" = "vorlane-rip $version" ] || fail "vorlane-rip --version says '$rip_version', not 'vorlane-rip $version'"

# vorlane-rip's manual page: compressed as Debian keeps them, made from its
# --help, so it names every option the program takes.
if ! manual=$(gzip -dc "$rip_manual" 2>&1); then
  fail "the manual page of vorlane-rip is not gzip data: $manual"
fi
grep -q '^\.TH VORLANE-RIP "1"' <<<"$manual" || fail "the manual page of vorlane-rip has no .TH VORLANE-RIP 1 title"
for option in channel output-dir render jobs quiet; do
  grep -q -- "--$option" <<<"$manual" || fail "the manual page of vorlane-rip does not tell of --$option"
done

# The icons: a 32 x 32 PNG and an SVG that scales.
read -r -a signature < <(od -An -tx1 -N8 "$png")
[ "${signature[*]}" = "89 50 4e 47 0d 0a 1a 0a" ] || fail "the 32x32 icon is not a PNG"
read -r w0 w1 w2 w3 h0 h1 h2 h3 < <(od -An -tu1 -j16 -N8 "$png")
width=$(((w0 << 24) | (w1 << 16) | (w2 << 8) | w3))
height=$(((h0 << 24) | (h1 << 16) | (h2 << 8) | h3))
[ "$width.$height" = 32.32 ] || fail "the icon in 32x32/ is $width x $height"
grep -q '<svg [^>]*viewBox="[^"]*"' "$svg" || fail "the scalable icon is not an SVG with a viewBox"

# The desktop entry: valid, starting the installed program with the one file
# chosen under "Open With" for a MIDI file, and showing the icon installed
# under the same id.
echo "desktop-file-validate:"
if ! desktop-file-validate "$desktop" 2>&1; then
  fail "desktop-file-validate rejects the desktop entry"
fi
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ "$exec_line" = "vorlane %f" ] || fail "Exec= is '$exec_line', not the installed vorlane given one file (vorlane %f)"
mime_types=$(sed -n 's/^MimeType=//p' "$desktop")
for type in audio/midi audio/x-midi; do
  [[ ";$mime_types" == *";$type;"* ]] || fail "MimeType= does not name $type: '$mime_types'"
done
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ "$icon" = "$id" ] || fail "Icon= is '$icon', not the id $id the icons are installed under"

# The metainfo: valid alone and together with the desktop entry and icons
# beside it, under the same id, and telling of the release being packaged.
echo "appstreamcli validate --no-net:"
if ! appstreamcli validate --no-net "$metainfo" 2>&1; then
  fail "appstreamcli rejects the metainfo"
fi
echo "appstreamcli validate-tree --no-net:"
if ! appstreamcli validate-tree --no-net "$root" 2>&1; then
  fail "appstreamcli rejects the installed tree"
fi
component_id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")
[ "$component_id" = "$id" ] || fail "the metainfo's id is '$component_id', not $id"
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
[ "$launchable" = "$id.desktop" ] || fail "the metainfo launches '$launchable', not $id.desktop"
newest_release=$(grep -o '<release [^>]*version="[^"]*"' "$metainfo" | head -n 1 | sed 's/.*version="\([^"]*\)"/\1/')
[ "$newest_release" = "$version" ] || fail "the metainfo's newest release is '$newest_release', not the packaged $version"

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "PASSED: $(basename "$deb") installs the program, vorlane-rip and its manual page, the desktop entry, both icons and the metainfo"
