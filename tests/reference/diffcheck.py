#!/usr/bin/env python3
"""Differential check of the count: random elections counted by talmorex-console and by the
exact reference model, compared round by round (heading, rows in order with totals and status,
exhausted total, remarks), ballot by ballot in transfer.out, and by the end state.

Usage: diffcheck.py --console PATH [--seed N] [--count N] [--workdir DIR] [--presets a,b]
                    [--keep] [--jobs N]
Exits 1 when any election disagrees; prints one block per disagreement. The threshold is
compared too: the rules summary's, and under a continuing majority each round's line. The reference judges
every comparison (ties for lowest, reaching the threshold, batch cut-offs, ties by the previous
rounds) in exact arithmetic, and so must the engine: totals equal in exact arithmetic are equal
to it, however 80-bit reals round them. A disagreement that the reference repeats when every
figure is rounded to an 80-bit real and compared exactly is marked ROUNDING-TIE: the engine let
the rounding of an exact tie decide, which fails the check like any other disagreement.
"""

import argparse
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
from fractions import Fraction

sys.dont_write_bytecode = True  # keep the source tree clean when run from CTest
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate  # noqa: E402
import reference_count  # noqa: E402

EPOCH = 914239440
SEPARATOR = "\n\n" + "*" * 77 + "\n"
END_STATES = ["ELECTION COUNT SUCCESSFULLY COMPLETED",
              "ELECTION NOT COMPLETED -- STOPPED BY USER",
              "ELECTION COMPLETE -- BUT COULD NOT ELECT ENOUGH CANDIDATES"]


def figures(line):
    """The change, total and status of a table row after its name. A figure of 9 decimal
    places from 100 votes up is wider than its column and pushes the rest of the row on, so
    the row is read by the blanks between its fields."""
    fields = line[25:].split(None, 2)
    fields += [""] * (3 - len(fields))
    return fields[0], fields[1], fields[2]


def parse_election_out(text):
    """Round sections of election.out: heading, rows, exhausted row, remarks; and the end."""
    chunks = text.split(SEPARATOR)
    head, sections = chunks[0], chunks[1:]
    rounds = []
    end = None
    for sec in sections:
        m = re.match(r"\n\n(ROUND|COUNT|STAGE) (\d+) -- (.*)\n\n", sec)
        if not m:
            raise ValueError("unreadable section: %r" % sec[:80])
        lines = sec[m.end():].split("\n")
        # lines[0] column titles, lines[1] rules, then rows up to an empty line
        i = 2
        rows = []
        while lines[i] != "":
            ln = lines[i]
            change, total, status = figures(ln)
            rows.append((ln[2:25].rstrip(), change, total, status))
            i += 1
        exh = lines[i + 1]
        tot = lines[i + 2]
        i += 3
        # a threshold worked out anew every round is given under the totals
        threshold_line = None
        if lines[i].startswith("  ") and " this " in lines[i]:
            threshold_line = lines[i][2:]
            i += 1
        rest = "\n".join(lines[i:])
        if not rest.startswith("\n\n  "):
            raise ValueError("no remarks after totals")
        body = rest[4:]
        cut = body.find("\n\n")
        remarks = body[:cut]
        after = body[cut + 2:]
        for state in END_STATES:
            if after.startswith("\n" + state + "\n"):
                end = state
        rounds.append({"round": int(m.group(2)), "word": m.group(1), "action": m.group(3),
                       "rows": rows, "exhausted": figures(exh)[1],
                       "totals": figures(tot)[1], "remarks": remarks,
                       "threshold_line": threshold_line})
    note = "Not enough candidates have enough votes; the" in head
    m = re.search(r"\n(\w+) to win is (.*)\n", head)
    return rounds, end, note, (m.group(1), m.group(2)) if m else None


def parse_transfer_out(text):
    out = []
    for m in re.finditer(r"\n(ROUND|COUNT|STAGE) (\d+)\n\n((?:.*\n)*?)\n(\d+) ballots? transferred "
                         r"this (round|count|stage)\n", text):
        lines = [ln for ln in m.group(3).split("\n") if ln != ""]
        out.append((int(m.group(2)), lines, int(m.group(4))))
    return out


def shown(value, fractional):
    """What the table should print for an exact value: a 4-decimal or whole figure."""
    if fractional:
        if 0 < abs(value) < Fraction(5, 100000):
            value = Fraction(0)
    return value


