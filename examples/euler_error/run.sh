#!/usr/bin/env bash
# Accuracy: one model solved at orders 1 to 5. Each line printed holds the order, capital as a share
# of its steady state, and the Euler error there. scripts/docs draws them into docs/euler_error.png.
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
KESTRUM=${KESTRUM:-$here/../../scripts/run}

for order in {1..5}; do
  echo "param top = $order;" | "$KESTRUM" - "$here/model.kes" >"order$order.log"
  cat rows.out
done
