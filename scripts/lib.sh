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

# kv_build <build-dir> [cmake options...]
kv_build() {
    local dir="$1"; shift
    local gen=()
    command -v ninja >/dev/null && gen=(-G Ninja)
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
