# A private CUPS scheduler with a cups-pdf queue as its default printer,
# for tests that print for real. Source it, then call start_cups FOLDER.
# It exports CUPS_SERVER (the scheduler's own socket), PDF_OUT (under
# which each queue writes its PDFs, one folder per queue) and CUPS_SPOOL
# (where the scheduler keeps each job as it arrived, d<job>-001, the PDF
# that the program sent); stop_cups ends it and removes the queues'
# configuration files. No system service or system queue is touched.

cups_pid=""
cups_confs=()

# start_cups FOLDER [QUEUE...]: the first queue is the default printer.
# The scheduler's filters run as user lp, so every folder above FOLDER must
# be open to others.
start_cups() {
    local dir=$1
    shift
    local queues=("$@")
    [[ ${#queues[@]} -gt 0 ]] || queues=(ScrivletPDF)
    command -v cupsd >/dev/null || { echo "cupsd missing" >&2; return 1; }
    [[ -x /usr/lib/cups/backend/cups-pdf ]] || { echo "cups-pdf backend missing" >&2; return 1; }
    mkdir -p "$dir"/{spool,cache,state,tmp,log,ppd,pdf,cups-pdf-spool}
    chmod 0755 "$dir"
    chmod 1777 "$dir/tmp" "$dir/pdf" "$dir/cups-pdf-spool"
    local sock="$dir/cups.sock"
    cat >"$dir/cupsd.conf" <<CONF
Listen $sock
LogLevel warn
MaxLogSize 0
Browsing Off
DefaultAuthType None
WebInterface No
JobKillDelay 10
PreserveJobFiles Yes
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
    cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
SystemGroup root
Sandboxing Relaxed
CONF
    cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
    cups_pid=$!
    export CUPS_SERVER=$sock
    local up=""
    for _ in $(seq 100); do
        if lpstat -r 2>/dev/null | grep -q 'is running'; then up=1; break; fi
        kill -0 "$cups_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [[ -z "$up" ]]; then
        echo "cupsd did not start:" >&2
        cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
        return 1
    fi
    export PDF_OUT="$dir/pdf"
    export CUPS_SPOOL="$dir/spool"
    local q
    for q in "${queues[@]}"; do
        add_pdf_queue "$q" || return 1
    done
    lpadmin -d "${queues[0]}" || return 1
}

# add_pdf_queue NAME: a cups-pdf queue that writes to $PDF_OUT/NAME. cups-pdf
# reads /etc/cups/cups-pdf-DEVICE.conf for the device cups-pdf:/DEVICE; the
# device name is unique to this run.
add_pdf_queue() {
    local q=$1
    local device="scrivlet-test-$$-$RANDOM-$q"
    local conf="/etc/cups/cups-pdf-$device.conf"
    mkdir -p "$PDF_OUT/$q"
    chmod 1777 "$PDF_OUT/$q"
    cat >"$conf" <<CONF
Out $PDF_OUT/$q
AnonDirName $PDF_OUT/$q
Spool $(dirname "$PDF_OUT")/cups-pdf-spool
Label 0
TitlePref 0
UserUMask 0022
Grp root
CONF
    cups_confs+=("$conf")
    # The PostScript that cups-pdf takes is made by pdftocairo, which keeps
    # the fonts' names and the text, so the PDF can be read back.
    lpadmin -p "$q" -E -v "cups-pdf:/$device" -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd \
            -o pdftops-renderer-default=pdftocairo 2>/dev/null
}

stop_cups() {
    if [[ -n "$cups_pid" ]]; then
        kill "$cups_pid" 2>/dev/null || true
        wait "$cups_pid" 2>/dev/null || true
        cups_pid=""
    fi
    local c
    for c in "${cups_confs[@]}"; do rm -f "$c"; done
    cups_confs=()
}

# pdf_count QUEUE: how many PDFs the queue has written.
pdf_count() {
    find "$PDF_OUT/$1" -name '*.pdf' -size +0 2>/dev/null | wc -l
}

# spooled_jobs: the jobs' files as the scheduler received them, oldest first.
spooled_jobs() {
    find "$CUPS_SPOOL" -name 'd*-001' 2>/dev/null | sort
}

# wait_pdf QUEUE COUNT: waits until the queue has written COUNT PDFs and
# every job is done.
wait_pdf() {
    local want=$2
    for _ in $(seq 600); do
        local n
        n=$(pdf_count "$1")
        if [[ $n -ge $want ]] && [[ -z "$(lpstat -o 2>/dev/null)" ]]; then return 0; fi
        sleep 0.1
    done
    echo "no PDF from the queue; scheduler log:" >&2
    cat "$(dirname "$PDF_OUT")/log/error_log" >&2 2>/dev/null || true
    return 1
}
