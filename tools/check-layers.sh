#!/bin/sh
# The folders of src/ are stages in the order data flows; a stage may include
# headers of its own folder and of the stages before it, never of a later one.
# The application folder (with main) is included by no other stage, nor by
# the tools beside the program.
set -eu
src="${1:-$(dirname "$0")/../src}"
tools="$src/../tools"
[ -d "$src/app" ] || { echo "no app folder"; exit 1; }

# Every project include as "file folder", read in one pass.
includes() {
  find "$@" \( -name '*.hpp' -o -name '*.cpp' -o -name '*.inc' \) -exec \
    grep -H '^#include "[a-z_]*/' {} + | sed 's|^\([^:]*\):#include "\([a-z_]*\)/.*|\1 \2|'
}

status=0
# render draws what training judges but does not run the mission tools.
includes "$src" | awk -v src="$src/" '
  BEGIN {
    n = split("core formats world flight training missions render app", order, " ")
    for (i = 1; i <= n; ++i) rank[order[i]] = i
  }
  {
    file = substr($1, length(src) + 1)
    split(file, parts, "/")
    stage = parts[1]; folder = $2
    ok = (folder in rank) && rank[folder] <= rank[stage]
    if (stage == "render" && folder == "missions") ok = 0
    if (!ok) { print file " includes a header of " folder "/"; bad = 1 }
  }
  END { exit bad }' || status=1
includes "$tools" | awk -v top="$src/../" '
  $2 == "app" { print substr($1, length(top) + 1) " includes a header of app/"; bad = 1 }
  END { exit bad }' || status=1
exit $status
