"""The glow on arrays against the C++ call on the same arrays, its callbacks,
Ctrl-C, and glows on two threads at once."""

import ctypes
import gc
import io
import os
import re
import signal
import sys
import threading
import time
import tracemalloc

import numpy as np
import pytest

import kelrmashaders as k
from reference import C, INTERRUPT, PF, PROGRESS, bits

UNDER_ASAN = bool(os.environ.get("KELRMA_UNDER_ASAN"))

# threshold, size, intensity, hue, saturation, use_hls, ring_intensity,
# ring_width, ray_length, ray_regularity
SETTINGS = [
    (1.0, 0.2, 0.2, 30.0, 0.4, 0, 0.25, 0.5, 0.8, 0.5),
    (0.7, 0.35, 0.5, 200.0, 0.9, 1, 0.6, 0.2, 1.5, 0.0),
    (2.0, 0.1, 0.1, -30.0, 0.0, 0, 0.0, 1.0, 0.0, 1.0),
]


def scene(height, width, seed=1):
    rng = np.random.default_rng(seed)
    img = rng.uniform(0, 0.6, (height, width, 4)).astype(np.float32)
    img[..., 3] = 1.0
    spots = rng.integers(0, height * width, max(3, height * width // 150))
    img.reshape(-1, 4)[spots, :3] = rng.uniform(0.8, 6.0, (spots.size, 3))
    return img


def cpp_glow(img, settings):
    """The 14-argument C++ call on a copy of the image."""
    src = np.ascontiguousarray(img, dtype=np.float32).copy()
    dst = np.zeros_like(src)
    h, w = src.shape[:2]
    C["GlowArrays"](src.ctypes.data_as(PF), dst.ctypes.data_as(PF), w, h, *settings)
    return dst


def cpp_glow_reports(img, settings):
    """The 18-argument C++ call with a progress reporter and an interrupt
    that never fires; returns the result and the percentages reported."""
    src = np.ascontiguousarray(img, dtype=np.float32).copy()
    dst = np.zeros_like(src)
    h, w = src.shape[:2]
    seen = []
    progress = PROGRESS(lambda fmt, p: seen.append(p))
    interrupt = INTERRUPT(lambda: 0)
    C["GlowCallbacks"](src.ctypes.data, dst.ctypes.data, w, h, *settings, progress, interrupt,
                       None, None)
    return dst, seen


@pytest.mark.parametrize("settings", SETTINGS)
def test_glow_equals_the_cpp_call(settings):
    img = scene(37, 52)
    want = cpp_glow(img, settings)
    got = k.glow(img, *settings)
    assert got.shape == img.shape and got.dtype == np.float32
    assert np.array_equal(bits(got), bits(want))
    assert not np.array_equal(got, img)  # the glow did something
    # In place, through out= being the image itself.
    inplace = img.copy()
    back = k.glow(inplace, *settings, out=inplace)
    assert back is inplace
    assert np.array_equal(bits(inplace), bits(want))
    # Into a separate out=, the source left alone.
    src = img.copy()
    out = np.full_like(img, -1.0)
    assert k.glow(src, *settings, out=out) is out
    assert np.array_equal(bits(out), bits(want)) and np.array_equal(src, img)


def test_glow_converts_other_images():
    img = scene(20, 31)
    want = cpp_glow(img, SETTINGS[0])
    # float64 and a non-contiguous view are copied into float32 first.
    assert np.array_equal(bits(k.glow(img.astype(np.float64))), bits(want))
    wide = np.zeros((20, 62, 4), np.float32)
    wide[:, ::2] = img
    assert np.array_equal(bits(k.glow(wide[:, ::2])), bits(want))
    # A converted source with a float32 out=.
    out = np.empty_like(img)
    k.glow(img.astype(np.float64), out=out)
    assert np.array_equal(bits(out), bits(want))


def check_one_stream(seen):
    """Reports of one glow: floats rising to exactly 100.0, reported once."""
    assert all(isinstance(p, float) for p in seen)
    assert seen == sorted(seen) and len(set(seen)) == len(seen)
    assert seen[-1] == 100.0 and 0.0 <= seen[0]


@pytest.mark.parametrize("width,threads", [(100, 1), (67, 1), (100, 4), (67, None)])
def test_progress_is_one_stream_on_the_calling_thread(width, threads):
    img = scene(23, width)
    me = threading.get_ident()
    seen = []

    def progress(p):
        assert threading.get_ident() == me
        seen.append(p)
        if threads != 1:
            time.sleep(0.002)  # let the bands move on between reports

    got = k.glow(img, *SETTINGS[1], progress=progress, threads=threads)
    assert np.array_equal(bits(got), bits(cpp_glow(img, SETTINGS[1])))
    check_one_stream(seen)
    if threads == 1:
        assert len(seen) >= 23  # at least one report per row


def test_progress_of_a_long_glow_on_threads_rises_in_steps():
    img = np.full((300, 400, 4), 2.0, np.float32)  # every pixel a source
    seen = []
    k.glow(img, size=0.6, progress=seen.append, threads=4)
    check_one_stream(seen)
    assert len(seen) > 3 and seen[0] < 100.0


def test_progress_true_on_a_stream_that_is_not_a_terminal_prints_lines(capsys):
    # capsys's stderr is no terminal: the tool's lines, one per tenth.
    k.glow(scene(16, 40), progress=True)
    err = capsys.readouterr().err
    assert "\r" not in err and err.endswith("\n")
    lines = err.splitlines()
    assert all(re.fullmatch(r"glow: +\d+\.\d%", line) for line in lines), lines
    percents = [float(line.split()[1][:-1]) for line in lines]
    deciles = [min(int(p // 10), 10) for p in percents]
    assert deciles == sorted(set(deciles)) and percents[-1] == 100.0
    assert len(lines) == 11
    k.glow(scene(16, 40), progress=False)
    assert capsys.readouterr().err == ""


def test_progress_true_on_a_terminal_draws_a_bar(monkeypatch):
    class Terminal(io.StringIO):
        def isatty(self):
            return True

    stream = Terminal()
    monkeypatch.setattr(sys, "stderr", stream)
    k.glow(scene(16, 40), progress=True)
    text = stream.getvalue()
    assert text.startswith("\r[") and "100.0% glow" in text and text.endswith("\n")


def test_exception_in_progress_stops_the_glow_and_propagates():
    img = scene(30, 90)
    calls = []

    def progress(p):
        calls.append(p)
        if len(calls) == 3:
            raise ZeroDivisionError("stop here")

    out = np.zeros_like(img)
    refs = sys.getrefcount(out), sys.getrefcount(img)
    with pytest.raises(ZeroDivisionError, match="stop here"):
        k.glow(img, out=out, progress=progress)
    assert len(calls) == 3  # no report after the one that raised
    assert (sys.getrefcount(out), sys.getrefcount(img)) == refs
    # The module is usable afterwards, on this thread too.
    assert np.array_equal(bits(k.glow(img)), bits(cpp_glow(img, SETTINGS[0])))


class _MallInfo2(ctypes.Structure):
    _fields_ = [(n, ctypes.c_size_t) for n in ("arena", "ordblks", "smblks", "hblks", "hblkhd",
                                               "usmblks", "fsmblks", "uordblks", "fordblks",
                                               "keepcost")]


def allocated_bytes():
    """Heap bytes in use by the whole process, C++ allocations included (the
    resident size would not do: the allocator keeps freed memory)."""
    process = ctypes.CDLL(None)
    if UNDER_ASAN:
        f = process.__sanitizer_get_current_allocated_bytes
        f.restype = ctypes.c_size_t
        return f()
    f = process.mallinfo2
    f.restype = _MallInfo2
    info = f()
    return info.uordblks + info.hblkhd


@pytest.mark.skipif(threading.current_thread() is not threading.main_thread(),
                    reason="signals reach the main thread only")
@pytest.mark.parametrize("threads", [1, None])
def test_ctrl_c_raises_keyboard_interrupt_promptly_and_leaks_nothing(threads):
    # Every pixel is a source and the kernel is wide: seconds of work on
    # every core, minutes on one, in rows short enough to stop within a
    # fraction of a second.
    img = np.full((600, 600, 4), 2.0, np.float32)
    out = np.zeros_like(img)
    refs = sys.getrefcount(img), sys.getrefcount(out)
    gc.collect()
    tracemalloc.start()
    python_before = tracemalloc.get_traced_memory()[0]
    heap_before = None
    delays, work_after = [], []
    for attempt in range(4):
        sent = []

        def ctrl_c():
            sent.append((time.monotonic(), time.process_time()))
            os.kill(os.getpid(), signal.SIGINT)

        timer = threading.Timer(0.3, ctrl_c)
        timer.start()
        with pytest.raises(KeyboardInterrupt):
            k.glow(img, size=1.0, out=out, threads=threads)
        delays.append(time.monotonic() - sent[0][0])
        work_after.append(time.process_time() - sent[0][1])
        timer.join()
        if attempt == 0:
            # The first call may keep the library's one-time tables.
            heap_before = allocated_bytes()
    gc.collect()
    python_after = tracemalloc.get_traced_memory()[0]
    tracemalloc.stop()
    # A row's work: 601 source rows of 600 sources, 601 cells each, some
    # 0.06 s of processor time; the whole glow takes some 35 s of it, and the
    # sanitizers make both several times longer. Counted in processor time,
    # the work done after the signal does not depend on how loaded the
    # machine is; the time to answer it does, so its bound is loose.
    assert max(work_after) < (15.0 if UNDER_ASAN else 5.0), work_after
    assert max(delays) < (60.0 if UNDER_ASAN else 20.0), delays
    assert (sys.getrefcount(img), sys.getrefcount(out)) == refs
    assert python_after - python_before < 64 * 1024
    # Each glow of this image holds its kernel (8.7 MB) and accumulation
    # buffers: three leaked calls would show as 26 MB or more.
    assert allocated_bytes() - heap_before < 4 * 1024 * 1024
    # The filter stopped part-way: the destination is as the filter left
    # it, and the call still works.
    assert np.array_equal(bits(k.glow(img[:8, :8])), bits(cpp_glow(img[:8, :8], SETTINGS[0])))


@pytest.mark.parametrize("threads", [1, 3])
def test_two_python_threads_do_not_mix_callbacks(threads):
    images = {"a": scene(21, 100, seed=2), "b": scene(19, 67, seed=3)}
    settings = {"a": SETTINGS[0], "b": SETTINGS[1]}
    expected = {n: cpp_glow(images[n], settings[n]) for n in images}
    seen = {n: [] for n in images}
    results = {}
    errors = []
    start = threading.Barrier(2)

    def run(name):
        try:
            me = threading.get_ident()
            for _ in range(3):
                calls = []

                def progress(p):
                    assert threading.get_ident() == me
                    calls.append(p)
                    time.sleep(0.001)  # let the other glow report in between
                if not seen[name]:
                    start.wait()
                results[name] = k.glow(images[name], *settings[name], progress=progress,
                                       threads=threads)
                seen[name].append(calls)
        except BaseException as e:  # reported below, on the test's thread
            errors.append(e)

    workers = [threading.Thread(target=run, args=(n,)) for n in images]
    for t in workers:
        t.start()
    for t in workers:
        t.join()
    assert not errors, errors
    for n in images:
        assert len(seen[n]) == 3
        for calls in seen[n]:
            check_one_stream(calls)
        assert np.array_equal(bits(results[n]), bits(expected[n]))


def test_glow_from_a_progress_callable_keeps_its_own_reports():
    outer, inner = [], []
    small = scene(9, 12)

    def progress(p):
        outer.append(p)
        if len(outer) == 2:
            k.glow(small, progress=inner.append)

    k.glow(scene(20, 80), progress=progress)
    assert inner and inner[-1] == 100.0
    assert outer[-1] == 100.0 and len(outer) > 2


@pytest.mark.parametrize("size", [float("nan"), -5.0])
def test_refused_glow_raises_and_writes_nothing(size):
    img = scene(12, 16)
    out = np.full_like(img, 0.25)
    with pytest.raises(ValueError, match="size"):
        k.glow(img, size=size, out=out)
    assert (out == 0.25).all()
    # The library agrees: it leaves its destination alone too.
    assert (cpp_glow_into(img, (1.0, size) + SETTINGS[0][2:], 0.25) == 0.25).all()


def cpp_glow_into(img, settings, fill):
    src = np.ascontiguousarray(img, dtype=np.float32).copy()
    dst = np.full_like(src, fill)
    h, w = src.shape[:2]
    C["GlowArrays"](src.ctypes.data_as(PF), dst.ctypes.data_as(PF), w, h, *settings)
    return dst


def test_empty_images_are_normal_calls():
    for shape in [(0, 7, 4), (5, 0, 4), (0, 0, 4)]:
        assert k.glow(np.zeros(shape, np.float32)).shape == shape


def test_read_only_images_are_only_read():
    img = scene(17, 23)
    want = cpp_glow(img, SETTINGS[1])
    locked = img.copy()
    locked.setflags(write=False)
    from_bytes = np.frombuffer(img.tobytes(), np.float32).reshape(img.shape)
    for source in (locked, from_bytes):
        assert np.array_equal(bits(k.glow(source, *SETTINGS[1])), bits(want))
        out = np.empty_like(img)
        assert k.glow(source, *SETTINGS[1], out=out) is out
        assert np.array_equal(bits(out), bits(want))
    with pytest.raises(ValueError, match="read-only"):
        k.glow(img, out=locked)


@pytest.mark.parametrize("shift", [1, -1, 7, -23])
def test_out_partly_overlapping_the_image_gets_the_glow_of_the_image(shift):
    # Two C-contiguous views of one buffer, `shift` pixels apart: the glow
    # must read the image as it was before the call, as a ufunc would.
    h, w = 17, 23
    img = scene(h, w, seed=4)
    n = h * w * 4
    buffer = np.zeros(n + 4 * abs(shift), np.float32)
    a, b = (0, 4 * shift) if shift > 0 else (-4 * shift, 0)
    source = buffer[a:a + n].reshape(h, w, 4)
    out = buffer[b:b + n].reshape(h, w, 4)
    source[...] = img
    want = cpp_glow(img, SETTINGS[0])
    assert k.glow(source, out=out) is out
    assert np.array_equal(bits(out), bits(want))


def test_an_image_too_large_to_copy_raises_memory_error():
    # A broadcast view of a few bytes whose C-contiguous copy would take 160 GB.
    huge = np.broadcast_to(np.zeros(4, np.float32), (100000, 100000, 4))
    with pytest.raises(MemoryError):
        k.glow(huge)


# Bands of every height down to one row, halos wider than the image, both
# colour modes: the same bits as the one-thread Glow, in place too.
@pytest.mark.parametrize("shape,size,threads", [
    ((37, 52), 0.2, 2), ((37, 52), 0.9, 7), ((3, 200), 0.5, 8), ((200, 3), 0.3, 5),
    ((64, 64), 0.05, 16), ((1, 1), 0.2, 4), ((130, 90), 1.0, 3), ((17, 300), 0.3, 40)])
def test_threads_give_the_one_thread_glow(shape, size, threads):
    img = scene(*shape, seed=shape[0] * 7 + threads)
    img[::5, ::3, :3] = 3.0  # sources on band edges too
    for base in SETTINGS[:2]:
        settings = (base[0], size) + base[2:]
        want = cpp_glow(img, settings)
        assert np.array_equal(bits(k.glow(img, *settings, threads=threads)), bits(want))
        same = img.copy()
        assert k.glow(same, *settings, out=same, threads=threads) is same
        assert np.array_equal(bits(same), bits(want))


def relative_difference(got, want):
    d = np.abs(got.astype(np.float64) - want)
    m = np.abs(want.astype(np.float64))
    rel = np.where(m > 0, d / np.where(m > 0, m, 1), d)
    return np.nan_to_num(rel, nan=np.inf).max()


# The library's documented bound on the fast glow's difference from the exact one.
FFT_BOUND = 5e-4


@pytest.mark.parametrize("size,use_hls", [(0.05, 0), (0.2, 1), (0.5, 0), (1.0, 1)])
def test_fft_is_within_its_bound_of_the_exact_glow(size, use_hls):
    img = scene(90, 130, seed=12)
    settings = (1.0, size, 0.3, 200.0, 0.6, use_hls, 0.25, 0.5, 0.8, 0.5)
    exact = cpp_glow(img, settings)
    fast = k.glow(img, *settings, method="fft", threads=1)
    assert fast.shape == img.shape and not np.array_equal(fast, img)
    assert relative_difference(fast, exact) <= FFT_BOUND
    # Its threads split independent transforms: the same bits on any count,
    # in place too; the other shapes and alpha modes work as for the exact glow.
    assert np.array_equal(bits(k.glow(img, *settings, method="fft", threads=5)), bits(fast))
    same = img.copy()
    k.glow(same, *settings, method="fft", out=same)
    assert np.array_equal(bits(same), bits(fast))
    rgb = k.glow(img[..., :3], *settings, method="fft")
    assert relative_difference(rgb, exact[..., :3]) <= FFT_BOUND


def test_fft_reports_progress_and_refuses_as_the_exact_glow():
    seen = []
    k.glow(scene(40, 60), method="fft", progress=seen.append)
    check_one_stream(seen)
    with pytest.raises(ValueError, match="size"):
        k.glow(scene(8, 8), size=float("nan"), method="fft")


def test_method_is_checked():
    with pytest.raises(ValueError, match="method"):
        k.glow(scene(4, 4), method="fast")


def test_exception_in_progress_stops_every_band_and_propagates():
    img = np.full((600, 800, 4), 2.0, np.float32)  # every pixel a source
    calls = []

    def progress(p):
        calls.append(p)
        if len(calls) == 2:
            raise ZeroDivisionError("stop the bands")

    started = time.process_time()
    with pytest.raises(ZeroDivisionError, match="stop the bands"):
        k.glow(img, size=1.0, progress=progress, threads=4)
    assert len(calls) == 2
    # The whole glow is about 1.7e11 additions, some 45 s of processor time;
    # the bands stopped within a row each, after two reports 20 ms apart.
    # Processor time, unlike the time on the clock, does not grow with the
    # load of the machine.
    assert time.process_time() - started < (15.0 if UNDER_ASAN else 5.0)
    assert np.array_equal(bits(k.glow(img[:8, :8], threads=4)),
                          bits(cpp_glow(img[:8, :8], SETTINGS[0])))
