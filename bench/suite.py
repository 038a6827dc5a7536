#!/usr/bin/env python3
"""The benchmark suite: our layer, Wine running the Windows build, and the plain GL floor, side by side.

Every round runs each contender of each benchmark once, in turn (the order moving on by one each round), so
that a machine's slow moments fall on all of them alike; the figures are medians over the rounds with their
ranges, and the ratios (ours / Wine, ours / floor) are taken round by round before their median. Writes the
results as JSON, a Markdown table and an SVG plot of the time per draw against the number of draws.
    suite.py --root DIR --out DIR [--rounds N] [--quick] [--preset PRESET]
Expects DISPLAY to name a running X server and WINEPREFIX a prepared Wine prefix.
"""
import argparse
import glob
import json
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

PROBE_FRAMES = 2000  # about 5 s of the scene: enough that a round-to-round range stays within +-10%


class Failure(Exception):
    pass


def run(command, cwd, env=None, timeout=300):
    """Runs a command to its end; its standard error, its peak resident memory in MB and its wall time."""
    started = time.monotonic()
    process = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        _, err = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        raise Failure(f"{' '.join(command)} did not end within {timeout} s")
    elapsed = time.monotonic() - started
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return process.returncode, err.decode(errors="replace"), usage.ru_maxrss / 1024.0, elapsed


