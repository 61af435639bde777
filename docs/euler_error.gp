# Draws euler_error.png from the output of an example. scripts/docs installs gnuplot and runs it.
set terminal pngcairo size 720,420 font "sans,11"
set output "euler_error.png"

set table $errors
plot "< run=$PWD/../examples/euler_error/run.sh; scratch=$(mktemp -d); cd $scratch && $run; rm -r $scratch" \
     using 1:2:(abs($3)) with table
unset table

set title "Euler error of a growth model"
set xlabel "order of the solution"
set ylabel "absolute error"
set logscale y
set format y "10^{%T}"
set xtics 1 nomirror
set ytics nomirror
unset mytics
set xrange [0.8:5.2]
set yrange [1e-9:1e-1]
set border 3
set grid ytics linetype 1 linecolor "#e0e0e0"
set key bottom left reverse Left opaque

shares = "0.6 0.8 0.9"
colours = "#d55e00 #0072b2 #009e73"
plot for [i = 1:3] $errors every 3::i - 1 using 1:3 \
     with linespoints linewidth 2 pointtype 3 + 2*i linecolor rgb word(colours, i) \
     title sprintf("capital %.0f%% below steady state", 100*(1 - word(shares, i)))
