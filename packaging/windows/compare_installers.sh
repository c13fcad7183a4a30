#!/usr/bin/env bash
# Compares two Windows installers by what they hold, for two builds of one commit:
#
#     packaging/windows/compare_installers.sh A.msi B.msi
#
# wixl draws a new PackageCode and stamps the time of the build into the summary information of
# every installer it makes, and the cabinet keeps the times of the files it packs: two builds of
# one commit differ there alone. Every table (msiinfo export), the summary information but for
# those three fields, every stream but the cabinet, and every file in the cabinet must be the
# same. Needs msitools.
set -euo pipefail
a=$(realpath "$1") b=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

differ() {
    echo "compare_installers: $a and $b differ: $*" >&2
    exit 1
}

tables=$(msiinfo tables "$a" | grep -v '^_SummaryInformation$' | sort)
[[ -n $tables ]] || differ "$a holds no table"
[[ $tables == "$(msiinfo tables "$b" | grep -v '^_SummaryInformation$' | sort)" ]] ||
    differ "their tables"
# msiinfo export writes a table's binary columns to files in a folder of the table's name, in
# the folder it runs in.
mkdir "$work/tables-a" "$work/tables-b"
for table in $tables; do
    cmp -s <(cd "$work/tables-a" && msiinfo export "$a" "$table") \
        <(cd "$work/tables-b" && msiinfo export "$b" "$table") || differ "the $table table"
done
diff -r "$work/tables-a" "$work/tables-b" >/dev/null || differ "the binary data of their tables"

summary() {
    msiinfo suminfo "$1" | grep -v -e '^Revision number' -e '^Created:' -e '^Last saved:'
}
[[ $(summary "$a") == "$(summary "$b")" ]] || differ "the summary information"

# (The summary information's stream name begins with a control character.)
other_streams() {
    msiinfo streams "$1" | grep -v -e 'SummaryInformation$' -e '\.cab$' | sort
}
streams=$(other_streams "$a")
[[ $streams == "$(other_streams "$b")" ]] || differ "their streams"
for stream in $streams; do
    cmp -s <(msiinfo extract "$a" "$stream") <(msiinfo extract "$b" "$stream") ||
        differ "the stream $stream"
done

mkdir "$work/a" "$work/b"
msiextract -C "$work/a" "$a" >/dev/null
msiextract -C "$work/b" "$b" >/dev/null
[[ -n $(find "$work/a" -type f) ]] || differ "$a holds no file"
diff -r "$work/a" "$work/b" >/dev/null || differ "the files they install"
