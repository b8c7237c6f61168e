#!/usr/bin/env bash
# scripts/check-alone on a tree of two sources, found by a checked glob as the tree's own test
# programs are, whose one-by-one build (build/test) was made with a forced include. While that
# build is up to date the check passes, having checked nothing the build showed compiled alone. A
# source edited since is checked, and so is every source once a CMake file changed (here: the
# forced include went) with no build since; through a link to the tree too.
#   check_alone.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
mkdir -p "$tree/scripts"
cp "$source_dir/scripts/check-alone" "$tree/scripts/"
cat >"$tree/CMakeLists.txt" <<'END'
cmake_minimum_required(VERSION 3.20)
project(Fixture CXX)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
add_library(fixture STATIC ${sources})
target_compile_options(fixture PRIVATE -include vector)
END
printf '#include <string>\nstd::string Kept() { return "kept"; }\n' >"$tree/kept.cpp"
printf 'int Forced() { return int(std::vector<int>(2).size()); }\n' >"$tree/forced.cpp"
ln -s "$tree" "$work/link"
fail=0

if ! cmake -S "$tree" -B "$tree/build/test" -G Ninja >"$work/out" 2>&1 || ! ninja -C "$tree/build/test" >>"$work/out" 2>&1; then
    cat "$work/out"
    echo "FAIL: the fixture's build failed"
    exit 1
fi

# check TOP EXPECTED-CODE WHAT: runs the check of the tree at TOP (the tree or the link) against
# its build/test; its exit code must be EXPECTED-CODE and its output must hold WHAT.
check() {
    local top=$1 expected=$2 what=$3 code=0
    "$top/scripts/check-alone" --build "$top/build/alone" --built "$top/build/test" --jobs 2 >"$work/out" 2>&1 ||
        code=$?
    if [ "$code" -ne "$expected" ] || ! grep -qF "$what" "$work/out"; then
        cat "$work/out"
        echo "FAIL: check-alone through $top ended with $code (expected $expected, with \"$what\")"
        fail=1
    fi
}

check "$tree" 0 "0 sources checked (2 shown compiled alone"
# An edited source, with no CMake change: its object is stale.
printf 'std::string Kept() { return "kept"; }\n' >"$tree/kept.cpp"
check "$tree" 1 "check-alone: kept.cpp does not compile on its own"
printf '#include <string>\nstd::string Kept() { return "kept"; }\n' >"$tree/kept.cpp"
# The forced include goes from the CMake file; the build would be configured again first.
sed -i '/-include vector/d' "$tree/CMakeLists.txt"
check "$tree" 1 "check-alone: forced.cpp does not compile on its own"
check "$work/link" 1 "check-alone: forced.cpp does not compile on its own"
exit $fail
