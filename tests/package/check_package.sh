#!/usr/bin/env bash
# Usage: check_package.sh <build folder> <version> <library folder below /usr>
# Builds the Debian package from the build, checks its control fields and file list,
# runs lintian, desktop-file-validate and appstreamcli on it, unpacks it into a fresh
# root and runs the program from there: its version, its help, and a first start in
# an empty home, which must make the user's folders owner-only and an empty agency.
set -euo pipefail
build="$1"; version="$2"; libdir="$3"
id=com.example.quillon.Rotawell
work="$(mktemp -d)"
started=""
cleanup() {
  if [ -n "$started" ]; then kill "$started" 2>/dev/null || true; wait "$started" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "-- $*"; }

step "building the package"
cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
deb="$work/out/rotawell_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb"

step "control fields"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = rotawell ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends="$(field Depends)"
# From dpkg-shlibdeps, and what the program loads at run time.
for needed in libc6 libqt6core6 libqt6widgets6 libqt6sql6 libsqlite3-0 libqt6sql6-sqlite qt6-qpa-plugins; do
  grep -Eq "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

step "file list"
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$work/files"
expected=(/usr/bin/rotawell "/usr/$libdir/libtblscn.so" "/usr/$libdir/rotawell-paradox-reader" /usr/share/rotawell/progconf.db
          "/usr/share/applications/$id.desktop" "/usr/share/metainfo/$id.metainfo.xml"
          "/usr/share/icons/hicolor/scalable/apps/$id.svg"
          /usr/share/doc/rotawell/copyright /usr/share/doc/rotawell/changelog.gz /usr/share/man/man1/rotawell.1.gz)
for size in 16 22 24 32 48 64 128 256; do expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"); done
for f in "${expected[@]}"; do grep -qx "$f" "$work/files" || fail "the package lacks $f"; done
# Only what an installed program needs: no tests, benchmarks or build tools.
if grep -E 'tst_|bench|progconf_encode|helper|\.a$|/include/' "$work/files"; then fail "files that do not belong"; fi

step "lintian"
lintian --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 || true
cat "$work/lintian"
if grep -q '^E: ' "$work/lintian"; then fail "lintian reports errors"; fi

step "unpacking into a fresh root"
root="$work/root"
dpkg -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
for size in 16 22 24 32 48 64 128 256; do
  file "$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png" | grep -q "PNG image data, $size x $size" \
    || fail "the ${size}x${size} icon is not a PNG of that size"
done
for binary in "$root/usr/bin/rotawell" "$root/usr/$libdir/libtblscn.so" "$root/usr/$libdir/rotawell-paradox-reader"; do
  if ldd "$binary" | grep -q "not found"; then ldd "$binary"; fail "$binary needs a library that is not there"; fi
done

step "the installed program's command line"
program="$root/usr/bin/rotawell"
said="$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$program" --version)"
[ "$said" = "Rotawell $version" ] || fail "--version said: $said"
"$program" --help | grep -q -- "--verify-data <folder>" || fail "--help does not list --verify-data"

step "a first start in an empty home"
home="$work/home"; mkdir -m 700 "$home"
mkdir "$work/elsewhere"
(
  cd "$work/elsewhere"
  exec env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_RUNTIME_DIR HOME="$home" \
    QT_QPA_PLATFORM=offscreen "$program" >"$work/run.log" 2>&1
) &
started=$!
folder="$home/.local/share/Rotawell"
database="$folder/data/rotawell.sqlite"
tables=0
for _ in $(seq 1 300); do
  if [ -f "$database" ]; then
    tables=$(sqlite3 -readonly "$database" "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'" 2>/dev/null || echo 0)
    [ "$tables" -ge 10 ] && break
  fi
  kill -0 "$started" 2>/dev/null || break
  sleep 0.2
done
kill "$started" 2>/dev/null || true
wait "$started" 2>/dev/null || true
started=""
[ "$tables" -ge 10 ] || { cat "$work/run.log"; fail "the first start made no agency in $folder (tables: $tables)"; }
mode() { stat -c %a "$1"; }
[ "$(mode "$folder")" = 700 ] || fail "$folder is $(mode "$folder"), not 700"
[ "$(mode "$folder/data")" = 700 ] || fail "$folder/data is $(mode "$folder/data"), not 700"
[ "$(mode "$database")" = 600 ] || fail "$database is $(mode "$database"), not 600"
cmp -s "$folder/progconf.db" "$root/usr/share/rotawell/progconf.db" || fail "the version file was not put in $folder"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "the start wrote into the folder it was started from"
# The empty agency is whole by the program's own check.
"$program" --verify-data "$folder/data" || fail "--verify-data found the new agency damaged"

step "the installed Paradox reader"
# It reads what it is given and says so; without tables it reads none and ends.
"$root/usr/$libdir/rotawell-paradox-reader" --probe >"$work/reader.out" || fail "the Paradox reader did not run"
[ ! -s "$work/reader.out" ] || fail "the Paradox reader said something without a table"

echo "package checked: $(basename "$deb")"
