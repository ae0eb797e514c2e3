#!/usr/bin/env bash
# The Debian package of this build: the files it installs, its dependencies, its desktop entry and metadata, and
# the installed tree at work (the command-line program starts and a new data folder gets the sample cookbook).
#   package_test.sh BUILD_DIR
set -euo pipefail
build=$1
for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli man; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/deps.sh test)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/mandolo_*.deb)
echo "package: ${deb##*/}"

dpkg-deb -c "$deb" | awk '{print $NF}' >"$work/files"
for f in usr/bin/mandolo usr/bin/mandolo-cli usr/libexec/mandolo/mandolo-cli-all usr/bin/mandolo-service \
    usr/share/mandolo/deployz/Kookboek.brx usr/share/mandolo/deployz/Cat.txt \
    usr/share/applications/org.mandolo.Mandolo.desktop usr/share/metainfo/org.mandolo.Mandolo.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/org.mandolo.Mandolo.svg \
    usr/share/icons/hicolor/16x16/apps/org.mandolo.Mandolo.png \
    usr/share/icons/hicolor/48x48/apps/org.mandolo.Mandolo.png \
    usr/share/icons/hicolor/256x256/apps/org.mandolo.Mandolo.png \
    usr/share/man/man1/mandolo-cli.1.gz usr/share/man/man1/mandolo-service.1.gz \
    usr/share/doc/mandolo/examples/mandolo-service.service; do
    grep -qx "\./$f" "$work/files" || fail "$f is not in the package"
done
# Nothing of the build or the tests goes along.
! grep -E 'test|bench|\.a$|/include/' "$work/files" || fail "build or test files in the package"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libcurl4 qt6-qpa-plugins; do
    [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

dpkg -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/org.mandolo.Mandolo.desktop"
appstreamcli validate --no-net --pedantic "$work/root/usr/share/metainfo/org.mandolo.Mandolo.metainfo.xml"
for page in mandolo-cli mandolo-service; do
    LC_ALL=C.UTF-8 man -l "$work/root/usr/share/man/man1/$page.1.gz" >/dev/null 2>"$work/man.log" || fail "$page(1)"
    ! grep -i warning "$work/man.log" || fail "$page(1) has formatting warnings"
done

cli=$work/root/usr/bin/mandolo-cli
"$cli" --version | grep -q "Mandolo 1\.3" || fail "mandolo-cli --version"
# A first run in an empty home: the per-user data folder is set up from the installed sample data.
mkdir -p "$work/home"
books=$(HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config "$cli" books)
[[ $books == *"Hollandse pot"* ]] || fail "the sample cookbook was not found: $books"
[ -f "$work/home/data/Mandolo/Data/Kookboek.brx" ] || fail "no Kookboek.brx in the new data folder"
echo "ok"
