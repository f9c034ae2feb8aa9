#!/usr/bin/env bash
# Builds what the WebAssembly build links against: SDL2, SDL2_ttf, SDL2_image,
# freetype, libpng and zlib, cross-compiled with Debian's emscripten from Debian's own source
# packages into a static prefix (default build-web/prefix). Each library is built once; a
# finished one leaves a stamp and is skipped next time.
#
#   scripts/web-toolchain.sh [PREFIX]
#
# Prints nothing but progress; a failing step leaves its log under build-web/src/<name>.log.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
prefix="$(realpath -m "${1:-$root/build-web/prefix}")"
work="$(dirname "$prefix")/src"
jobs="${JOBS:-4}"
export NODE_PATH=/usr/share/nodejs EMSDK_PYTHON=/usr/bin/python3

sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"

# --- host tools ----------------------------------------------------------------------------
host_pkgs=(emscripten cmake make pkg-config dpkg-dev nlohmann-json3-dev fonts-dejavu-core python3-fonttools gzip patch)
missing=()
for p in "${host_pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "web: installing ${missing[*]}"
  $sudo_cmd apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" > /dev/null
fi

# The libraries come from Debian's source packages, so apt needs deb-src entries: one line per
# existing deb entry, same mirror and suites.
have_deb_src() {
  grep -rhsqE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/ 2>/dev/null
}
if ! have_deb_src; then
  echo "web: adding deb-src entries for Debian's source packages"
  tmp="$(mktemp)"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed -n '/^Types:.*\bdeb\b/,/^$/p' "$f" | sed 's/^Types:.*/Types: deb-src/' >> "$tmp"
    echo >> "$tmp"
  done
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' > "$tmp.list" || true
    [ -s "$tmp.list" ] && $sudo_cmd install -m 644 "$tmp.list" /etc/apt/sources.list.d/novaline-src.list
    rm -f "$tmp.list"
  fi
  [ -s "$tmp" ] && $sudo_cmd install -m 644 "$tmp" /etc/apt/sources.list.d/novaline-src.sources
  rm -f "$tmp"
  $sudo_cmd apt-get update -qq
fi

# A prefix built by another version of this script (other flags) or another emscripten starts over.
recipe="$(cat "$0" "$root/web/sdl-gles2-warm-program.patch"; emcc --version 2>/dev/null | head -n 1)"
recipe_hash="$(printf '%s' "$recipe" | sha256sum | cut -d' ' -f1)"
if ls "$prefix"/.built-* > /dev/null 2>&1 && [ "$(cat "$prefix/.recipe" 2>/dev/null)" != "$recipe_hash" ]; then
  echo "web: the toolchain recipe changed; rebuilding the libraries in $prefix"
  rm -f "$prefix"/.built-*
fi
mkdir -p "$prefix/lib/pkgconfig" "$prefix/include" "$work"
echo "$recipe_hash" > "$prefix/.recipe"
stamp() { echo "$prefix/.built-$1"; }

# Fetches Debian's source of package $1 into $work/$1 (unpacked tree path echoed). The newest
# version is tried first; security updates sometimes have no source on the mirror yet, so
# older versions are tried in turn.
fetch_source() {
  local pkg="$1" dir="$work/$1"
  # The tree is named relative to its folder, so a build folder copied from elsewhere builds
  # (and patches) its own copy, never the tree it was copied from.
  if [ -f "$dir/.unpacked" ]; then
    local kept
    kept="$dir/$(basename "$(cat "$dir/.unpacked")")"
    if [ -d "$kept" ]; then echo "$kept"; return; fi
  fi
  rm -rf "$dir" && mkdir -p "$dir"
  local versions
  versions="$(apt-cache showsrc "$pkg" | sed -n 's/^Version: //p' | sort -rV | uniq)"
  [ -n "$versions" ] || { echo "web: no source package '$pkg' known to apt" >&2; return 1; }
  local v
  for v in $versions; do
    if (cd "$dir" && apt-get source -qq --only-source "$pkg=$v" > "$work/$pkg.fetch.log" 2>&1); then
      local tree
      tree="$(find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
      basename "$tree" > "$dir/.unpacked"
      echo "$tree"
      return
    fi
    echo "web: $pkg $v has no downloadable source, trying an older one" >&2
    find "$dir" -mindepth 1 -delete
  done
  echo "web: could not download any source of $pkg (see $work/$pkg.fetch.log)" >&2
  return 1
}

# Runs "$@" with its output in a log, showing the log's end if it fails.
logged() {
  local log="$1"; shift
  if ! "$@" > "$log" 2>&1; then
    echo "web: failed: $* (log: $log)" >&2
    tail -n 30 "$log" >&2
    return 1
  fi
}

