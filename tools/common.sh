# Shared by tools/run, tools/test and tools/bench. Sourced, not run.
set -euo pipefail

TOOLS_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT_DIR="$(cd "$TOOLS_DIR/.." && pwd)"
JOBS="${JOBS:-$(nproc)}"

# Installs what tools/packages.txt lists and the machine lacks. As root it runs
# apt-get; otherwise it prints the exact command and stops.
ensure_packages() {
    local missing=()
    local pkg
    while read -r pkg; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done < "$TOOLS_DIR/packages.txt"
    [[ ${#missing[@]} -eq 0 ]] && return 0
    if [[ $(id -u) -ne 0 ]]; then
        echo "Missing packages. Install them with:" >&2
        echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# ccache, when the machine has it, makes rebuilds and sibling checkouts cheap.
# Paths inside the tree are hashed relative to it so that checkouts share hits.
LAUNCHER_ARGS=()
if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="$ROOT_DIR" CCACHE_NOHASHDIR=true
    # Precompiled headers are cached too.
    export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
    LAUNCHER_ARGS=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# Phase timing: phase_start NAME ... phase_end NAME appends "NAME SECONDS" to the file
# $TESMORA_PHASE_LOG when it is set, so that .ci/run can print each phase's time at the end.
declare -A _PHASE_STARTED=()
phase_start() { _PHASE_STARTED[$1]=$(date +%s); }
phase_end() {
    local took=$(( $(date +%s) - ${_PHASE_STARTED[$1]} ))
    echo "-- $1 took ${took}s"
    if [[ -n "${TESMORA_PHASE_LOG:-}" ]]; then echo "$1 $took" >>"$TESMORA_PHASE_LOG"; fi
}

# The sanitized build that tools/test and tools/fuzz share: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, the libraries instrumented for the fuzzers too. One build of
# everything, in place of a test build and a second fuzz build of the same libraries.
configure_check_build() {
    local build="$1"
    # A folder configured with another compiler (an older checkout's gcc build) starts over.
    if [[ -f "$build/CMakeCache.txt" ]] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$build/CMakeCache.txt"; then
        rm -rf "$build"
    fi
    cmake -S "$ROOT_DIR" -B "$build" "${LAUNCHER_ARGS[@]}" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
          -DCMAKE_BUILD_TYPE=Debug -DTESMORA_SANITIZE=ON -DTESMORA_FUZZ=ON -DBUILD_SHARED_LIBS=ON >/dev/null
}
