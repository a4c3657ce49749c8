#!/usr/bin/env python3
"""vorlex-run's charts and numbers from the outside.

Runs vorlex-run in a scratch directory and holds what it writes against the
reports it appends to vorlex.sav: the SVG's bars against the report's bar
charts, the JSON and CSV values against the report's printed digits, the
fractions bit for bit against the counts they come from, the PNG's size, and
the messages of bad options and failed writes.

usage: exports_test.py VORLEX_RUN VORLEX_RUN_WITHOUT_PNG
"""
import atexit
import csv
import io
import json
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

RUN = os.path.realpath(sys.argv[1])
RUN_WITHOUT_PNG = os.path.realpath(sys.argv[2])
AS_UNPRIVILEGED = os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "scripts",
                               "as-unprivileged.sh")
SVG = "{http://www.w3.org/2000/svg}"
BAR_HEIGHT_SCALE = 0.013333333656191826  # 1/75 in single precision
PANEL_Y_SCALE = 0.6
# Mean and variance of one observation of each shape, from its density.
MOMENTS = {1: (0.0, 100 / 12), 2: (5 / 3, 50 / 9), 3: (0.0, 25 / 2), 4: (0.0, 16.0)}

failures = 0


def check(what, ok, detail=""):
    global failures
    if ok:
        print("ok:", what)
    else:
        failures += 1
        print("FAIL:", what, detail)


def run(*args, program=RUN, stdout=subprocess.PIPE):
    return subprocess.run([program, *args], stdout=stdout, stderr=subprocess.PIPE)


def write_par(shape, n, delay, averages, seed):
    with open("vorlex.par", "wb") as f:
        f.write(b"%d\r\n%d\r\n%d\r\n%d\r\n%d\r\n" % (shape, n, delay, averages, seed))


def reports():
    """Each report of vorlex.sav as a dict of what it prints."""
    with open("vorlex.sav", "rb") as f:
        text = f.read().decode("latin-1")
    found = []
    for body in text.split("\r\nDate/Time Stamp : ")[1:]:
        lines = body.split("\r\n")
        r = {"stamp": lines[0], "lines": lines}
        r["elapsed"] = int(re.search(r"\(seconds\) = (\d+)", body).group(1))
        r["values"] = dict(re.findall(r"^(.+?)\s*= *(-?[\d.]+)$", "\n".join(lines), re.M))
        r["shape"] = int(lines[2].split()[0])
        r["rows"] = [l for l in lines if re.match(r"^[ \d]\d +-?\d+\.\d{4} ", l)]
        averages = lines.index("Averages Histogram...")
        cumulative = lines.index("Cumulative Histogram...")
        cells = len(r["rows"])
        r["avg_bars"] = [l[2:].count("\xdf") for l in lines[averages + 1:averages + 1 + cells]]
        r["cum_bars"] = [l[2:].count("\xdf") for l in lines[cumulative + 1:cumulative + 1 + cells]]
        found.append(r)
    return found


def expected_color(cell, cells):
    bits = (cell + 1) % cells
    return "#%02x%02x%02x" % (255 if bits & 4 else 0, 255 if bits & 2 else 0,
                              255 if bits & 1 else 0)


def bar_height(fraction, scale):
    return int(fraction / scale * 75.0) if scale > 0 else 0


def svg_bars(root, panel):
    group = root.find(".//%sg[@id='%s']" % (SVG, panel))
    bars = [(float(r.get("x")), int(r.get("data-cell")), float(r.get("height")), r.get("fill"))
            for r in group.iter(SVG + "rect")]
    return sorted(bars)


