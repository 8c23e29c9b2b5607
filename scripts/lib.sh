# Shared by scripts/run and scripts/test. Source it; do not run it.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Installs whatever scripts/packages.txt lists and the machine lacks.
kv_install_packages() {
    local wanted missing=()
    wanted=$(grep -v '^\s*#' "$ROOT/scripts/packages.txt" | sed 's/\s.*//' | grep -v '^$')
    for p in $wanted; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        $sudo apt-get update
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

# Compiler cache. Every clone of the project shares the user's ccache directory, and paths are
# made relative to the clone's root, so a fresh clone in another folder (CI) compiles little that
# the working copy has not compiled already. KV_CCACHE=0 turns it off.
kv_ccache_enabled() {
    [ "${KV_CCACHE:-1}" != 0 ] && command -v ccache >/dev/null
}
kv_ccache_setup() {
    kv_ccache_enabled || return 0
    export CCACHE_BASEDIR="$ROOT"
    export CCACHE_NOHASHDIR=1
    # Take the header list from the compiler's own -MD output instead of running the preprocessor
    # a second time on every miss.
    export CCACHE_DEPEND=1
    # Remember the hash of every header (the precompiled one is 170 MB) between compilations.
    export CCACHE_INODECACHE=1
    # Objects built with the precompiled header are cached only with these two (ccache's manual,
    # "Precompiled headers"); no source of ours uses __DATE__ or __TIME__. ccache's guard against a
    # header saved while it compiles stays on: it stores nothing when a header it read is newer than
    # the compilation. A fresh clone's headers are older than its compilations, so that costs CI no
    # hits (tests/scripts/test_ccache.py).
    export CCACHE_SLOPPINESS="pch_defines,time_macros"
    # Room for the sanitizer build and the app build of two revisions.
    export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
    # rcc writes each resource file's modification time into its qrc_*.cpp, and a checkout gives
    # every file a new one; a fixed time keeps them from changing with each checkout. (rcc also
    # names each file by its absolute path in a comment, so another clone's still differ.)
    export QT_RCC_SOURCE_DATE_OVERRIDE=1
}

# kv_ccache_summary <build-dir>: one line of figures for the last kv_build of that folder, read from
# the run's own statistics log (other builds sharing the cache at the same time do not count).
kv_ccache_summary() {
    kv_ccache_enabled || return 0
    local log="$1/ccache-stats.log"
    [ -f "$log" ] || return 0
    awk '
        $1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { hit++ }
        $1 == "cache_miss" { miss++ }
        END {
            total = hit + miss
            if (total == 0) { print "ccache: nothing compiled"; exit }
            printf "ccache: %d of %d compilations from the cache (%.1f %%), %d compiled\n", hit, total, 100 * hit / total, miss
        }' "$log"
}

# kv_build <build-dir> [cmake options...]
kv_build() {
    local dir="$1"; shift
    local gen=()
    command -v ninja >/dev/null && gen=(-G Ninja)
    if kv_ccache_enabled; then
        kv_ccache_setup
        mkdir -p "$dir"
        export CCACHE_STATSLOG="$(cd "$dir" && pwd)/ccache-stats.log"
        rm -f "$CCACHE_STATSLOG"
        set -- "$@" -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache
    else
        set -- "$@" -DCMAKE_CXX_COMPILER_LAUNCHER= -DCMAKE_C_COMPILER_LAUNCHER=
    fi
    # KV_UNITY=1 compiles the libraries in unity batches (see the README's build options).
    set -- "$@" -DKV_UNITY="${KV_UNITY:-0}"
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S "$ROOT" -B "$dir" "${gen[@]}" "$@"
    else
        cmake -S "$ROOT" -B "$dir" "$@" >/dev/null
    fi
    # Moc output can go stale in a reused build folder when a merge adds a Q_OBJECT header to a
    # library (the library then lacks that class's vtable); a fresh scan on every build is cheap.
    find "$dir" -path '*_autogen/timestamp' -delete 2>/dev/null || true
    # KV_TARGETS (space-separated) limits the build to those targets and what they need.
    local targets=()
    for t in ${KV_TARGETS:-}; do targets+=(--target "$t"); done
    cmake --build "$dir" --parallel "${KV_JOBS:-$(nproc)}" "${targets[@]}"
}

# kv_dev_key <port>: the dev backend's publishable sign-in key for a backend on 127.0.0.1:<port>.
# The key names the sign-in service's address: "pk_test_" + base64url("host:port/path").
kv_dev_key() {
    echo "pk_test_$(printf '127.0.0.1:%s/auth' "$1" | base64 -w0 | tr '+/' '-_' | tr -d '=')"
}
