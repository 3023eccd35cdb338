#!/usr/bin/env python3
"""kuv beside flac on one track and on a folder, the machine idle and then
with every core kept busy, in one run.

    bench/busy_and_idle.py [--track WAV] [--runs N] [--quick]

Every figure is the median of N runs (default 7; twice as many with the
cores busy, where timings wander far more). The commands of a group
(kuv at its default -j, kuv -j 1, flac) run in turn within each round, the
order reversed every other round, so that the host's slow drifts fall on
all of them alike. Wall and CPU time (user + system, all threads) and the
peak resident memory come from the kernel's own accounting of each process
(wait4), not from a clock around a shell.

Outputs go to /dev/shm: on tmpfs kuv's flush to disk before naming a
finished file costs nothing, as flac (which does not flush) pays nothing.
Without --track, a 3-minute 16-bit stereo track is made from the corpus's
music (build/corpus, made by ./test). The busy phase starts one
`yes > /dev/null` per core, the load of a build or a second conversion.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
KUV = ROOT / "build" / "src" / "kuv"
EFFORTS = ["fastest", "fast", "default", "small", "smallest"]


def run_once(argv, peak_file):
    """Wall seconds, CPU seconds and peak KB of one process. The CPU time
    comes from wait4 on GNU time, which counts the program it waited for;
    the peak comes from GNU time itself, because a child forked from this
    interpreter would count the interpreter's own memory."""
    start = time.perf_counter()
    proc = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", peak_file] + argv,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    err = proc.stderr.read().decode(errors="replace")
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    proc.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(map(str, argv))} failed: {err}")
    return wall, usage.ru_utime + usage.ru_stime, int(Path(peak_file).read_text())


def measure(group, runs, peak_file, before=None):
    """Runs each named command of `group` (name -> argv) `runs` times in
    alternating order; medians of wall, CPU and the highest peak, by name."""
    names = list(group)
    samples = {name: [] for name in names}
    for r in range(runs):
        for name in names if r % 2 == 0 else reversed(names):
            if before:
                before()
            samples[name].append(run_once(group[name], peak_file))
    return {
        name: (statistics.median(s[0] for s in got), statistics.median(s[1] for s in got),
               max(s[2] for s in got))
        for name, got in samples.items()
    }


def make_track(work):
    music = ROOT / "build" / "corpus" / "music_s16_2ch_44100.wav"
    if not music.exists():
        sys.exit(f"{music} is missing: ./test makes the corpus")
    track = work / "track.wav"
    # 15 times the 12 s piece: 180 s of 16-bit stereo music.
    subprocess.run(["sox"] + [str(music)] * 15 + [str(track)], check=True)
    return track


def make_folder(work, track):
    folder = work / "folder"
    folder.mkdir()
    # Eight 45 s pieces, cut from the track at different places.
    for i in range(8):
        subprocess.run(["sox", str(track), str(folder / f"piece{i}.wav"), "trim", str(i * 15), "45"],
                       check=True)
    return folder


def start_load():
    return [subprocess.Popen(["yes"], stdout=subprocess.DEVNULL) for _ in range(os.cpu_count() or 2)]


def stop_load(load):
    for p in load:
        p.kill()
        p.wait()


class Report:
    def __init__(self):
        self.misses = []

    def say(self, line=""):
        print(line, flush=True)

    def table(self, title, rows):
        self.say(f"\n{title}\n")
        self.say("| | wall s | CPU s | peak MB |")
        self.say("|--|--:|--:|--:|")
        for name, (wall, cpu, kb) in rows.items():
            self.say(f"| {name} | {wall:.3f} | {cpu:.3f} | {kb / 1024:.1f} |")

    def target(self, what, value, goal, higher_is_better=True):
        met = value >= goal if higher_is_better else value <= goal
        self.say(f"  {'met ' if met else 'MISS'} {what}: {value:.2f} (target "
                 f"{'at least' if higher_is_better else 'at most'} {goal:.2f})")
        if not met:
            self.misses.append(what)