def check_svg(path, report, numbers):
    try:
        root = ET.parse(path).getroot()
    except (ET.ParseError, OSError) as e:
        check(path + " parses as XML", False, str(e))
        return
    check(path + " parses as XML", root.tag == SVG + "svg")
    cells = numbers["CellCount"]
    factor = 2.0 if numbers["ShapeCode"] == 1 else 1.0
    obs = numbers["ObsFract"]
    panels = {
        # Report rows run from the top cell down; bars from -5 on the left up.
        "averages": report["avg_bars"],
        "data": report["cum_bars"],
        "last-sample": [bar_height(f, max(obs) * factor) for f in obs],
    }
    for panel, lengths in panels.items():
        bars = svg_bars(root, panel)
        check("%s %s: one bar per cell, the -5 cell on the left" % (path, panel),
              [b[1] for b in bars] == list(range(cells - 1, -1, -1)), [b[1] for b in bars])
        heights = [int(800 * lengths[cell] * BAR_HEIGHT_SCALE) * PANEL_Y_SCALE
                   for _, cell, _, _ in bars]
        check("%s %s: bar heights are the report's bar lengths" % (path, panel),
              all(abs(b[2] - h) < 1e-3 for b, h in zip(bars, heights)),
              [(b[2], h) for b, h in zip(bars, heights) if abs(b[2] - h) >= 1e-3][:3])
        check("%s %s: bar colours are the window's" % (path, panel),
              all(b[3] == expected_color(b[1], cells) for b in bars))
    texts = [t.text for t in root.iter(SVG + "text")]
    check(path + ": every text keeps its blanks",
          all(t.get("{http://www.w3.org/XML/1998/namespace}space") == "preserve"
              for t in root.iter(SVG + "text")))
    for caption in ["Distribution of Averages...", "Distribution Being Sampled...",
                    "Values in Last Sample...", "N = %d" % numbers["SampleSize"],
                    "Averages = %d" % numbers["TotalAverages"],
                    "Samples = %d" % numbers["TotalObservations"], "-5", "0", "+5",
                    "Variance of Averages = %7.3f" % numbers["VarianceOfAverages"]]:
        check("%s shows %r" % (path, caption), caption in texts)
    # The curve's peak is the theorem's density at the mean, at the bars' scale.
    mean, variance = MOMENTS[numbers["ShapeCode"]]
    variance /= numbers["SampleSize"]
    cell_width = 10 / cells
    peak_fraction = cell_width / math.sqrt(2 * math.pi * variance)
    base = float(root.find(".//%sg[@id='averages']/%sline" % (SVG, SVG)).get("y1"))
    expected_top = base - PANEL_Y_SCALE * 800 * peak_fraction / max(numbers["AvgFract"])
    dashed = root.find(".//%sg[@id='theory']/%spolyline[@class='dashed']" % (SVG, SVG))
    points = [tuple(map(float, p.split(","))) for p in dashed.get("points").split()]
    top = min(y for _, y in points)
    check(path + ": the dashed curve peaks where the theorem's density does",
          abs(top - expected_top) < 0.5 and dashed.get("stroke-dasharray"), (top, expected_top))


def check_numbers(numbers, report, run_number):
    """A JSON object against the report it goes with."""
    v = report["values"]
    check("run %d: numbered" % run_number, numbers["Run"] == run_number)
    same = [
        (numbers["ShapeCode"], report["shape"]),
        (numbers["SampleSize"], int(v["Observations per Average"])),
        (numbers["TotalAverages"], int(v["Total Number of Averages"])),
        (numbers["TotalObservations"], int(v["Total Number of Observations"])),
        (numbers["RefreshDelay"], int(v["Screen Refresh Delay Cycles"])),
        (numbers["RunSeed"], int(v["Random Number Seed"])),
        (numbers["ElapsedSeconds"], report["elapsed"]),
    ]
    check("run %d: parameters, seed, counts and time are the report's" % run_number,
          all(a == b for a, b in same), same)
    stamp = subprocess.run(["date", "-d", "@%d" % numbers["ClockReading"],
                            "+%a %b %d %H:%M:%S %Y"], stdout=subprocess.PIPE, text=True)
    check("run %d: the clock reading is the report's stamp" % run_number,
          stamp.stdout.strip() == report["stamp"], (stamp.stdout, report["stamp"]))
    labels = {
        "MeanOfAverages": "Average of Averages", "MeanOfData": "Average of Data",
        "VarianceOfAverages": "Variance of Averages", "VarianceOfData": "Variance of Data",
        "VarianceRatio": "Ratio of Variances",
        "TheoreticalVarianceReduction": "Theoretical Var.Reduc",
        "StdErrorOfData": "Std. Error of Data", "StdErrorOfAverages": "Std. Error of Averags",
        "StdErrorRatio": "Ratio of Std.Errors",
        "TheoreticalStdErrorReduction": "Theory Std. Err.Reduc",
    }
    wrong = [k for k, label in labels.items() if "%.3f" % numbers[k] != v[label]]
    check("run %d: statistics to the report's digits" % run_number, not wrong, wrong)
    rows = ["%2d %8.4f %11.9f %11.9f %11.9f" % (i + 1, numbers["CutVal"][i],
                                                  numbers["AvgFract"][i],
                                                  numbers["CumFract"][i],
                                                  numbers["ObsFract"][i])
            for i in range(numbers["CellCount"])]
    check("run %d: fraction tables to the report's digits" % run_number,
          rows == report["rows"], list(zip(rows, report["rows"]))[:2])
    exact = all(
        numbers["AvgFract"][i] == numbers["AvgCount"][i] / numbers["TotalAverages"]
        and numbers["CumFract"][i] == numbers["CumCount"][i] / numbers["TotalObservations"]
        and numbers["ObsFract"][i] == numbers["ObsCount"][i] / numbers["SampleSize"]
        for i in range(numbers["CellCount"]))
    check("run %d: fractions bit for bit the counts divided" % run_number, exact)


