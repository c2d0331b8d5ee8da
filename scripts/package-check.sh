#!/usr/bin/env bash
# Checks the Debian package scripts/package.sh built, as a distribution would.
#
#   scripts/package-check.sh           contents, lintian, AppStream data, then an install into
#                                      this machine (as root), the programs from /usr/bin, the
#                                      window under Xvfb, and a removal that leaves no file behind
#   scripts/package-check.sh --chroot  the same install, run and removal in a fresh Debian 12
#                                      root made with debootstrap, which has none of the build
#                                      tools: the package must bring everything it needs
#
# The package is build-package/talm_*.deb unless TALM_DEB names another. SHOT=FILE keeps a
# screenshot of the window. Needs root (or sudo) for the install; the chroot also needs the
# network to reach Debian's mirror.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=host
case "${1:-}" in
  --chroot) mode=chroot ;;
  "") ;;
  *) echo "usage: $0 [--chroot]" >&2; exit 2 ;;
esac

deb=${TALM_DEB:-$(ls build-package/talm_*.deb 2>/dev/null | head -n 1)}
[ -f "$deb" ] || { echo "no package: run scripts/package.sh first" >&2; exit 2; }
deb=$(realpath "$deb")
expected=build-package/packaging/expected-contents
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

work=$(mktemp -d)
chroot_dir=""
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  if [ -n "$chroot_dir" ]; then
    for mount in dev/pts dev proc; do
      mountpoint -q "$chroot_dir/$mount" && $sudo umount "$chroot_dir/$mount"
    done
    $sudo rm -rf --one-file-system "$chroot_dir"
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# --- The package as a file ---------------------------------------------------------------
version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$deb")" = "talm_${version}_amd64.deb" ] && pass "file name $(basename "$deb")" \
  || fail "file name $(basename "$deb") is not talm_${version}_amd64.deb"

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||' > "$work/contents"
while IFS= read -r pattern; do
  [ -n "$pattern" ] || continue
  found=""
  while IFS= read -r path; do
    # shellcheck disable=SC2053 # the pattern is a glob on purpose
    [[ $path == $pattern ]] && { found=$path; break; }
  done < "$work/contents"
  [ -n "$found" ] && pass "contains $found" || fail "missing $pattern"
done < "$expected"
if dpkg-deb -c "$deb" | awk '$2 != "root/root"' | grep -q .; then fail "files not owned by root"; fi
outside=$(grep -v -E '^(usr/|etc/|lib/systemd/system/)' "$work/contents" | grep -v -E '^$' || true)
[ -z "$outside" ] && pass "every file under /usr, /etc or /lib/systemd" || fail "files elsewhere: $outside"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
[[ $depends == *libqt6widgets6* && $depends == *libqt6serialport6* && $depends == *libc6* ]] \
  && pass "library dependencies computed from the binaries" || fail "Depends lacks Qt's or the C library"
if grep -q -E '(-dev\b|\bcmake\b|\bg\+\+|\bninja-build\b)' <<<"$depends"; then
  fail "a build tool in Depends"
fi

