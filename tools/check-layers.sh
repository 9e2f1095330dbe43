#!/bin/sh
# The folders of src/ are stages in the order data flows; a stage may include
# headers of its own folder and of the stages before it, never of a later one.
# The application folder (with main) is included by no other stage, nor by
# the tools beside the program.
set -eu
src="${1:-$(dirname "$0")/../src}"
tools="$src/../tools"
stages="core formats world flight training missions render app"
# render draws what training judges but does not run the mission tools.
allowed_render="core formats world flight training render"

status=0
earlier=""
for stage in $stages; do
  allowed="$earlier $stage"
  [ "$stage" = render ] && allowed="$allowed_render"
  for file in $(find "$src/$stage" -name '*.hpp' -o -name '*.cpp' -o -name '*.inc'); do
    for folder in $(sed -n 's|^#include "\([a-z_]*\)/.*|\1|p' "$file" | sort -u); do
      case " $allowed " in
        *" $folder "*) ;;
        *) echo "${file#$src/} includes a header of $folder/"; status=1 ;;
      esac
    done
  done
  earlier="$earlier $stage"
done
for file in $(find "$tools" -name '*.hpp' -o -name '*.cpp'); do
  if grep -q '^#include "app/' "$file"; then
    echo "${file#$src/../} includes a header of app/"; status=1
  fi
done
[ -d "$src/app" ] || { echo "no app folder"; exit 1; }
exit $status
