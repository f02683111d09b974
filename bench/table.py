#!/usr/bin/env python3
"""Measures every benchmark file and prints one table (bench/run calls it).

    table.py BUILD_DIR DATA_DIR [--runs N] [--filter REGEX]

Per file, as whole processes: `lumora load` run N times, the best wall-clock
and processor seconds, peak resident memory, and that peak less the peak of
loading an empty metafile (the constant) over the points stored as doubles
(16 bytes a point). MB and MB/s count CGM data: gzip copies count their
inflated size. In process (bench-load, Google
Benchmark, processor time) for the files the filter selects: the bare walk
against the full load over the same reader, the load against the output
floor (the walk plus writing the loaded points' 16 bytes each into fresh
memory), and for gzip copies the load
against the plain load plus inflation (the walk of the copy less the walk of
the plain file), and for plain files the render time of their first sheet:
`lumora convert FILE --sheet 0` to PNG less `lumora load FILE`, processor
time of whole processes. A last line times `lumora convert` of the plotutils
plot to PNG, whole process.
"""
import argparse
import json
import os
import re
import resource
import struct
import subprocess
import sys
import tempfile
import time


def run_load(lumora, path, runs):
    best = None
    for _ in range(runs):
        out = subprocess.run([lumora, "load", path], capture_output=True, text=True)
        if out.returncode != 0:
            return None
        f = out.stdout.split()
        v = {f[i]: f[i + 1] for i in range(0, len(f) - 1, 2)}
        r = {"points": int(v["points"]), "wall": float(v["seconds"]), "cpu": float(v["cpu_seconds"]),
             "peak": float(v["peak_rss_MB"])}
        if best is None:
            best = r
        else:
            best["wall"] = min(best["wall"], r["wall"])
            best["cpu"] = min(best["cpu"], r["cpu"])
            best["peak"] = min(best["peak"], r["peak"])
    return best


def in_process(bench, data, pattern):
    env = dict(os.environ, LUMORA_BENCH_DATA=data)
    out = subprocess.run([bench, "--benchmark_format=json", "--benchmark_filter=" + pattern],
                         capture_output=True, text=True, env=env)
    rates = {}
    if out.returncode != 0:
        sys.stderr.write(out.stderr)
        return rates
    for b in json.loads(out.stdout).get("benchmarks", []):
        kind, name = b["name"].split("/")[0:2]
        seconds = b["cpu_time"] / {"ns": 1e9, "us": 1e6, "ms": 1e3, "s": 1.0}[b["time_unit"]]
        mb = b.get("bytes_per_second", 0.0) * seconds / 1e6  # data MB of one iteration
        rates.setdefault(name, {})[kind] = (seconds, mb / seconds if seconds > 0 else 0.0)
    return rates


def timed_process(cmd, runs):
    best_wall = best_cpu = None
    for _ in range(runs):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        rc = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
        wall = time.perf_counter() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        if rc != 0:
            return None
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        best_wall = wall if best_wall is None else min(best_wall, wall)
        best_cpu = cpu if best_cpu is None else min(best_cpu, cpu)
    return best_wall, best_cpu, after.ru_maxrss / 1024.0


def timed_side_by_side(commands, runs):
    """Best wall and processor seconds of each command, run in turns so that
    both see the same machine."""
    best = [None] * len(commands)
    for _ in range(runs):
        for k, cmd in enumerate(commands):
            t = timed_process(cmd, 1)
            if t is None:
                return None
            best[k] = t if best[k] is None else (min(best[k][0], t[0]), min(best[k][1], t[1]), t[2])
    return best


def render_figures(lumora, data, runs):
    text = os.path.join(data, "text-reals-10MB.txt.cgm")
    rsvg = subprocess.run(["sh", "-c", "command -v rsvg-convert"], capture_output=True, text=True).stdout.strip()
    if os.path.exists(text) and rsvg:
        with tempfile.TemporaryDirectory() as tmp:
            svg = os.path.join(tmp, "text.svg")
            made = subprocess.run([lumora, "convert", text, "-o", svg], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode == 0
            t = made and timed_side_by_side([[lumora, "convert", text, "-o", os.path.join(tmp, "lumora.png")],
                                             [rsvg, "-w", "1024", svg, "-o", os.path.join(tmp, "rsvg.png")]], runs)
        if t:
            print("render text-reals-10MB.txt.cgm to a 1024-pixel PNG (whole process, best of %d, in turns): "
                  "lumora wall %.3f s cpu %.3f s; rsvg-convert -w 1024 of lumora's SVG wall %.3f s cpu %.3f s"
                  % (runs, t[0][0], t[0][1], t[1][0], t[1][1]))
        else:
            print("render text-reals-10MB.txt.cgm against rsvg-convert failed")
    sheets = os.path.join(data, "plot-20MB.bin.cgm")
    taskset = subprocess.run(["sh", "-c", "command -v taskset"], capture_output=True, text=True).stdout.strip()
    if os.path.exists(sheets) and taskset:
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "p.png")
            t = timed_side_by_side([[taskset, "-c", "0", lumora, "convert", sheets, "-o", out],
                                    [lumora, "convert", sheets, "-o", out]], runs)
        if t:
            print("render plot-20MB.bin.cgm (13 sheets) to PNGs (whole process, best of %d, in turns): "
                  "one processor wall %.3f s cpu %.3f s; all %d processors wall %.3f s cpu %.3f s"
                  % (runs, t[0][0], t[0][1], os.cpu_count() or 1, t[1][0], t[1][1]))
        else:
            print("render plot-20MB.bin.cgm failed")


