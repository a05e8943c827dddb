"""kelrmashaders.dask against the whole-image calls, bit for bit: on dask's
threaded scheduler, and on a dask.distributed LocalCluster of worker
processes that this test starts and stops, every socket of it on 127.0.0.1."""

import threading
import time

import numpy as np
import pytest

da = pytest.importorskip("dask.array", reason="dask is not installed (Debian: python3-dask)")
import dask  # noqa: E402

import kelrmashaders as k  # noqa: E402
import kelrmashaders.dask as kd  # noqa: E402
from reference import bits  # noqa: E402
from test_glow import scene  # noqa: E402

# (image shape, chunks, size): chunks unequal and short at the edges; halos
# wider than a chunk; one chunk for the whole image.
GLOWS = [((150, 110, 4), (40, 50), 0.1), ((150, 110, 4), (64, 37), 0.6),
         ((90, 70, 3), (90, 70), 0.3), ((61, 83), (20, 30), 0.4)]


def glow_cases():
    for shape, chunks, size in GLOWS:
        img = scene(shape[0], shape[1], seed=shape[0] + shape[1])
        img[..., 3] = np.random.default_rng(1).choice([0.0, 0.5, 1.0], img.shape[:2])
        if len(shape) == 2:
            img = img[..., 1]
        elif shape[2] == 3:
            img = img[..., :3]
        yield img, chunks, size


def check_glows(compute):
    for img, chunks, size in glow_cases():
        lazy = da.from_array(img, chunks=chunks + img.shape[2:])
        for alpha in ("library", "over"):
            got = compute(kd.glow(lazy, size=size, hue=200.0, use_hls=1, alpha=alpha))
            want = k.glow(img, size=size, hue=200.0, use_hls=1, alpha=alpha)
            assert got.shape == want.shape and got.dtype == np.float32
            assert np.array_equal(bits(got), bits(want)), (img.shape, chunks, size, alpha)


def check_textures(compute):
    rng = np.random.default_rng(4)
    points = rng.uniform(-20, 20, (3000, 3)).astype(np.float32)
    lazy = da.from_array(points, chunks=(700, 3))
    xs = np.linspace(0, 6, 130, dtype=np.float32)[None, :]
    ys = np.linspace(4, 0, 70, dtype=np.float32)[:, None]
    lx, ly = da.from_array(xs, chunks=(1, 40)), da.from_array(ys, chunks=(25, 1))
    cases = [
        (kd.marble(3, lazy), k.marble(3, points)),
        (kd.fbm(3, lazy, octaves=8), k.fbm(3, points, octaves=8)),
        (kd.gnoise(2, lazy), k.gnoise(2, points)),
        (kd.rock(3, lx, ly, 0.3, first="#203040"), k.rock(3, xs, ys, 0.3, first="#203040")),
        (kd.vein_alternate_color_pattern(3, 0, lx, ly, 0.3, warp=lx * 0.1),
         k.vein_alternate_color_pattern(3, 0, xs, ys, 0.3, warp=xs * 0.1)),
        (kd.turbulence(3, lx, ly, 0.3), k.turbulence(3, xs, ys, 0.3)),
    ]
    for lazy_result, want in cases:
        got = compute(lazy_result)
        assert got.shape == want.shape
        assert np.array_equal(bits(got), bits(want))


def test_on_the_threaded_scheduler():
    with dask.config.set(scheduler="threads"):
        check_glows(lambda a: a.compute())
        check_textures(lambda a: a.compute())


def test_frames_are_glowed_each_by_itself():
    frames = np.stack([scene(40, 50, seed=s) for s in (1, 2, 3)])
    lazy = da.from_array(frames, chunks=(1, 25, 20, 4))
    with dask.config.set(scheduler="threads"):
        got = kd.glow(lazy, size=0.3).compute()
    for frame, result in zip(frames, got):
        assert np.array_equal(bits(result), bits(k.glow(frame, size=0.3)))


def test_refusals_raise_before_computing():
    lazy = da.zeros((20, 30, 4), chunks=(10, 10, 4), dtype=np.float32)
    with pytest.raises(ValueError, match="size"):
        kd.glow(lazy, size=float("nan"))
    with pytest.raises(ValueError, match="alpha"):
        kd.glow(lazy, alpha="under")
    with pytest.raises(ValueError, match="height, width"):
        kd.glow(da.zeros((4, 4, 5), chunks=2))


def listening_sockets(process):
    """(pid, address, port) of every listening inet socket of the process
    and its descendants."""
    import psutil

    found = set()
    for p in [process] + process.children(recursive=True):
        try:
            for c in p.connections(kind="inet"):
                if c.status == psutil.CONN_LISTEN:
                    found.add((p.pid, c.laddr.ip, c.laddr.port))
        except (psutil.NoSuchProcess, psutil.AccessDenied):
            pass
    return found


def test_on_a_local_cluster_of_worker_processes():
    distributed = pytest.importorskip("dask.distributed",
                                      reason="python3-distributed is not installed")
    psutil = pytest.importorskip("psutil", reason="psutil lists the cluster's sockets")
    me = psutil.Process()
    seen, stop = set(), threading.Event()

    def watch():
        # From before the cluster starts until after it has stopped: a
        # server that listens on another address for a moment shows too.
        while not stop.is_set():
            seen.update(listening_sockets(me))
            time.sleep(0.01)

    watcher = threading.Thread(target=watch)
    watcher.start()
    try:
        with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                      host="127.0.0.1", dashboard_address="127.0.0.1:0",
                                      worker_dashboard_address="127.0.0.1:0") as cluster, \
                distributed.Client(cluster) as client:
            workers = client.run(lambda: __import__("os").getpid())
            assert len(workers) == 2 and me.pid not in workers.values()
            check_glows(lambda a: client.compute(a).result())
            check_textures(lambda a: client.compute(a).result())
    finally:
        stop.set()
        watcher.join()
    assert seen, "no listening socket seen"
    pids = {pid for pid, _, _ in seen}
    assert set(workers.values()) <= pids  # the workers' own servers were seen
    assert {ip for _, ip, _ in seen} == {"127.0.0.1"}, sorted(seen)
