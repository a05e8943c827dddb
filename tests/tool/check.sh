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
set -uo pipefail
tool=$1 imgcmp=$2 work=$3 mode=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)
data=$here/data ref=$here/ref
rm -rf "$work" && mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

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
    # Each case: the output file it must not create, then the command.
    cases=(
        "out1.png|glow $work/missing.png"
        "out2.png|glow $work/folder.png"
        "out3.png|glow $work/truncated.png"
        "out4.png|glow $work/truncated.exr"
        "out5.png|glow $work/empty.png"
        "out6.png|glow $work/corrupt.png"
        "out7.png|glow $work/noise.exr"
        "out8.png|glow $work/png-named.exr"
        "out9.png|glow $data/huge.png"
        "out10.png|glow $data/big.png"
        "out11.png|glow $data/huge.exr"
        "out12.png|glow $png.tif"
        "out13.png|texture wood"
        "out14.png|texture marble --no-such-option 1"
        "out15.png|texture marble --octaves 33"
        "out16.png|texture marble --octaves nan"
        "out17.png|texture marble -W 0"
        "out18.png|texture marble -W 16385"
        "out19.png|texture marble -W 16384 -H 16384"
        "out20.png|texture rock --first #12345g"
        "out21.png|texture marble --ramp 1,1,1@0 0,0,0@0.5 1,0,0@0.7 1,1,0@0.8 0,1,1@0.9 1,1,1@1"
        "out22.png|texture chessboard --tile-width 0 --joint-width 0"
        "out23.png|texture veins --direction w"
        "out24.png|texture chessboard --region 0,0,0,1"
        "out25.png|glow $exr --ray-regularity 2"
        "out26.png|glow $exr --size -1"
        "out27.png|glow $exr --hue inf"
        "out28.tif|glow $exr"
        "no-such-folder/out29.png|glow $exr"
        "out-is-folder.png|glow $exr"
    )
    for c in "${cases[@]}"; do
        out=${c%%|*} cmd=${c#*|}
        read -r -a argv <<<"$cmd"
        "$tool" "${argv[@]}" -o "$work/$out" >"$work/stdout" 2>"$work/stderr"
        status=$?
        [ $status -ne 0 ] || fail "exit status 0 for: $cmd"
        [ $status -lt 128 ] || fail "crashed ($status) for: $cmd"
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
    "$tool" scene -W 2048 -H 256 --half -o "$work/big.exr" || fail "scene"
    "$tool" glow "$work/big.exr" -o "$work/out.exr" --threshold 0 --size 1 2>"$work/stderr" &
    pid=$!
    # Wait for the first progress line: the filter is running.
    for _ in $(seq 100); do grep -q '%' "$work/stderr" 2>/dev/null && break; sleep 0.1; done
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

*)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac

[ $failures -eq 0 ] || exit 1
