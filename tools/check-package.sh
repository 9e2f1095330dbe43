#!/bin/sh
# Checks a Debian package of the program on a fresh Debian 12: builds a
# minimal system with debootstrap in a temporary folder, installs the package
# there with apt-get (which brings its dependencies), runs the self-test in
# /usr/share/varnholt3-mvp as an unprivileged user, removes the package with
# --purge and checks that none of its files is left. The folder is removed at
# the end. Needs root, debootstrap and access to a Debian mirror.
#
#   tools/check-package.sh build/varnholt3-mvp_<version>_amd64.deb [mirror]
set -eu

deb=${1:?usage: check-package.sh <package.deb> [mirror]}
mirror=${2:-http://deb.debian.org/debian}
[ "$(id -u)" -eq 0 ] || { echo "check-package.sh needs root (debootstrap, chroot)" >&2; exit 1; }
command -v debootstrap > /dev/null || { echo "check-package.sh needs debootstrap: apt-get install debootstrap" >&2; exit 1; }
[ -f "$deb" ] || { echo "$deb: no such file" >&2; exit 1; }

root=$(mktemp -d /tmp/varnholt3-package-check.XXXXXX)
chmod 755 "$root"  # the new system's root folder, open to its users
cleanup() {
  rm -f "$root.log"
  if grep -q " $root/proc " /proc/mounts; then umount "$root/proc"; fi
  # Never remove a folder with something still mounted inside it.
  if grep -q " $root/" /proc/mounts; then
    echo "left $root in place: something is still mounted inside it" >&2
  else
    rm -rf "$root"
  fi
}
trap cleanup EXIT INT TERM

in_root() {
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}

echo "Building a minimal Debian 12 in $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" > "$root.log" 2>&1 || { tail -n 20 "$root.log" >&2; exit 1; }
mount -t proc proc "$root/proc"
name=$(basename "$deb")
cp "$deb" "$root/root/$name"
in_root find / -xdev -path /proc -prune -o -print > "$root/root/before"

echo "Installing $name"
in_root sh -c "cd /root && apt-get install -y -q ./$name" > "$root/root/install.log" 2>&1 ||
  { cat "$root/root/install.log" >&2; exit 1; }
in_root dpkg-query -W -f='${Package} ${Version}\nDepends: ${Depends}\n' varnholt3-mvp

echo "Self-test in /usr/share/varnholt3-mvp as nobody"
chroot --userspec=nobody:nogroup "$root" env -i PATH=/usr/bin:/bin HOME=/nonexistent \
  sh -c 'cd /usr/share/varnholt3-mvp && varnholt3-mvp --smoke'
chroot --userspec=nobody:nogroup "$root" env -i PATH=/usr/bin:/bin HOME=/nonexistent \
  sh -c 'cd /usr/share/varnholt3-mvp && varnholt3-res list > /dev/null'

echo "Removing it with --purge"
in_root dpkg-query -L varnholt3-mvp > "$root/root/files"
in_root apt-get remove --purge -y -q varnholt3-mvp > "$root/root/remove.log" 2>&1 ||
  { cat "$root/root/remove.log" >&2; exit 1; }
left=0
while read -r path; do
  # Folders the system had before are not the package's to remove.
  if [ -e "$root$path" ] && ! grep -qxF "$path" "$root/root/before"; then
    echo "left after purge: $path" >&2
    left=1
  fi
done < "$root/root/files"
if in_root dpkg-query -W varnholt3-mvp > /dev/null 2>&1; then
  echo "dpkg still knows the package after purge" >&2
  left=1
fi
[ "$left" -eq 0 ] || exit 1
echo "The package installs, flies and leaves nothing behind."
