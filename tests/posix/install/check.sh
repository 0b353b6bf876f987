#!/bin/bash
# Installs libvelmora.so from a build without sanitizers (the linux preset)
# into a fresh prefix, checks what was installed, and builds and runs a
# small C program against it both ways: find_package(Velmora) and
# pkg-config.
#   check.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
log=$work/log.txt
step() { echo "== $*"; }

step "build and install"
(cd "$src" && cmake --preset linux -B "$work/build" >"$log" 2>&1)
cmake --build "$work/build" -j4 >>"$log" 2>&1 || { tail -30 "$log"; exit 1; }
cmake --install "$work/build" --prefix "$prefix" >>"$log" 2>&1
(cd "$prefix" && find . -type f -o -type l | sort)

lib=$(find "$prefix" -name 'libvelmora.so' | head -1)
pc=$(find "$prefix" -name 'velmora.pc' | head -1)
for f in "$prefix/include/velmora.h" "$lib" "$lib.1" "$pc" \
         "$(dirname "$lib")/cmake/Velmora/VelmoraConfig.cmake"; do
    [ -e "$f" ] || { echo "not installed: $f"; exit 1; }
done
cmp "$src/Velmora/include/velmora.h" "$prefix/include/velmora.h"

step "exports: exactly the names of the export definition"
sed -n 's/^[[:space:]]*\([A-Za-z_][A-Za-z0-9_]*\)@[0-9]*[[:space:]]*@[0-9]*.*/\1/p' "$src/Velmora/velmora.def" | sort >"$work/want"
nm -D --defined-only "$lib" | awk '{print $3}' | sort >"$work/got"
diff "$work/want" "$work/got"
echo "$(wc -l <"$work/got") exports"
step "no sanitizer run-time, a version in the name"
if readelf -d "$lib" | grep -iE 'NEEDED.*(asan|ubsan)'; then echo "sanitized library installed"; exit 1; fi
readelf -d "$lib" | grep -q 'SONAME.*libvelmora\.so\.1\]'

step "find_package(Velmora)"
cmake -S "$src/tests/posix/install/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_C_COMPILER=cc >>"$log" 2>&1 || { tail -30 "$log"; exit 1; }
cmake --build "$work/consumer" >>"$log" 2>&1 || { tail -30 "$log"; exit 1; }
"$work/consumer/hello"

step "pkg-config velmora"
export PKG_CONFIG_PATH=$(dirname "$pc")
# The tree may be moved: the file finds the prefix from its own place.
mv "$prefix" "$work/moved"
PKG_CONFIG_PATH=$work/moved/${PKG_CONFIG_PATH#"$prefix"/}
flags=$(pkg-config --cflags --libs velmora)
echo "pkg-config: $flags"
libdir=$(pkg-config --variable=libdir velmora)
cc "$src/tests/posix/install/hello.c" $flags -Wl,-rpath,"$libdir" -o "$work/hello-pc"
"$work/hello-pc"
echo "install check passed"
