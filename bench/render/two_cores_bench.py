#!/usr/bin/env python3
"""The frame and start-up figures again on two cores, as on a phone.

Runs the render benchmarks of the driving frame, the still frame and the start
to first frame (bench/render/render_bench), the level scenes' driving frames
and hitches (bench/drive/bench_drive) under `taskset -c 0,1`, so the GL
driver's rasteriser threads share two cores with the game's own thread, and
then process_bench.py's windowed start-up figures the same way. Both sides of
every ratio run under the same mask. Figures are named as in the full-machine
rows, with "2 cores" added, and carry the same goals.

Prints one JSON object per figure on standard output (bench/README.md);
progress goes to standard error.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
# MP_TWO_CORES picks another pair, so two builds can be measured side by side.
CORES = os.environ.get("MP_TWO_CORES", "0,1")
FILTER = "BM_Frame500|BM_StartToFirstFrame"


def units(entry):
    for key, value in entry.items():
        if key.startswith(("baseline_", "bare_")) and isinstance(value, (int, float)):
            return f"{value:.4g} {key.split('_', 1)[1]}"
    return ""


def render_rows(build, taskset, program=("render", "render_bench"), only=FILTER):
    program = build / "bench" / program[0] / program[1]
    if not program.exists():
        print(f"two_cores_bench: {program} is not built", file=sys.stderr)
        return
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as out:
        path = out.name
    try:
        proc = subprocess.run(taskset + [str(program), f"--benchmark_filter={only}", f"--benchmark_out={path}",
                               "--benchmark_out_format=json"], stdout=sys.stderr, stderr=sys.stderr)
        text = Path(path).read_text() or "{}"
    finally:
        os.unlink(path)
    for b in json.loads(text).get("benchmarks", []):
        if b.get("run_type") == "aggregate":
            continue
        name = b.get("run_name", b.get("name", "?")) + " (2 cores)"
        if b.get("error_occurred"):
            print(json.dumps({"figure": name, "error": b.get("error_message", "failed")}), flush=True)
            continue
        row = {"figure": name, "what": b.get("label", ""), "baseline": units(b), "ratio": b.get("ratio")}
        if b.get("goal") is not None:
            row["goal"] = b["goal"]
        print(json.dumps(row), flush=True)
    if proc.returncode != 0:
        print(json.dumps({"figure": f"{program.name} (2 cores)", "error": f"exited {proc.returncode}"}), flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=str(HERE.parents[1] / "build"))
    args = parser.parse_args()
    if not shutil.which("taskset"):
        print(json.dumps({"figure": "two cores", "error": "taskset is not installed"}), flush=True)
        return
    build = Path(args.build)
    taskset = ["taskset", "-c", CORES]
    render_rows(build, taskset)
    # The driving frame and the hitches of each level scene (MP_DRIVE_SECONDS shortens them alike).
    render_rows(build, taskset, ("drive", "bench_drive"), "BM_Driving")
    # Whole processes: every process that script starts inherits the mask.
    proc = subprocess.run(taskset + [sys.executable, str(HERE.parent / "process" / "process_bench.py"), "--build",
                                     str(build), "--start-only", "--runs", "3"],
                          stdout=subprocess.PIPE, stderr=sys.stderr, text=True)
    for line in proc.stdout.splitlines():
        if not line.startswith("{"):
            continue
        row = json.loads(line)
        row["figure"] += " (2 cores)"
        print(json.dumps(row), flush=True)
    if proc.returncode != 0:
        print(json.dumps({"figure": "process_bench (2 cores)", "error": f"exited {proc.returncode}"}), flush=True)


if __name__ == "__main__":
    main()
