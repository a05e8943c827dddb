#!/usr/bin/env bash
# End-to-end checks of the kelrma tool, run by ctest.
#   check.sh TOOL IMGCMP WORKDIR MODE [ARGS...]
# Modes:
#   case NAME.EXT ARGS...   render into WORKDIR and compare with ref/NAME.EXT
#   callbacks               the pixel-callback glow gives the same image as the array glow
#   threads                 renders do not depend on the number of threads
#   png                     16-bit, grey and palette PNGs read as libpng expands them
#   bad                     every kind of bad input: non-zero exit, one error line, no output
#   interrupt               SIGINT during a long glow: exit 130, no output
#   interrupt-twice         a second SIGINT exits at once, without waiting for the poll
#   alpha                   --alpha over: the glow's coverage becomes the alpha of transparent parts
#   report                  the "wrote" line of every command, the glow's times on its progress lines
#   glow-threads            the glow on any number of threads equals the classic Glow bit for bit
#   fast                    --fast stays within the documented bound of the exact glow
#   texture-help            kelrma texture --help lists every option all textures share
#   jpeg FIXTURES           JPEG input: colour and grey as libjpeg decodes them; bad files refused
#   exr-channels FIXTURES   EXRs without plain R, G, B: layers, parts, chroma, deep data
#   memory [sanitized]      a glow that cannot get its memory: exit 1, a message, no output
set -uo pipefail
tool=$1 imgcmp=$2 work=$3 mode=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)
data=$here/data ref=$here/ref
rm -rf "$work" && mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A time as the progress lines print it: "12 s", "3 min 05 s", "2 h 10 min".
duration='([0-9]+ s|[0-9]+ min [0-9]{2} s|[0-9]+ h [0-9]{2} min)'

# Waits, for as long as the process PID runs, for a progress line in FILE:
# the glow is then under way. The line comes half a second into the glow
# however slow the machine, so the wait is bounded by the work, not a guess.
wait_for_progress() {
    local file=$1 pid=$2
    until grep -q '%' "$file" 2>/dev/null; do
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.05
    done
}

# Waits until the SIGINT sent to PID has been delivered (it no longer shows
# among the process's pending signals): a second one sent before that would
# merge with it into one.
wait_for_sigint_delivered() {
    local pid=$1 mask
    while mask=$(sed -n 's/^ShdPnd:[[:space:]]*//p' "/proc/$pid/status" 2>/dev/null) && [ -n "$mask" ]; do
        (((16#$mask & 2) == 0)) && return 0
        sleep 0.01
    done
    return 1
}

case $mode in
case)
    name=$1
    shift
    args=()
    for a in "$@"; do args+=("${a//@data\//$data/}"); done
    "$tool" "${args[@]}" --quiet -o "$work/$name" 2>"$work/stderr" ||
        fail "kelrma ${args[*]} failed: $(cat "$work/stderr")"
    [ ! -s "$work/stderr" ] || fail "unexpected output on stderr: $(cat "$work/stderr")"
    [ -f "$work/$name" ] || fail "no output written"
    [ -f "$work/$name" ] && { "$imgcmp" "$ref/$name" "$work/$name" || fail "$name differs from its reference"; }
    ;;

callbacks)
    "$tool" glow "$data/scene.exr" -o "$work/array.exr" --size 0.25 --ray-regularity 0.2 --quiet || fail "array glow"
    "$tool" glow "$data/scene.exr" -o "$work/callbacks.exr" --size 0.25 --ray-regularity 0.2 --quiet --callbacks ||
        fail "callback glow"
    "$imgcmp" "$work/array.exr" "$work/callbacks.exr" || fail "callbacks and arrays differ"
    # The glow must have done something, or the comparison proves little.
    "$imgcmp" "$work/array.exr" "$data/scene.exr" 2>/dev/null && fail "the glow left the image unchanged"
    ;;

threads)
    for name in marble veins veins-alternate chessboard; do
        for j in 1 3 8; do
            "$tool" texture $name -W 96 -H 96 --sphere -j $j --quiet -o "$work/$name-$j.exr" || fail "$name -j $j"
        done
        "$imgcmp" "$work/$name-1.exr" "$work/$name-3.exr" || fail "$name: 1 and 3 threads differ"
        "$imgcmp" "$work/$name-1.exr" "$work/$name-8.exr" || fail "$name: 1 and 8 threads differ"
    done
    ;;

