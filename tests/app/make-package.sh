#!/bin/sh
# Usage: make-package.sh <build folder>
# Makes the build's Debian package in <build folder>/package, once for the checks
# that read it (test_package, test_package_plugins): packing runs dpkg-shlibdeps and
# looks at every file, which costs more than either check.
set -eu
build_dir=$1
package_dir=$build_dir/package
rm -rf "$package_dir"
mkdir -p "$package_dir"
cpack --config "$build_dir/CPackConfig.cmake" -B "$package_dir" >"$package_dir/cpack.log" 2>&1 ||
    { cat "$package_dir/cpack.log" >&2; exit 1; }
