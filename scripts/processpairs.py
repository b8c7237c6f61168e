"""What the whole-process benchmark scripts share: the options, building our programs, a scratch
folder that HOME and the XDG folders point into, and the timing of pairs of processes (ours and a
peer, each a fresh process on the same files, pinned to one processor, repetitions interleaved).
Each side tells its result (a count, a sum, sizes) as "name value" pairs on its last line of
output, or through a function over the files it wrote; the results are printed beside the median
times, and a side that fails or a result that differs stops the run with the message."""
import argparse
import math
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The processors the build may use: VANTREEL_JOBS limits them on a shared machine, as in the
# other scripts.
JOBS = os.environ.get("VANTREEL_JOBS") or str(len(os.sched_getaffinity(0)))


def options(description, **extra):
    """The common options (--build, --cpu, --repetitions) and the script's own (name: (type, default))."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--build", default=os.path.join(ROOT, "build/bench"))
    parser.add_argument("--cpu", default="7")
    parser.add_argument("--repetitions", type=int, default=5)
    for name, (kind, default) in extra.items():
        parser.add_argument("--" + name.replace("_", "-"), type=kind, default=default)
    return parser.parse_args()


def build(args, *targets):
    """Configures the release benchmark build when missing and builds the targets; their paths."""
    if not os.path.exists(os.path.join(args.build, "build.ninja")):
        subprocess.run(["cmake", "-S", ROOT, "-B", args.build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                        "-DVANTREEL_TESTS=OFF", "-DVANTREEL_BENCH=ON"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", args.build, "--parallel", JOBS, "--target"] + list(targets),
                   check=True, stdout=subprocess.DEVNULL)
    return [os.path.join(args.build, "bench", target) for target in targets]


class Scratch:
    """A folder removed at the end; the processes run with HOME, the XDG folders and TMPDIR inside it."""

    def __init__(self, prefix):
        self._folder = tempfile.TemporaryDirectory(prefix="vantreel-%s-" % prefix)
        self.path = self._folder.name
        home = os.path.join(self.path, "home")
        self.env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/.config",
                        XDG_DATA_HOME=home + "/.local/share", XDG_STATE_HOME=home + "/.local/state",
                        XDG_CACHE_HOME=home + "/.cache", XDG_RUNTIME_DIR=self.path + "/runtime",
                        TMPDIR=self.path + "/tmp")
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
                     "TMPDIR"):
            os.makedirs(self.env[name], mode=0o700, exist_ok=True)

    def file(self, name):
        return os.path.join(self.path, name)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self._folder.cleanup()


def run(command, env, cpu=None):
    """Runs a command to its end (pinned when cpu is given); its wall seconds and output. A failure
    stops the script with the command's own message."""
    start = time.perf_counter()
    result = subprocess.run((["taskset", "-c", cpu] if cpu else []) + command, capture_output=True, text=True,
                            env=env)
    seconds = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit("failed (exit %d): %s\n%s%s" % (result.returncode, " ".join(command), result.stdout[-2000:],
                                                 result.stderr[-4000:]))
    return seconds, result.stdout


def last_line_result(output):
    """The "name value name value" pairs of the last line of output."""
    lines = [line for line in output.splitlines() if line.strip()]
    words = lines[-1].split() if lines else []
    if len(words) % 2 != 0 or not words:
        sys.exit("no result line in the output:\n" + output[-2000:])
    return dict(zip(words[0::2], words[1::2]))


def png_pixels(paths):
    """The count of the PNG files and the sum of their width times height, from their headers."""
    pixels = 0
    for path in paths:
        with open(path, "rb") as f:
            head = f.read(24)
        if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
            sys.exit("not a PNG file: " + path)
        pixels += int.from_bytes(head[16:20], "big") * int.from_bytes(head[20:24], "big")
    return {"pictures": str(len(paths)), "pixels": str(pixels)}


def _agree(a, b):
    try:
        x, y = float(a), float(b)
    except ValueError:
        return a == b
    return x == y or math.isclose(x, y, rel_tol=1e-4, abs_tol=1e-6)


class Side:
    """One process of a pair: its command, what runs untimed before each repetition (emptying an
    output folder), and its result from its output (by default the last line's pairs)."""

    def __init__(self, command, before=None, result=last_line_result):
        self.command = command
        self.before = before
        self.result = result


def compare(args, env, title, cases, peer_name):
    """Times each case's sides interleaved, prints the median wall times, the ratio (peer / ours)
    and the results, and stops when the two results differ."""
    print("%s: pinned to cpu %s, %d interleaved repetitions, median wall time" % (title, args.cpu,
                                                                                  args.repetitions))
    for name, sides in cases:
        times = {who: [] for who in sides}
        results = {}
        for _ in range(args.repetitions):
            for who, side in sides.items():
                if side.before:
                    side.before()
                seconds, output = run(side.command, env, args.cpu)
                times[who].append(seconds)
                results[who] = side.result(output)
        ours, peer = results["ours"], results[peer_name]
        differing = [key for key in ours if key not in peer or not _agree(ours[key], peer[key])]
        ours_ms = statistics.median(times["ours"]) * 1000
        peer_ms = statistics.median(times[peer_name]) * 1000
        print("%-40s ours %9.1f ms   %s %9.1f ms   %s / ours %6.2fx" % (name, ours_ms, peer_name, peer_ms,
                                                                         peer_name, peer_ms / ours_ms))
        for who in ("ours", peer_name):
            print("    %-12s %s" % (who, "  ".join("%s %s" % item for item in results[who].items())))
        sys.stdout.flush()
        if differing:
            sys.exit("the results differ in: " + ", ".join(differing))
