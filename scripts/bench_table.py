#!/usr/bin/env python3
"""Runs the benchmarks (and the start-up timing of the game) and prints one table:
each figure, what it is measured against (a peer in the same run, or the goal), the ratio.

usage: scripts/bench_table.py BENCH_BINARY GAME_BINARY [--json FILE] [-- benchmark args]
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile


# Each benchmark runs this many times, its runs shuffled in among the others', so a benchmark and
# its peer see the same spells of a busy machine; the table gives the median of each figure.
REPETITIONS = 5
REPEAT_ARGS = [f"--benchmark_repetitions={REPETITIONS}", "--benchmark_enable_random_interleaving=true"]


def combine(runs):
    """One result from a benchmark's repetitions: the median of every figure, except that an
    allocation counter keeps its worst run, so one allocating run is never hidden."""
    out = dict(runs[0])
    for key, value in runs[0].items():
        if isinstance(value, (int, float)) and not isinstance(value, bool):
            values = [r[key] for r in runs if key in r]
            out[key] = max(values) if "alloc" in key else statistics.median(values)
    out["repetitions"] = len(runs)
    return out


def run_bench(binary, out, extra):
    cmd = [binary, "--benchmark_out=" + out, "--benchmark_out_format=json"] + REPEAT_ARGS + extra
    subprocess.run(cmd, check=True, stdout=sys.stderr)
    with open(out) as f:
        runs = {}
        for b in json.load(f)["benchmarks"]:
            if b.get("run_type", "iteration") == "iteration":
                runs.setdefault(b["name"], []).append(b)
    return {name: combine(rs) for name, rs in runs.items()}


def game_report(cmd):
    """The --report line of one run of the game; None when it cannot run here."""
    fd, settings = tempfile.mkstemp(suffix=".json")
    os.close(fd)
    os.unlink(settings)  # a fresh start: no stored progress
    try:
        p = subprocess.run(cmd + ["--report", "--settings", settings], capture_output=True, text=True, timeout=60)
        lines = [l for l in p.stdout.splitlines() if l.startswith("{")]
        return json.loads(lines[-1]) if lines else None
    except (OSError, subprocess.SubprocessError, ValueError):
        return None
    finally:
        for f in (settings, settings + ".bak"):
            if os.path.exists(f):
                os.unlink(f)


def startup(game, runs=5):
    """Medians over a few runs of first_frame_ms and peak_rss_mb, in a window and headless.
    The window is a virtual display (xvfb-run) unless one is already there."""
    cases = [("headless", [game, "--headless", "--seconds", "1"])]
    if shutil.which("xvfb-run"):
        cases.insert(0, ("window", ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", game, "--seconds", "4"]))
    elif os.environ.get("DISPLAY"):
        cases.insert(0, ("window", [game, "--seconds", "4"]))
    out = {}
    for what, cmd in cases:
        reports = [r for r in (game_report(cmd) for _ in range(runs)) if r and "first_frame_ms" in r]
        if reports:
            out[what] = {k: statistics.median(r[k] for r in reports) for k in ("first_frame_ms", "peak_rss_mb")}
    return out


def main():
    argv = sys.argv[1:]
    extra = []
    if "--" in argv:
        i = argv.index("--")
        argv, extra = argv[:i], argv[i + 1:]
    json_out = None
    if "--json" in argv:
        i = argv.index("--json")
        json_out = argv[i + 1]
        argv = argv[:i] + argv[i + 2:]
    bench, game = argv[0], argv[1]
    out = json_out or tempfile.NamedTemporaryFile(suffix=".json", delete=False).name
    b = run_bench(bench, out, extra)

    rows = []  # (figure, ours, peer label, peer value, ratio text)

    def time_us(name):
        r = b.get(name)
        if not r:
            return None
        scale = {"ns": 1e-3, "us": 1, "ms": 1e3, "s": 1e6}[r.get("time_unit", "ns")]
        return r["real_time"] * scale

    def counter(name, key):
        r = b.get(name)
        return r.get(key) if r else None

    def ns(name, key):
        """A per-item time counter (Google Benchmark keeps inverted rates in seconds)."""
        v = counter(name, key)
        return v * 1e9 if v is not None else None

    def pair(figure, ours, peer_name, peer, unit, faster_is_lower=True):
        if ours is None or peer is None:
            return
        ratio = (peer / ours if faster_is_lower else ours / peer) if ours else float("inf")
        rows.append((figure, f"{ours:.1f} {unit}", peer_name, f"{peer:.1f} {unit}", f"{ratio:.2f}x"))

    def goal(figure, ours, limit, unit, at_most=True):
        if ours is None:
            return
        ok = ours <= limit if at_most else ours >= limit
        rows.append((figure, f"{ours:.4g} {unit}".strip(), "goal " + ("<= " if at_most else ">= ") + f"{limit:g} {unit}", "",
                     "met" if ok else "not met"))

    pair("BM_BulletStorm", time_us("BM_BulletStorm"), "BM_BulletStorm_Box2DTree", time_us("BM_BulletStorm_Box2DTree"), "us")
    pair("BM_BulletStorm", time_us("BM_BulletStorm"), "BM_BulletStorm_Box2DTreeQueried",
         time_us("BM_BulletStorm_Box2DTreeQueried"), "us")
    pair("BM_DrawStorm", time_us("BM_DrawStorm"), "BM_DrawStorm_CopyEx", time_us("BM_DrawStorm_CopyEx"), "us")
    goal("BM_DrawList ns/sprite", ns("BM_DrawList", "ns_per_sprite"), 20, "ns")
    ten_k = ns("BM_FrameScaling/10000/iterations:3", "ns_per_object")
    for n in (1000, 10000, 50000, 100000, 200000):
        v = ns(f"BM_FrameScaling/{n}/iterations:3", "ns_per_object")
        if n == 10000:
            goal("BM_FrameScaling/10000 ns/object", v, 25, "ns")
        elif v is not None and ten_k:
            rows.append((f"BM_FrameScaling/{n} ns/object", f"{v:.1f} ns", "BM_FrameScaling/10000", f"{ten_k:.1f} ns",
                         f"{v / ten_k:.2f}x" + (" (goal <= 1.5x)" if n == 200000 else "")))
    goal("BM_FrameSteady allocs/frame", counter("BM_FrameSteady/iterations:3", "allocs_per_frame"), 0, "")
    v = ns("BM_FrameSteady/iterations:3", "ns_per_object_frame")
    if v is not None:
        rows.append(("BM_FrameSteady ns/object", f"{v:.1f} ns", "", "", ""))
    for level in (1, 5, 30):
        name = f"BM_LevelSim/{level}/iterations:4/real_time"
        goal(f"BM_LevelSim/{level} allocs/frame", counter(name, "allocs_per_frame"), 0, "")
    r = b.get("BM_Routines")
    if r:
        rows.append(("BM_Routines ns/resumed routine", f"{r['ns_per_resume']:.3g} ns", "ns/live routine",
                     f"{r['ns_per_routine_frame']:.3g} ns", f"{r['resumes_per_frame']:.0f} of 10000 resume"))
    s = startup(game)
    for what, f in s.items():
        goal(f"first_frame_ms ({what})", f["first_frame_ms"], 150, "ms")
        goal(f"peak_rss_mb ({what})", f["peak_rss_mb"], 150, "MiB")

    widths = [max(len(str(row[i])) for row in rows + [("figure", "ours", "against", "theirs", "ratio")]) for i in range(5)]
    line = lambda row: "  ".join(str(c).ljust(w) for c, w in zip(row, widths))
    print(line(("figure", "ours", "against", "theirs", "ratio")))
    print("  ".join("-" * w for w in widths))
    for row in rows:
        print(line(row))
    counts = sorted({r.get("repetitions", 1) for r in b.values()})
    print(f"(benchmarks: medians of {'/'.join(map(str, counts))} interleaved runs, allocation counters the worst run;"
          " start-up: medians of 5 runs)")


if __name__ == "__main__":
    main()