class Suite:
    def __init__(self, root, quick, preset):
        self.root = root
        self.quick = quick
        self.native = os.path.join(root, "build", preset)
        self.package = os.path.join(root, "build/windows/package/vorask")
        self.probe = os.path.join(self.native, "bench/libvorask_frame_probe.so")
        self.floor = os.path.join(self.native, "bench/vorask_gl_floor")
        self.empty = tempfile.mkdtemp(prefix="vorask-bench-empty-")
        os.makedirs(os.path.join(self.empty, "data"), exist_ok=True)
        self.frames = 60 if quick else PROBE_FRAMES
        self.round = 0

    def rotated(self, contenders):
        """The contenders in an order that moves on by one each round, so none always runs first or last."""
        k = self.round % len(contenders)
        return contenders[k:] + contenders[:k]

    def environment(self, **extra):
        env = dict(os.environ)
        env.update({"VORASK_UNTHROTTLED": "1", "WINEDEBUG": "-all",
                    # a sanitizer build (quick runs of the test command) takes the probe preloaded
                    "ASAN_OPTIONS": "detect_leaks=0:verify_asan_link_order=0"})
        env.update(extra)
        return env

    # Frames per second of an SDL program through the preloaded probe, and its process's allocations.
    def probed(self, command, cwd):
        code, err, _, _ = run(command, cwd, self.environment(
            LD_PRELOAD=self.probe, VORASK_PROBE_FRAMES=str(self.frames)))
        for line in err.splitlines():
            if line.startswith("frames "):
                words = line.split()
                return {"fps": float(words[1]) / float(words[3]),
                        "allocations": float(words[5]) if len(words) > 5 else None}
        raise Failure(f"{command[0]} reported no frames (status {code}): {err[-400:]}")

    # Frames per second of the Windows build under Wine, from Wine's own trace of its presented frames: the
    # median of its one-second rates after the first.
    def wine_fps(self, folder):
        wanted = 2 if self.quick else 5
        env = self.environment(WINEDEBUG="-all,fps")
        process = subprocess.Popen(["wine", os.path.join(self.package, "vorask.exe")], cwd=folder, env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        rates = []
        deadline = time.monotonic() + 60
        try:
            for line in process.stderr:
                if "wglSwapBuffers @ approx " in line:
                    rates.append(float(line.split("approx ")[1].split("fps")[0]))
                if len(rates) > wanted or time.monotonic() > deadline:
                    break
        finally:
            process.kill()
            process.communicate()
            subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
        if len(rates) <= wanted:
            raise Failure("Wine reported too few frames")
        return statistics.median(rates[1:])

    def scene(self, folder):
        data = os.path.join(folder, "data")
        measured = {}
        for name, measure in self.rotated([
                ("ours", lambda: self.probed([os.path.join(self.native, "application/vorask")], folder)),
                ("floor", lambda: self.probed([self.floor, "scene", data], folder)),
                ("wine", lambda: self.wine_fps(folder if folder == self.empty else self.package))]):
            measured[name] = measure()
        ours, floor = measured["ours"], measured["floor"]
        figures = {"ours": ours["fps"], "floor": floor["fps"], "wine": measured["wine"]}
        if ours["allocations"] is not None:
            figures.update(ours_allocations=ours["allocations"], floor_allocations=floor["allocations"])
        return figures

    # Milliseconds from the start of a command to the fixed scene on the screen (the median of three starts).
    # Wine's twice: with no wineserver running (each start its own, as a player's first start is), and with
    # one already running (kept by wineserver -p), which saves it starting Wine's own services.
    def startup(self):
        picture = os.path.join(self.native, "bench/vorask_first_picture")
        starts = 1 if self.quick else 3
        wine = ["wine", os.path.join(self.package, "vorask.exe")]
        env = self.environment()

        def first_picture(name, folder, command, count):
            result = subprocess.run([picture, str(count), folder] + command, capture_output=True, text=True,
                                    env=env, timeout=120)
            if result.returncode != 0:
                raise Failure(f"start-up of {name}: {result.stderr[-300:]}")
            return float(result.stdout.split()[1])

        def wine_cold():
            times = []
            for _ in range(starts):
                subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
                subprocess.run(["wineserver", "-w"], env=env, stderr=subprocess.DEVNULL)
                times.append(first_picture("wine", self.package, wine, 1))
            return statistics.median(times)

        def wine_warm():
            subprocess.run(["wineserver", "-p"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            try:
                first_picture("wine", self.package, wine, 1)  # Wine's services started, as a running Wine has them
                return first_picture("wine (warm)", self.package, wine, starts)
            finally:
                subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)

        figures = {}
        for name, measure in self.rotated([
                ("ours", lambda: first_picture("ours", os.path.join(self.native, "application"),
                                               [os.path.join(self.native, "application/vorask")], starts)),
                ("floor", lambda: first_picture("floor", os.path.join(self.native, "application"),
                                                [self.floor, "scene", "data"], starts)),
                ("wine", wine_cold),
                ("wine_warm", wine_warm)]):
            figures[name] = measure()
        return figures

    # Microseconds of frame time per draw, N draws a frame.
    def draws(self, n):
        # About a second of drawing a run, whatever N: enough frames that the range stays within +-10%.
        frames = max(10, min(100, 1000000 // n)) if not self.quick else 3
        figures = {}
        with tempfile.TemporaryDirectory() as scratch:
            out = os.path.join(scratch, "result.txt")
            data = os.path.join(self.native, "application/data")
            stress = os.path.join(self.native, "bench/vorask_draw_stress")
            contenders = [
                ("ours_table", [stress, str(n), "table", str(frames), data, out]),
                ("ours_registers", [stress, str(n), "registers", str(frames), data, out]),
                ("floor", [self.floor, "draws", str(n), str(frames), out]),
                ("wine_table", ["wine", os.path.join(self.root, "build/windows/bench/vorask_draw_stress.exe"),
                                str(n), "table", str(frames), "Z:" + os.path.join(self.package, "data"), "Z:" + out]),
                ("wine_registers", ["wine", os.path.join(self.root, "build/windows/bench/vorask_draw_stress.exe"),
                                    str(n), "registers", str(frames), "Z:" + os.path.join(self.package, "data"),
                                    "Z:" + out]),
            ]
            for name, command in self.rotated(contenders):
                if os.path.exists(out):
                    os.remove(out)
                code, err, _, _ = run(command, scratch, self.environment())
                if code != 0 or not os.path.exists(out):
                    raise Failure(f"{name} at N = {n} failed (status {code}): {err[-400:]}")
                words = open(out).read().split()
                figures[name] = float(words[7]) / frames / n * 1e6
        return figures

    # Instructions per draw at N draws a frame, and per frame of the fixed scene (callgrind): figures the
    # machine's load does not move. Counted over every thread of the process, and for the main thread alone,
    # which issues the draws while llvmpipe's threads rasterise: with many draws it is the one the frame
    # waits for. Each contender runs twice, differing only in the number of frames, so start-up cancels out;
    # Mesa's shader cache is off, so that both runs compile the same shaders. The runs differ by 60 frames:
    # how often llvmpipe starts a new binning scene depends on its threads' timing, which moved a figure by
    # up to 50 instructions a draw between runs over 20 frames, and by about 10 over 60. The pair is run `repeats`
    # times: a figure that is not positive, or that the repetitions do not repeat within 1%, is refused
    # (left out, with the reason in self.refused) instead of printed. All the runs go side by side.
    def instructions(self, n=1000, frames=(20, 80), repeats=2):
        self.refused = {}
        runs = [self.counted(n, frames) for _ in range(repeats)]
        figures = {}
        for name in runs[0]:
            values = [run[name] for run in runs]
            if min(values) <= 0:
                self.refused[name] = "a count that is not positive"
            elif max(values) > 1.01 * min(values):
                self.refused[name] = f"not repeatable ({min(values):.0f} to {max(values):.0f})"
            else:
                figures[name] = statistics.median(values)
        return figures

    def counted(self, n, frames):
        application = os.path.join(self.native, "application")
        stress = os.path.join(self.native, "bench/vorask_draw_stress")
        with tempfile.TemporaryDirectory() as scratch:
            def contender(name, count):
                out = os.path.join(scratch, f"{name}.{count}.txt")
                data = os.path.join(application, "data")
                probe = {"LD_PRELOAD": self.probe, "VORASK_PROBE_FRAMES": str(count)}
                return {"ours_table": ([stress, str(n), "table", str(count), data, out], {}),
                        "ours_registers": ([stress, str(n), "registers", str(count), data, out], {}),
                        "floor": ([self.floor, "draws", str(n), str(count), out], {}),
                        "scene_ours": ([os.path.join(application, "vorask")], probe),
                        "scene_floor": ([self.floor, "scene", data], probe)}[name]

            names = ("ours_table", "ours_registers", "floor", "scene_ours", "scene_floor")
            processes = []
            for name in names:
                for count in frames:
                    command, extra = contender(name, count)
                    output = os.path.join(scratch, f"{name}.{count}.callgrind")
                    processes.append((name, count, output, subprocess.Popen(
                        ["valgrind", "--tool=callgrind", "--separate-threads=yes", "--callgrind-out-file=" + output]
                        + command,
                        cwd=application, env=self.environment(MESA_SHADER_CACHE_DISABLE="true", **extra),
                        stdout=subprocess.DEVNULL,
                        stderr=subprocess.PIPE)))
            totals, mains = {}, {}
            for name, count, output, process in processes:
                _, err = process.communicate(timeout=600)
                # One file per thread: OUTPUT-01 is the main thread's.
                threads = sorted(glob.glob(output + "-*"))
                if process.returncode != 0 or not threads or not threads[0].endswith("-01"):
                    raise Failure(f"{name} under callgrind failed (status {process.returncode}): "
                                  f"{err.decode(errors='replace')[-400:]}")
                counts = [int(next(line for line in open(path) if line.startswith("summary:")).split()[1])
                          for path in threads]
                totals[(name, count)], mains[(name, count)] = sum(counts), counts[0]

            def per(count_of, name, units):
                return (count_of[(name, frames[1])] - count_of[(name, frames[0])]) / units

            # The draw benchmark draws a tenth of its frames (and one) more as warm-up.
            drawn = lambda count: (count + count // 10 + 1) * n
            figures = {}
            for name in names:
                units = drawn(frames[1]) - drawn(frames[0]) if name in names[:3] else frames[1] - frames[0]
                figures[name] = per(totals, name, units)
                figures[name + ".main"] = per(mains, name, units)
            return figures

    # The web build's frame against a plain WebGL 2 page of ours, both in headless Chromium (bench/web): the
    # page's main-thread milliseconds a paced frame, the frame's own work where it runs, and frames a second
    # unpaced, a figure per round.
    def web(self, rounds):
        site = os.path.join(self.root, "build/web/site")
        data = os.path.join(self.root, "build/web/application/data")
        with tempfile.TemporaryDirectory() as scratch:
            out = os.path.join(scratch, "web.json")
            result = subprocess.run(["node", os.path.join(self.root, "bench/web/frames.mjs"), site, data,
                                     str(rounds), "2" if self.quick else "5", out],
                                    capture_output=True, text=True, timeout=600)
            if result.returncode != 0:
                raise Failure(f"the web benchmark failed: {result.stderr[-400:]}")
            with open(out) as file:
                return json.load(file)["rounds"]

    # CPU time of the running scene, in percent of one core, with frames paced to the refresh rate and not.
    def cpu(self):
        application = os.path.join(self.native, "application")
        figures = {}
        ticks = os.sysconf("SC_CLK_TCK")
        for name, extra in (("capped", {"VORASK_UNTHROTTLED": "0"}), ("uncapped", {})):
            process = subprocess.Popen([os.path.join(application, "vorask")], cwd=application,
                                       env=self.environment(**extra), stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)

            def used():
                fields = open(f"/proc/{process.pid}/stat").read().rsplit(")", 1)[1].split()
                return (int(fields[11]) + int(fields[12])) / ticks

            time.sleep(1.0)  # past start-up
            first, started = used(), time.monotonic()
            time.sleep(1.0 if self.quick else 3.0)
            figures[name] = 100.0 * (used() - first) / (time.monotonic() - started)
            process.kill()
            process.wait()
        return figures

    def memory(self):
        figures = {}
        application = os.path.join(self.native, "application")
        for name, command in (("ours", [os.path.join(application, "vorask")]),
                              ("floor", [self.floor, "scene", "data"])):
            # A child of its own, so the peak is that process's alone.
            script = ("import os,resource,subprocess,sys;"
                      "subprocess.run(sys.argv[1:],stdout=subprocess.DEVNULL,stderr=subprocess.DEVNULL);"
                      "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)")
            result = subprocess.run([sys.executable, "-c", script] + command, cwd=application,
                                    capture_output=True, text=True,
                                    env=self.environment(LD_PRELOAD=self.probe,
                                                         VORASK_PROBE_FRAMES=str(self.frames)))
            figures[name] = int(result.stdout.split()[-1]) / 1024.0
        return figures


def summary(values):
    return {"median": statistics.median(values), "min": min(values), "max": max(values), "runs": values}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--preset", default="linux")
    options = parser.parse_args()
    suite = Suite(options.root, options.quick, options.preset)
    rounds = 1 if options.quick else options.rounds
    sizes = [100, 1000] if options.quick else [100, 1000, 10000, 100000]

    samples = {}

    def add(key, value):
        samples.setdefault(key, []).append(value)

    try:
        for number in range(rounds):
            print(f"round {number + 1} of {rounds}", file=sys.stderr)
            suite.round = number
            for label, folder in (("scene", os.path.join(suite.native, "application")), ("black", suite.empty)):
                figures = suite.scene(folder)
                for name, value in figures.items():
                    add(f"{label}.{name}", value)
                add(f"{label}.ours/floor", figures["ours"] / figures["floor"])
                add(f"{label}.ours/wine", figures["ours"] / figures["wine"])
            figures = suite.startup()
            for name, value in figures.items():
                add(f"startup.{name}", value)
            add("startup.ours/floor", figures["ours"] / figures["floor"])
            add("startup.ours/wine", figures["ours"] / figures["wine"])
            add("startup.ours/wine_warm", figures["ours"] / figures["wine_warm"])
            for n in sizes:
                figures = suite.draws(n)
                for name, value in figures.items():
                    add(f"draws.{n}.{name}", value)
                for path in ("table", "registers"):
                    add(f"draws.{n}.ours_{path}/floor", figures[f"ours_{path}"] / figures["floor"])
                    add(f"draws.{n}.ours_{path}/wine", figures[f"ours_{path}"] / figures[f"wine_{path}"])
            for name, value in suite.memory().items():
                add(f"memory.{name}", value)
            for name, value in suite.cpu().items():
                add(f"cpu.{name}", value)
        print("the web build's frame (headless Chromium)", file=sys.stderr)
        for figures in suite.web(rounds):
            for name in ("ours", "floor"):
                add(f"web.{name}_cpu_ms", figures[name]["cpuMs"])
                add(f"web.{name}_main_ms", figures[name]["mainMs"])
                add(f"web.{name}_ms", figures[name]["frameMs"])
                add(f"web.{name}_fps", figures[name]["fps"])
            add("web.ours_cpu_ms/floor", figures["ours"]["cpuMs"] / figures["floor"]["cpuMs"])
            add("web.ours_main_ms/floor", figures["ours"]["mainMs"] / figures["floor"]["mainMs"])
            add("web.ours_ms/floor", figures["ours"]["frameMs"] / figures["floor"]["frameMs"])
            add("web.ours_fps/floor", figures["ours"]["fps"] / figures["floor"]["fps"])
        # Once: the count hardly changes from run to run. Valgrind cannot run a sanitizer build.
        if "asan" not in options.preset:
            print("instructions per draw (callgrind)", file=sys.stderr)
            figures = suite.instructions(100, (2, 4), 1) if options.quick else suite.instructions()
            for name, value in figures.items():
                add(f"instructions.{name}", value)
            for name, reason in suite.refused.items():
                print(f"bench: instructions of {name} refused: {reason}", file=sys.stderr)
                REFUSED[f"instructions.{name}"] = reason
            for thread in ("", ".main"):
                pairs = [(f"ours_{path}{thread}", f"floor{thread}") for path in ("table", "registers")]
                pairs.append((f"scene_ours{thread}", f"scene_floor{thread}"))
                for ours, floor in pairs:
                    if ours in figures and floor in figures:
                        add(f"instructions.{ours}/floor", figures[ours] / figures[floor])
    except Failure as failure:
        print(f"bench: {failure}", file=sys.stderr)
        return 1

    results = {key: summary(values) for key, values in samples.items()}
    os.makedirs(options.out, exist_ok=True)
    with open(os.path.join(options.out, "results.json"), "w") as file:
        json.dump({"rounds": rounds, "quick": options.quick, "sizes": sizes, "results": results}, file, indent=1)
    table = Table(results, sizes, options.quick)
    with open(os.path.join(options.out, "results.md"), "w") as file:
        file.write(table)
    with open(os.path.join(options.out, "draws.svg"), "w") as file:
        file.write(Plot(results, sizes))
    print(table)
    return 0


# The figures refused, by key, and why (Suite.instructions).
REFUSED = {}


def cell(results, key, digits=0, unit=""):
    if key not in results:
        return f"refused: {REFUSED[key]}" if key in REFUSED else "-"
    r = results[key]
    f = f"{{:.{digits}f}}"
    # A range wider than +-10% of the median is marked: the row is too noisy to read closer than that.
    noisy = " (noisy)" if r["max"] - r["min"] > 0.2 * abs(r["median"]) else ""
    return f"{f.format(r['median'])}{unit} [{f.format(r['min'])}..{f.format(r['max'])}]{noisy}"


def Table(results, sizes, quick):
    lines = ["| Benchmark | Ours | Wine | GL floor | Ours / Wine | Ours / floor |", "|---|---|---|---|---|---|"]
    for label, title in (("scene", "fixed scene, frames/s"), ("black", "black frames (no data/), frames/s")):
        lines.append(f"| {title} | {cell(results, label + '.ours')} | {cell(results, label + '.wine')} | "
                     f"{cell(results, label + '.floor')} | {cell(results, label + '.ours/wine', 2)} | "
                     f"{cell(results, label + '.ours/floor', 2)} |")
    lines.append(f"| start-up to the first picture, ms (Wine: no wineserver running) | {cell(results, 'startup.ours')} | "
                 f"{cell(results, 'startup.wine')} | {cell(results, 'startup.floor')} | "
                 f"{cell(results, 'startup.ours/wine', 2)} | {cell(results, 'startup.ours/floor', 2)} |")
    lines.append(f"| start-up to the first picture, ms (Wine: its wineserver already running) | "
                 f"{cell(results, 'startup.ours')} | {cell(results, 'startup.wine_warm')} | "
                 f"{cell(results, 'startup.floor')} | {cell(results, 'startup.ours/wine_warm', 2)} | "
                 f"{cell(results, 'startup.ours/floor', 2)} |")
    for n in sizes:
        for path, name in (("table", "constant table"), ("registers", "SetVertexShaderConstantF")):
            lines.append(f"| per draw at N = {n:,}, {name}, us | {cell(results, f'draws.{n}.ours_{path}', 2)} | "
                         f"{cell(results, f'draws.{n}.wine_{path}', 2)} | {cell(results, f'draws.{n}.floor', 2)} | "
                         f"{cell(results, f'draws.{n}.ours_{path}/wine', 2)} | "
                         f"{cell(results, f'draws.{n}.ours_{path}/floor', 2)} |")
    for thread, threads in (("", "every thread"), (".main", "main thread")):
        if "instructions.floor" not in results and "instructions.floor" not in REFUSED:
            break
        n = 100 if quick else 1000
        def count(key, scale=1.0, digits=0):
            if key not in results:
                return f"refused: {REFUSED[key]}" if key in REFUSED else "-"
            return f"{results[key]['median'] / scale:.{digits}f}"

        for path, name in (("table", "constant table"), ("registers", "SetVertexShaderConstantF")):
            lines.append(f"| instructions per draw at N = {n:,}, {name}, {threads} (callgrind) | "
                         f"{count(f'instructions.ours_{path}{thread}')} | - | "
                         f"{count(f'instructions.floor{thread}')} | - | "
                         f"{count(f'instructions.ours_{path}{thread}/floor', 1, 3)} |")
        lines.append(f"| instructions per frame of the fixed scene, millions, {threads} (callgrind) | "
                     f"{count(f'instructions.scene_ours{thread}', 1e6, 2)} | - | "
                     f"{count(f'instructions.scene_floor{thread}', 1e6, 2)} | - | "
                     f"{count(f'instructions.scene_ours{thread}/floor', 1, 3)} |")
    lines.append(f"| web build, CPU of every process of the browser per presented frame of the fixed scene, ms "
                 f"(WebGL 2 page as floor) | {cell(results, 'web.ours_cpu_ms', 3)} | - | "
                 f"{cell(results, 'web.floor_cpu_ms', 3)} | - | {cell(results, 'web.ours_cpu_ms/floor', 2)} |")
    lines.append(f"| web build, the frame's own work where it runs (ours: its worker; the floor: the page's thread), "
                 f"ms | {cell(results, 'web.ours_ms', 3)} | - | {cell(results, 'web.floor_ms', 3)} | - | "
                 f"{cell(results, 'web.ours_ms/floor', 2)} |")
    lines.append(f"| web build, frames/s unpaced (WebGL 2 page as floor) | {cell(results, 'web.ours_fps')} | - | "
                 f"{cell(results, 'web.floor_fps')} | - | {cell(results, 'web.ours_fps/floor', 2)} |")
    lines.append(f"| process allocations per frame, fixed scene | {cell(results, 'scene.ours_allocations', 1)} | - | "
                 f"{cell(results, 'scene.floor_allocations', 1)} | - | - |")
    lines.append(f"| peak resident memory, MB | {cell(results, 'memory.ours', 1)} | - | "
                 f"{cell(results, 'memory.floor', 1)} | - | - |")
    lines.append(f"| CPU of the running scene, % of a core, paced to the refresh rate | {cell(results, 'cpu.capped')} "
                 f"| - | - | - | - |")
    lines.append(f"| CPU of the running scene, % of a core, unthrottled | {cell(results, 'cpu.uncapped')} "
                 f"| - | - | - | - |")
    lines.append("")
    lines.append("(noisy): the range over the rounds is wider than +-10% of the median.")
    return "\n".join(lines) + "\n"


def Plot(results, sizes):
    """Time per draw (us, log scale) against N (log scale), one line per contender."""
    import math
    width, height, left, bottom, top, right = 640, 400, 70, 50, 20, 170
    series = [("ours_table", "ours, constant table", "#1f77b4"),
              ("ours_registers", "ours, registers", "#17becf"),
              ("wine_table", "Wine, constant table", "#d62728"),
              ("wine_registers", "Wine, registers", "#ff9896"),
              ("floor", "plain GL floor", "#2ca02c")]
    values = [results[f"draws.{n}.{key}"]["median"] for n in sizes for key, _, _ in series
              if f"draws.{n}.{key}" in results]
    low, high = math.log10(min(values)) - 0.1, math.log10(max(values)) + 0.1
    xs = [math.log10(n) for n in sizes]
    x0, x1 = min(xs) - 0.2, max(xs) + 0.2

    def px(x):
        return left + (x - x0) / (x1 - x0) * (width - left - right)

    def py(y):
        return height - bottom - (math.log10(y) - low) / (high - low) * (height - bottom - top)

    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" font-family="sans-serif" '
           f'font-size="12"><rect width="100%" height="100%" fill="white"/>']
    out.append(f'<line x1="{left}" y1="{height - bottom}" x2="{width - right}" y2="{height - bottom}" stroke="black"/>')
    out.append(f'<line x1="{left}" y1="{top}" x2="{left}" y2="{height - bottom}" stroke="black"/>')
    for n in sizes:
        x = px(math.log10(n))
        out.append(f'<text x="{x:.1f}" y="{height - bottom + 16}" text-anchor="middle">{n:,}</text>')
    out.append(f'<text x="{(left + width - right) / 2:.1f}" y="{height - 12}" text-anchor="middle">'
               f'draws per frame (N)</text>')
    tick = 10 ** math.floor(low)
    while tick <= 10 ** high:
        for m in (1, 2, 5):
            v = tick * m
            if 10 ** low <= v <= 10 ** high:
                out.append(f'<text x="{left - 6}" y="{py(v) + 4:.1f}" text-anchor="end">{v:g}</text>')
                out.append(f'<line x1="{left}" y1="{py(v):.1f}" x2="{width - right}" y2="{py(v):.1f}" '
                           f'stroke="#ddd"/>')
        tick *= 10
    out.append(f'<text x="16" y="{(top + height - bottom) / 2:.1f}" transform="rotate(-90 16 '
               f'{(top + height - bottom) / 2:.1f})" text-anchor="middle">frame time per draw (us)</text>')
    for i, (key, name, colour) in enumerate(series):
        points = [(px(math.log10(n)), py(results[f"draws.{n}.{key}"]["median"])) for n in sizes
                  if f"draws.{n}.{key}" in results]
        path = " ".join(f"{x:.1f},{y:.1f}" for x, y in points)
        out.append(f'<polyline points="{path}" fill="none" stroke="{colour}" stroke-width="2"/>')
        for x, y in points:
            out.append(f'<circle cx="{x:.1f}" cy="{y:.1f}" r="3" fill="{colour}"/>')
        ly = top + 10 + 18 * i
        out.append(f'<line x1="{width - right + 12}" y1="{ly}" x2="{width - right + 30}" y2="{ly}" '
                   f'stroke="{colour}" stroke-width="2"/>')
        out.append(f'<text x="{width - right + 36}" y="{ly + 4}">{name}</text>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    sys.exit(main())
