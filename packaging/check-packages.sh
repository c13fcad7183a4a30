#!/usr/bin/env bash
# Checks the packages that the package presets made, as a distribution or a user would meet
# them: their checksums, what each holds, lintian and the hardening of the Linux programs, the
# flags of the Windows executables, and the end-to-end suite on the program taken out of each.
#
#     packaging/check-packages.sh [PRESET...]
#
# PRESET names a package preset, one of the workflow presets named package-... (cmake
# --list-presets=workflow lists them); with none, every one is checked. The packages are looked
# for in build/packages (SOMMA_PACKAGES), and what some checks read in the preset's own build
# folder, build/PRESET (SOMMA_BUILD for build): the compiler's commands and object files, and, for
# a Linux package, the target's facts that its toolchain file gave the build's cache (Debian's
# architecture, the tarball's processor, how to run its program here). Every check fails loudly
# when what it looks for is not there: a package missing, or two where one is expected, is a
# failure, never a check passed on nothing.
#
# Needs lintian, devscripts (hardening-check), desktop-file-utils, appstream, luit, binutils-mingw-w64,
# icoutils, msitools and wixl, the cross toolchains' C and C++ runtime libraries (their sysroots
# under /usr/<triplet>), qemu-user-static, wine64, chromium, node with npm (and the npm
# registry), and python3: what .ci/run installs.
set -euo pipefail
cd "$(dirname "$0")/.."
packages=${SOMMA_PACKAGES:-build/packages}
builds=${SOMMA_BUILD:-build}
work=$(mktemp -d)
wine64=/usr/lib/wine/wine64
clean_up() {
    if [[ -d $work/wine-prefix ]]; then
        python3 tests/wine_prefix.py stop "$work/wine-prefix" "$wine64"
    fi
    rm -rf "$work"
}
trap clean_up EXIT

# Every package preset by its own name: package-..., so not `package`, the older name of
# package-linux-x86_64, which would check the same packages twice.
mapfile -t all_presets < <(cmake --list-presets=workflow | sed -n 's/^  "\(package-[^"]*\)".*/\1/p')

# A value that the build of `preset` keeps in its cache.
cached() {
    local preset=$1 name=$2 cache=$builds/$1/CMakeCache.txt
    [[ -f $cache ]] || fail "no build of $preset in $builds/$preset"
    sed -n "s/^$name:[A-Z]*=//p" "$cache"
}

# The newest glibc that a Linux program may ask for, as the README promises: RHEL 9's and Fedora
# 35's (Ubuntu 22.04 LTS has 2.35).
newest_glibc=2.34

# The id of the desktop entry and the AppStream metadata, the program's for ever.
desktop_id=io.github.somma_frazioni.SommaFrazioni

# The Windows installers' UpgradeCode, the program's for ever, shared by both processors. Written
# here a second time on purpose (its home is cmake/Packaging.cmake): a pin, so that a change
# there, which would make every installed copy a stranger to the next installer (no upgrade,
# two entries in Apps and features), fails this check instead of going unnoticed.
msi_upgrade_code=4639CD4E-8055-4843-9D85-9B1DE33C7EA1

fail() {
    echo "check-packages: $*" >&2
    exit 1
}

