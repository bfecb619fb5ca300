# The chart of a flight's frame times (make flight), from the program's --frame-times file.
# Given with -e: csv (the file), png (the chart to write) and title.
#   frame,ms,detail,tiles_adopted,textures_uploaded,precision
# Time runs along the frames' own times added up; frames longer than the top of the scale sit
# at it.
set datafile separator ','
set terminal pngcairo size 1600,800 font 'sans,11'
set output png
set title title noenhanced
set xlabel 'time in flight (s): the frames'' times added up'
set ylabel 'frame time (ms)'
set y2label 'detail: share of the full-resolution radius; bintree precision factor'
set yrange [0:50]
set y2range [0:2]
set ytics 0,5 nomirror
set y2tics 0,0.25,2
set grid ytics
set key top left opaque box
ms(x) = x > 50 ? 50 : x
plot csv skip 1 using (t = ($1 == 0 ? 0 : t) + $2 / 1000.0):(ms($2)) \
       with points pt 7 ps 0.35 lc rgb '#3070b0' title 'frame time (ms)', \
     1000.0 / 60 with lines lw 2 lc rgb '#d03020' title '16.7 ms: a 60 Hz refresh', \
     csv skip 1 using (u = ($1 == 0 ? 0 : u) + $2 / 1000.0):3 axes x1y2 \
       with steps lw 2 lc rgb '#20a040' title 'detail (right)', \
     csv skip 1 using (v = ($1 == 0 ? 0 : v) + $2 / 1000.0):6 axes x1y2 \
       with steps lw 2 dt 2 lc rgb '#a040a0' title 'precision factor (right)'
