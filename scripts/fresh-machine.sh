#!/usr/bin/env bash
# Proves the README's set-up where nothing of ours is installed: a minimal
# Debian 12 made by debootstrap, with a C++ compiler and nothing else, in a
# private mount namespace. A fresh clone of this repository's HEAD goes in,
# and the given README command runs there as root, as on a new machine.
#
#   scripts/fresh-machine.sh DIR [COMMAND...]    (default: scripts/gallery.sh)
#
# DIR keeps the base system (DIR/base.tar) between runs; each run unpacks it
# anew into DIR/root. Needs root, debootstrap and network access to Debian's
# package archive.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 DIR [COMMAND...]" >&2; exit 2; }
dir=$(realpath -m "$1"); shift
cmd=("${@:-scripts/gallery.sh}")
repo=$(cd "$(dirname "$0")/.." && pwd)

mkdir -p "$dir"
if [ ! -f "$dir/base.tar" ]; then
  command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap
  rm -rf "$dir/base"
  debootstrap --variant=minbase bookworm "$dir/base" http://deb.debian.org/debian
  cp /etc/apt/sources.list.d/debian.sources "$dir/base/etc/apt/sources.list.d/" 2>/dev/null &&
    rm -f "$dir/base/etc/apt/sources.list"
  # What a user's machine has: a compiler.
  chroot "$dir/base" sh -c 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq g++ >/dev/null'
  tar -C "$dir/base" -cf "$dir/base.tar" .
  rm -rf "$dir/base"
fi

rm -rf "$dir/root"
mkdir -p "$dir/root"
tar -C "$dir/root" -xf "$dir/base.tar"
git clone -q "$repo" "$dir/root/src"
cp /etc/resolv.conf "$dir/root/etc/resolv.conf"
# The network's own trust: a machine behind a TLS-inspecting proxy has its
# certificate authority installed locally; carry it over, so that the npm
# registry is reached as from this machine (Debian's ca-certificates, once
# deps.sh installs it, adds these to the system bundle).
if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
  mkdir -p "$dir/root/usr/local/share/ca-certificates"
  cp /usr/local/share/ca-certificates/*.crt "$dir/root/usr/local/share/ca-certificates/"
fi
trust=()
[ -n "${NODE_EXTRA_CA_CERTS:-}" ] && trust+=("NODE_EXTRA_CA_CERTS=$NODE_EXTRA_CA_CERTS")

echo "=== in a fresh Debian 12 with g++ only: ${cmd[*]}"
unshare --mount --fork sh -c '
  set -e
  root=$1; shift
  mount --make-rprivate /
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  mount --rbind /sys "$root/sys"
  mount -t tmpfs tmpfs "$root/tmp"
  n=$1; shift
  trust=""
  [ "$n" -gt 0 ] && { trust=$1; shift; }
  exec chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    TERM=dumb LANG=C.UTF-8 $trust sh -c "cd /src && \"\$@\"" sh "$@"
' sh "$dir/root" "${#trust[@]}" "${trust[@]}" "${cmd[@]}"