png)
    # Intensity 0 adds no glow, so the colours pass through unchanged: the
    # 16-bit samples v * 257 must come back as the 8-bit samples v.
    "$tool" glow "$data/gradient16.png" -o "$work/out.png" --intensity 0 --threshold 2 --quiet || fail "glow of a 16-bit PNG"
    "$imgcmp" "$data/gradient8.png" "$work/out.png" || fail "16-bit decoding"
    "$tool" glow "$data/gradient8.png" -o "$work/out8.png" --intensity 0 --threshold 2 --quiet || fail "glow of an 8-bit PNG"
    "$imgcmp" "$data/gradient8.png" "$work/out8.png" || fail "8-bit round trip"
    for f in grey palette; do
        "$tool" glow "$data/$f.png" -o "$work/$f.png" --intensity 0 --threshold 2 --quiet || fail "glow of $f.png"
        "$imgcmp" "$data/$f.png" "$work/$f.png" || fail "reading $f.png"
    done
    ;;

bad)
    png=$data/lights.png exr=$data/scene.exr
    head -c 300 "$png" >"$work/truncated.png"
    head -c 1500 "$exr" >"$work/truncated.exr"
    : >"$work/empty.png"
    # Flip bytes inside the image data: the chunk's CRC no longer matches.
    cp "$png" "$work/corrupt.png"
    printf '\xde\xad\xbe\xef\xde\xad\xbe\xef' | dd of="$work/corrupt.png" bs=1 seek=120 conv=notrunc status=none
    head -c 4000 /dev/urandom >"$work/noise.exr"
    cp "$png" "$work/png-named.exr"
    mkdir -p "$work/folder.png" "$work/out-is-folder.png"
    # Each case: the exit status (2: bad command line, 1: bad file), the
    # output file it must not create, the command, and optionally a text the
    # error line must hold.
    cases=(
        "1|out1.png|glow $work/missing.png"
        "1|out2.png|glow $work/folder.png"
        "1|out3.png|glow $work/truncated.png"
        "1|out4.png|glow $work/truncated.exr"
        "1|out5.png|glow $work/empty.png"
        "1|out6.png|glow $work/corrupt.png"
        "1|out7.png|glow $work/noise.exr"
        "1|out8.png|glow $work/png-named.exr"
        "1|out9.png|glow $data/huge.png"
        "1|out10.png|glow $data/big.png"
        "1|out11.png|glow $data/huge.exr"
        "2|out12.png|glow $png.tif"
        "2|out13.png|texture wood"
        "2|out14.png|texture marble --no-such-option 1"
        "2|out15.png|texture marble --octaves 33"
        "2|out16.png|texture marble --octaves nan"
        "2|out17.png|texture marble -W 0"
        "2|out18.png|texture marble -W 16385"
        "2|out19.png|texture marble -W 16384 -H 16384|too large"
        "2|out20.png|texture rock --first #12345g"
        "2|out21.png|texture marble --ramp 1,1,1@0 0,0,0@0.5 1,0,0@0.7 1,1,0@0.8 0,1,1@0.9 1,1,1@1"
        "2|out22.png|texture chessboard --tile-width 0 --joint-width 0"
        "2|out23.png|texture veins --direction w"
        "2|out24.png|texture chessboard --region 0,0,0,1"
        "2|out25.png|glow $exr --ray-regularity 2"
        "2|out26.png|glow $exr --size -1"
        "2|out27.png|glow $exr --hue inf"
        "2|out28.tif|glow $exr"
        "1|no-such-folder/out29.png|glow $exr"
        "1|out-is-folder.png|glow $exr"
        "2|out30.png|frobnicate|unknown command 'frobnicate'"
        "2|out31.png|texture marble -W 1e3|'1e3' is not an integer"
        "2|out32.png|texture marble -W 12abc|'12abc' is not an integer"
        "2|out33.png|texture veins --turbulence 1.5|'1.5' is not an integer"
        "2|out34.exr|scene -W 16384 -H 16384|too large"
        "2|out35.png|glow $exr --alpha under"
    )
    for c in "${cases[@]}"; do
        want_status=${c%%|*} rest=${c#*|}
        out=${rest%%|*} rest=${rest#*|}
        cmd=${rest%%|*} want_text=
        [ "$cmd" = "$rest" ] || want_text=${rest#*|}
        read -r -a argv <<<"$cmd"
        "$tool" "${argv[@]}" -o "$work/$out" >"$work/stdout" 2>"$work/stderr"
        status=$?
        [ $status -lt 128 ] || fail "crashed ($status) for: $cmd"
        [ $status -eq "$want_status" ] || fail "exit status $status, not $want_status, for: $cmd"
        [ -z "$want_text" ] || grep -qF -- "$want_text" "$work/stderr" ||
            fail "the error does not say \"$want_text\" for: $cmd: $(cat "$work/stderr")"
        if [ "$out" = out-is-folder.png ]; then
            [ -d "$work/$out" ] || fail "the folder was replaced for: $cmd"
        else
            [ ! -e "$work/$out" ] || fail "output file left for: $cmd"
        fi
        lines=$(wc -l <"$work/stderr")
        [ "$lines" -eq 1 ] || fail "$lines lines on stderr for: $cmd: $(cat "$work/stderr")"
        grep -q '^kelrma: error: ' "$work/stderr" || fail "no error line for: $cmd"
        echo "$cmd -> $status: $(cat "$work/stderr")"
    done
    leftovers=$(find "$work" -name '.*tmp*')
    [ -z "$leftovers" ] || fail "temporary files left: $leftovers"
    ;;

interrupt)
    # A glow of many seconds: every pixel a glow source under a kernel as
    # tall as the image. Short columns keep each one quick, so the first
    # report comes early and the poll after SIGINT soon.
    "$tool" scene -q -W 2048 -H 256 --half -o "$work/big.exr" || fail "scene -q"
    "$tool" glow "$work/big.exr" -o "$work/out.exr" --threshold 0 --size 1 2>"$work/stderr" &
    pid=$!
    wait_for_progress "$work/stderr" $pid || fail "the glow ended before its first progress line: $(cat "$work/stderr")"
    start=$(date +%s)
    kill -INT $pid
    wait $pid
    status=$?
    took=$(($(date +%s) - start))
    [ $status -eq 130 ] || fail "exit status $status after SIGINT, not 130"
    grep -q 'interrupted' "$work/stderr" || fail "the tool did not handle SIGINT itself: $(cat "$work/stderr")"
    [ $took -le 10 ] || fail "took ${took}s to stop"
    [ ! -e "$work/out.exr" ] || fail "output written after SIGINT"
    [ -z "$(find "$work" -name '.*tmp*')" ] || fail "temporary file left"
    ;;

interrupt-twice)
    # Columns of many seconds each: a 2048 x 2048 image, every pixel a glow
    # source under a kernel as large as the image. The first SIGINT, once the
    # filter runs, is only answered at its next poll, far off; the second must
    # end the process at once.
    "$tool" scene -W 2048 -H 2048 --half -o "$work/big.exr" || fail "scene"
    "$tool" glow "$work/big.exr" -o "$work/out.exr" --threshold 0 --size 1 --threads 1 2>"$work/stderr" &
    pid=$!
    wait_for_progress "$work/stderr" $pid || fail "the glow ended before its first progress line: $(cat "$work/stderr")"
    kill -INT $pid
    wait_for_sigint_delivered $pid || fail "the glow ended before the first SIGINT reached it"
    grep -q '^State:[[:space:]]*[RSD]' "/proc/$pid/status" 2>/dev/null ||
        fail "the glow ended at the first SIGINT, not at its next poll"
    # Timed without forks: under load a fork alone can take a good part of a second.
    start=$EPOCHREALTIME
    kill -INT $pid
    wait $pid
    status=$?
    end=$EPOCHREALTIME
    took_ms=$(((10#${end//[.,]/} - 10#${start//[.,]/}) / 1000))
    [ $status -eq 130 ] || fail "exit status $status after two SIGINTs, not 130"
    echo "exit ${took_ms} ms after the second SIGINT"
    [ $took_ms -le 1000 ] || fail "took ${took_ms} ms to exit after the second SIGINT"
    grep -q 'interrupted' "$work/stderr" || fail "no word of the interruption: $(cat "$work/stderr")"
    [ ! -e "$work/out.exr" ] || fail "output written after SIGINT"
    [ -z "$(find "$work" -name '.*tmp*')" ] || fail "temporary file left"
    ;;

alpha)
    src=$data/transparent.png
    "$tool" glow "$src" -o "$work/library.exr" --threshold 0.9 --size 0.5 --quiet || fail "glow"
    "$tool" glow "$src" -o "$work/over.exr" --threshold 0.9 --size 0.5 --alpha over --quiet || fail "glow --alpha over"
    "$imgcmp" --alpha-over "$src" "$work/library.exr" "$work/over.exr" || fail "--alpha over"
    # The library's own alpha stays the default: 1 + sa * (1 - a), above 1
    # wherever the source is opaque, so the two outputs must differ.
    "$imgcmp" "$work/library.exr" "$work/over.exr" 2>/dev/null && fail "--alpha over changed nothing"
    # With --callbacks the same.
    "$tool" glow "$src" -o "$work/over-cb.exr" --threshold 0.9 --size 0.5 --alpha over --callbacks --quiet ||
        fail "glow --alpha over --callbacks"
    "$imgcmp" "$work/over.exr" "$work/over-cb.exr" || fail "--alpha over differs with --callbacks"
    ;;

report)
    # Each command ends with one line on its image, and -q silences it. These
    # jobs are quick enough to stay silent before it, unless a loaded machine
    # stretches them past the delay of the progress report: its lines may
    # come first, nothing else.
    progress_line="^(render|glow): +[0-9.]+%  \($duration(, about $duration left)?\)\$"
    for c in "scene -W 64 -H 40|64 × 40" "texture marble -W 30 -H 20|30 × 20" "glow $data/lights.png|64 × 40"; do
        cmd=${c%|*} size=${c#*|}
        read -r -a argv <<<"$cmd"
        "$tool" "${argv[@]}" -o "$work/out.png" 2>"$work/stderr" || fail "$cmd: $(cat "$work/stderr")"
        tail -n 1 "$work/stderr" | grep -qxE "wrote $work/out.png \($size, [0-9]+\.[0-9] s\)" ||
            fail "$cmd: the last line is not 'wrote $work/out.png ($size, T s)': $(cat "$work/stderr")"
        [ "$(head -n -1 "$work/stderr" | grep -cvE "$progress_line")" -eq 0 ] ||
            fail "$cmd: more than the one line and progress: $(cat "$work/stderr")"
        "$tool" "${argv[@]}" -o "$work/out.png" -q 2>"$work/stderr" || fail "$cmd -q"
        [ ! -s "$work/stderr" ] || fail "$cmd -q is not quiet: $(cat "$work/stderr")"
    done
    # A glow of a second or more: its progress lines (stderr is not a
    # terminal) carry the time spent and, once under way, the time left.
    "$tool" scene -q -W 1600 -H 1000 --half -o "$work/scene.exr" || fail "scene"
    "$tool" glow "$work/scene.exr" -o "$work/glow.exr" --size 0.8 --threshold 0.5 --threads 1 2>"$work/stderr" ||
        fail "glow: $(cat "$work/stderr")"
    cat "$work/stderr"
    grep -qxE "glow: +[0-9.]+%  \($duration, about $duration left\)" "$work/stderr" ||
        fail "no progress line with the time left"
    grep -qxE "glow: 100\.0%  \($duration\)" "$work/stderr" || fail "no closing line with the time spent"
    tail -n 1 "$work/stderr" | grep -q '^wrote ' || fail "the last line is not the 'wrote' line"
    ;;

glow-threads)
    # --callbacks runs the classic Glow on one thread: the reference.
    "$tool" scene -q -W 301 -H 203 -o "$work/scene.exr" || fail "scene"
    # Each case: the input and the glow's options. Size 1 makes the kernel
    # (203 rows) far taller than the bands of many threads.
    cases=(
        "$work/scene.exr|--size 0.3 --threshold 0.5"
        "$work/scene.exr|--size 1 --threshold 0.5 --hls --ray-regularity 0.2"
        "$work/scene.exr|--size 0.05 --ray-regularity 1 --ring-intensity 1"
        "$data/lights.png|--threshold 0.9 --size 0.6"
        "$data/transparent.png|--threshold 0.9 --size 0.5 --alpha over"
    )
    for c in "${cases[@]}"; do
        input=${c%%|*}
        read -r -a opts <<<"${c#*|}"
        "$tool" glow "$input" -o "$work/classic.exr" "${opts[@]}" --callbacks -q || fail "classic glow ${opts[*]}"
        for j in 1 2 7 16; do
            "$tool" glow "$input" -o "$work/threads-$j.exr" "${opts[@]}" --threads $j -q ||
                fail "glow ${opts[*]} --threads $j"
            "$imgcmp" "$work/classic.exr" "$work/threads-$j.exr" ||
                fail "$(basename "$input") ${opts[*]}: $j threads differ from the classic Glow"
        done
        "$imgcmp" "$work/classic.exr" "$input" 2>/dev/null && fail "${opts[*]}: the glow changed nothing"
    done
    # One report for all threads: the percentages of the progress lines only
    # rise, and end at one 100 %.
    "$tool" scene -q -W 2048 -H 1024 --half -o "$work/big.exr" || fail "scene"
    "$tool" glow "$work/big.exr" -o "$work/big-out.exr" --size 1 --threshold 0.5 --threads 3 2>"$work/stderr" ||
        fail "glow on 3 threads: $(cat "$work/stderr")"
    cat "$work/stderr"
    percents=$(sed -n 's/^glow: *\([0-9.]*\)%.*/\1/p' "$work/stderr")
    [ "$(echo "$percents" | wc -w)" -ge 3 ] || fail "fewer than three progress lines"
    echo "$percents" | awk 'NR > 1 && $1 < last {bad = 1} {last = $1} END {exit bad}' ||
        fail "the progress went back: $(echo $percents)"
    [ "$(grep -c '^glow: 100.0%' "$work/stderr")" -eq 1 ] || fail "not one closing line"
    ;;

fast)
    "$tool" scene -q -W 301 -H 203 -o "$work/scene.exr" || fail "scene"
    # kGlowFftBound of kelrma/glow_fft.h, relative to channels of 1 or more.
    bound=5e-4
    cases=(
        "$work/scene.exr|--size 0.05 --threshold 0.5"
        "$work/scene.exr|--size 0.3 --threshold 0.5 --hls"
        "$work/scene.exr|--size 1 --threshold 0.5 --ray-regularity 1 --ring-intensity 1"
        "$data/transparent.png|--threshold 0.9 --size 0.5 --alpha over"
    )
    for c in "${cases[@]}"; do
        input=${c%%|*}
        read -r -a opts <<<"${c#*|}"
        "$tool" glow "$input" -o "$work/exact.exr" "${opts[@]}" -q || fail "exact glow ${opts[*]}"
        "$imgcmp" "$work/exact.exr" "$input" 2>/dev/null && fail "${opts[*]}: the glow changed nothing"
        for j in 1 8; do
            "$tool" glow "$input" -o "$work/fast-$j.exr" "${opts[@]}" --fast -j $j -q ||
                fail "glow ${opts[*]} --fast -j $j"
        done
        "$imgcmp" --within $bound "$work/exact.exr" "$work/fast-8.exr" ||
            fail "$(basename "$input") ${opts[*]}: --fast is farther than $bound from the exact glow"
        # The transforms are shared among threads, not changed by them.
        "$imgcmp" "$work/fast-1.exr" "$work/fast-8.exr" || fail "${opts[*]}: --fast differs between 1 and 8 threads"
    done
    "$tool" glow "$work/scene.exr" -o "$work/both.exr" --fast --callbacks 2>"$work/stderr"
    [ $? -eq 2 ] || fail "--fast --callbacks is not refused as a bad command line"
    [ ! -e "$work/both.exr" ] || fail "output written for --fast --callbacks"
    ;;

texture-help)
    names=$("$tool" texture --help | sed -n '/^Subcommands:/,/^$/p' | awk 'NR > 1 && NF {print $1}')
    [ -n "$names" ] || fail "no textures listed"
    options() { grep -oE '^  (-[a-zA-Z],)?--[a-z-]+' | sed 's/^ *//' | grep -v -- '--help' | sort -u; }
    shared=
    first=1
    for name in $names; do
        mine=$("$tool" texture "$name" --help | options)
        if [ $first = 1 ]; then shared=$mine; first=0; else shared=$(comm -12 <(echo "$shared") <(echo "$mine")); fi
    done
    echo "shared: $(echo $shared)"
    [ "$(echo "$shared" | wc -l)" -ge 8 ] || fail "too few shared options found: $shared"
    listed=$("$tool" texture --help | options)
    for option in $shared; do
        grep -qxF -- "$option" <<<"$listed" || fail "kelrma texture --help does not list $option"
    done
    ;;