# The one file that `pattern` (a glob) names whose name also matches `name_pattern` (an extended
# regular expression, anything by default), or a failure when there is none or several.
the_one() {
    local pattern=$1 name_pattern=${2:-.} matches=() path
    shopt -s nullglob
    for path in $pattern; do
        [[ ${path##*/} =~ $name_pattern ]] && matches+=("$path")
    done
    shopt -u nullglob
    ((${#matches[@]} == 1)) || fail "expected one file for $pattern, found ${#matches[@]}"
    echo "${matches[0]}"
}

# `text` holds a line matching the extended regular expression `pattern`, or the check fails.
# (grep reads from a variable: with pipefail, grep -q ending a pipe early would fail the
# command that still writes into it.)
must_match() {
    local text=$1 pattern=$2 what=$3
    grep -Eq -- "$pattern" <<<"$text" || fail "$what: nothing matches $pattern"
}

check_checksum() {
    local package=$1
    [[ -f $package.sha256 ]] || fail "$package has no .sha256 beside it"
    (cd "$(dirname "$package")" && sha256sum --quiet -c "$(basename "$package").sha256") ||
        fail "$package does not match its .sha256"
}

end_to_end() {
    local program=$1 runner=$2
    [[ -x $program ]] || fail "no program at $program"
    echo "   end-to-end suite: $program${runner:+ under $runner}"
    SOMMA_FRAZIONI_RUNNER="$runner" SOMMA_FRAZIONI="$program" \
        python3 tests/dialogue/end_to_end_test.py 2>"$work/end-to-end.log" ||
        { cat "$work/end-to-end.log" >&2; fail "the end-to-end suite failed on $program"; }
}

# Every file of the program compiled with `flag`, as the build folder's compile commands show.
every_compile_has() {
    local build=$1 flag=$2 commands compiles with_flag
    commands=$(the_one "$build/compile_commands.json")
    compiles=$(grep -c '"command"' "$commands" || true)
    with_flag=$(grep '"command"' "$commands" | grep -c -F -- " $flag " || true)
    ((compiles > 0)) || fail "$commands lists no compile command"
    ((compiles == with_flag)) || fail "$with_flag of $compiles files compiled with $flag ($build)"
}

check_source() {
    local tarball files
    tarball=$(the_one "$packages/somma-frazioni-*.tar.gz" '^somma-frazioni-[0-9.]+\.tar\.gz$')
    echo "== $tarball"
    check_checksum "$tarball"
    files=$(tar -tzf "$tarball")
    local top=${tarball##*/}
    top=${top%.tar.gz}
    if grep -qv "^$top/" <<<"$files"; then
        fail "$tarball holds files outside $top/"
    fi
    if grep -q '/\.git/' <<<"$files"; then
        fail "$tarball holds a .git folder"
    fi
    must_match "$files" "^$top/CMakeLists.txt$" "$tarball"
    must_match "$files" "^$top/CHANGELOG.md$" "$tarball"
    # The date a build without history gives its packages, written in by git archive.
    must_match "$(tar -xzOf "$tarball" "$top/packaging/commit-time")" '^[0-9]+$' \
        "packaging/commit-time in $tarball"
}

# A Linux package preset's .deb and .tar.gz, of the architecture that its toolchain file names,
# its program run here as the build says (natively, or under qemu-user called directly with the
# cross toolchain's libraries, and on the older processors that its toolchain file names).
check_linux() {
    local preset=$1 build=$builds/$1
    local architecture processor family runners
    architecture=$(cached "$preset" SOMMA_DEBIAN_ARCHITECTURE)
    family=$(cached "$preset" SOMMA_PROCESSOR_FAMILY)
    processor=$(cached "$preset" SOMMA_TARBALL_PROCESSOR)
    [[ -n $architecture && -n $processor ]] || fail "no target facts in the build of $preset"
    IFS=';' read -r -a runners <<<"$(cached "$preset" SOMMA_PACKAGE_RUNNERS)"
    ((${#runners[@]})) || runners=("")
    local deb tgz
    deb=$(the_one "$packages/somma-frazioni_*_$architecture.deb")
    tgz=$(the_one "$packages/somma-frazioni-*-linux-$processor.tar.gz")
    echo "== $deb, $tgz"
    check_checksum "$deb"
    check_checksum "$tgz"

    lintian --fail-on error,warning "$deb"
    [[ $(dpkg-deb -f "$deb" Architecture) == "$architecture" ]] ||
        fail "$deb is labelled $(dpkg-deb -f "$deb" Architecture), not $architecture"
    must_match "$(dpkg-deb -f "$deb" Depends)" 'libc6 \(>= 2\.[0-9]+\)' "the Depends of $deb"
    local deb_files tgz_files
    deb_files=$(dpkg-deb -c "$deb")
    # The licence once, in the copyright file; the Debian changelog, which policy asks for.
    if grep -q '/LICENSE$' <<<"$deb_files"; then
        fail "$deb carries the licence twice"
    fi
    must_match "$deb_files" '/usr/share/doc/somma-frazioni/changelog\.gz$' "$deb"
    must_match "$deb_files" '/usr/share/doc/somma-frazioni/CHANGELOG\.md$' "$deb"
    # The Italian guide beside the README, in both packages.
    must_match "$deb_files" '/usr/share/doc/somma-frazioni/LEGGIMI$' "$deb"
    # The tarball shows the licence at its top, and holds what cmake --install installs: no
    # Debian changelog.
    tgz_files=$(tar -tzf "$tgz")
    must_match "$tgz_files" '^somma-frazioni-[^/]*/LICENSE$' "$tgz"
    must_match "$tgz_files" '/share/doc/somma-frazioni/CHANGELOG\.md$' "$tgz"
    must_match "$tgz_files" '/share/doc/somma-frazioni/LEGGIMI$' "$tgz"
    if grep -q 'changelog\.gz$' <<<"$tgz_files"; then
        fail "$tgz carries a Debian changelog"
    fi
    # The README's recipe installs the whole of it but the licence, and removes it all again.
    python3 tests/packaging/tarball_recipe_test.py "$tgz" ||
        fail "the README's recipe does not install and remove $tgz whole"

    local unpacked=$work/$preset
    mkdir -p "$unpacked/deb" "$unpacked/tgz"
    dpkg-deb -x "$deb" "$unpacked/deb"
    tar -xzf "$tgz" -C "$unpacked/tgz"
    local program=$unpacked/deb/usr/bin/somma-frazioni

    # The desktop: the menu entry, the icon at every size, the AppStream metadata, in both
    # packages; luit for the menu's command.
    must_match "$(dpkg-deb -f "$deb" Depends)" '(^|, )luit \| x11-utils(,|$)' "the Depends of $deb"
    local share icon
    for share in "$unpacked/deb/usr/share" "$(the_one "$unpacked/tgz/somma-frazioni-*/share")"; do
        desktop-file-validate "$share/applications/$desktop_id.desktop"
        appstreamcli validate --no-net "$share/metainfo/$desktop_id.metainfo.xml" >"$work/appstream.log" ||
            { cat "$work/appstream.log" >&2; fail "appstreamcli finds fault with the metainfo"; }
        if grep -Eq '^[EW]: ' "$work/appstream.log"; then
            cat "$work/appstream.log" >&2
            fail "appstreamcli warns of the metainfo in $share"
        fi
        # Every size that packaging/icons/make-icons.sh renders.
        for icon in packaging/icons/hicolor/*/apps/"$desktop_id.png"; do
            [[ -f $share/icons/${icon#packaging/icons/} ]] ||
                fail "no ${icon#packaging/icons/} in $share"
        done
        [[ -f $share/icons/hicolor/scalable/apps/$desktop_id.svg ]] || fail "no scalable icon in $share"
    done
    # Started from the menu, on this machine's own processor: the terminal, the è, the key wait.
    if [[ -z ${runners[0]} ]]; then
        python3 packaging/desktop/check_menu_entry.py \
            "$unpacked/deb/usr/share/applications/$desktop_id.desktop" "$unpacked/deb/usr/bin"
    fi

    # Hardened as Debian builds its own. hardening-check must find PIE, the stack protector,
    # RELRO and BIND_NOW. Three of its checks cannot speak for this program and are made from
    # the build instead: its fortify check fails a program whose fortifiable calls are all
    # proven safe when compiled or cannot be checked at all (sizes only known at run time); its
    # stack clash check looks only for probe loops, where this program's few large frames are
    # probed without one; its control-flow check needs a C library built for CET, which Debian
    # 12's start-up files are not, so that no program linked here is marked (/usr/bin/ls
    # neither).
    hardening-check --nofortify --nocfprotection "$program"
    every_compile_has "$build" -D_FORTIFY_SOURCE=2
    every_compile_has "$build" -fstack-clash-protection
    if [[ $family == x86 ]]; then
        every_compile_has "$build" -fcf-protection
        local objects=0 object
        while IFS= read -r -d '' object; do
            objects=$((objects + 1))
            must_match "$(readelf -n "$object")" 'x86 feature: IBT, SHSTK' "$object (CET marks)"
        done < <(find "$build/CMakeFiles" -name '*.o' -print0)
        ((objects > 0)) || fail "no object files in $build/CMakeFiles"
    fi

    # Installable where glibc is as old as RHEL 9's: no symbol of a newer one.
    local glibc_versions newest
    glibc_versions=$(objdump -T "$program" | grep -Eo 'GLIBC_[0-9]+(\.[0-9]+)+' | sort -u)
    [[ -n $glibc_versions ]] || fail "$program asks nothing of glibc: linked statically?"
    newest=$(sort -V <<<"${glibc_versions//GLIBC_/}" | tail -n 1)
    echo "   newest glibc that $program asks for: $newest"
    [[ $(printf '%s\n%s\n' "$newest" "$newest_glibc" | sort -V | tail -n 1) == "$newest_glibc" ]] ||
        fail "$program asks for glibc $newest, newer than $newest_glibc"

    local runner tarball_program
    tarball_program=$(the_one "$unpacked/tgz/somma-frazioni-*/bin/somma-frazioni")
    for runner in "${runners[@]}"; do
        end_to_end "$program" "$runner"
        end_to_end "$tarball_program" "$runner"
    done
}

# The web page's zip: what it holds, and the page itself in headless Chromium, opened from the
# unzipped folder and from a web server: the smoke rows of its test, with the test's own npm
# packages, installed here as its lock file pins them.
check_web() {
    local zip
    zip=$(the_one "$packages/somma-frazioni-*-web.zip")
    echo "== $zip"
    check_checksum "$zip"
    local unpacked=$work/web
    unzip -q "$zip" -d "$unpacked"
    local folder
    folder=$(the_one "$unpacked/somma-frazioni-*-web" '.')
    # Every file of the page, by the rule the build gathers it by, and the notices beside it.
    local files file
    files=$(node cmake/web-page.mjs files .) || fail "the page's files"
    for file in $files LICENSE.txt LEGGIMI.txt LICENZE-DI-TERZE-PARTI.txt; do
        [[ -f $folder/$file ]] || fail "$zip holds no $file"
    done
    check_byte_order_mark "$folder/LEGGIMI.txt"
    # The worker keeps exactly the page's files, each with the hash it has in the zip.
    node cmake/web-page.mjs check-worker "$folder" || fail "the service worker of $zip"
    must_match "$(cat "$folder/LICENZE-DI-TERZE-PARTI.txt")" 'The Emscripten Authors' \
        "the notices in $zip"
    mkdir "$work/npm"
    cp tests/web/package.json tests/web/package-lock.json "$work/npm/"
    (cd "$work/npm" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
    # The browser's settings and caches in a home of its own, removed with the rest.
    local home=$work/browser-home
    mkdir "$home"
    HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
        XDG_DATA_HOME=$home/.local/share XDG_STATE_HOME=$home/.local/state \
        SOMMA_NODE_MODULES="$work/npm/node_modules" SOMMA_CHROMIUM=$(command -v chromium) \
        node tests/web/page_test.mjs "$folder" --smoke
}

# A LEGGIMI.txt of a zip begins with a UTF-8 byte-order mark, by which Windows' editors (Notepad
# before Windows 10 among them) know its encoding, and would otherwise show "piÃ¹".
check_byte_order_mark() {
    [[ $(head -c 3 "$1" | od -An -tx1 | tr -d ' \n') == efbbbf ]] ||
        fail "$1 does not begin with a UTF-8 byte-order mark"
}

# A table of a Windows installer, as text (msiinfo ends its lines in CR LF).
msi_table() {
    msiinfo export "$1" "$2" | tr -d '\r'
}

# The Windows installer made beside the zip: what its tables say it installs, where, and how.
check_installer() {
    local preset=$1 name=$2 processor=${1#package-windows-}
    local installer=$packages/$name.msi
    [[ -f $installer ]] || fail "no installer $installer beside the zip"
    echo "== $installer"
    check_checksum "$installer"
    local version=${name#somma-frazioni-}
    version=${version%-windows-*}
    local property file shortcut directory
    property=$(msi_table "$installer" Property)
    must_match "$property" "^ProductVersion"$'\t'"$version\$" "$installer"
    must_match "$property" "^UpgradeCode"$'\t'"\\{$msi_upgrade_code\\}\$" "$installer"
    must_match "$property" "^ALLUSERS"$'\t'"1\$" "$installer (for every user of the machine)"
    must_match "$property" "^ARPPRODUCTICON"$'\t' "$installer (the icon in Apps and features)"
    file=$(msi_table "$installer" File)
    for name in somma-frazioni.exe LEGGIMI.txt LICENSE.txt LICENZE-DI-TERZE-PARTI.txt; do
        must_match "$file" $'\t'"$name"$'\t' "the files of $installer"
    done
    directory=$(msi_table "$installer" Directory)
    if [[ $processor == i686 ]]; then
        must_match "$directory" $'^INSTALLFOLDER\tProgramFilesFolder\tSomma frazioni$' "$installer"
    else
        must_match "$directory" $'^INSTALLFOLDER\tProgramFiles64Folder\tSomma frazioni$' "$installer"
    fi
    shortcut=$(msi_table "$installer" Shortcut)
    must_match "$shortcut" $'\tProgramMenuFolder\tSomma frazioni\t' "the Start-menu shortcut of $installer"
    must_match "$shortcut" $'\t\\[SystemFolder\\]cmd\\.exe\t/d /c "title Somma frazioni & "\\[SystemFolder\\]chcp\\.com" 1252 >nul & "\\[INSTALLFOLDER\\]somma-frazioni\\.exe""\t' \
        "the Start-menu shortcut of $installer"
    must_match "$(msiinfo streams "$installer")" '^Icon\.' "$installer (the shortcut's icon)"
}

check_windows() {
    local preset=$1 processor=${1#package-windows-}
    local zip headers dlls
    zip=$(the_one "$packages/somma-frazioni-*-windows-$processor.zip")
    echo "== $zip"
    check_checksum "$zip"
    local unpacked=$work/$preset
    unzip -q "$zip" -d "$unpacked"
    local exe
    exe=$(the_one "$unpacked/somma-frazioni-*/somma-frazioni.exe")
    for file in LICENSE.txt LEGGIMI.txt LICENZE-DI-TERZE-PARTI.txt "Somma frazioni.cmd"; do
        [[ -f $(dirname "$exe")/$file ]] || fail "$zip holds no $file"
    done
    check_byte_order_mark "$(dirname "$exe")/LEGGIMI.txt"
    # The launcher opens the program in a console set to code page 1252, with cmd's line ends,
    # by chcp's full path (never a chcp of the launcher's folder), and puts the code page back.
    local launcher commands
    launcher=$(cat "$(dirname "$exe")/Somma frazioni.cmd")
    commands=$(grep -v '^rem ' <<<"$launcher")
    must_match "$launcher" $'^"%SystemRoot%\\\\System32\\\\chcp\\.com" 1252 >nul\r$' "Somma frazioni.cmd"
    must_match "$launcher" $'^if defined codepage "%SystemRoot%\\\\System32\\\\chcp\\.com" %codepage:\\.=% >nul\r$' \
        "Somma frazioni.cmd"
    ! grep -Eq '(^|[^\\])chcp( |$)' <<<"$commands" || fail "Somma frazioni.cmd calls chcp by a bare name"

    # A console program that needs no DLL beyond the system's, loading at a random address (its
    # relocations kept to move it) with its data unexecutable, and hardened as far as MinGW-w64
    # goes: the stack protector and checked functions, GCC's libssp, whose guard is seeded
    # through ADVAPI32.dll, one of the Known DLLs that every Windows loads from its own folder.
    headers=$("$processor-w64-mingw32-objdump" -p -h "$exe")
    if [[ $processor == i686 ]]; then
        must_match "$headers" '^Magic[[:space:]]+010b[[:space:]]+\(PE32\)' "$exe"
    else
        must_match "$headers" '^Magic[[:space:]]+020b[[:space:]]+\(PE32\+\)' "$exe"
        must_match "$headers" '^[[:space:]]+HIGH_ENTROPY_VA$' "$exe"
    fi
    must_match "$headers" '^Subsystem[[:space:]]+00000003[[:space:]]+\(Windows CUI\)' "$exe"
    must_match "$headers" '^[[:space:]]+DYNAMIC_BASE$' "$exe"
    must_match "$headers" '^[[:space:]]+NX_COMPAT$' "$exe"
    must_match "$headers" '^ *[0-9]+ \.reloc ' "$exe"
    dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | sort | tr '\n' ' ')
    [[ $dlls == "ADVAPI32.dll KERNEL32.dll msvcrt.dll " ]] ||
        fail "$exe imports $dlls, not exactly ADVAPI32.dll, KERNEL32.dll and msvcrt.dll"
    every_compile_has "$builds/$preset" -fstack-protector-strong
    every_compile_has "$builds/$preset" -D_FORTIFY_SOURCE=2
    # Its icon, which Explorer, the taskbar and the shortcuts show.
    [[ $(wrestool --list --type=group_icon "$exe" | wc -l) -ge 1 ]] || fail "$exe carries no icon"

    check_installer "$preset" "$(basename "$(dirname "$exe")")"

    # wine64 runs the 64-bit program on every x86-64 machine; the 32-bit one, whose code the
    # Linux i686 build tests, would need a kernel that runs 32-bit programs.
    if [[ $processor == x86_64 ]]; then
        python3 tests/wine_prefix.py start "$work/wine-prefix" "$wine64"
        WINEPREFIX="$work/wine-prefix" WINEDEBUG=-all SOMMA_FRAZIONI_PLATFORM=windows \
            end_to_end "$exe" "$wine64"
    fi
}

# Under wine64, in a fresh prefix: the older version replaced by the 32-bit installer, that by
# the 64-bit one, the program installed run end to end, the shortcut and Apps and features,
# a downgrade refused, and nothing left after uninstalling.
check_installing() {
    local installer installer_32_bit
    installer=$(the_one "$packages/somma-frazioni-*-windows-x86_64.msi")
    installer_32_bit=$(the_one "$packages/somma-frazioni-*-windows-i686.msi")
    echo "== installing, upgrading and uninstalling under wine64: $installer, $installer_32_bit"
    mkdir "$work/installing"
    unzip -q "$(the_one "$packages/somma-frazioni-*-windows-x86_64.zip")" -d "$work/installing"
    python3 packaging/windows/check_installer.py "$installer" "$installer_32_bit" \
        "$builds/package-windows-x86_64/somma-frazioni.wxs" \
        "$(the_one "$work/installing/somma-frazioni-*-windows-x86_64" '.')" \
        "$work/installing/work"
}

presets=("$@")
((${#presets[@]})) || presets=("${all_presets[@]}")
for preset in "${presets[@]}"; do
    [[ " ${all_presets[*]} " == *" $preset "* ]] ||
        fail "no such package preset: $preset (one of: ${all_presets[*]})"
    case $preset in
    package-source) check_source ;;
    package-windows-*) check_windows "$preset" ;;
    package-web) check_web ;;
    *) check_linux "$preset" ;;
    esac
done
if [[ " ${presets[*]} " == *" package-windows-i686 "* && " ${presets[*]} " == *" package-windows-x86_64 "* ]]
then
    check_installing
else
    echo "(installing under wine needs both Windows installers: not checked)"
fi
echo "check-packages: every check passed (${presets[*]})"
