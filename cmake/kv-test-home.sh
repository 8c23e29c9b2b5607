#!/bin/sh
# Starts a test in folders of its own (see kv_add_isolated_test in KvHelpers.cmake):
#   kv-test-home.sh <home> <program> [arguments...]
# <home> is emptied and made again, with the configuration, data, cache, state and runtime folders
# that the test's environment names inside it, so every run starts without settings, caches or
# runtime files, and no other run (another test, another build folder, another clone) sees them.
set -eu
home=$1
shift
# Only ever a folder under a build tree's test-homes/: never someone's real home.
case "$home" in
*/test-homes/?*) ;;
*)
    echo "kv-test-home.sh: refusing to empty $home" >&2
    exit 2
    ;;
esac
rm -rf -- "$home"
mkdir -p -- "$home" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
# The runtime folder must be private (Qt refuses one that others may read).
chmod 700 -- "$home" "$XDG_RUNTIME_DIR"
exec "$@"
