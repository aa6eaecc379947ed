#!/usr/bin/env bash
# Rewrites the damaged-catalogue corpus (tests/corpus/catalogue/) from the cases in tools/chipgen/Corpus.cpp.
# Files that the fuzzer found and that were copied in by hand stay; regenerated ones keep their names.
# Usage: tests/corpus/make-catalogue-corpus.sh [build folder holding chipgen, default build]
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${1:-build}
"$dir/chipgen" --corpus tests/corpus/catalogue
ls tests/corpus/catalogue | wc -l | xargs echo "catalogue corpus files:"
