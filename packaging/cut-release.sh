#!/usr/bin/env bash
# Cuts release VERSION, dated DATE (today, by default), in the working tree: what is under
# "## Unreleased" in CHANGELOG.md becomes "## VERSION - DATE", under a new, empty Unreleased;
# project() in CMakeLists.txt takes the version; and the README names it wherever it named the
# version before. The rest of the release is docs/releasing.md's checklist.
#
#     packaging/cut-release.sh VERSION [YYYY-MM-DD]
set -euo pipefail
cd "$(dirname "$0")/.."
version=${1:?usage: packaging/cut-release.sh VERSION [YYYY-MM-DD]}
date=${2:-$(date -u +%Y-%m-%d)}
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "not a version: $version" >&2; exit 2; }
[[ $date =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]] || { echo "not a date: $date" >&2; exit 2; }

# The version in project(), however its lines are laid out.
project_version() {
    sed -n '/^project(/,/)/s/^.*[[:space:](]VERSION[[:space:]]\{1,\}\([0-9][0-9.]*\).*$/\1/p' CMakeLists.txt
}
old=$(project_version)
[[ -n $old ]] || { echo "no VERSION line in project() in CMakeLists.txt" >&2; exit 1; }
[[ $old != "$version" ]] || { echo "the version is $version already" >&2; exit 1; }
grep -qx '## Unreleased' CHANGELOG.md || { echo "CHANGELOG.md has no ## Unreleased" >&2; exit 1; }
if sed -n '/^## Unreleased$/,/^## [0-9]/p' CHANGELOG.md | grep -qx 'Nothing yet.'; then
    echo "nothing is listed under ## Unreleased in CHANGELOG.md" >&2
    exit 1
fi

sed -i "s/^## Unreleased\$/## Unreleased\n\nNothing yet.\n\n## $version - $date/" CHANGELOG.md
old_pattern=${old//./\\.}
sed -i "/^project(/,/)/s/\(VERSION[[:space:]]\{1,\}\)$old_pattern\b/\1$version/" CMakeLists.txt
[[ $(project_version) == "$version" ]] || { echo "project() did not take $version" >&2; exit 1; }
sed -i -E "s/(somma-frazioni[-_]|Version )$old_pattern/\1$version/g" README.md
echo "release $version of $date: CHANGELOG.md, CMakeLists.txt and README.md rewritten; see docs/releasing.md"
