#!/usr/bin/env bash
# Folders on FUSE file systems, as desktops mount USB sticks and phones, for the
# tests of the file-system matrix:
#   fat     FAT through fusefat, on an image made by mkfs.vfat: no files without
#           a name, no hard links, no rename that refuses to replace
#   ntfs    NTFS through ntfs-3g, on an image made by mkntfs: hard links
#   bindfs  a bindfs view of a folder: hard links
#   slow    a view of a folder where every write and flush takes a while
#           (slow_fuse.py), as on a slow stick
#
#   fuse_folder.sh usable                       exit 0, or 77 and why not on stdout
#   fuse_folder.sh mount KIND WORK MOUNTPOINT   WORK: an empty folder for the image
#                                               or the folder seen
#   fuse_folder.sh unmount MOUNTPOINT
set -euo pipefail
export PATH="$PATH:/usr/sbin:/sbin"
here="$(cd "$(dirname "$0")" && pwd)"
image_bytes=$((64 * 1024 * 1024))

skip() {
  echo "SKIPPED: $*"
  exit 77
}

usable() {
  [ -e /dev/fuse ] || skip "there is no /dev/fuse here"
  [ -r /dev/fuse ] && [ -w /dev/fuse ] || skip "/dev/fuse cannot be opened by $(id -un)"
  local missing=()
  for tool in fusefat ntfs-3g bindfs mkfs.vfat mkntfs fusermount3 mountpoint; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  /usr/bin/python3 -c "import fusepy" 2>/dev/null || missing+=("python3-fusepy")
  ((${#missing[@]} == 0)) || skip "missing: ${missing[*]} (bash scripts/setup.sh installs them)"
  # A trial mount: a container may have the device but not the right to mount.
  local trial
  trial="$(mktemp -d)"
  mkdir "$trial/seen" "$trial/view"
  if ! out="$(bindfs "$trial/seen" "$trial/view" 2>&1)"; then
    rm -rf "$trial"
    skip "FUSE cannot mount here: $out"
  fi
  fusermount3 -u "$trial/view"
  rm -rf "$trial"
}

wait_until() {
  local what="$1"
  shift
  for _ in $(seq 100); do
    if "$@"; then
      return 0
    fi
    sleep 0.1
  done
  echo "error: $what" >&2
  return 1
}

# Runs a command that talks a lot when all is well: what it said is shown only
# when it fails.
quietly() {
  local work="$1"
  shift
  "$@" >"$work/said.log" 2>&1 || { cat "$work/said.log" >&2; return 1; }
}

mount_kind() {
  local kind="$1" work="$2" point="$3"
  mkdir -p "$work" "$point"
  case "$kind" in
    fat)
      truncate -s "$image_bytes" "$work/fat.img"
      quietly "$work" mkfs.vfat "$work/fat.img"
      quietly "$work" fusefat -o rw+ "$work/fat.img" "$point"
      ;;
    ntfs)
      truncate -s "$image_bytes" "$work/ntfs.img"
      quietly "$work" mkntfs -F -Q -q "$work/ntfs.img"
      quietly "$work" ntfs-3g "$work/ntfs.img" "$point"
      ;;
    bindfs)
      mkdir -p "$work/seen"
      quietly "$work" bindfs "$work/seen" "$point"
      ;;
    slow)
      mkdir -p "$work/seen"
      # 10 ms a request, flushes at 20 MB/s.
      setsid /usr/bin/python3 "$here/slow_fuse.py" "$work/seen" "$point" 10 20 \
        >"$work/slow.log" 2>&1 </dev/null &
      ;;
    *)
      echo "error: no such kind of folder: $kind" >&2
      return 2
      ;;
  esac
  wait_until "$kind was not mounted on $point" mountpoint -q "$point"
}

unmount() {
  local point="$1"
  mountpoint -q "$point" || return 0
  fusermount3 -u "$point" 2>/dev/null || umount -l "$point"
  wait_until "$point stayed mounted" bash -c "! mountpoint -q '$point'"
}

case "${1:-}" in
  usable) usable ;;
  mount) mount_kind "$2" "$3" "$4" ;;
  unmount) unmount "$2" ;;
  *)
    sed -n '2,16p' "$0"
    exit 2
    ;;
esac