def check_png(path, program=RUN):
    with open(path, "rb") as f:
        data = f.read()
    check(path + " is a PNG", data[:8] == b"\x89PNG\r\n\x1a\n")
    chunks, at = {}, 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunks.setdefault(kind, b"")
        chunks[kind] += data[at + 8:at + 8 + length]
        at += 12 + length
    width, height, depth, color = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    check(path + " is 2000 x 1260", (width, height) == (2000, 1260), (width, height))
    channels = {2: 3, 6: 4}.get(color, 0)
    pixels = zlib.decompress(chunks[b"IDAT"])
    check(path + " decodes to every row of pixels",
          depth == 8 and len(pixels) == height * (1 + channels * width), (depth, color))


def scratch():
    """A fresh working folder, removed when the test ends."""
    d = tempfile.mkdtemp()
    atexit.register(shutil.rmtree, d, ignore_errors=True)
    atexit.register(subprocess.run, ["chmod", "-R", "u+w", d])
    os.chdir(d)
    return d


def main():
    scratch()
    # Two runs of 1000 averages of 5, skewed, 20 cells, fixed seed.
    write_par(2, 5, 100, 1000, 17)
    r = run("--runs", "2", "--cells", "20", "--chart", "c.svg", "--json")
    check("two runs with --chart and --json exit 0", r.returncode == 0, r.stderr)
    lines = r.stdout.decode().splitlines()
    check("one JSON line per run", len(lines) == 2, len(lines))
    objects = [json.loads(line) for line in lines]
    found = reports()
    check("two reports appended", len(found) == 2)
    check("the chart files are numbered", sorted(os.listdir(".")) ==
          ["c-1.svg", "c-2.svg", "vorlex.par", "vorlex.sav"], os.listdir("."))
    for i, (numbers, report) in enumerate(zip(objects, found), 1):
        check_numbers(numbers, report, i)
        check_svg("c-%d.svg" % i, report, numbers)

    # The report is the same with and without the exports.
    def body():
        with open("vorlex.sav", "rb") as f:
            return [l for l in f.read().split(b"\r\n")
                    if not l.startswith((b"Date/Time", b"Elapsed"))]
    with_exports = body()
    os.remove("vorlex.sav")
    check("plain run exits 0", run("--runs", "2", "--cells", "20").returncode == 0)
    check("the report is appended as without exports", body() == with_exports)

    # CSV: a header, then one row per cell of each run, the JSON's values.
    os.remove("vorlex.sav")
    r = run("--runs", "2", "--cells", "20", "--csv")
    rows = list(csv.DictReader(io.StringIO(r.stdout.decode())))
    check("CSV: 40 rows under one header", r.returncode == 0 and len(rows) == 40, len(rows))
    agree = True
    for row in rows:
        numbers = objects[int(row["Run"]) - 1]
        i = int(row["Row"]) - 1
        for name, text in row.items():
            if name in ("Row", "DateTime", "ClockReading", "ElapsedSeconds", "ElapsedHours"):
                continue
            value = numbers[name][i] if isinstance(numbers[name], list) else numbers[name]
            agree &= (text == value) if isinstance(value, str) else (float(text) == value)
    check("CSV values are the JSON's, bit for bit", agree)

    # A single uniform run to a PNG, with 40 cells; and the same without cairo.
    scratch()
    write_par(1, 10, 500, 2000, 3)
    r = run("--chart", "slide.png", "--json")
    check("a PNG chart exits 0", r.returncode == 0, r.stderr)
    check_png("slide.png")
    check("a single run's chart is not numbered", not os.path.exists("slide-1.png"))
    r = run("--chart", "slide.png", program=RUN_WITHOUT_PNG)
    check("without cairo a PNG chart is a usage error", r.returncode == 2, r.returncode)
    check("and says why in one line", r.stderr.decode().count("\n") == 1
          and b"built without PNG support" in r.stderr, r.stderr)
    r = run("--chart", "c.svg", "--json", program=RUN_WITHOUT_PNG)
    check("without cairo an SVG chart is drawn", r.returncode == 0 and os.path.exists("c.svg"))
    check_svg("c.svg", reports()[-1], json.loads(r.stdout))

    # Bad options name the option; nothing is run.
    scratch()
    for args, message in [
        (["--runs", "0"], "--runs takes the number of runs, a whole number from 1 up, not '0'"),
        (["--cells", "30"], "--cells takes 10, 20 or 40, not '30'"),
        (["--chart", "c.jpg"], "--chart takes a file name ending in .svg or .png"),
        (["--json", "--csv"], "--json and --csv both write to standard output"),
        (["--bogus"], "unknown option '--bogus'"),
    ]:
        r = run(*args)
        err = r.stderr.decode()
        check("%s: status 2, one line naming the option" % " ".join(args),
              r.returncode == 2 and err.startswith("vorlex-run: " + message)
              and err.count("\n") == 1, err)
    check("nothing was run for bad options", not os.path.exists("vorlex.sav"))
    r = run("--version")
    check("--version prints the version", r.returncode == 0 and
          re.fullmatch(rb"vorlex-run \d+\.\d+\.\d+\n", r.stdout), r.stdout)

    # Failed writes: status 1 and the reason. A chart that cannot be written
    # is known before the run, which then does not start; numbers that
    # cannot be written leave the run's report appended.
    write_par(2, 5, 100, 1000, 17)
    r = run("--chart", "missing/c.svg")
    check("an unwritable chart exits 1", r.returncode == 1, r.returncode)
    check("and says which and why", b"cannot write the chart missing/c.svg: No such file"
          in r.stderr, r.stderr)
    check("and nothing was run", not os.path.exists("vorlex.sav"))
    # A chart in a folder the user may not write (root ignores permission
    # bits, so root runs the program as an unprivileged user).
    os.mkdir("ro")
    os.chmod("ro", 0o555)
    if os.getuid() == 0:
        subprocess.run(["chown", "-R", "nobody", "."], check=True)
        os.chmod(".", 0o755)
    r = subprocess.run(["bash", AS_UNPRIVILEGED, RUN, "--chart", "ro/c.svg"],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    check("a chart in a read-only folder exits 1", r.returncode == 1, r)
    check("and says so", b"cannot write the chart ro/c.svg: Permission denied" in r.stderr,
          r.stderr)
    check("and nothing was run", not os.path.exists("vorlex.sav"))
    check("and the folder stays empty", os.listdir("ro") == [], os.listdir("ro"))
    with open("/dev/full", "wb") as full:
        r = run("--json", stdout=full)
    check("numbers to a full disk exit 1", r.returncode == 1, r.returncode)
    check("and say why", b"cannot write the numbers to standard output: No space left"
          in r.stderr, r.stderr)
    check("the report is still appended", len(reports()) == 1)

    print("%d failed" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