jpeg)
    "$1" "$work" || fail "making the fixtures"
    # Intensity 0 passes the decoded colours through; 8-bit sRGB codes come
    # back as the same codes.
    for name in photo grey; do
        "$tool" glow "$work/$name.jpg" -o "$work/$name.png" --intensity 0 --threshold 2 -q 2>"$work/stderr" ||
            fail "$name.jpg: $(cat "$work/stderr")"
        "$imgcmp" "$work/$name-decoded.png" "$work/$name.png" || fail "$name.jpg does not read as libjpeg decodes it"
    done
    # And it glows: the red patch is bright enough at a low threshold.
    "$tool" glow "$work/photo.jpg" -o "$work/glow.png" --threshold 0.9 --size 0.3 -q || fail "glow of photo.jpg"
    "$imgcmp" "$work/photo-decoded.png" "$work/glow.png" 2>/dev/null && fail "the glow changed nothing"
    head -c 400 "$work/photo.jpg" >"$work/truncated.jpg"
    : >"$work/empty.jpeg"
    cp "$data/lights.png" "$work/png-named.jpg"
    # Each case: the status, the command, a text the one error line must hold.
    cases=(
        "1|glow $work/cmyk.jpg|CMYK"
        "1|glow $work/truncated.jpg|corrupt or truncated JPEG file"
        "1|glow $work/empty.jpeg|corrupt or truncated JPEG file"
        "1|glow $work/png-named.jpg|corrupt or truncated JPEG file"
        "2|glow $work/photo.jpg --layer diffuse|--layer applies to OpenEXR input only"
    )
    for c in "${cases[@]}"; do
        IFS='|' read -r want cmd text <<<"$c"
        read -r -a argv <<<"$cmd"
        "$tool" "${argv[@]}" -o "$work/out.png" -q 2>"$work/stderr"
        status=$?
        echo "$cmd -> $status: $(cat "$work/stderr")"
        [ $status -eq "$want" ] || fail "exit status $status, not $want, for: $cmd"
        grep -qF -- "$text" "$work/stderr" || fail "the error does not say \"$text\" for: $cmd"
        [ "$(wc -l <"$work/stderr")" -eq 1 ] || fail "not one error line for: $cmd"
        [ ! -e "$work/out.png" ] || fail "output written for: $cmd"
    done
    "$tool" glow "$work/photo.jpg" -o "$work/out.jpg" -q 2>"$work/stderr"
    [ $? -eq 2 ] || fail "writing a JPEG is not refused as a bad command line"
    grep -qF "does not write it" "$work/stderr" || fail "no word of JPEG output: $(cat "$work/stderr")"
    [ ! -e "$work/out.jpg" ] || fail "a JPEG was written"
    ;;

