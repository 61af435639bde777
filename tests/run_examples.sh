#!/usr/bin/env bash
# tests/run_examples.sh PROGRAM [EXAMPLES]: runs each example in a scratch directory, and fails if
# its output, or a log that it wrote, holds an error message.
#
# The exit status stays 0 after an error, and the solver's messages have no common mark. So this
# lists the lines of a good run and rejects all others, among them any row with nan or inf.
set -euo pipefail
shopt -s nullglob
KESTRUM=$(readlink -f "$1")
export KESTRUM
examples=$(readlink -f "${2:-$(dirname "$0")/../examples}")

number='-?[0-9.]+(e[-+][0-9]+)?'
numbers="( *$number)* *"
good_lines=(
  "$numbers"
  '# .*'  # the examples' own headings, and the solver's
  # print euler
  '\*\*\*\*Euler equations:'
  "$number = .*"
  # solve
  'Computing (derivatives|coefficients) for (state|pert\.) variables\.+'
  'Policy function values'
  "[A-Za-z0-9_]+ = $number"
  ' compute 1st-order derivatives\.+| solve Ricatti equations\.+'
  'Matrix [AB] =\[|\]'
  'Begin Schur decomposition\.+|\.+ End Schur decomposition'
  " Vector +(alphaR|alphaI|beta) = \[$numbers\]"
  ' # <1 eigenvalus = [0-9]+'
  'First order derivatives|setup first-order derivatives of Euler equations'
  '(Computing|Done with computing) [0-9]+-order derivatives\.+'
  '(Order|nPertVars): [0-9]+(, [A-Za-z1 ]+: [0-9]+)+'
  'Order = [0-9]+(, equation # = [0-9]+)?'
  "[0-9]+( : $number)+"
  "Time use = $number"
  'Load (known derivatives from file|lower order derivatives|derivatives from file)\.+'
  '[-0-9$].*%[0-9]+'  # a row of a coefficient file, as a formula
  # test, simulate and print stat
  'Testing equations\.+|Doing simulations\.+'
  "start:$numbers"
  'Read random data from file [^ ]+'
  '(Max|Min|Mean|stdDev|Variance-covariance|Correlations):'
)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
count=0
status=0
for example in "$examples"/*.kes "$examples"/*/run.sh; do
  mkdir "$scratch/$((++count))"
  cd "$scratch/$count"
  command=("$example")
  [[ $example == *.sh ]] || command=("$KESTRUM" "$example")
  "${command[@]}" </dev/null >output.log 2>&1 || echo "exit status $?" >>output.log
  [[ -s output.log ]] || echo "no output" >output.log

  if LC_ALL=C grep -aHnvxE -f <(printf '%s\n' "${good_lines[@]}") -- *.log; then
    echo "FAILED $example"
    status=1
  else
    echo "ok $example"
  fi
done
((count > 0)) || { echo "No examples in $examples"; exit 1; }
exit "$status"
