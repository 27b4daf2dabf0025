#!/usr/bin/env bash
# Makes sure the machine can build both programs: cmake, g++ with the 32-bit multilib
# (Debian's g++-multilib) and GoogleTest's sources (Debian's googletest). Missing packages are
# installed with apt-get when running as root; otherwise the script names them and fails.
#
# With the argument "engine" it checks only what the 64-bit engine alone needs (make EXE=PATH):
# cmake and g++. With the argument "fuzz" it checks instead what `make fuzz` needs: clang++ and its
# libFuzzer and sanitizer run-time (Debian's clang and libclang-rt-14-dev); the normal
# builds never need clang. With "deb", what `make deb` needs: dpkg-shlibdeps (dpkg-dev) and
# strip (binutils), and lintian, which only checks the package: it is installed when running
# as root, and otherwise the package is built unchecked.
set -eu

missing=()
if [ "${1:-}" = fuzz ]; then
  if ! command -v clang++ >/dev/null 2>&1; then
    missing+=(clang libclang-rt-14-dev)
  else
    probe=$(mktemp -d)
    printf '%s\n' '#include <cstdint>' '#include <cstddef>' \
      'extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }' \
      > "$probe/probe.cpp"
    if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" \
         >/dev/null 2>&1; then
      missing+=(libclang-rt-14-dev)
    fi
    rm -rf "$probe"
  fi
elif [ "${1:-}" = engine ]; then
  command -v cmake >/dev/null 2>&1 || missing+=(cmake)
  command -v g++ >/dev/null 2>&1 || missing+=(g++)
elif [ "${1:-}" = deb ]; then
  command -v dpkg-shlibdeps >/dev/null 2>&1 || missing+=(dpkg-dev)
  command -v strip >/dev/null 2>&1 || missing+=(binutils)
  if ! command -v lintian >/dev/null 2>&1 && [ "$(id -u)" = 0 ]; then missing+=(lintian); fi
else
  command -v cmake >/dev/null 2>&1 || missing+=(cmake)
  command -v g++ >/dev/null 2>&1 || missing+=(g++)
  if command -v g++ >/dev/null 2>&1; then
    probe=$(mktemp -d)
    echo 'int main() { return 0; }' > "$probe/probe.cpp"
    # The 32-bit sanitizer build needs lib32asan, which g++-multilib brings along.
    if ! g++ -m32 -fsanitize=address,undefined "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1; then
      missing+=(g++-multilib)
    fi
    rm -rf "$probe"
  fi
fi
[ "${1:-}" = engine ] || [ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "installing ${missing[*]} ..." >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null
  apt-get install -y -qq "${missing[@]}" >/dev/null
  exit 0
fi
echo "error: missing packages: ${missing[*]}" >&2
echo "install them with: sudo apt-get install ${missing[*]}" >&2
exit 1
