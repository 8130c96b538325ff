#!/usr/bin/env python3
# The result files of every golden count: talmorex-console counts each golden case in a
# temporary folder (its args and answers as the golden test gives them), and then
#   results.json must have the summary shape exactly (every member and its type, nothing
#     more) and keep its rules: no elimination in the last round, an eliminated candidate in
#     no later tally, no candidate's votes falling except after it was elected; its tallies
#     must be election.out's totals round by round, and an eliminated candidate's transfers
#     must carry all its votes;
#   results.csv must read as RFC 4180 CSV with a row per candidate, the exhausted ballots and
#     the totals, holding election.out's totals and changes, the winners marked in order;
#   audit.json must give election.out's rules, ballots and winners, every tie of the tie
#     cases with its method (a lot that can be drawn again from its seed), and the digest of
#     every file read;
#   manifest.sha256 must name every file read and every report written, pass sha256sum -c,
#     and fail talmorex-console --check-manifest once a report is changed; so too for a large
#     generated count whose transfer.out is written in many blocks.
# Usage: check-results.py TALMOREX_CONSOLE GOLDEN_DIR
import csv
import hashlib
import io
import json
import math
import os
import random
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ beside the sources
import golden_run

failures = []


def fail(case, message):
    failures.append(f"{case}: {message}")


def strict_object(pairs):
    keys = [k for k, _ in pairs]
    if len(keys) != len(set(keys)):
        raise ValueError(f"duplicate member in {keys}")
    return dict(pairs)


def is_number(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool) and math.isfinite(v)


def parse_rounds(text, word):
    """election.out's round sections: [{number, rows: [(name, change, total, status)],
    exhausted: (change, total), totals: (change, total)}]."""
    lines = text.split("\n")
    rounds = []
    i = 0
    head = re.compile(r"^" + word + r" (\d+) -- ")
    while i < len(lines):
        m = head.match(lines[i])
        if not m:
            i += 1
            continue
        i += 4  # the heading, a blank line, the column heads and the rule
        rows = []
        while lines[i] != "":
            line = lines[i]
            rows.append((line[2:25].strip(), float(line[27:40]), float(line[42:55]), line[58:].strip()))
            i += 1
        i += 1
        ex = lines[i]
        tot = lines[i + 1]
        rounds.append({"number": int(m.group(1)), "rows": rows,
                       "exhausted": (float(ex[27:40]), float(ex[42:55])),
                       "totals": (float(tot[27:40]), float(tot[42:55]))})
        i += 2
    return rounds


def defeated_round(status):
    m = re.match(r"DEFEATED -- (\d+)", status)
    return int(m.group(1)) if m else None


