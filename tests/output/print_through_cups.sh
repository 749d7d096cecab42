#!/usr/bin/env bash
# Real printing: a private CUPS scheduler with two cups-pdf queues, the
# printing widget tests against it, then the real program under Xvfb
# printing a document with Ctrl+P, checked in the PDF that the queue wrote.
# Usage: print_through_cups.sh SCRIVLET WIDGET_TEST...
if [[ $(id -u) -ne 0 ]]; then
    # cups-pdf takes its queue's folder from /etc/cups, which only root may write.
    echo "skipped: the private CUPS scheduler needs root"
    exit 77
fi
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/../support/private_cups.sh"
# The scheduler's filters run as another user: its folder must be reachable.
cupsdir=$(mktemp -d /tmp/scrivlet-cups.XXXXXX)
chmod 0755 "$cupsdir"
trap 'stop_cups; rm -rf "$cupsdir"; cleanup' EXIT
scrivlet=$1
shift

start_cups "$cupsdir" ScrivletPDF ScrivletOther || fail "the private CUPS scheduler did not start"
# Each widget test starts with empty queue folders.
for widget_test in "$@"; do
    QT_QPA_PLATFORM=offscreen "$widget_test" || fail "printing widget tests: $(basename "$widget_test")"
    rm -f "$PDF_OUT"/*/*.pdf
done

# The editor's font: bold in the editor, but only name and size reach the printer.
mkdir -p "$XDG_CONFIG_HOME/Scrivlet"
printf '[Settings]\nFont=Liberation Serif\nSize=14\nBold=True\n' >"$XDG_CONFIG_HOME/Scrivlet/Scrivlet.ini"
doc="$work/to print.txt"
{
    printf 'alpha beta\r\ngamma'
    for i in $(seq 1 1200); do printf ' w%d' "$i"; done
    printf '\r\n'
} >"$doc"

start_x
start_program "$work/scrivlet.log" "^Scrivlet - $work/to print.txt\$" "$scrivlet" "$doc"
focus "$win"
xdotool key ctrl+p
wait_pdf ScrivletPDF 1 || fail "nothing was printed"
pdf=$(find "$PDF_OUT/ScrivletPDF" -name '*.pdf' | head -n 1)
# A PDF reads only once its last part is written.
for _ in $(seq 100); do
    pdfinfo "$pdf" >/dev/null 2>&1 && break
    sleep 0.1
done

pages=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
[[ "$pages" -ge 2 ]] || fail "a long text printed on $pages page(s)"
fonts=$(pdffonts "$pdf" | tail -n +3)
grep -q 'LiberationSerif' <<<"$fonts" || fail "printed in another font: $fonts"
grep -qi 'bold' <<<"$fonts" && fail "bold reached the printer: $fonts"
page_width=$(pdfinfo "$pdf" | awk '/^Page size:/ {print $3}')

# Words with their boxes: text xMin yMin xMax yMax page.
pdftotext -bbox "$pdf" - | awk '
    /<page / { page++ }
    /<word / {
        match($0, /xMin="[0-9.]+"/); xmin = substr($0, RSTART + 6, RLENGTH - 7)
        match($0, /yMin="[0-9.]+"/); ymin = substr($0, RSTART + 6, RLENGTH - 7)
        match($0, /xMax="[0-9.]+"/); xmax = substr($0, RSTART + 6, RLENGTH - 7)
        match($0, /yMax="[0-9.]+"/); ymax = substr($0, RSTART + 6, RLENGTH - 7)
        w = $0; sub(/.*">/, "", w); sub(/<\/word>.*/, "", w)
        print w, xmin, ymin, xmax, ymax, page
    }' >"$work/words"

expected=$( { echo alpha; echo beta; echo gamma; seq 1 1200 | sed 's/^/w/'; } | tr '\n' ' ')
actual=$(awk '{print $1}' "$work/words" | tr '\n' ' ')
[[ "$expected" == "$actual" ]] || fail "printed words differ: ${actual:0:200}"

awk -v pw="$page_width" '
    NR == 1 { ax = $2; ay = $5; axmax = $4 }
    NR == 2 { gap = $2 - axmax; if (gap < 2.5 || gap > 5.5) { print "gap between words: " gap; bad = 1 } }
    NR == 3 { if ($2 - ax > 0.5 || ax - $2 > 0.5 || $3 < ay - 1) { print "the line break did not start a line"; bad = 1 } }
    { if ($4 > maxx) maxx = $4
      if (NR > 1 && $6 == page && $3 > ybottom - 1) lines++
      page = $6; ybottom = $5 }
    END {
        # The reserve of eight Z in 14-point serif is about 68 points.
        if (maxx > pw - 60) { print "a line reaches " maxx " of " pw; bad = 1 }
        if (lines < 20) { print "only " lines " lines"; bad = 1 }
        exit bad
    }' "$work/words" || fail "layout of the printed words"

# The document is still there, unchanged and unmodified.
wait_window "^Scrivlet - $work/to print.txt\$" >/dev/null
kill "$pid"

# Under a window manager, words joined to TABs and a control character,
# read from the job as the scheduler received it: the queue's own filters
# may turn the text into shapes that pdftotext cannot read.
start_wm
tabs="$work/tabs.txt"
printf 'one\ttwo three\tfour\tfive\r\n\tsix\001seven\r\n' >"$tabs"
jobs_before=$(spooled_jobs | wc -l)
"$scrivlet" "$tabs" >"$work/scrivlet-tabs.log" 2>&1 &
pid=$!
pids+=("$pid")
win=$(wait_window "^Scrivlet - $tabs\$")
focus "$win"
xdotool key ctrl+p
wait_pdf ScrivletPDF 2 || fail "the document with TABs was not printed"
[[ $(spooled_jobs | wc -l) -eq $((jobs_before + 1)) ]] || fail "not one job for the document with TABs"
printed=$(pdftotext "$(spooled_jobs | tail -n 1)" - | tr -s ' \n\f' ' ')
[[ "$printed" == "one two three four five six␁seven " ]] || fail "printed with TABs: '$printed'"
kill "$pid"
echo "ok"
