#!/usr/bin/env bash
# The top order of pass 2 in separate processes, one for each Euler equation. On a cluster, step 2
# is a job array whose index is the equation's number. The files go to the current directory.
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
export KESTRUM=${KESTRUM:-$here/../../scripts/run} MODEL=$here/model.kes

# run ORDER STATEMENTS: one process, which reads the model at that order and then the statements.
run() { "$KESTRUM" <(echo "param top = $1;") "$MODEL" <(echo "$2"); }

equation() {
  run 4 "set input_data deriv_data 'states.d'; set output_file 'equation$1.out';
         solve euler = $1, deriv = 'lower.d';" >"equation$1.log"
}
export -f run equation

# 1. What all of them need: the whole solution one order lower, and pass 1 at the full order.
run 3 "set deriv_data 'lower.d'; solve;" >lower.log
run 4 "set deriv_data 'states.d'; solve pass = 1;" >states.log

# 2. Each equation's rows of the last linear system, side by side.
seq 2 | xargs -P 2 -I{} bash -c 'equation {}'

# 3. Join the rows and solve. This writes pieces.d.
run 4 "set input_data deriv_data 'states.d';
       solve deriv = 'lower.d', input = 'equation1.out', 'equation2.out';" >pieces.log

# The exit status is 0 even after an error, so look at the result, and at the logs if it is missing.
run 4 "set deriv_data 'whole.d'; solve;" >whole.log
echo '# The fourth derivatives of c and n by sigma: from the pieces, then from one process'
for file in pieces.d whole.d; do grep . "$file" | tail -n 1; done