def close_enough(printed, value, fractional, decimals=None):
    """True when the engine's printed figure can be the exact value after 80-bit rounding."""
    try:
        p = Fraction(printed)
    except ValueError:
        return False
    if decimals is not None:
        # Cut toward zero to the places; a figure within the arithmetic's rounding of the next
        # multiple is shown as that multiple.
        scale = 10 ** decimals
        cut = Fraction(int(value * scale), scale)
        return p == cut or abs(p - value) <= Fraction(1, 10 ** 12) * max(1, abs(value))
    v = shown(value, fractional)
    half = Fraction(5, 100000) if fractional else Fraction(1, 2)
    slack = half + Fraction(1, 10 ** 9) * max(1, abs(v))
    if not fractional and v.denominator == 1:
        return p == v
    return abs(p - v) <= slack


def near(printed, value):
    """True when a figure printed with up to 4 decimal places can be the exact value."""
    try:
        p = Fraction(printed)
    except ValueError:
        return False
    if "." not in printed:
        return p == value
    return abs(p - value) <= Fraction(5, 100000) + Fraction(1, 10 ** 9) * max(1, abs(value))


def compare_threshold(summary, ref):
    """The summary's "Threshold to win is ..." line against the reference's threshold."""
    word = ref.rules.quotaWord.capitalize()
    if summary is None:
        return ["no line giving the %s to win" % ref.rules.quotaWord]
    if summary[0] != word:
        return ["summary names the %r, reference the %r" % (summary[0], word)]
    text = summary[1]
    if ref.rules.continuingMajority:
        if text != "more than half of the votes of the continuing candidates,":
            return ["summary %s of a continuing majority: engine %r" % (word, text)]
        return []
    m = re.fullmatch(r"(more than )?([0-9.]+) votes?\.", text)
    want, strict = ref.first_threshold
    if not m or bool(m.group(1)) != strict or not near(m.group(2), want):
        return ["summary %s: engine %r, reference %s%s (%.6f)" % (
            word, text, "more than " if strict else "", want, float(want))]
    return []


def compare_round_threshold(r, line, want, ref):
    """The threshold line of a round under a continuing majority."""
    if not ref.rules.continuingMajority:
        if line is not None:
            return ["round %d: engine gives %r, reference no threshold line" % (r, line)]
        return []
    lead = "%s this %s: " % (ref.rules.quotaWord.capitalize(), ref.round_word(1))
    held = want["continuing"]
    threshold, strict = want["threshold"]
    if line is None or not line.startswith(lead):
        return ["round %d: engine gives threshold line %r, reference %r..." % (r, line, lead)]
    rest = line[len(lead):]
    if ref.rules.surplusFractional:
        m = re.fullmatch(r"more than (\S+) \(half of (\S+) continuing votes\)", rest)
        ok = m and strict and near(m.group(1), threshold) and near(m.group(2), held)
    else:
        m = re.fullmatch(r"(\S+) \(more than half of (\S+) continuing votes\)", rest)
        ok = m and not strict and Fraction(m.group(1)) == threshold and \
            close_enough(m.group(2), held, False)
    if not ok:
        return ["round %d threshold: engine %r, reference %s%s of %s continuing (%.6f)" % (
            r, rest, "more than " if strict else "", threshold, held, float(held))]
    return []


