# Network endpoints for every run on these machines: discovery stays on the loopback broadcast
# address and the update check on a loopback URL, whatever the caller's environment says.
export QUARVEL_DISCOVERY_ADDRESS=127.255.255.255
export QUARVEL_UPDATE_URL=${QUARVEL_UPDATE_URL:-http://127.0.0.1:8890/version.txt}
case "$QUARVEL_UPDATE_URL" in
    http://127.*|https://127.*|http://localhost*|https://localhost*) ;;
    *) export QUARVEL_UPDATE_URL=http://127.0.0.1:8890/version.txt ;;
esac

# ccache: paths relative to the checkout, so a fresh clone elsewhere reuses the cache.
export CCACHE_BASEDIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_NOHASHDIR=1
