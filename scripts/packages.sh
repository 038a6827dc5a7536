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

# What every build needs: the compiler, CMake with Ninja, and GoogleTest.
VORASK_BUILD_PACKAGES=(g++ cmake ninja-build libgtest-dev libgmock-dev)