def compare(text, engine_dir, extended=False):
    """List of differences between the reference count of text and the engine's reports."""
    diffs = []
    try:
        ref = reference_count.count_text(text, EPOCH, extended)
    except reference_count.LoadError as err:
        if os.path.exists(os.path.join(engine_dir, "transfer.out")):
            diffs.append("reference refused the load (%s) but the engine counted it" % err)
        return diffs, None
    eo = os.path.join(engine_dir, "election.out")
    to = os.path.join(engine_dir, "transfer.out")
    if not os.path.exists(to):
        return ["engine did not count the election"], ref
    with open(eo, encoding="latin-1") as f:
        rounds, end, note, summary = parse_election_out(f.read())
    with open(to, encoding="latin-1") as f:
        transfers = parse_transfer_out(f.read())
    fractional = bool(ref.rules.surplusFractional)
    diffs += compare_threshold(summary, ref)
    if note != ref.early_drop_note:
        diffs.append("early-drop note: engine %s, reference %s" % (note, ref.early_drop_note))
    if len(rounds) != len(ref.rounds):
        diffs.append("number of rounds: engine %d, reference %d" % (len(rounds), len(ref.rounds)))
    for got, want in zip(rounds, ref.rounds):
        r = want["round"]
        if got["action"] != want["action"]:
            diffs.append("round %d heading: engine %r, reference %r" % (r, got["action"],
                                                                       want["action"]))
        gnames = [row[0] for row in got["rows"]]
        wnames = [row[0] for row in want["rows"]]
        if gnames != wnames:
            diffs.append("round %d order: engine %s, reference %s" % (r, gnames, wnames))
        wrows = {row[0]: row for row in want["rows"]}
        for name, _change, total, status in got["rows"]:
            w = wrows.get(name)
            if w is None:
                continue
            if not close_enough(total, w[1], fractional, ref.rules.decimals):
                diffs.append("round %d %s total: engine %s, reference %s (%.6f)" % (
                    r, name, total, w[1], float(w[1])))
            if status != w[2]:
                diffs.append("round %d %s status: engine %r, reference %r" % (r, name, status,
                                                                            w[2]))
        if not close_enough(got["exhausted"], want["exhausted"], fractional, ref.rules.decimals):
            diffs.append("round %d exhausted: engine %s, reference %s" % (
                r, got["exhausted"], float(want["exhausted"])))
        diffs += compare_round_threshold(r, got["threshold_line"], want, ref)
        if got["remarks"] != want["remarks"]:
            diffs.append("round %d remarks: engine %r, reference %r" % (r, got["remarks"],
                                                                      want["remarks"]))
    if end != ref.end_state:
        diffs.append("end state: engine %r, reference %r" % (end, ref.end_state))
    if len(transfers) != len(ref.transfer_rounds):
        diffs.append("transfer rounds: engine %d, reference %d" % (len(transfers),
                                                                  len(ref.transfer_rounds)))
    for (gr, glines, gcount), (wr, wlines, wcount) in zip(transfers, ref.transfer_rounds):
        if gcount != wcount:
            diffs.append("round %d ballots transferred: engine %d, reference %d" % (
                wr, gcount, wcount))
        if glines != wlines:
            first = next((i for i, (a, b) in enumerate(zip(glines, wlines)) if a != b),
                         min(len(glines), len(wlines)))
            diffs.append("round %d transfer lines differ at line %d: engine %r, reference %r"
                         % (wr, first + 1, glines[first:first + 2], wlines[first:first + 2]))
    return diffs, ref


def run_one(console, workdir, seed, index, preset, keep):
    rng = random.Random("%d-%d" % (seed, index))
    text = generate.generate(rng, preset)
    d = os.path.join(workdir, "%s-%05d" % (preset, index))
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "election.in"), "w", encoding="latin-1") as f:
        f.write(text)
    env = dict(os.environ, SOURCE_DATE_EPOCH=str(EPOCH), TZ="UTC")
    try:
        subprocess.run([console, "election.in"], cwd=d, env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    except subprocess.TimeoutExpired:
        return preset, d, ["the console program did not finish within 60 seconds"], False
    try:
        diffs, ref = compare(text, d)
        # Tells a tie decided by rounding from other faults: the count with 80-bit figures,
        # compared exactly, agrees.
        inexact = bool(diffs) and not compare(text, d, extended=True)[0]
    except Exception as err:  # a report the parser cannot read is a disagreement too
        diffs, inexact = ["comparison failed: %r" % err], False
    if not diffs and not keep:
        shutil.rmtree(d, ignore_errors=True)
    return preset, d, diffs, inexact


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--console", required=True)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--count", type=int, default=200)
    ap.add_argument("--workdir", default="diffcheck-work")
    ap.add_argument("--presets", default=",".join(generate.PRESETS))
    ap.add_argument("--keep", action="store_true")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    args = ap.parse_args()
    args.console = os.path.abspath(args.console)  # each election runs in a folder of its own
    presets = args.presets.split(",")
    shutil.rmtree(args.workdir, ignore_errors=True)
    os.makedirs(args.workdir)
    counts = {p: 0 for p in presets}
    bad = {p: 0 for p in presets}
    failures = []
    rounding = {p: 0 for p in presets}
    with concurrent.futures.ProcessPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(run_one, args.console, args.workdir, args.seed, i,
                               presets[i % len(presets)], args.keep)
                   for i in range(args.count)]
        for fut in futures:
            preset, d, diffs, inexact = fut.result()
            counts[preset] += 1
            if diffs and inexact:
                rounding[preset] += 1
                failures.append((d, diffs, inexact))
            elif diffs:
                bad[preset] += 1
                failures.append((d, diffs, inexact))
    for d, diffs, inexact in failures:
        print("%s %s" % ("ROUNDING-TIE" if inexact else "DISAGREEMENT", d))
        for line in diffs[:8]:
            print("   " + line)
    for p in presets:
        print("%-18s %5d elections, %3d disagreements, %3d decided by 80-bit rounding"
              % (p, counts[p], bad[p], rounding[p]))
    return 1 if any(bad.values()) or any(rounding.values()) else 0


if __name__ == "__main__":
    sys.exit(main())