def check_json(case, text, report, tolerance):
    try:
        doc = json.loads(text, object_pairs_hook=strict_object)
    except ValueError as e:
        fail(case, f"results.json is not valid JSON: {e}")
        return None
    if not isinstance(doc, dict) or set(doc) != {"config", "results"}:
        fail(case, f"top-level members {sorted(doc) if isinstance(doc, dict) else type(doc)}")
        return None
    config = doc["config"]
    if not isinstance(config, dict) or set(config) != {"contest", "date", "jurisdiction", "office", "threshold"}:
        fail(case, f"config members {sorted(config)}")
        return None
    for key in ("contest", "date", "jurisdiction", "office"):
        if not isinstance(config[key], str):
            fail(case, f"config.{key} is not a string")
    if not re.fullmatch(r"\d{4}-\d{2}-\d{2}", config["date"]):
        fail(case, f"config.date {config['date']!r}")
    if not is_number(config["threshold"]) or config["threshold"] <= 0:
        fail(case, f"config.threshold {config['threshold']!r}")
    results = doc["results"]
    if not isinstance(results, list) or not results:
        fail(case, "results is not a list of rounds")
        return None
    if len(results) != len(report):
        fail(case, f"{len(results)} rounds in results.json, {len(report)} in election.out")
        return None

    eliminated_before = set()
    surplus_due = {}  # elected candidates whose surplus has yet to leave their tally
    previous = None
    for index, (entry, want) in enumerate(zip(results, report)):
        where = f"round {index + 1}"
        if not isinstance(entry, dict) or set(entry) != {"round", "tally", "tallyResults"}:
            fail(case, f"{where}: members {sorted(entry) if isinstance(entry, dict) else entry}")
            return None
        if entry["round"] != index + 1 or isinstance(entry["round"], bool):
            fail(case, f"{where}: round number {entry['round']!r}")
        tally = entry["tally"]
        if not isinstance(tally, dict) or not all(isinstance(k, str) and is_number(v) for k, v in tally.items()):
            fail(case, f"{where}: tally is not names with numbers")
            return None
        # The tally against election.out: every candidate not defeated in an earlier round and
        # not excluded, with its total.
        counted = {}
        for name, _change, total, status in want["rows"]:
            d = defeated_round(status)
            if status == "EXCLUDED" or (d is not None and d < want["number"]):
                continue
            counted[name] = total
        shown = {k[:23].strip(): v for k, v in tally.items()}
        if set(shown) != set(counted):
            fail(case, f"{where}: tally names {sorted(shown)}, election.out counts {sorted(counted)}")
        for name, total in counted.items():
            if name in shown and abs(shown[name] - total) > tolerance:
                fail(case, f"{where}: {name} has {shown[name]} in results.json, {total} in election.out")
        for name in tally:
            if name in eliminated_before:
                fail(case, f"{where}: {name} was eliminated earlier but is in the tally")
        # Votes fall only where a surplus passes on: once for each candidate elected earlier
        # whose entry moved votes, by what it moved (not always in the very next round: of
        # two candidates elected together, the second's surplus moves a round later).
        if previous is not None:
            for name, votes in tally.items():
                if name not in previous or votes >= previous[name] - 1e-9:
                    continue
                fall = previous[name] - votes
                if name not in surplus_due:
                    fail(case, f"{where}: {name} fell from {previous[name]} to {votes} without a surplus to pass on")
                elif abs(surplus_due[name] - fall) > 4 * tolerance:
                    fail(case, f"{where}: {name} fell by {fall}, its surplus moved {surplus_due[name]}")
                else:
                    del surplus_due[name]

        results_list = entry["tallyResults"]
        if not isinstance(results_list, list):
            fail(case, f"{where}: tallyResults is not a list")
            return None
        last = index + 1 == len(results)
        for r in results_list:
            if not isinstance(r, dict) or len(r) != 2 or "transfers" not in r:
                fail(case, f"{where}: tallyResults entry {r!r}")
                continue
            kind = "elected" if "elected" in r else "eliminated" if "eliminated" in r else None
            if kind is None or not isinstance(r[kind], str):
                fail(case, f"{where}: tallyResults entry {r!r}")
                continue
            who = r[kind]
            transfers = r["transfers"]
            if not isinstance(transfers, dict) or not all(isinstance(k, str) and is_number(v) and v > 0
                                                        for k, v in transfers.items()):
                fail(case, f"{where}: transfers of {who} are not names with positive numbers")
                continue
            if who not in tally:
                fail(case, f"{where}: {kind} {who} is not in the round's tally")
                continue
            for to in transfers:
                if to != "exhausted" and to not in tally:
                    fail(case, f"{where}: transfer from {who} to {to}, who is not counted")
                if to == who:
                    fail(case, f"{where}: transfer from {who} to itself")
            moved = sum(transfers.values())
            if kind == "eliminated":
                if last:
                    fail(case, f"{where}: elimination of {who} in the last round")
                if abs(moved - tally[who]) > tolerance * (len(transfers) + 1):
                    fail(case, f"{where}: {who} eliminated with {tally[who]} but {moved} moved on")
                eliminated_before.add(who)
            else:
                if moved > 0 and moved > tally[who] - config["threshold"] + tolerance * (len(transfers) + 1):
                    fail(case, f"{where}: {who}'s transfers {moved} exceed the surplus")
                if moved > 0:
                    surplus_due[who] = moved
        previous = tally
    for name, moved in surplus_due.items():
        fail(case, f"{name}'s surplus of {moved} never left its tally")
    return doc