def phase(name, report, track, folder, out, runs, efforts):
    report.say(f"\n## {name}")
    kuv_file = out / "track.kuv"
    subprocess.run([KUV, "convert", "-f", "-o", kuv_file, track], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    flac_file = out / "track.flac"
    subprocess.run(["flac", "-5", "-s", "-f", "-o", flac_file, track], check=True)
    back = out / "back.wav"
    peak = out / "peak"

    decode = measure({
        "kuv decode": [KUV, "convert", "-f", "-o", back, kuv_file],
        "kuv decode -j 1": [KUV, "convert", "-j", "1", "-f", "-o", back, kuv_file],
        "flac -d": ["flac", "-d", "-s", "-f", "-o", back, flac_file],
    }, runs, peak)
    report.table("Decoding the track", decode)
    encode = {}
    for effort in efforts:
        encode.update(measure({
            f"kuv -e {effort}": [KUV, "convert", "-e", effort, "-f", "-o", kuv_file, track],
            f"kuv -e {effort} -j 1": [KUV, "convert", "-j", "1", "-e", effort, "-f", "-o",
                                       kuv_file, track],
        }, runs if effort != "smallest" else max(3, runs // 2), peak))
    encode.update(measure({"flac -5": ["flac", "-5", "-s", "-f", "-o", flac_file, track]}, runs, peak))
    report.table("Encoding the track", encode)

    def clear_folder_out():
        shutil.rmtree(out / "folder", ignore_errors=True)
        (out / "folder").mkdir()
    wavs = sorted(str(p) for p in folder.glob("*.wav"))
    folder_rows = measure({
        "folder encode -j 2": [KUV, "convert", "-j", "2", "-d", out / "folder"] + wavs,
        "folder encode -j 1": [KUV, "convert", "-j", "1", "-d", out / "folder"] + wavs,
    }, runs, peak, before=clear_folder_out)
    report.table("Encoding the folder (8 × 45 s)", folder_rows)

    if name == "idle":
        report.say("\nTargets, idle:")
        report.target("decode, flac -d wall / kuv wall",
                      decode["flac -d"][0] / decode["kuv decode"][0], 3.0)
        report.target("decode, flac -d CPU / kuv CPU",
                      decode["flac -d"][1] / decode["kuv decode"][1], 2.5)
        report.target("default encode, flac -5 wall / kuv wall",
                      encode["flac -5"][0] / encode["kuv -e default"][0], 1.8)
        if "fastest" in efforts:
            report.target("fastest encode, flac -5 wall / kuv wall",
                          encode["flac -5"][0] / encode["kuv -e fastest"][0], 2.8)
        report.target("folder, -j 1 wall / -j 2 wall",
                      folder_rows["folder encode -j 1"][0] / folder_rows["folder encode -j 2"][0],
                      1.8)
        peak = max(kb for rows in (decode, encode, folder_rows)
                   for n, (_, _, kb) in rows.items() if n.startswith(("kuv", "folder")))
        report.target("peak memory of any kuv run, MB", peak / 1024, 16.0, higher_is_better=False)
    else:
        report.say("\nTargets, busy (the default against -j 1, at most 1.10):")
        pairs = [("decode", decode["kuv decode"], decode["kuv decode -j 1"])]
        pairs += [(f"encode {e}", encode[f"kuv -e {e}"], encode[f"kuv -e {e} -j 1"])
                  for e in efforts]
        for what, default, one in pairs:
            report.target(f"{what} wall, default / -j 1", default[0] / one[0], 1.10,
                          higher_is_better=False)
            report.target(f"{what} CPU, default / -j 1", default[1] / one[1], 1.10,
                          higher_is_better=False)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--track", type=Path, help="a 16-bit WAV (default: 3 minutes of corpus music)")
    parser.add_argument("--runs", type=int, default=7, help="runs of each command per phase")
    parser.add_argument("--quick", action="store_true", help="leave out the slow efforts")
    args = parser.parse_args()
    if not KUV.exists():
        sys.exit(f"{KUV} is missing: ./test builds it")
    for tool in ("flac", "sox", "yes", "/usr/bin/time"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing (apt-get install flac sox time)")
    efforts = ["fastest", "default"] if args.quick else EFFORTS

    work = Path(tempfile.mkdtemp(prefix="kuv-bench-", dir="/dev/shm"))
    try:
        track = args.track.resolve() if args.track else make_track(work)
        folder = make_folder(work, track)
        out = work / "out"
        out.mkdir()
        report = Report()
        report.say(f"{os.cpu_count()} cores; {args.runs} runs per command; track {track.name}")
        phase("idle", report, track, folder, out, args.runs, efforts)
        load = start_load()
        try:
            # Timings on a busy machine wander far more: twice the runs.
            phase(f"busy ({len(load)} × yes)", report, track, folder, out, 2 * args.runs, efforts)
        finally:
            stop_load(load)
        report.say("\nAll targets met." if not report.misses else
                   f"\n{len(report.misses)} target(s) missed.")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
