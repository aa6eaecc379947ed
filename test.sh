#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and runs every test: the normal build, then every test again (the
# window tests too, offscreen) built with AddressSanitizer and UndefinedBehaviorSanitizer, then a short run
# of each fuzz target, then the Debian packages: the source and binary packages built with dpkg-buildpackage
# in a temporary copy, linted, built again from the source package elsewhere and compared byte for byte, their
# installed-package tests (debian/tests) run by autopkgtest, then purged (as root or through sudo); last the
# Windows build, cross-built with MinGW-w64 into build-windows/ and tested under Wine (scripts/windows/).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh --windows
scripts/build.sh build
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2)
scripts/build.sh build-asan -DCHIP_SANITIZE=ON -DCHIP_BUILD_BENCH=OFF
(cd build-asan && ctest --output-on-failure -j2)
# The fuzz targets, 15 seconds each, seeded from the corpus.
scripts/fuzz.sh 15
# The Debian packages (debian/): built, lintian-clean, reproducible, autopkgtest, purged; the .deb files are
# left in build/.
scripts/package-test.sh build
# The Windows tools built and tested under Wine, chipbin.exe held byte for byte to build/chipbin; the
# program's installer too when Qt for Windows is in the cache (scripts/windows/package.sh makes it).
scripts/windows/test.sh build-windows build