mkdir "$work/tree"
dpkg-deb -x "$deb" "$work/tree"
for page in "$work"/tree/usr/share/man/man1/*.1.gz "$work/tree/usr/share/doc/talm/changelog.gz"; do
  # gzip -9n: no name and no time in the header, maximum compression.
  header=$(od -An -tx1 -N9 "$page" | tr -d ' \n')
  [[ $header == 1f8b08000000000002 ]] && pass "$(basename "$page") compressed with gzip -9n" \
    || fail "$(basename "$page") header $header is not gzip -9n"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null || true)
  [[ $page == *.1.gz && -n $warnings ]] && fail "$(basename "$page"): $warnings"
done
built_version=$("$work/tree/usr/bin/talm" --version 2>/dev/null || true)
[ "$built_version" = "talm $version" ] && pass "talm --version says the package's version" \
  || fail "talm --version says '$built_version', the package $version"
appstreamcli validate --no-net "$work"/tree/usr/share/metainfo/*.metainfo.xml >/dev/null \
  && pass "AppStream data valid" || fail "appstreamcli validate"

if lintian --fail-on error "$deb" > "$work/lintian"; then
  pass "lintian: no error"
else
  fail "lintian reports errors"
fi
cat "$work/lintian"
if [ "$failures" -gt 0 ]; then
  echo "$failures checks of the package file failed: not installing it" >&2
  exit 1
fi

# --- Installed, run, removed -------------------------------------------------------------
# run: the prefix that runs a command as root in the machine the package goes into.
if [ "$mode" = chroot ]; then
  chroot_dir=$(mktemp -d /tmp/talm-chroot.XXXXXX)
  chmod 755 "$chroot_dir"   # apt's own user reads its lists and the package in there
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/talm-debootstrap
  mkdir -p "$cache"
  echo "Making a Debian 12 root in $chroot_dir"
  $sudo debootstrap --variant=minbase --cache-dir="$cache" bookworm "$chroot_dir" http://deb.debian.org/debian \
    > "$work/debootstrap.log" 2>&1 || { tail -n 20 "$work/debootstrap.log"; exit 1; }
  $sudo mount -t proc proc "$chroot_dir/proc"
  $sudo mount --bind /dev "$chroot_dir/dev"
  $sudo mount --bind /dev/pts "$chroot_dir/dev/pts"
  $sudo cp "$deb" "$chroot_dir/tmp/"
  target_deb=/tmp/$(basename "$deb")
  run=($sudo chroot "$chroot_dir" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8
       DEBIAN_FRONTEND=noninteractive)
  "${run[@]}" apt-get update -qq
  # man-db to look the page up; nothing else of the check goes in before the package.
  "${run[@]}" apt-get install -y -qq --no-install-recommends man-db >/dev/null
  "${run[@]}" dpkg-query -W -f='${Package}\n' | sort > "$work/before"
else
  [ -z "$(dpkg-query -W -f='${Status}' talm 2>/dev/null | grep ' installed')" ] \
    || { echo "talm is installed here already: not touching it" >&2; exit 1; }
  target_deb=$deb
  run=($sudo env DEBIAN_FRONTEND=noninteractive)
fi

"${run[@]}" apt-get install -y -qq "$target_deb" > "$work/install.log" 2>&1 \
  && pass "apt-get install ./$(basename "$deb")" || { cat "$work/install.log"; fail "install"; exit 1; }
if [ "$mode" = chroot ]; then
  "${run[@]}" dpkg-query -W -f='${Package}\n' | sort | comm -13 "$work/before" - > "$work/brought"
  echo "The package brought $(wc -l < "$work/brought") packages with it"
  if grep -E -- '-dev$|^cmake$|^g\+\+|^gcc$|^ninja-build$' "$work/brought"; then
    fail "the install brought build tools"
  else
    pass "no build tool came with it"
  fi
fi
"${run[@]}" dpkg -L talm > "$work/files"

[ "$("${run[@]}" /usr/bin/talm --version)" = "talm $version" ] && pass "/usr/bin/talm --version" || fail "talm --version"
"${run[@]}" /usr/bin/talm-instrument --help > /dev/null && pass "/usr/bin/talm-instrument --help" \
  || fail "talm-instrument --help"
if grep -qx /usr/bin/talm-log "$work/files"; then
  "${run[@]}" /usr/bin/talm-log --help > /dev/null && pass "/usr/bin/talm-log --help" || fail "talm-log --help"
fi
page=$("${run[@]}" man -w talm || true)
[ "$page" = /usr/share/man/man1/talm.1.gz ] && pass "man -w talm: $page" || fail "man -w talm gave '$page'"

# The window from the installed files, on an X server of the same machine.
if [ "$mode" = chroot ]; then
  "${run[@]}" apt-get install -y -qq --no-install-recommends xvfb xauth >/dev/null
fi
# A display number taken by chance may be in use, or the server slow to come on a busy
# machine, or gone before the program reaches it: a few tries, each on another number,
# the server waited for up to half a minute, the window for up to a minute.
start_x() {
  display=:$((90 + RANDOM % 100))
  if [ "$mode" = chroot ]; then
    # Listens on TCP too, so that this side takes the screenshot without tools in the root.
    $sudo chroot "$chroot_dir" Xvfb "$display" -screen 0 1280x1024x24 -listen tcp -ac \
      > "$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    host_display=127.0.0.1$display
  else
    Xvfb "$display" -screen 0 1280x1024x24 > "$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    host_display=$display
  fi
  for _ in $(seq 150); do
    DISPLAY=$host_display xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    kill -0 "$xvfb_pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
stop_x() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
}
home=/tmp/talm-home.$$
window=""
for try in 1 2 3; do
  if ! start_x; then
    stop_x
    continue
  fi
  "${run[@]}" rm -rf "$home"
  "${run[@]}" mkdir -p -m 0700 "$home" "$home/runtime"
  # Started directly, so that its process id is the program's own.
  "${run[@]}" DISPLAY="$display" HOME="$home" XDG_RUNTIME_DIR="$home/runtime" /usr/bin/talm \
    > "$work/talm.log" 2>&1 &
  talm_pid=$!
  for _ in $(seq 300); do
    window=$(DISPLAY=$host_display xdotool search --onlyvisible --name '^TALM-3$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 "$talm_pid" 2>/dev/null || break
    sleep 0.2
  done
  [ -n "$window" ] && break
  # Ended by itself or no window: said, and tried again on another server.
  echo "try $try: no window on $display; the program said:" >&2
  cat "$work/talm.log" >&2
  echo "the X server said:" >&2
  cat "$work/xvfb.log" >&2
  kill "$talm_pid" 2>/dev/null || true
  wait "$talm_pid" 2>/dev/null || true
  stop_x
done
if [ -n "$window" ]; then
  pass "the window shows: $(DISPLAY=$host_display xdotool getwindowname "$window")"
  sleep 1
  [ -z "${SHOT:-}" ] || DISPLAY=$host_display import -window root "$SHOT"
  kill -0 "$talm_pid" 2>/dev/null && pass "the program still runs" || fail "the program ended by itself"
else
  fail "no window in three tries"
fi
[ -z "$window" ] || { kill "$talm_pid" 2>/dev/null || true; wait "$talm_pid" 2>/dev/null || true; }
"${run[@]}" rm -rf "$home"

"${run[@]}" apt-get remove -y -qq talm > "$work/remove.log" 2>&1 && pass "apt-get remove talm" \
  || { cat "$work/remove.log"; fail "remove"; }
left=""
while IFS= read -r path; do
  [ -d "${chroot_dir}$path" ] && continue
  { [ -e "${chroot_dir}$path" ] || [ -L "${chroot_dir}$path" ]; } && left+=" $path"
done < "$work/files"
[ -z "$left" ] && pass "no file of the package left after removal" || fail "left behind:$left"

if [ "$failures" -gt 0 ]; then
  echo "$failures checks failed" >&2
  exit 1
fi
echo "All package checks passed ($mode)."