def check_csv(case, raw, report, word, doc, tolerance):
    if not raw.startswith(b"\xef\xbb\xbf"):
        fail(case, "results.csv has no UTF-8 byte order mark")
    text = raw.decode("utf-8-sig")
    if "\n" in text.replace("\r\n", ""):
        fail(case, "results.csv has a line end that is not CRLF")
    rows = list(csv.reader(io.StringIO(text, newline=""), strict=True))
    head = ["Candidate", "Code", "Outcome"]
    for r in report:
        head += [f"{word} {r['number']} votes", f"{word} {r['number']} change"]
    if rows[0] != head:
        fail(case, f"results.csv header {rows[0]}")
        return
    body = rows[1:]
    names = [row[0] for row in report[0]["rows"]]
    if len(body) != len(names) + 2 or body[-2][0] != "Exhausted" or body[-1][0] != "Totals":
        fail(case, f"results.csv rows {[row[0] for row in body]}")
        return
    for row in body:
        if len(row) != len(head):
            fail(case, f"results.csv row {row[0]} has {len(row)} fields")
            return
    for k, r in enumerate(report):
        want = {name[:23].strip(): (change, total, status) for name, change, total, status in r["rows"]}
        for row in body[:-2]:
            name = row[0][:23].strip()
            if name not in want:
                fail(case, f"results.csv candidate {row[0]} is not in election.out")
                continue
            change, total, _ = want[name]
            got_total, got_change = float(row[3 + 2 * k]), float(row[4 + 2 * k])
            if abs(got_total - total) > tolerance or abs(got_change - change) > tolerance:
                fail(case, f"results.csv {name} {word} {k + 1}: {got_total} {got_change}, report {total} {change}")
        for label, row in (("exhausted", body[-2]), ("totals", body[-1])):
            change, total = r[label]
            got_total, got_change = float(row[3 + 2 * k]), float(row[4 + 2 * k])
            if abs(got_total - total) > tolerance or abs(got_change - change) > tolerance:
                fail(case, f"results.csv {label} {word} {k + 1}: {got_total} {got_change}, report {total} {change}")
    # The winners: marked "Elected 1", "Elected 2", ... as election.out's last round elects them.
    last = {name[:23].strip(): status for name, _c, _t, status in report[-1]["rows"]}
    marks = {}
    for row in body[:-2]:
        name = row[0][:23].strip()
        elected = last.get(name, "").startswith("ELECTED")
        if elected != row[2].startswith("Elected "):
            fail(case, f"results.csv marks {row[0]} {row[2]!r}, election.out says {last.get(name)!r}")
        if elected:
            marks[int(row[2].split()[1])] = name
    if sorted(marks) != list(range(1, len(marks) + 1)):
        fail(case, f"results.csv winners' places {sorted(marks)}")
    if doc is not None:
        # The order of election agrees with the rounds of results.json.
        order = []
        for entry in doc["results"]:
            order += [r["elected"][:23].strip() for r in entry["tallyResults"] if "elected" in r]
        if order != [marks[k] for k in sorted(marks)]:
            fail(case, f"results.csv winners {marks}, results.json elects {order}")

# The ties of the golden tie cases: round, what it was for, the tied codes with their votes,
# the methods tried in order, the method that decided, and the candidate it chose (None when
# the operator stopped the count).
TIES = {
    "after-tabrpt-stopped": [(3, "defeat", {"B": 5, "C": 5}, ["previous-round", "operator"], None, None)],
    "count-cambridge-drop-note": [(2, "defeat", {"A": 3, "B": 3}, ["previous-round"], "previous-round", "B")],
    "count-exact-tie": [(2, "defeat", {"A": 3, "B": 3}, ["previous-round"], "previous-round", "B")],
    "count-more-reach-than-seats": [(1, "last-seats", {"A": 1, "B": 1, "C": 1}, ["previous-round", "operator"], "operator", "B")],
    "count-tie-at-zero-by-lot": [(2, "defeat", {"A": 0.5, "B": 0.5}, ["previous-round", "lot"], "lot", "B")],
    "count-tie-by-lot": [(1, "defeat", {"C": 1, "D": 1}, ["lot"], "lot", "D")],
    "count-tie-given-order": [(1, "defeat", {"C": 1, "D": 1}, ["given-order"], "given-order", "C"),
                              (2, "defeat", {"B": 2, "D": 2}, ["given-order", "candidate-order"], "candidate-order", "D")],
    "count-tie-random-seed": [(1, "defeat", {"C": 1, "D": 1, "E": 1, "F": 1}, ["random-seed"], "random-seed", "D"),
                              (2, "defeat", {"C": 1, "E": 1, "F": 1}, ["random-seed"], "random-seed", "E")],
    "count-tie-operator": [(2, "defeat", {"B": 2, "C": 2}, ["previous-round", "operator"], "operator", "C")],
    "count-tie-previous-round": [(2, "defeat", {"B": 3, "C": 3}, ["previous-round"], "previous-round", "C")],
    "count-tie-stopped": [(1, "defeat", {"B": 2, "C": 2}, ["previous-round", "operator"], None, None)],
    "count-tie-unbroken-operator": [(2, "defeat", {"A": 4, "B": 4}, ["previous-round", "operator"], "operator", "B")],
    "count-undeclared-write-in": [(3, "defeat", {"A": 4, "B": 4}, ["previous-round"], "previous-round", "B")],
}


def draw(seed):
    state = (seed * 214013 + 2531011) & 0xffffffff
    return (state >> 16) & 0x7fff


