#!/usr/bin/env python3
"""Soak: the game's peak memory must not grow with how long it runs.

For every level scene (and the menus), the headless game runs with the demo
driver twice: for --seconds S and for 4 x S seconds of frame clock, each in a
fresh process with a fresh store. A leak or a growing cache shows as a higher
peak resident set in the long run; the script fails when the long run's peak
exceeds the short one's by more than --growth percent (default 5). The short run must be long enough for the demo to have
visited every level of the scene once (150 s does).

  python3 tools/soak/soak.py --game build/app/motorpool                 # short: 150 s / 600 s
  python3 tools/soak/soak.py --game build/app/motorpool --seconds 3600  # long: 1 h / 4 h per scene

Peaks come from wait4(2) (ru_maxrss), so the figures do not depend on how fast
the machine steps frames. Prints one line per scene; exit 1 when one grew.
"""

import argparse
import os
import subprocess
import sys
import tempfile
from pathlib import Path

SCENES = ["Parking Mode city", "PickUP Mode City", "Pickup MOde Offroad", "MainLevel", "MainManu", "Truck Menu"]


def peak_kb(game, scene, seconds, prefs):
    cmd = [game, "--headless", "--demo", "--scene", scene, "--seconds", str(seconds), "--prefs", prefs]
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        raise RuntimeError(f"{scene}: exited {code} after {seconds} s: {err.strip()[-400:]}")
    return usage.ru_maxrss


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--game", required=True, help="the motorpool executable")
    parser.add_argument("--seconds", type=float, default=150.0, help="frame-clock seconds of the short run")
    parser.add_argument("--growth", type=float, default=5.0, help="largest allowed growth of the peak, percent")
    parser.add_argument("--scenes", nargs="*", default=SCENES, help="scenes to soak")
    args = parser.parse_args()
    grown = []
    with tempfile.TemporaryDirectory(prefix="motorpool-soak-") as scratch:
        for i, scene in enumerate(args.scenes):
            short = peak_kb(args.game, scene, args.seconds, str(Path(scratch) / f"short{i}.db"))
            long = peak_kb(args.game, scene, 4 * args.seconds, str(Path(scratch) / f"long{i}.db"))
            growth = 100.0 * (long - short) / short
            print(f"{scene}: peak {short} kB after {args.seconds:g} s, {long} kB after {4 * args.seconds:g} s "
                  f"({growth:+.1f} %)")
            if growth > args.growth:
                grown.append(scene)
    if grown:
        print(f"peak memory grew by more than {args.growth:g} % in: {', '.join(grown)}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
