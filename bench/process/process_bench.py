#!/usr/bin/env python3
"""Whole-process figures, timed from outside as a user sees them.

For every scene in content/scenes (found at run time):
  - start to first frame in a window on a virtual display (Xvfb), against the
    bare SDL2 + GL process (bare_gl) that draws one lit mesh and swaps, at the
    default quality level and again at the best one (a store with "Quality"
    set, as a player who picked it has);
  - start to first frame headless with a screenshot, against bare_gl drawing
    offscreen and writing the same size of PNG;
  - peak memory (maximum resident set) of those same runs;
  - peak memory of a second of play in a 1920 x 1080 window, against bare_gl's
    window of the same size: what the render targets, shadow maps and textures
    add for the screen (goal: under 2 times the bare window);
  - headless simulated seconds per wall-clock second.

A start-to-first-frame run is the whole process: exec, the first frame (the
game stops after it: --seconds of one microsecond) and exit; the baseline
exits after its first swap in the same way. Engine and baseline runs
alternate, and each figure is the median of --runs runs. The processes are
single-threaded apart from the GL driver's threads; the machine's cores are
shared with whatever else runs.

Prints one JSON object per figure on standard output (bench/README.md);
progress goes to standard error.
"""

import argparse
import json
import os
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
START_GOAL = 3.0
WINDOWED_START_GOAL = 2.0
WINDOW_MEMORY_GOAL = 2.0
FULL_HD = "1920x1080"
ONE_FRAME = "0.000001"  # seconds of frame clock: the run stops after its first frame
BEST_QUALITY = (5, "Fantastic")  # the highest of engine/render/quality_settings.cpp's levels


def store_with_quality(path, level):
    """A preference store as the game writes it, holding only the player's quality level."""
    with sqlite3.connect(path) as db:
        db.execute("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL "
                   "CHECK(kind IN ('int','float')), value NOT NULL)")
        db.execute("INSERT INTO prefs VALUES('Quality', 'int', ?)", (level,))
    db.close()


