#!/usr/bin/env python3
"""Checks that a results file holds only whole reports, each in the
program's layout, one after another with nothing between them.

Usage: check-reports.py RESULTS [EXPECTED_COUNT]

Unlike tools/split_reports.py, which compares every report with one
reference run, this knows nothing of the runs: it checks each report's
shape (header, statistics, a cell table of 10, 20 or 40 rows and two bar
charts of as many rows) and that its totals agree with each other. Prints
the number of reports; exits 1 at the first line out of place, naming it.
"""
import re
import sys

NUMBER = rb"-?\d+"
REAL = rb" *-?(\d+\.\d+|nan|inf)"
HEADER = [
    rb"",
    rb"Date/Time Stamp : (Sun|Mon|Tue|Wed|Thu|Fri|Sat) "
    rb"(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d\d \d\d:\d\d:\d\d \d{4}",
    rb"Elapsed Simulation Time \(seconds\) = \d+     \(hours\) = " + REAL,
    rb" *[1-4]  ;shape code => (Uniform\.\.\.over Range from -5 to \+5|"
    rb"Skewed\.\.\.\.Triangle with Mode at -5|Bimodal\.\.\.2 Triangles with Modes at -5 and \+5|"
    rb"Normal\.\.\.\.Mean 0 and Variance 16)",
    rb"Observations per Average     = (?P<n>\d+)",
    rb"Total Number of Averages     = (?P<averages>\d+)",
    rb"Total Number of Observations = (?P<observations>\d+)",
    rb"Screen Refresh Delay Cycles  = \d+",
    rb"Random Number Seed  = " + NUMBER,
]
STATISTICS = [rb"Average of Averages  = ", rb"Average of Data      = ",
              rb"Variance of Averages = ", rb"Variance of Data     = ",
              rb"Ratio of Variances   = ", rb"Theoretical Var\.Reduc= ",
              rb"Std\. Error of Data   = ", rb"Std\. Error of Averags= ",
              rb"Ratio of Std\.Errors  = ", rb"Theory Std\. Err\.Reduc= "]
TABLE_HEAD = rb"Row  CutVal    AvgFract    CumFract    ObsFract"
CELL = rb"(?P<row>[ \d]\d) +-?\d+\.\d{4} +\d\.\d{9} +\d\.\d{9} +\d\.\d{9}"
BAR = rb"([ \d-]\d|  )\xdf{0,75}"


class Torn(Exception):
    pass


def check_report(lines, at):
    """Checks the report that starts at lines[at]; returns where the next begins."""
    def line(i):
        if i >= len(lines):
            raise Torn(f"line {i + 1}: the file ends inside a report")
        return lines[i]

    def expect(i, pattern, what):
        match = re.fullmatch(pattern, line(i))
        if not match:
            raise Torn(f"line {i + 1}: expected {what}, found {line(i)[:80]!r}")
        return match

    i = at
    fields = {}
    for pattern in HEADER:
        fields.update(expect(i, pattern, "a header line").groupdict())
        i += 1
    if int(fields["observations"]) != int(fields["averages"]) * int(fields["n"]):
        raise Torn(f"line {i}: the observations are not averages times N")
    for label in STATISTICS:
        expect(i, label + REAL, "a statistics line")
        i += 1
    expect(i, rb"", "the blank line before the cell table")
    expect(i + 1, TABLE_HEAD, "the cell table's head")
    i += 2
    rows = 0
    while i < len(lines) and re.fullmatch(CELL, lines[i]):
        rows += 1
        if int(re.fullmatch(CELL, lines[i]).group("row")) != rows:
            raise Torn(f"line {i + 1}: cell row {rows} is numbered otherwise")
        i += 1
    if rows not in (10, 20, 40):
        raise Torn(f"line {i + 1}: a cell table of {rows} rows")
    for title in (rb"Averages Histogram\.\.\.", rb"Cumulative Histogram\.\.\."):
        expect(i, rb"", "a blank line")
        expect(i + 1, rb"", "a blank line")
        expect(i + 2, title, "a bar chart's title")
        i += 3
        for _ in range(rows):
            expect(i, BAR, "a bar-chart row")
            i += 1
    return i


def main():
    data = open(sys.argv[1], "rb").read()
    if b"\n" in data.replace(b"\r\n", b""):
        sys.exit("check-reports: a line end without its carriage return")
    # Every report begins with a line end and ends with the one of its last
    # bar-chart row.
    if data and not data.endswith(b"\r\n"):
        sys.exit("check-reports: the file does not end with a whole line")
    lines = data[:-2].split(b"\r\n") if data else []
    count, i = 0, 0
    try:
        while i < len(lines):
            i = check_report(lines, i)
            count += 1
    except Torn as torn:
        sys.exit(f"check-reports: report {count + 1}: {torn}")
    print(count)
    if len(sys.argv) > 2 and count != int(sys.argv[2]):
        sys.exit(f"check-reports: {count} reports, expected {sys.argv[2]}")


if __name__ == "__main__":
    main()
