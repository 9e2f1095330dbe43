#!/bin/sh
# Installs the build into a temporary prefix and checks what a desktop and a
# user find there: every file in its place and nothing else (the training
# courses beside the data set), a valid desktop entry that starts the
# installed program in the installed data folder, valid AppStream metadata,
# icons, manual pages that render, and a self-test flown from the installed
# data set (the built-in route and a course), the way a menu click starts it.
#
#   install_test.sh <build folder>
#
# Writes only into its own temporary folder, which it removes.
set -eu

build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
# A space in the prefix: the desktop entry must quote the program's path.
prefix="$tmp/installed programs"
HOME="$tmp/home" XDG_CACHE_HOME="$tmp/cache"
export HOME XDG_CACHE_HOME
mkdir -p "$HOME"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# `cmake --install` keeps its list of installed files in the build folder. The
# test runs a copy of the build's install script whose list goes into the
# temporary folder instead; everything else is the script cmake --install runs.
sed 's|^\( *file(WRITE "\).*\(/${CMAKE_INSTALL_MANIFEST}"\)$|\1'"$tmp"'\2|' \
  "$build/cmake_install.cmake" > "$tmp/cmake_install.cmake"
if ! grep -qF "file(WRITE \"$tmp/\${CMAKE_INSTALL_MANIFEST}\"" "$tmp/cmake_install.cmake"; then
  echo "FAIL: the install script's list of installed files was not found" >&2
  exit 1
fi
if ! cmake -DCMAKE_INSTALL_PREFIX="$prefix" -P "$tmp/cmake_install.cmake" > "$tmp/install.log" 2>&1; then
  cat "$tmp/install.log" >&2
  echo "FAIL: the install failed" >&2
  exit 1
fi

# Every file in its place, nothing else, and all of them in the list of
# installed files (which is what an uninstall would remove).
cat > "$tmp/expected" <<LIST
$prefix/bin/varnholt3-mvp
$prefix/bin/varnholt3-res
$prefix/share/applications/varnholt3-mvp.desktop
$prefix/share/icons/hicolor/256x256/apps/varnholt3-mvp.png
$prefix/share/icons/hicolor/48x48/apps/varnholt3-mvp.png
$prefix/share/man/man1/varnholt3-res.1
$prefix/share/man/man5/varnholt3-mvp-record.5
$prefix/share/man/man5/varnholt3-mvp-route.5
$prefix/share/man/man6/varnholt3-mvp.6
$prefix/share/metainfo/varnholt3-mvp.metainfo.xml
$prefix/share/varnholt3-mvp/RESOURCE.RES
LIST
# The training courses beside it.
for course in "$build"/data/routes/*.route; do
  echo "$prefix/share/varnholt3-mvp/routes/${course##*/}" >> "$tmp/expected"
done
LC_ALL=C sort -o "$tmp/expected" "$tmp/expected"
find "$prefix" -type f | LC_ALL=C sort > "$tmp/found"
diff -u "$tmp/expected" "$tmp/found" >&2 || fail "the installed files differ from the expected ones"
LC_ALL=C sort "$tmp/install_manifest.txt" > "$tmp/listed"
diff -u "$tmp/expected" "$tmp/listed" >&2 || fail "the list of installed files differs from the expected one"

for program in varnholt3-mvp varnholt3-res; do
  [ -x "$prefix/bin/$program" ] || fail "$program is not executable"
done
cmp -s "$build/data/RESOURCE.RES" "$prefix/share/varnholt3-mvp/RESOURCE.RES" ||
  fail "the installed RESOURCE.RES is not the demo data set"
for course in "$build"/data/routes/*.route; do
  cmp -s "$course" "$prefix/share/varnholt3-mvp/routes/${course##*/}" || fail "the installed ${course##*/} differs"
done

# The desktop entry: valid, and naming the installed program and data folder.
entry="$prefix/share/applications/varnholt3-mvp.desktop"
desktop-file-validate "$entry" >&2 || fail "desktop-file-validate refuses the desktop entry"
grep -qxF "Exec=\"$prefix/bin/varnholt3-mvp\"" "$entry" || fail "Exec does not start the installed program"
grep -qxF "Path=$prefix/share/varnholt3-mvp" "$entry" || fail "Path is not the installed data folder"
grep -qxF "Icon=varnholt3-mvp" "$entry" || fail "Icon does not name the installed icon"

# The AppStream metadata: valid, and launching that desktop entry.
metainfo="$prefix/share/metainfo/varnholt3-mvp.metainfo.xml"
appstreamcli validate --no-net "$metainfo" > "$tmp/appstream.log" 2>&1 ||
  { cat "$tmp/appstream.log" >&2; fail "appstreamcli refuses the metainfo file"; }
grep -qF '<launchable type="desktop-id">varnholt3-mvp.desktop</launchable>' "$metainfo" ||
  fail "the metainfo file does not launch the desktop entry"

# The icons: RGBA pictures of their size.
for size in 48 256; do
  file "$prefix/share/icons/hicolor/${size}x$size/apps/varnholt3-mvp.png" |
    grep -qF "PNG image data, $size x $size, 8-bit/color RGBA" || fail "the ${size}x$size icon is not an RGBA PNG of that size"
done

# The manual pages render without warnings and hold their sections: a
# program's its exit status, a file format's an example.
check_page() {
  page=$1
  shift
  MANWIDTH=80 man -P cat --warnings -l "$page" > "$tmp/page.txt" 2> "$tmp/page.err" || fail "man cannot render $page"
  [ ! -s "$tmp/page.err" ] || { cat "$tmp/page.err" >&2; fail "man warns about $page"; }
  for section in NAME SYNOPSIS DESCRIPTION "$@" "SEE ALSO"; do
    grep -qx "$section" "$tmp/page.txt" || fail "$page has no section $section"
  done
}
check_page "$prefix/share/man/man6/varnholt3-mvp.6" OPTIONS CONTROLS REPLAY "ROUTE EDITOR" "ROUTE FILES" FILES "EXIT STATUS"
check_page "$prefix/share/man/man1/varnholt3-res.1" COMMANDS "EXIT STATUS"
check_page "$prefix/share/man/man5/varnholt3-mvp-route.5" EXAMPLES
check_page "$prefix/share/man/man5/varnholt3-mvp-record.5" EXAMPLES

# A menu click: the program in the entry's Path, here with the self-test.
data=$(sed -n 's/^Path=//p' "$entry")
if (cd "$data" && "$prefix/bin/varnholt3-mvp" --smoke) > "$tmp/smoke.out" 2> "$tmp/smoke.err"; then
  grep -q "^Treinamento concluido; " "$tmp/smoke.out" || fail "the self-test did not finish the training"
else
  cat "$tmp/smoke.out" "$tmp/smoke.err" >&2
  fail "the installed program's self-test failed in the installed data folder"
fi
[ "$(ls -A "$data" | tr '\n' ' ')" = "RESOURCE.RES routes " ] ||
  fail "the data folder holds more than RESOURCE.RES and the courses after a flight"
# A course as the installed program finds it, flown by the self-test.
(cd "$data" && "$prefix/bin/varnholt3-mvp" --smoke --training routes/01-vale.route) > "$tmp/course.out" 2>&1 ||
  { cat "$tmp/course.out" >&2; fail "the self-test cannot fly an installed course"; }
(cd "$data" && "$prefix/bin/varnholt3-res" list) | grep -q "C1M3_C.PCX" ||
  fail "the installed inspector cannot list the installed data set"

[ "$failures" -eq 0 ] || exit 1
echo "installed and checked under $prefix"
