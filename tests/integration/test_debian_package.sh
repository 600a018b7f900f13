#!/bin/bash
# The Debian package of the build: `cpack -G DEB` makes it, it holds the installed layout and
# its run-time dependencies, apt accepts it on this machine, and the program unpacked from it
# finds its window module. Exit 77: a tool is missing (outside CI).
set -uo pipefail
build=${ZOVK_BUILD_DIR:?run through ctest (ZOVK_BUILD_DIR)}

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in cpack dpkg-deb dpkg-shlibdeps apt-get; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    [ "${CI:-}" = "true" ] && fail "$tool is missing (CI=true)"
    echo "SKIP: $tool is missing"
    exit 77
  fi
done

work=$(mktemp -d /tmp/zdeb.XXXXXX)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/pkg") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/pkg/zovk4_*_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single package in $work/pkg: ${debs[*]}"
deb=${debs[0]}

listing=$(dpkg-deb -c "$deb") || fail "dpkg-deb -c"
files=$(awk '$1 !~ /^d/ {print $6}' <<<"$listing" | sort | tr '\n' ' ')
want="./usr/bin/zovk4 ./usr/lib/zovk4/zovk4-canvas.so ./usr/lib/zovk4/zovk4-gtk.so ./usr/share/applications/zovk4.desktop "
[ "$files" = "$want" ] || fail "package files: $files"
grep -q '^-rwxr-xr-x root/root .* \./usr/bin/zovk4$' <<<"$listing" || fail "the program is not root-owned 0755"

depends=$(dpkg-deb -f "$deb" Depends)
for pkg in cups-client cups-bsd libc6 libcurl4 libssl3 libcups2 libxml2 libgtk-3-0; do
  grep -Eq "(^|, )$pkg( |,|$)" <<<"$depends" || fail "Depends lacks $pkg: $depends"
done

mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x"
grep -qx 'Exec=/usr/bin/zovk4 %u' "$work/root/usr/share/applications/zovk4.desktop" ||
  fail "Exec line: $(grep Exec "$work/root/usr/share/applications/zovk4.desktop")"
grep -qx 'MimeType=x-scheme-handler/quilloraiv;' "$work/root/usr/share/applications/zovk4.desktop" ||
  fail "no scheme in the desktop entry"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$work/root/usr/share/applications/zovk4.desktop" || fail "desktop-file-validate"
fi

# The unpacked program loads its window module from ../lib/zovk4: without a display the about
# box fails for want of the display, not of the module.
err=$(env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$work/config" "$work/root/usr/bin/zovk4" -about 2>&1)
grep -q "Cannot open display" <<<"$err" || fail "about box without a display said: $err"
grep -q "Unable to load the window module" <<<"$err" && fail "the module was not found: $err"

# What apt would do with it here: every dependency resolvable, nothing installed.
apt-get -s install "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get -s install"; }
grep -q "^Inst zovk4 " "$work/apt.log" || { cat "$work/apt.log"; fail "apt would not install it"; }
echo "ok: $(basename "$deb"): $files; Depends: $depends"
