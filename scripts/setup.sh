#!/bin/sh
# Installs everything the builds, the tests and the demo need on a Debian
# machine, as root. Running it again changes nothing that is already in place.
#
#   native build : cmake, ninja, g++, GoogleTest, Google Benchmark, zlib,
#                  libpng (the tests decode the preview's pictures with it),
#                  nlohmann-json (the tests read lumora-check's --json with it)
#   release zip  : zip, and unzip for its test
#   win32 build  : MinGW-w64 for i686 (headers and import libraries included),
#                  zlib for the simulated host's PNG frames
#   tests        : a locale with a decimal comma (de_DE.UTF-8), generated once
#   simulated host: Wine for i386 with Xvfb and Mesa's i386 OpenGL drivers,
#                  and a bold sans-serif font to stand in for Arial Black
#
# Some virtual machines run kernels that cannot execute 32-bit programs
# ("Exec format error" from the 32-bit Wine loader). There the script sets up
# qemu's user-mode emulator for i386 programs through binfmt_misc; see
# scripts/i386-emulation/.
#
#   scripts/setup.sh fuzz   also installs clang with libFuzzer (for make fuzz),
#                           which make test doesn't need
set -eu

if [ "$(id -u)" -ne 0 ]; then
    echo "setup.sh: run as root (it installs Debian packages)" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
SCRIPTS_DIR=$(cd "$(dirname "$0")" && pwd)

NATIVE_PACKAGES="cmake ninja-build make g++ googletest libgtest-dev libbenchmark-dev zlib1g-dev libpng-dev nlohmann-json3-dev clang-format"
DIST_PACKAGES="zip unzip"
WIN32_PACKAGES="g++-mingw-w64-i686-win32 binutils-mingw-w64-i686 mingw-w64-i686-dev libz-mingw-w64-dev"
FUZZ_PACKAGES="clang libclang-rt-14-dev"
HOST_PACKAGES="wine wine32:i386 wine64 xvfb xauth libgl1-mesa-dri:i386 libgl1:i386 libglx-mesa0:i386 fonts-dejavu-core"

apt_updated=""
apt_update_once() {
    if [ -z "$apt_updated" ]; then
        apt-get update -q
        apt_updated=yes
    fi
}

is_installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

install_missing() {
    missing=""
    for pkg in "$@"; do
        is_installed "$pkg" || missing="$missing $pkg"
    done
    if [ -n "$missing" ]; then
        apt_update_once
        # shellcheck disable=SC2086
        apt-get install -y -q --no-install-recommends $missing
    fi
}

if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
    apt_updated=""
fi

# shellcheck disable=SC2086
install_missing $NATIVE_PACKAGES $WIN32_PACKAGES $HOST_PACKAGES $DIST_PACKAGES
if [ "${1:-}" = fuzz ]; then
    # shellcheck disable=SC2086
    install_missing $FUZZ_PACKAGES
fi

# --- A decimal-comma locale --------------------------------------------------
# Tests set it to prove that the plug-in's numbers ignore the C locale that
# another module of the game's process may have set.

install_missing locales
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    grep -qx 'de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null ||
        echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
    locale-gen
fi

# --- 32-bit programs on kernels without 32-bit support ----------------------

wine32_runs() {
    /usr/lib/wine/wine --version >/dev/null 2>&1
}

EMU_DIR=/usr/local/lib/lumora-i386-emulation
BINFMT_DIR=/proc/sys/fs/binfmt_misc
BINFMT_NAME=lumora-i386
# The i386 ELF header: executables and shared objects, any OS/ABI.
BINFMT_MAGIC='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
BINFMT_MASK='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

install_qemu_user() {
    # qemu before 8.1 ignores MAP_FIXED_NOREPLACE, which Wine depends on to
    # reserve its address ranges; bookworm's own qemu is 7.2.
    . /etc/os-release
    if [ "${VERSION_CODENAME:-}" = bookworm ]; then
        list=/etc/apt/sources.list.d/lumora-bookworm-backports.list
        if [ ! -f "$list" ]; then
            echo "deb http://deb.debian.org/debian bookworm-backports main" > "$list"
            apt_updated=""
        fi
        if ! is_installed qemu-user || ! dpkg --compare-versions \
                "$(dpkg-query -W -f='${Version}' qemu-user)" ge 1:8.1; then
            apt_update_once
            apt-get install -y -q --no-install-recommends -t bookworm-backports qemu-user
        fi
    else
        install_missing qemu-user
    fi
}

install_trapno_shim() {
    install_missing gcc-multilib
    mkdir -p "$EMU_DIR/lib/i386-linux-gnu" "$EMU_DIR/lib/x86_64-linux-gnu"
    gcc -m32 -O2 -shared -fPIC -o "$EMU_DIR/lib/i386-linux-gnu/libtrapno.so" \
        "$SCRIPTS_DIR/i386-emulation/trapno_shim.c"
    # 64-bit programs started from an emulated one inherit LD_PRELOAD; $LIB
    # sends them to this empty library instead of the 32-bit shim.
    echo 'int lumora_no_shim;' | gcc -x c -O2 -shared -fPIC -o \
        "$EMU_DIR/lib/x86_64-linux-gnu/libtrapno.so" -
    cat > "$EMU_DIR/run-i386" <<EOF
#!/bin/sh
exec /usr/bin/qemu-i386 -E 'LD_PRELOAD=$EMU_DIR/\$LIB/libtrapno.so' "\$@"
EOF
    chmod +x "$EMU_DIR/run-i386"
}

register_binfmt() {
    if [ ! -e "$BINFMT_DIR/register" ]; then
        mount -t binfmt_misc binfmt_misc "$BINFMT_DIR"
    fi
    if [ -e "$BINFMT_DIR/$BINFMT_NAME" ]; then
        echo -1 > "$BINFMT_DIR/$BINFMT_NAME"
    fi
    printf ':%s:M::%s:%s:%s:\n' "$BINFMT_NAME" "$BINFMT_MAGIC" "$BINFMT_MASK" \
        "$EMU_DIR/run-i386" > "$BINFMT_DIR/register"
}

if ! wine32_runs; then
    echo "setup.sh: this kernel can't run 32-bit programs; setting up qemu user-mode emulation"
    install_qemu_user
    install_trapno_shim
    register_binfmt
    if ! wine32_runs; then
        echo "setup.sh: the 32-bit Wine loader still does not start" >&2
        exit 1
    fi
fi