def check_audit(case, tmp, election, doc):
    try:
        audit = json.load(open(os.path.join(tmp, "audit.json"), encoding="utf-8"), object_pairs_hook=strict_object)
    except ValueError as e:
        fail(case, f"audit.json is not valid JSON: {e}")
        return
    want_members = {"contest", "titles", "date", "seats", "rules", "threshold", "earlyDrop", "ballots",
                    "outcome", "rounds", "winners", "ties", "filesRead"}
    if set(audit) != want_members:
        fail(case, f"audit.json members {sorted(audit)}")
        return
    # The rules in words are election.out's "ELECTION RULES:" block, line by line.
    block = election.split("ELECTION RULES:\n", 1)[1].split("\n---", 1)[0].rstrip("\n").split("\n")
    lines = [f"{r['rule']:>21}:  {r['value']}" for r in audit["rules"]]
    if lines != block:
        fail(case, f"audit.json rules {lines}, election.out {block}")
    valid = int(re.search(r"^(\d+) valid ballots?\.", election, re.M).group(1))
    m = re.search(r"^(\d+) invalid ballots? processed\.", election, re.M)
    invalid = int(m.group(1)) if m else 0
    if audit["ballots"] != {"valid": valid, "invalid": invalid}:
        fail(case, f"audit.json ballots {audit['ballots']}, election.out {valid} valid {invalid} invalid")
    if doc is not None:
        order = [r["elected"] for e in doc["results"] for r in e["tallyResults"] if "elected" in r]
        if [w["name"] for w in audit["winners"]] != order or [w["place"] for w in audit["winners"]] != list(range(1, len(order) + 1)):
            fail(case, f"audit.json winners {audit['winners']}, results.json elects {order}")
    source = os.path.join(tmp, "election.in")
    digest = hashlib.sha256(open(source, "rb").read()).hexdigest()
    if not audit["filesRead"] or audit["filesRead"][0] != {"path": "election.in", "sha256": digest}:
        fail(case, f"audit.json filesRead {audit['filesRead'][:1]}, election.in has {digest}")

    got = []
    codes = {}
    for tie in audit["ties"]:
        tied = {t["code"]: t["votes"] for t in tie["tied"]}
        chosen_key = "leftOut" if tie["for"] == "last-seats" else "defeated"
        chosen = tie[chosen_key]["code"] if tie.get(chosen_key) else None
        got.append((tie["round"], tie["for"], tied, [s["method"] for s in tie["steps"]], tie["decidedBy"], chosen))
        for step in tie["steps"]:
            if step["method"] == "lot":
                # Anyone can draw the lot again: the seed is the clock's low 16 bits, the draw
                # the generator's first number, and it falls on tied[draw % n].
                if step["clock"] != 914239440 or step["seed"] != step["clock"] & 0xffff:
                    fail(case, f"lot seeded from {step['clock']} / {step['seed']}")
                if draw(step["seed"]) != step["draw"]:
                    fail(case, f"lot draw {step['draw']}, the seed gives {draw(step['seed'])}")
                if tie["tied"][step["draw"] % len(tie["tied"])]["code"] != step["chosen"]["code"]:
                    fail(case, f"lot chose {step['chosen']}, the draw falls elsewhere")
            if step["method"] == "operator" and step["stopped"] != (tie["decidedBy"] is None):
                fail(case, f"operator step {step}")
            if step["method"] == "previous-round" and not re.match(r"PREVIOUS (ROUND|COUNT|STAGE) TIEBREAKING METHOD\n", step["explanation"]):
                fail(case, f"previous-round step without its explanation: {step['explanation'][:40]!r}")
    if got != TIES.get(case, []):
        fail(case, f"audit.json ties {got}, want {TIES.get(case, [])}")