exr-channels)
    "$1" "$work" || fail "making the fixtures"
    # Intensity 0 and --alpha over pass every sample through unchanged.
    same=(--intensity 0 --threshold 2 --alpha over -q)
    # Each case: the file, the --layer (or -), the image it must read as.
    reads=(
        "layers.exr|diffuse|diffuse-rgba.exr"
        "layers.exr|specular|specular-rgba.exr"
        "multipart.exr|-|beauty-rgba.exr"
        "multipart.exr|beauty|beauty-rgba.exr"
    )
    for c in "${reads[@]}"; do
        IFS='|' read -r file layer want <<<"$c"
        opt=()
        [ "$layer" = - ] || opt=(--layer "$layer")
        "$tool" glow "$work/$file" -o "$work/out.exr" "${opt[@]}" "${same[@]}" 2>"$work/stderr" ||
            fail "$file ${opt[*]}: $(cat "$work/stderr")"
        "$imgcmp" "$work/$want" "$work/out.exr" || fail "$file ${opt[*]} does not read as $want"
        rm -f "$work/out.exr"
    done
    # Luminance and chroma come back as colour, to the precision of the
    # subsampled half-float chroma, not as grey.
    "$tool" glow "$work/yc.exr" -o "$work/yc.exr.out.exr" "${same[@]}" 2>"$work/stderr" ||
        fail "yc.exr: $(cat "$work/stderr")"
    "$imgcmp" --within 0.02 "$work/yc-rgba.exr" "$work/yc.exr.out.exr" || fail "yc.exr lost its colour"
    # Refusals: the status, the file (@: of tests/tool/data), the --layer,
    # texts the one error line must hold.
    refusals=(
        "1|z-only.exr|-|no R, G, B or Y channel (channels found: Z)"
        "1|layers.exr|-|no R, G, B or Y channel|diffuse.R|--layer NAME: diffuse, specular"
        "1|layers.exr|shadow|no layer 'shadow'|--layer NAME: diffuse, specular"
        "1|multipart.exr|shadow|no layer 'shadow'|part 'depth': Z; part 'beauty': A, B, G, R"
        "1|deep.exr|-|deep data"
        "2|@lights.png|diffuse|--layer applies to OpenEXR input only"
    )
    for c in "${refusals[@]}"; do
        IFS='|' read -r -a f <<<"$c"
        opt=()
        [ "${f[2]}" = - ] || opt=(--layer "${f[2]}")
        input=$work/${f[1]}
        [ "${f[1]#@}" = "${f[1]}" ] || input=$data/${f[1]#@}
        "$tool" glow "$input" -o "$work/refused.exr" "${opt[@]}" -q 2>"$work/stderr"
        status=$?
        echo "${f[1]} ${opt[*]} -> $status: $(cat "$work/stderr")"
        [ $status -eq "${f[0]}" ] || fail "exit status $status, not ${f[0]}, for ${f[1]} ${opt[*]}"
        for text in "${f[@]:3}"; do
            grep -qF -- "$text" "$work/stderr" || fail "${f[1]} ${opt[*]}: the error does not say \"$text\""
        done
        [ "$(wc -l <"$work/stderr")" -eq 1 ] || fail "not one error line for ${f[1]}"
        [ ! -e "$work/refused.exr" ] || fail "output written for ${f[1]} ${opt[*]}"
    done
    ;;

memory)
    # Address-space limits do not mix with a sanitizer's shadow memory.
    if [ "${1:-}" = sanitized ]; then
        echo "skipped: ulimit -v under a sanitizer"
        exit 77
    fi
    # One malloc arena: threads that would each reserve their own make the
    # process's address space depend on timing.
    export MALLOC_ARENA_MAX=1
    "$tool" scene -W 2048 -H 2048 --half -o "$work/big.exr" || fail "scene"
    # The smallest address space (in KiB, to 4 MiB) in which a glow of kernel
    # side 1 reads, filters and writes this image.
    runs() { (ulimit -v "$1" && "$tool" glow "$work/big.exr" -o "$work/$2" "${@:3}" -q) 2>"$work/stderr"; }
    lo=65536 hi=4194304
    runs $hi small.png --size 0 || fail "no glow at all fits in 4 GiB: $(cat "$work/stderr")"
    while [ $((hi - lo)) -gt 4096 ]; do
        mid=$(((lo + hi) / 2))
        if runs $mid small.png --size 0; then hi=$mid; else lo=$mid; fi
    done
    rm -f "$work/small.png"
    # 40 MiB more than that, well short of the 100 MB that the two kernels of
    # side 2049 take at size 1.
    limit=$((hi + 40960))
    runs $limit out.png --size 1
    status=$?
    echo "limit ${limit} KiB: status $status: $(cat "$work/stderr")"
    [ $status -eq 1 ] || fail "exit status $status, not 1, when the glow gets no memory"
    grep -q '^kelrma: error: .*not enough memory for the glow' "$work/stderr" ||
        fail "no word of the memory: $(cat "$work/stderr")"
    [ ! -e "$work/out.png" ] || fail "output written although the glow did not run"
    [ -z "$(find "$work" -name '.*tmp*')" ] || fail "temporary file left"
    # The classic Glow says nothing of it; the tool tells it by the polls.
    runs $limit out.png --size 1 --callbacks
    status=$?
    echo "--callbacks: status $status: $(cat "$work/stderr")"
    [ $status -eq 1 ] || fail "exit status $status, not 1, with --callbacks"
    grep -q 'not enough memory for the glow' "$work/stderr" || fail "--callbacks: no word of the memory"
    [ ! -e "$work/out.png" ] || fail "output written by --callbacks although the glow did not run"
    # The same limit leaves room for a glow of kernel side 1.
    runs $limit small.png --size 0 || fail "size 0 fails at ${limit} KiB: $(cat "$work/stderr")"
    ;;

*)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac

[ $failures -eq 0 ] || exit 1
