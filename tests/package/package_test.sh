#!/usr/bin/env bash
# The program as a desk receives it.
#
#   package_test.sh build   <build folder> <out folder>
#       the build folder's program still keeps its files beside itself; the Debian package
#       builds, holds what it should, and lintian finds no error in it
#   package_test.sh install <build folder> <out folder>
#       (CI only: as root with CI=true) installs the package with apt, starts /usr/bin/tavrel on
#       desk folders, removes the package again and checks that the desk's files stay
set -euo pipefail
mode="$1"
build="$(cd "$2" && pwd -P)" # the program sees its own folder with links resolved
out="$3"
export QT_QPA_PLATFORM=offscreen
export LC_ALL=C.UTF-8

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# has_line <text> <line>: the text holds exactly this line.
has_line() { grep -Fxq -- "$2" <<<"$1" || fail "expected the line '$2' in:"$'\n'"$1"; }
# has_log <text> <message>: the window's log holds this message (then a blank and the time).
has_log() {
    grep -Eq -- "^Протокол: $(printf '%s' "$2" | sed 's/[][\\.^$*+?(){}|]/\\&/g') [0-9]{2}\.[0-9]{2}\.[0-9]{2} [0-9:]{8}\$" <<<"$1" ||
        fail "expected the log line '$2' in:"$'\n'"$1"
}
lacks() { ! grep -Fq -- "$2" <<<"$1" || fail "did not expect '$2' in:"$'\n'"$1"; }