def check_manifest(case, tmp, console):
    lines = open(os.path.join(tmp, "manifest.sha256"), encoding="utf-8").read().splitlines()
    names = [line[66:] for line in lines]
    loadrep = open(os.path.join(tmp, "loadrep.out"), encoding="latin-1").read()
    read = [os.path.normpath(p) for p in re.findall(r'^\(Reading file "([^"]*)"\.\.\.\)', loadrep, re.M)]
    reports = sorted(f for f in os.listdir(tmp) if f.endswith((".out", ".json", ".csv")))
    for name in read + reports:
        if name not in names:
            fail(case, f"manifest.sha256 does not name {name}")
    if "manifest.sha256" in names or len(set(names)) != len(names):
        fail(case, f"manifest.sha256 names {names}")
    check = subprocess.run(["sha256sum", "--strict", "-c", "manifest.sha256"], cwd=tmp, capture_output=True)
    if check.returncode != 0:
        fail(case, f"sha256sum -c: {check.stdout.decode()} {check.stderr.decode()}")
    ours = subprocess.run([console, "--check-manifest", tmp], capture_output=True)
    if ours.returncode != 0:
        fail(case, f"--check-manifest of an untouched folder: {ours.returncode} {ours.stdout.decode()}")
    with open(os.path.join(tmp, "results.json"), "a") as f:
        f.write(" ")
    ours = subprocess.run([console, "--check-manifest", tmp], capture_output=True)
    if ours.returncode != 6 or b"results.json: FAILED\n" not in ours.stdout:
        fail(case, f"--check-manifest of a changed results.json: {ours.returncode} {ours.stdout.decode()}")


def run_case(console, source, case):
    with tempfile.TemporaryDirectory(prefix="quorvane-results-") as tmp:
        golden_run.count(console, source, tmp)
        election = open(os.path.join(tmp, "election.out"), encoding="latin-1").read()
        first = re.search(r"^(COUNT|STAGE) 1 -- ", election, re.M)
        word = first.group(1) if first else "ROUND"
        report = parse_rounds(election, word)
        fractional = "Surplus Transfers:  Fractional" in election
        tolerance = 0.00005 if fractional else 0.5
        for name in ("results.json", "results.csv", "audit.json", "manifest.sha256"):
            if not os.path.exists(os.path.join(tmp, name)):
                fail(case, f"{name} was not written")
                return
        doc = check_json(case, open(os.path.join(tmp, "results.json"), encoding="utf-8").read(), report, tolerance)
        check_csv(case, open(os.path.join(tmp, "results.csv"), "rb").read(), report, word.capitalize(), doc, tolerance)
        check_audit(case, tmp, election, doc)
        check_manifest(case, tmp, console)


def check_large_count(console):
    """A count whose transfer report runs to several megabytes, written in many blocks: its
    manifest must still be what sha256sum computes, and a byte changed in the middle of a large
    report must be caught."""
    case = "large count"
    rng = random.Random(2027)
    names = "ABCDEFG"
    lines = [".TITLE A count of 120,000 ballots\n.ELECT 2\n"]
    lines += [f'.CANDIDATE {c}, "Candidate {c}"\n' for c in names]
    for i in range(1, 120001):
        ranked = rng.sample(names, rng.randint(1, 5))
        lines.append(f"{i}) {', '.join(ranked)}\n")
    with tempfile.TemporaryDirectory(prefix="quorvane-results-") as tmp:
        with open(os.path.join(tmp, "election.in"), "w") as f:
            f.write("".join(lines))
        env = dict(os.environ, SOURCE_DATE_EPOCH="914239440", TZ="UTC")
        subprocess.run([console, "election.in"], cwd=tmp, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, env=env)
        transfer = os.path.join(tmp, "transfer.out")
        size = os.path.getsize(transfer) if os.path.exists(transfer) else 0
        if size < 3 * 1048576:
            fail(case, f"transfer.out holds {size} bytes, too few to span several blocks")
            return
        with open(transfer, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        if f"{digest}  transfer.out\n" not in open(os.path.join(tmp, "manifest.sha256")).read():
            fail(case, f"manifest.sha256 does not give transfer.out as {digest}")
        with open(transfer, "r+b") as f:
            f.seek(size // 2)
            byte = f.read(1)
            f.seek(size // 2)
            f.write(b"#" if byte != b"#" else b"*")
        ours = subprocess.run([console, "--check-manifest", tmp], capture_output=True)
        if ours.returncode != 6 or b"transfer.out: FAILED\n" not in ours.stdout:
            fail(case, f"--check-manifest of a changed transfer.out: {ours.returncode} {ours.stdout.decode()}")
        with open(transfer, "r+b") as f:
            f.seek(size // 2)
            f.write(byte)
        check_manifest(case, tmp, console)


def main():
    console, golden = sys.argv[1], sys.argv[2]
    cases = []
    for case in sorted(os.listdir(golden)):
        out = os.path.join(golden, case, "expected", "election.out")
        if os.path.exists(out) and " 1 -- Tally of 1st place votes" in open(out, encoding="latin-1").read():
            cases.append(case)
    if len(cases) < 20:
        failures.append(f"only {len(cases)} counting golden cases found")
    for case in cases:
        run_case(console, os.path.join(golden, case), case)
    check_large_count(console)
    for f in failures:
        print(f)
    print(f"{len(cases)} golden counts checked, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