def timed(cmd, env):
    """Wall seconds and peak resident kilobytes of one whole process."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        raise RuntimeError(f"{' '.join(map(str, cmd))} exited {code}: {err.strip()[-400:]}")
    return wall, usage.ru_maxrss


def start_virtual_display():
    if not shutil.which("Xvfb"):
        return None, None
    read, write = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", FULL_HD + "x24", "-nolisten", "tcp"],
                            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            break
        number += chunk
    os.close(read)
    if not number.strip():
        proc.kill()
        return None, None
    return proc, ":" + number.decode().strip()


def compare(figure, what, engine_cmd, bare_cmd, env, runs, goal=START_GOAL):
    times = {"engine": [], "bare": []}
    peaks = {"engine": [], "bare": []}
    for i in range(runs):
        order = [("engine", engine_cmd), ("bare", bare_cmd)]
        if i % 2:
            order.reverse()
        for side, cmd in order:
            wall, peak = timed(cmd, env)
            times[side].append(wall)
            peaks[side].append(peak)
    engine_s, bare_s = statistics.median(times["engine"]), statistics.median(times["bare"])
    engine_kb, bare_kb = statistics.median(peaks["engine"]), statistics.median(peaks["bare"])
    cores = len(os.sched_getaffinity(0))  # taskset narrows it (bench/render/two_cores_bench.py)
    yield {"figure": f"start to first frame, {figure}", "what": what + f"; whole process, median of {runs}; "
           f"{cores} cores shared", "engine": f"{engine_s * 1000:.0f} ms", "baseline": f"{bare_s * 1000:.0f} ms",
           "ratio": engine_s / bare_s, "goal": goal}
    yield {"figure": f"peak memory, {figure}", "what": "maximum resident set of the same runs",
           "engine": f"{engine_kb / 1024:.1f} MiB", "baseline": f"{bare_kb / 1024:.1f} MiB",
           "ratio": engine_kb / bare_kb}


def window_memory(scene, game_cmd, bare_cmd, env, runs):
    peaks = {"engine": [], "bare": []}
    for i in range(runs):
        order = [("engine", game_cmd), ("bare", bare_cmd)]
        if i % 2:
            order.reverse()
        for side, cmd in order:
            peaks[side].append(timed(cmd, env)[1])
    engine_kb, bare_kb = statistics.median(peaks["engine"]), statistics.median(peaks["bare"])
    return {"figure": f"peak memory, {FULL_HD} window (Xvfb), {scene}",
            "what": f"maximum resident set: 1 s of the scene in a {FULL_HD} window vs a bare SDL2 + GL window of that "
                    f"size drawing one lit mesh; software GL, so graphics memory is in the process; median of {runs}",
            "engine": f"{engine_kb / 1024:.1f} MiB", "baseline": f"{bare_kb / 1024:.1f} MiB",
            "ratio": engine_kb / bare_kb, "goal": WINDOW_MEMORY_GOAL}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=str(ROOT / "build"), help="build folder (default: build/)")
    parser.add_argument("--runs", type=int, default=5, help="runs per side and figure (default 5)")
    parser.add_argument("--start-only", action="store_true", help="only the windowed start-to-first-frame figures")
    parser.add_argument("--sim-seconds", type=float, default=600, help="simulated seconds per speed run (default 600)")
    args = parser.parse_args()

    build = Path(args.build)
    game = build / "app" / "motorpool"
    bare = build / "bench" / "process" / "bare_gl"
    for exe in (game, bare):
        if not exe.exists():
            sys.exit(f"process_bench: {exe} is not built")
    scenes = sorted(p.stem for p in (ROOT / "content" / "scenes").glob("*.json"))
    scratch = Path(tempfile.mkdtemp(prefix="motorpool-process-bench-"))
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    xvfb, display = start_virtual_display()
    try:
        for scene in scenes:
            prefs = str(scratch / "prefs.db")
            best_prefs = str(scratch / "best.db")
            if not os.path.exists(best_prefs):
                store_with_quality(best_prefs, BEST_QUALITY[0])
            base = [str(game), "--scene", scene, "--prefs", prefs, "--seconds", ONE_FRAME]
            if display:
                print(f"process_bench: {scene}, windowed on {display}", file=sys.stderr)
                for row in compare(f"windowed (Xvfb), {scene}", "game window vs bare SDL2 + GL window, one lit mesh",
                                   base, [str(bare)], dict(env, DISPLAY=display), args.runs, WINDOWED_START_GOAL):
                    print(json.dumps(row), flush=True)
                level, name = BEST_QUALITY
                print(f"process_bench: {scene}, windowed at quality {level}", file=sys.stderr)
                best = [str(game), "--scene", scene, "--prefs", best_prefs, "--seconds", ONE_FRAME]
                for row in compare(f"windowed (Xvfb), best quality, {scene}",
                                   f"game window at quality {level} (\"{name}\", from the store) vs bare SDL2 + GL window, "
                                   "one lit mesh", best, [str(bare)], dict(env, DISPLAY=display), args.runs,
                                   WINDOWED_START_GOAL):
                    if row["figure"].startswith("start"):
                        print(json.dumps(row), flush=True)
                if args.start_only:
                    continue
                print(f"process_bench: {scene}, memory in a {FULL_HD} window", file=sys.stderr)
                row = window_memory(scene, [str(game), "--scene", scene, "--prefs", prefs, "--window", FULL_HD, "--seconds", "1"],
                                    [str(bare), "--size", FULL_HD], dict(env, DISPLAY=display), args.runs)
                print(json.dumps(row), flush=True)
            else:
                print("process_bench: no Xvfb; windowed figures skipped", file=sys.stderr)
            if args.start_only:
                continue
            print(f"process_bench: {scene}, headless with a screenshot", file=sys.stderr)
            shot = str(scratch / "shot.png")
            for row in compare(f"headless + screenshot, {scene}",
                               "game offscreen frame written as PNG vs bare offscreen mesh written as PNG",
                               [str(game), "--headless", "--scene", scene, "--prefs", prefs, "--seconds", ONE_FRAME,
                                "--screenshot", "0:" + shot],
                               [str(bare), "--offscreen", "--screenshot", shot], env, args.runs):
                print(json.dumps(row), flush=True)
            print(f"process_bench: {scene}, headless speed", file=sys.stderr)
            walls = [timed([str(game), "--headless", "--scene", scene, "--prefs", prefs, "--seconds",
                            str(args.sim_seconds)], env)[0] for _ in range(3)]
            wall = statistics.median(walls)
            print(json.dumps({"figure": f"headless speed, {scene}",
                              "what": f"simulated seconds per wall-clock second over {args.sim_seconds:g} s, "
                                      "whole process, median of 3; 1 thread",
                              "value": args.sim_seconds / wall, "unit": "x real time"}), flush=True)
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