work="$(mktemp -d)"
installed_here=""
cleanup() {
    # A failed check must not leave the package on the machine.
    if [ -n "$installed_here" ] && dpkg -s tavrel >/dev/null 2>&1; then
        apt-get purge -y -q -o DPkg::Lock::Timeout=300 tavrel >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

build_part() {
    # A build folder is the desk folder, as it always was: nothing copied, nothing logged.
    local exe="$build/src/tavrel" said
    said="$("$exe" --check-desk)"
    has_line "$said" "Папка рабочего места: $build/src/"
    has_line "$said" "Файл настроек: $build/src/tavrel.ini"
    lacks "$said" "Протокол:"
    # Told to use another folder, the build's program does, and its log says so.
    said="$("$exe" --check-desk --desk "$work/build desk")"
    has_line "$said" "Папка рабочего места: $work/build desk/"
    has_line "$said" "Файл настроек: $work/build desk/tavrel.ini"
    has_log "$said" "Папка рабочего места: $work/build desk/"
    said="$("$exe" --version)"
    [[ "$said" == "tavrel "* ]] || fail "--version said '$said'"
    if "$exe" --check-desk --no-such-option 2>"$work/err"; then fail "an unknown option was accepted"; fi
    grep -Fq "Неизвестный параметр командной строки: --no-such-option" "$work/err" || fail "$(cat "$work/err")"
    # A desk folder that cannot be made: the program says so and stops, the window never opens.
    touch "$work/file"
    local rc=0
    "$exe" --check-desk --desk "$work/file/desk" >/dev/null 2>"$work/err" || rc=$?
    [ "$rc" -eq 1 ] || fail "an unusable desk folder gave status $rc"
    grep -Fq "Папка рабочего места $work/file/desk недоступна: $work/file — не папка" "$work/err" ||
        fail "$(cat "$work/err")"

    # The package.
    rm -rf "$out"
    mkdir -p "$out"
    cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$work/cpack.log" 2>&1 ||
        { cat "$work/cpack.log"; fail "cpack failed"; }
    local deb
    deb="$(ls "$out"/tavrel_*.deb)"
    echo "package: $deb"
    local files
    files="$(dpkg-deb -c "$deb" | awk '{print $6}')"
    for f in ./usr/bin/tavrel ./usr/share/tavrel/kiz_sticker.fr3 ./usr/share/tavrel/doc_sticker.fr3 \
        ./usr/share/tavrel/super_sticker.fr3 ./usr/share/applications/tavrel.desktop \
        ./usr/share/icons/hicolor/scalable/apps/tavrel.svg ./usr/share/man/man1/tavrel.1.gz ./usr/share/man/ru/man1/tavrel.1.gz \
        ./usr/share/doc/tavrel/copyright ./usr/share/doc/tavrel/changelog.gz; do
        has_line "$files" "$f"
    done
    # Sounds built beside the program go along; none is needed.
    for w in "$build"/src/*.wav; do
        [ -e "$w" ] && has_line "$files" "./usr/share/tavrel/$(basename "$w")"
    done
    # Nothing a desk writes is in the package, so removing it cannot take a desk's files.
    lacks "$files" "tavrel.ini"
    lacks "$files" "table.db"
    lacks "$files" "kiz.bmp"
    local depends
    depends="$(dpkg-deb -f "$deb" Depends)"
    for d in qt6-translations-l10n fonts-liberation2 fonts-wine libqt6widgets6 libzint; do
        grep -q "$d" <<<"$depends" || fail "Depends lacks $d: $depends"
    done
    [ "$(dpkg-deb -f "$deb" Section)" = "utils" ] || fail "section"
    dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/tavrel.desktop >"$work/tavrel.desktop"
    has_line "$(cat "$work/tavrel.desktop")" "Exec=tavrel"
    has_line "$(cat "$work/tavrel.desktop")" "Categories=Office;"
    if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$work/tavrel.desktop"; fi

    # The licence: MIT, under Debian's short name Expat, with its whole text.
    dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/tavrel/copyright >"$work/copyright"
    has_line "$(cat "$work/copyright")" "License: Expat"
    grep -q "MIT licence" "$work/copyright" || fail "the copyright file does not name the MIT licence"
    grep -q "Permission is hereby granted, free of charge" "$work/copyright" || fail "no licence text"

    if ! command -v lintian >/dev/null; then
        [ "${CI:-}" = "true" ] && fail "lintian is missing (scripts/setup.sh installs it)"
        echo "SKIPPED lintian: not installed (apt install lintian)"
        return
    fi
    lintian --fail-on error --tag-display-limit 0 "$deb" | tee "$work/lintian.txt" ||
        fail "lintian found errors"
}

install_part() {
    if [ "${CI:-}" != "true" ] || [ "$(id -u)" -ne 0 ]; then
        echo "SKIPPED: installing the package needs root and CI=true (a throwaway machine);" \
            "run as root with CI=true to test it"
        exit 77
    fi
    local deb
    deb="$(ls "$out"/tavrel_*.deb)" || fail "no package in $out"
    installed_here=yes
    apt-get install -y -q -o DPkg::Lock::Timeout=300 "$deb" >"$work/apt.log" 2>&1 ||
        { cat "$work/apt.log"; fail "apt-get install failed"; }
    [ -x /usr/bin/tavrel ] || fail "/usr/bin/tavrel is not there"

    # A desk named on the command line: created, seeded with every default file.
    local desk="$work/desks/упаковка 1" said expected f
    said="$(/usr/bin/tavrel --check-desk --desk "$desk")"
    has_line "$said" "Папка рабочего места: $desk/"
    has_line "$said" "Файл настроек: $desk/tavrel.ini"
    has_log "$said" "Папка рабочего места: $desk/"
    expected="$(cd /usr/share/tavrel && ls | paste -sd, | sed 's/,/, /g')"
    has_log "$said" "В папку рабочего места скопированы: $expected"
    for f in /usr/share/tavrel/*; do
        cmp "$f" "$desk/$(basename "$f")" || fail "$(basename "$f") differs from the default"
    done
    # A template edited at the desk stays as it is.
    echo "edited at the desk" >"$desk/kiz_sticker.fr3"
    said="$(/usr/bin/tavrel --check-desk --desk "$desk")"
    has_log "$said" "Папка рабочего места: $desk/"
    lacks "$said" "скопированы"
    [ "$(cat "$desk/kiz_sticker.fr3")" = "edited at the desk" ] || fail "an edited template was replaced"

    # Without --desk, even for root who may write into /usr/bin: the user's data folder.
    said="$(env -u XDG_DATA_HOME HOME="$work/home" /usr/bin/tavrel --check-desk)"
    has_line "$said" "Папка рабочего места: $work/home/.local/share/tavrel/"
    has_line "$said" "Файл настроек: $work/home/.local/share/tavrel/tavrel.ini"
    [ -f "$work/home/.local/share/tavrel/doc_sticker.fr3" ] || fail "no templates in the home desk"
    said="$(XDG_DATA_HOME="$work/xdg" /usr/bin/tavrel --check-desk)"
    has_line "$said" "Папка рабочего места: $work/xdg/tavrel/"
    [ ! -e /usr/bin/tavrel.ini ] || fail "the program wrote beside itself in /usr/bin"

    # The menu entry's command runs: the window stays up until stopped.
    local rc=0
    XDG_DATA_HOME="$work/xdg" timeout 5 /usr/bin/tavrel || rc=$?
    [ "$rc" -eq 124 ] || fail "tavrel ended by itself with status $rc"
    local exec_line
    exec_line="$(sed -n 's/^Exec=//p' /usr/share/applications/tavrel.desktop)"
    command -v "$exec_line" >/dev/null || fail "the menu entry's command '$exec_line' is not found"
    [ -f /usr/share/icons/hicolor/scalable/apps/tavrel.svg ] || fail "no icon"

    # Removing the package leaves the desks alone.
    apt-get purge -y -q -o DPkg::Lock::Timeout=300 tavrel >"$work/apt.log" 2>&1 ||
        { cat "$work/apt.log"; fail "apt-get purge failed"; }
    [ ! -e /usr/bin/tavrel ] || fail "/usr/bin/tavrel is still there"
    [ "$(cat "$desk/kiz_sticker.fr3")" = "edited at the desk" ] || fail "the desk lost its template"
    [ -f "$desk/doc_sticker.fr3" ] && [ -f "$work/xdg/tavrel/super_sticker.fr3" ] || fail "a desk lost files"
    echo "installed, used and removed: desk folders intact"
}

case "$mode" in
build) build_part ;;
install) install_part ;;
*) fail "unknown mode $mode" ;;
esac
