# shellcheck shell=bash disable=SC2034 # sourced: the lists are read by the scripts that source it
# Sourced by the scripts: installs the Debian packages a script needs when any is missing.
# Runs apt-get as root, or through sudo for a normal user; does nothing when all are installed.

vorask_require_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing missing Debian packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "${missing[@]}"
}

# What every native build needs: the compiler, CMake with Ninja, GoogleTest, SDL2, libepoxy and Xlib,
# and what the asset tools are built with (assimp, meshoptimizer, stb); the translator's tests check GLSL with glslang
# (glslang-dev's CMake package names glslang-tools' glslangValidator, so configuring fails without it); the
# layer's micro-benchmarks use Google Benchmark.
VORASK_BUILD_PACKAGES=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libsdl2-dev libepoxy-dev
    libx11-dev libwayland-dev libassimp-dev libmeshoptimizer-dev libstb-dev glslang-dev glslang-tools libbenchmark-dev)

# What the fuzz preset is built with: clang and its libFuzzer and sanitizer runtimes.
VORASK_FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# What running the program on a private X server needs: Xvfb, OpenGL with Mesa's software driver
# (llvmpipe), the core fonts SDL's message boxes are drawn with, and xdotool to act as the player.
VORASK_XVFB_PACKAGES=(xvfb libgl1 libglx-mesa0 libgl1-mesa-dri xfonts-base xdotool x11-utils)

# What running the Windows build needs here: Wine (its Win32, Direct3D 9 and d3dx9_43) and the cross compiler.
VORASK_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64)

# What the web build and its browser tests need: Debian's emscripten (with its node-acorn, which the presets
# reach through NODE_PATH), Chromium to run the page headless, and Node.js for Playwright (npm comes with
# the machine's Node.js; Debian's own npm package is not asked for, as it conflicts with other Node builds).
VORASK_WEB_PACKAGES=(emscripten chromium nodejs)

# What the tests on a Wayland compositor need: weston (run on a private Xvfb) and zenity, which SDL shows
# its message boxes with on Wayland.
VORASK_WAYLAND_PACKAGES=(weston zenity)

# What making and checking the packages needs: makensis for the Windows installer, lintian for the Debian
# package, the desktop entry's and AppStream's validators, and file to tell the icons' sizes.
VORASK_PACKAGING_PACKAGES=(nsis lintian desktop-file-utils appstream file zip)

# Installs a folder's npm packages as its package-lock.json pins them, when they are missing or older.
vorask_require_node_modules() {
    local folder=$1
    if ! command -v npm >/dev/null; then
        echo "npm is missing: it comes with Node.js (https://nodejs.org, or Debian's npm package)" >&2
        return 1
    fi
    if [ ! -d "$folder/node_modules" ] || [ "$folder/package-lock.json" -nt "$folder/node_modules" ]; then
        npm ci --prefix "$folder" --no-audit --no-fund
        touch "$folder/node_modules"
    fi
}

# Real third-party models the asset tool's tests import: assimp's own test models (a concave ring, vertex
# colours, a Z-up spider) and glmark2's (the bunny, without normals).
VORASK_TEST_MODEL_PACKAGES=(assimp-testmodels glmark2-data)

# What the benchmark suite's runner is written in (medians, the JSON, the table and the plot), and
# callgrind, which counts its instructions per draw.
VORASK_BENCH_PACKAGES=(python3 valgrind)
