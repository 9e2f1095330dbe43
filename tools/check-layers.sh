#!/bin/sh
# The folders of src/ are stages in the order data flows; a stage may include
# headers of its own folder and of the stages before it, never of a later one.
# The front ends (desktop, web) come last and never include each other; the
# tools beside the program include no front end. What every front end
# shares (app and the stages before it) includes no window system and no
# operating-system header: only the front ends know them.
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
    n = split("core formats world flight training missions render app desktop web", order, " ")
    for (i = 1; i <= n; ++i) rank[order[i]] = i
  }
  {
    file = substr($1, length(src) + 1)
    split(file, parts, "/")
    stage = parts[1]; folder = $2
    ok = (folder in rank) && rank[folder] <= rank[stage]
    if (stage == "render" && folder == "missions") ok = 0
    if (stage == "web" && folder == "desktop") ok = 0
    if (!ok) { print file " includes a header of " folder "/"; bad = 1 }
  }
  END { exit bad }' || status=1
includes "$tools" | awk -v top="$src/../" '
  $2 == "app" || $2 == "desktop" || $2 == "web" { print substr($1, length(top) + 1) " includes a header of " $2 "/"; bad = 1 }
  END { exit bad }' || status=1
# The shared application code: no SDL, no POSIX or other system header.
system=$(find "$src/app" \( -name '*.hpp' -o -name '*.cpp' -o -name '*.inc' \) -exec \
  grep -HnE '^#include <(SDL[^>]*|unistd\.h|fcntl\.h|signal\.h|dirent\.h|dlfcn\.h|pthread\.h|poll\.h|termios\.h|pwd\.h|sys/[^>]*|arpa/[^>]*|netinet/[^>]*|linux/[^>]*)>' {} + || true)
if [ -n "$system" ]; then
  printf '%s\n' "$system" | sed "s|^$src/||; s|\$| (a system header in the shared application code)|"
  status=1
fi
exit $status