def data_mb(path):
    """MB of CGM data: a gzip file's inflated size from its trailer."""
    if path.endswith(".gz"):
        with open(path, "rb") as f:
            f.seek(-4, os.SEEK_END)
            return struct.unpack("<I", f.read(4))[0] / 1e6
    return os.path.getsize(path) / 1e6


def baseline_peak(lumora, runs):
    """Peak resident MB of loading an empty metafile: the constant part."""
    with tempfile.TemporaryDirectory() as tmp:
        empty = os.path.join(tmp, "empty.cgm")
        with open(empty, "wb") as f:
            f.write(bytes([0x00, 0x20, 0x00, 0x40]))  # BEGIN METAFILE, END METAFILE
        r = run_load(lumora, empty, runs)
    return r["peak"] if r else 0.0


def size_key(name):
    m = re.search(r"-(\d+(?:\.\d+)?)MB", name)
    return (re.sub(r"-\d+(?:\.\d+)?MB", "", name), float(m.group(1)) if m else 0.0, name)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("data")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--filter", default="10MB|graph")
    a = ap.parse_args()
    lumora = os.path.join(a.build, "bin", "lumora")
    bench = os.path.join(a.build, "bin", "bench-load")
    files = sorted((f for f in os.listdir(a.data) if f.endswith(".cgm") or f.endswith(".cgm.gz")), key=size_key)
    rates = in_process(bench, a.data, a.filter)
    base = baseline_peak(lumora, a.runs)

    head = ("%-30s %7s %10s %7s %7s %8s %8s %8s %6s | %9s %9s %6s %6s %6s %7s" %
            ("file", "MB", "points", "wall_s", "cpu_s", "MB/s", "MB/s", "peak_MB", "peak/", "walk", "load",
             "load/", "load/", "gz/", "render"))
    sub = ("%-30s %7s %10s %7s %7s %8s %8s %8s %6s | %9s %9s %6s %6s %6s %7s" %
           ("", "", "", "", "", "wall", "cpu", "", "16pts", "MB/s cpu", "MB/s cpu", "walk", "floor", "plain+",
            "cpu_s"))
    print(head)
    print(sub)
    for f in files:
        path = os.path.join(a.data, f)
        mb = data_mb(path)
        r = run_load(lumora, path, a.runs)
        if r is None:
            print("%-30s %7.1f  load failed" % (f, mb))
            continue
        ratio = "%.2f" % ((r["peak"] - base) * 1048576 / (16.0 * r["points"])) if r["points"] else "-"
        walk = load = rel = floor = gz = ""
        ip = rates.get(f)
        if ip and "walk" in ip and "load" in ip:
            walk = "%.0f" % ip["walk"][1]
            load = "%.0f" % ip["load"][1]
            rel = "%.0f%%" % (100.0 * ip["load"][1] / ip["walk"][1]) if ip["walk"][1] else ""
            if "floor" in ip and ip["floor"][1]:
                floor = "%.0f%%" % (100.0 * ip["load"][1] / ip["floor"][1])
            plain = rates.get(f[:-3]) if f.endswith(".gz") else None
            if plain and "load" in plain and "walk" in plain:
                inflate = max(ip["walk"][0] - plain["walk"][0], 0.0)
                gz = "%.2f" % (ip["load"][0] / (plain["load"][0] + inflate))
        render = ""
        if re.search(a.filter, f) and not f.endswith(".gz"):
            with tempfile.TemporaryDirectory() as tmp:
                loaded = timed_process([lumora, "load", path], a.runs)
                drawn = timed_process([lumora, "convert", path, "--sheet", "0", "-o", os.path.join(tmp, "s.png")],
                                      a.runs)
            if loaded and drawn:
                render = "%.3f" % max(drawn[1] - loaded[1], 0.0)
        print("%-30s %7.1f %10d %7.3f %7.3f %8.1f %8.1f %8.1f %6s | %9s %9s %6s %6s %6s %7s" %
              (f, mb, r["points"], r["wall"], r["cpu"], mb / r["wall"] if r["wall"] else 0,
               mb / r["cpu"] if r["cpu"] else 0, r["peak"], ratio, walk, load, rel, floor, gz, render))

    print("\npeak of an empty load (the constant): %.1f MB; MB/s cpu: data MB over processor seconds, "
          "the figure a shared machine disturbs least" % base)

    graph = os.path.join(a.data, "graph-5M.cgm")
    if os.path.exists(graph):
        out = os.path.join(a.data, "graph-5M.png")
        t = timed_process([lumora, "convert", graph, "-o", out], a.runs)
        if t:
            print("lumora convert graph-5M.cgm -o graph-5M.png (whole process, best of %d): "
                  "wall %.3f s, cpu %.3f s" % (a.runs, t[0], t[1]))
        else:
            print("lumora convert graph-5M.cgm failed")
    render_figures(lumora, a.data, a.runs)


if __name__ == "__main__":
    main()