cmake_lib() {  # name source-tree extra-cmake-args...
  local name="$1" src="$2"; shift 2
  local b="$work/build-$name"
  rm -rf "$b"
  logged "$work/$name.log" emcmake cmake -S "$src" -B "$b" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_POLICY_DEFAULT_CMP0074=NEW "$@"
  logged "$work/$name.build.log" cmake --build "$b" -j "$jobs"
  logged "$work/$name.install.log" cmake --install "$b"
}

# A pkg-config file for a library whose CMake build writes one only when shared.
write_pc() {  # file name version requires libs
  cat > "$prefix/lib/pkgconfig/$1.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: $1
Description: $1 (static, for the web build)
Version: $2
Requires: $3
Libs: -L\${libdir} $4
Cflags: -I\${includedir}/SDL2
EOF
}

build() {
  local name="$1"
  [ -f "$(stamp "$name")" ] && return
  echo "web: building $name"
  local src
  src="$(fetch_source "$name")"
  case "$name" in
    zlib)
      # Debian's zlib tarball is built with its own configure script.
      logged "$work/zlib.log" bash -c "cd '$src' && emconfigure ./configure --static --prefix='$prefix' && emmake make -j$jobs install"
      ;;
    libpng1.6)
      cmake_lib libpng "$src" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_ROOT="$prefix" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
        -DZLIB_INCLUDE_DIR="$prefix/include"
      ;;
    freetype)
      # Our zlib, not freetype's copy: two zlibs in one link clash.
      cmake_lib freetype "$src" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DZLIB_ROOT="$prefix" \
        -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
      ;;
    libsdl2)
      # SDL's GLES2 renderer compiles every shader it might ever use as it starts, a tenth of
      # a second on a slow phone before the first frame can show. It compiles each one when
      # first drawn with anyway, so the eager pass is left out.
      gles2="$src/src/render/opengles2/SDL_render_gles2.c"
      # Every build patches the file as it was unpacked, so a changed patch applies cleanly.
      [ -f "$gles2.unpacked" ] || cp "$gles2" "$gles2.unpacked"
      cp "$gles2.unpacked" "$gles2"
      sed -i 's|for (shader = 0; shader < GLES2_SHADER_FRAGMENT_TEXTURE_EXTERNAL_OES; ++shader) {|for (shader = 0; shader < 0 /* each is compiled when first used */; ++shader) {|' "$gles2"
      grep -q 'shader < 0 /\* each is compiled when first used' "$gles2" || { echo "web: SDL's renderer could not be patched ($gles2)" >&2; exit 1; }
      # It also test-compiles a shader for video textures (external images) as it starts; a
      # browser has no such textures, and the failing compile is a wait on the GPU process.
      sed -i 's|if (GLES2_CacheShader(data, GLES2_SHADER_FRAGMENT_TEXTURE_EXTERNAL_OES, GL_FRAGMENT_SHADER)) {|if (0 /* no external textures in a browser */) {|' "$gles2"
      grep -q 'if (0 /\* no external textures in a browser' "$gles2" || { echo "web: SDL's renderer could not be patched ($gles2)" >&2; exit 1; }
      # And the program a first frame of text draws with is started as the renderer is made, so
      # the GPU compiles it while the game starts instead of while the first frame waits.
      patch -s -p1 -d "$src" < "$root/web/sdl-gles2-warm-program.patch" \
        || { echo "web: SDL's renderer could not be patched ($gles2)" >&2; exit 1; }
      cmake_lib sdl2 "$src" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF
      ;;
    libsdl2-ttf)
      cmake_lib sdl2_ttf "$src" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_HARFBUZZ=OFF \
        -DSDL2TTF_INSTALL=ON -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a" \
        -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2"
      write_pc SDL2_ttf 2 sdl2 "-lSDL2_ttf -lfreetype -lz"
      ;;
    libsdl2-image)
      cmake_lib sdl2_image "$src" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_INSTALL=ON \
        -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_TIF=OFF \
        -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF \
        -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF \
        -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF \
        -DPNG_PNG_INCLUDE_DIR="$prefix/include" -DPNG_LIBRARY="$prefix/lib/libpng.a" \
        -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
      write_pc SDL2_image 2 sdl2 "-lSDL2_image -lpng -lz"
      ;;
  esac
  touch "$(stamp "$name")"
}

for lib in zlib libpng1.6 freetype libsdl2 libsdl2-ttf libsdl2-image; do build "$lib"; done

# nlohmann-json is headers only: the host's copy serves.
if [ ! -f "$(stamp nlohmann-json)" ]; then
  cp -r /usr/include/nlohmann "$prefix/include/"
  mkdir -p "$prefix/share/cmake"
  cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
  touch "$(stamp nlohmann-json)"
fi
echo "web: toolchain prefix ready at $prefix"
