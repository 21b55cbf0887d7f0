# Shared by scripts/windows-core and scripts/windows-panel (sourced, not run):
# the build folder, GoogleTest for a Windows target, and Wine in a prefix of
# the build's own.
#
#   KERROW_WINDOWS_BUILD_DIR   where builds and the Wine prefix go
#                              (default build-windows)
#   KERROW_WINEPREFIX          another Wine prefix (default <build>/wine)
#   KERROW_JOBS                parallel jobs (default: all processors)

windows_root=$(pwd)
windows_out=${KERROW_WINDOWS_BUILD_DIR:-build-windows}
mkdir -p "$windows_out"
windows_out=$(cd "$windows_out" && pwd)
windows_jobs=${KERROW_JOBS:-$(nproc)}

# The toolchain file of a target: x86_64 or i686.
windows_toolchain() {
  echo "$windows_root/cmake/toolchains/mingw-w64-$1.cmake"
}

# Builds GoogleTest for a target from Debian's /usr/src/googletest into
# <build>/gtest-<target>/install, unless that build is there already for
# the same package, compilers and main.
windows_googletest() {
  local arch=$1 dir="$windows_out/gtest-$1"
  local compiler="$arch-w64-mingw32-g++-posix"
  local main="$windows_root/tests/support/wine32_gtest_main.cpp"
  local stamp
  stamp="googletest $(dpkg-query -W -f='${Version}' googletest) $("$compiler" -dumpfullversion) Release"
  if [ "$arch" = i686 ]; then
    stamp="$stamp $(sha256sum <"$main")"
  fi
  if [ -f "$dir/stamp" ] && [ "$(cat "$dir/stamp")" = "$stamp" ]; then
    return 0
  fi
  echo "windows: building GoogleTest for $arch"
  rm -rf "$dir"
  mkdir -p "$dir"
  local log="$dir/build.log"
  {
    cmake -S /usr/src/googletest -B "$dir/build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$(windows_toolchain "$arch")" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$dir/install" \
      -Dgtest_force_shared_crt=ON &&
      cmake --build "$dir/build" -j "$windows_jobs" &&
      cmake --install "$dir/build"
  } >"$log" 2>&1 || {
    cat "$log"
    return 1
  }
  # 32-bit: GoogleTest's main replaced by one that ends the process with its
  # main thread alone (see the file for the Wine fault it avoids).
  if [ "$arch" = i686 ]; then
    "$compiler" -O2 -std=c++17 -I"$dir/install/include" -c "$main" -o "$dir/gtest_main.obj"
    rm -f "$dir/install/lib/libgtest_main.a"
    "$arch-w64-mingw32-ar" rcs "$dir/install/lib/libgtest_main.a" "$dir/gtest_main.obj"
  fi
  echo "$stamp" >"$dir/stamp"
}

# Wine in the build's own prefix: no Mono or Gecko installers, no menu
# entries in the user's home, no messages but the programs' own.
windows_wine_environment() {
  export WINEPREFIX=${KERROW_WINEPREFIX:-$windows_out/wine}
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
}

# Makes the prefix if needed, then starts one wineserver for the rest of the
# script and Wine's background services with a first program: started by a
# test instead, they would inherit CTest's output pipes and hold them open.
# The server and every Wine process of the prefix end with the script.
windows_wine_start() {
  local log="$windows_out/wine.log"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "windows: making the Wine prefix $WINEPREFIX"
    wineboot -i </dev/null >"$log" 2>&1
    wineserver -w
  fi
  wineserver -p -f </dev/null >>"$log" 2>&1 &
  windows_wineserver=$!
  windows_on_exit windows_wine_stop
  wine cmd /c exit </dev/null >>"$log" 2>&1
}

windows_wine_stop() {
  wineserver -k 2>/dev/null || true
  wait "$windows_wineserver" 2>/dev/null || true
}

# Runs the given commands when the script ends, the last one given first.
windows_exit_hooks=()
windows_on_exit() {
  windows_exit_hooks+=("$1")
  trap windows_run_exit_hooks EXIT
}
windows_run_exit_hooks() {
  local i
  for ((i = ${#windows_exit_hooks[@]} - 1; i >= 0; i--)); do
    ${windows_exit_hooks[$i]}
  done
}
