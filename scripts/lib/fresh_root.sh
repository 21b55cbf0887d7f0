# Shared by scripts/fresh-machine (sourced, not run): a throw-away Debian
# root with the system's /proc, /sys and /dev in it, commands run inside it
# with an environment of its own, and its removal on every way out, mounts
# and processes first.
#
# Needs fresh_root (the root's folder) and fresh_jobs (build jobs inside it).

# The machine's Debian archive: the first one its apt uses (deb822 sources
# or one-line lists), else Debian's own.
fresh_root_mirror() {
  local uri
  uri=$(
    {
      cat /etc/apt/sources.list.d/*.sources 2>/dev/null | sed -n 's/^URIs:[[:space:]]*//p' | tr ' ' '\n'
      cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
        sed -n 's/^deb[[:space:]]\{1,\}\(\[[^]]*\][[:space:]]\{1,\}\)\{0,1\}\([^[:space:]]*\).*/\2/p'
    } | grep -E '^https?://.*/debian/?$' | head -1
  ) || true
  if [ -n "$uri" ]; then echo "${uri%/}"; else echo "http://deb.debian.org/debian"; fi
}

# /proc and /sys as the kernel's own, /dev as the machine's (its terminals
# and shared memory with it); the binds are slaves, so that nothing done
# inside, unmounting included, reaches the machine's own tree.
fresh_root_mount() {
  mount -t proc proc "$fresh_root/proc"
  mount --rbind /sys "$fresh_root/sys"
  mount --make-rslave "$fresh_root/sys"
  mount --rbind /dev "$fresh_root/dev"
  mount --make-rslave "$fresh_root/dev"
}

# Binds a folder of the machine's at a path inside the root.
fresh_root_bind() {
  mkdir -p "$fresh_root$2"
  mount --bind "$1" "$fresh_root$2"
}

# Runs one command line in the root, from the top of the copied tree, as a
# newcomer's root shell would: no variable of this machine's but those
# named here.
fresh_root_run() {
  (fresh_root_exec "$1")
}

# The same in this shell's place: its process becomes the command's.
fresh_root_exec() {
  exec chroot "$fresh_root" /usr/bin/env -i \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 TERM=dumb QT_QPA_PLATFORM=offscreen \
    CMAKE_BUILD_PARALLEL_LEVEL="$fresh_jobs" \
    /bin/bash -c "cd /root/kerrow-control && $1"
}

# The processes whose root is this one: whatever a step left behind.
fresh_root_processes() {
  local link pid
  for link in /proc/[0-9]*/root; do
    pid=${link#/proc/}
    pid=${pid%/root}
    if [ "$(readlink "$link" 2>/dev/null)" = "$fresh_root" ]; then echo "$pid"; fi
  done
}

# What is mounted at or under the root, as the kernel has it (so also
# what a failed step mounted), the deepest first.
fresh_root_mount_points() {
  awk -v root="$fresh_root" '$5 == root || index($5, root "/") == 1 { print $5 }' \
    /proc/self/mountinfo | sort -r
}

# Ends the root's processes, unmounts (the deepest first) and removes the
# folder, which rm refuses to leave the root's file system for; a mount that
# cannot be undone leaves the folder where it is, said so.
fresh_root_remove() {
  local pids
  [ -n "${fresh_root:-}" ] && [ -d "$fresh_root" ] || return 0
  pids=$(fresh_root_processes)
  if [ -n "$pids" ]; then
    # shellcheck disable=SC2086 # one pid a word
    kill -TERM $pids 2>/dev/null || true
    for _ in 1 2 3 4 5 6 7 8 9 10; do
      [ -n "$(fresh_root_processes)" ] || break
      sleep 0.5
    done
    pids=$(fresh_root_processes)
    # shellcheck disable=SC2086
    [ -z "$pids" ] || kill -KILL $pids 2>/dev/null || true
    sleep 0.2
  fi
  local point
  for point in $(fresh_root_mount_points); do
    umount "$point" 2>/dev/null || umount -l "$point" 2>/dev/null || true
  done
  if [ -n "$(fresh_root_mount_points)" ]; then
    echo "fresh-machine: something is still mounted under $fresh_root: left in place" >&2
    return 1
  fi
  if [ "${KERROW_FRESH_KEEP:-}" = 1 ]; then
    echo "fresh-machine: the root is kept in $fresh_root"
    return 0
  fi
  rm -rf --one-file-system "$fresh_root"
}
