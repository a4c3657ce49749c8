#!/usr/bin/env python3
"""Checks a results file against one reference report.

Usage: split_reports.py RESULTS REFERENCE [MIN_COUNT]

The file must consist of whole reports only, each identical to the reference
in every byte but its date and elapsed-time lines. Prints the number of
reports; exits 1 on the first report that differs or is torn.
"""
import sys

START = b"\r\nDate/Time Stamp : "


def reports(data):
    if not data.startswith(START):
        raise ValueError("the file does not start with a report")
    parts = data.split(START)[1:]
    return [START + p for p in parts]


def without_clock_lines(report):
    lines = report.split(b"\r\n")
    return [l for l in lines
            if not l.startswith(b"Date/Time Stamp") and not l.startswith(b"Elapsed Simulation")]


def main():
    results = open(sys.argv[1], "rb").read()
    reference = open(sys.argv[2], "rb").read()
    minimum = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    want = without_clock_lines(reference)
    found = reports(results) if results else []
    for i, report in enumerate(found):
        if without_clock_lines(report) != want:
            print(f"report {i + 1} of {len(found)} differs from the reference or is torn")
            return 1
    print(f"{len(found)} whole reports")
    return 0 if len(found) >= minimum else 1


if __name__ == "__main__":
    sys.exit(main())
