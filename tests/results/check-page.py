#!/usr/bin/env python3
"""results.html against election.out, and in a real browser.

  check-page.py CONSOLE GOLDEN_DIR DATA_DIR SHOT_DIR

Every golden count is run again in a temporary folder; its page is parsed and held to the
election.out of the same run: one bar group per round, the winners in the order election.out
declares them, and in the round table every candidate's and the exhausted pile's total of every
round exactly as election.out prints it. Nothing may load from outside the page and no script
may be in it. Then a few pages are loaded from their files in headless Chromium: the DOM it
builds must hold the same winners, rows and bar groups, the names of DATA_DIR/escaped-names.in
(markup in names and titles) must stay text, at phone widths the page must be no wider than the
screen (charts and tables scroll inside their own boxes; DATA_DIR/long-words.in holds names and
a title that no line can hold whole), and the screenshots (desktop and phone widths) are written
into SHOT_DIR.
"""
import html.parser
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ beside the sources
from golden_run import ENV, count

failures = []


def fail(case, text):
    failures.append(f"{case}: {text}")


class Dom(html.parser.HTMLParser):
    """The parts of the page the checks read."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack = []
        self.tags = []           # (tag, attrs) of every element
        self.winners = []
        self.bar_groups = []     # data-round of every g.round-bars
        self.table = []          # rows of #round-table tbody: [row header, cell texts...]
        self.title = ""
        self.h1 = ""
        self.tie_text = ""
        self._cell = None
        self._row = None

    def classes(self, attrs):
        return dict(attrs).get("class", "").split()

    def inside(self, tag, cls=None, ident=None):
        for t, a in self.stack:
            if t == tag and (cls is None or cls in self.classes(a)) and (ident is None or dict(a).get("id") == ident):
                return True
        return False

    def handle_starttag(self, tag, attrs):
        void = tag in ("meta", "br", "img", "link", "input", "hr")
        self.tags.append((tag, attrs))
        if tag == "g" and "round-bars" in self.classes(attrs):
            self.bar_groups.append(dict(attrs).get("data-round"))
        if tag == "tr" and self.inside("table", ident="round-table") and self.inside("tbody"):
            self._row = []
        if tag in ("td", "th") and self._row is not None:
            self._cell = ""
        if tag == "li" and self.inside("ol", ident="winners") and "winner" in self.classes(attrs):
            self.winners.append("")
        if not void:
            self.stack.append((tag, attrs))

    def handle_startendtag(self, tag, attrs):
        self.tags.append((tag, attrs))
        if tag == "g" and "round-bars" in self.classes(attrs):
            self.bar_groups.append(dict(attrs).get("data-round"))

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self._cell is not None and self._row is not None:
            self._row.append(self._cell)
            self._cell = None
        if tag == "tr" and self._row is not None:
            self.table.append(self._row)
            self._row = None
        while self.stack:
            t, _ = self.stack.pop()
            if t == tag:
                break

    def handle_data(self, data):
        if not self.stack:
            return
        tag, attrs = self.stack[-1]
        if tag == "title" and self.inside("head"):
            self.title += data
        if self.inside("h1"):
            self.h1 += data
        if self.inside("section", ident="ties"):
            self.tie_text += data
        # The first text of a cell is its total; the change and the status follow in spans.
        if self._cell is not None and tag in ("td", "th"):
            self._cell += data
        if self.winners and tag == "span" and "name" in self.classes(attrs) and self.inside("ol", ident="winners"):
            self.winners[-1] += data


def parse(text):
    dom = Dom()
    dom.feed(text)
    dom.close()
    return dom


ROUND_HEAD = re.compile(r"^(?:ROUND|COUNT|STAGE) (\d+) -- ")
ROW = re.compile(r"^  (.{23})  +([+-]?\d+(?:\.\d+)?) +(-?\d+(?:\.\d+)?)   (.*)$")
EXHAUSTED = re.compile(r"^  EXHAUSTED BALLOTS +([+-]?\d+(?:\.\d+)?) +(-?\d+(?:\.\d+)?)")


def report_rounds(election_out):
    """{round: {name (23 columns at most): total}} and the winners in order of election: the
    last round's rows marked ELECTED, which the report lists by the round that elected them
    and within a round in the order of election."""
    rounds = {}
    elected = {}
    current = None
    for line in election_out.splitlines():
        m = ROUND_HEAD.match(line)
        if m:
            current = rounds.setdefault(int(m.group(1)), {})
            elected[int(m.group(1))] = []
            continue
        if current is None:
            continue
        m = EXHAUSTED.match(line)
        if m:
            current["\0exhausted"] = m.group(2)
            continue
        m = ROW.match(line)
        if m and not line.startswith("  CANDIDATE") and not line.startswith("  TOTALS"):
            current[m.group(1).rstrip()] = m.group(3)
            if m.group(4).startswith("ELECTED"):
                elected[max(elected)].append(m.group(1).rstrip())
    return rounds, elected[max(elected)] if elected else []


def check_no_outside(case, dom, text):
    for tag, attrs in dom.tags:
        if tag in ("script", "iframe", "object", "embed", "link", "img"):
            fail(case, f"the page holds a <{tag}>")
        for name, value in attrs:
            if name.startswith("on"):
                fail(case, f"<{tag}> has an event handler {name}")
            if name in ("src", "href") or (name == "xlink:href"):
                fail(case, f"<{tag}> refers to {value}")
    if re.search(r"url\(|@import", text):
        fail(case, "the style loads something")


# The remarks of election.out's last round that elect or defeat the candidates left, and the
# note the page's Result column gives those candidates instead.
REST_NOTES = (
    (("are declared ELECTED this round", "ELECTED because s/he is the only candidate left"),
     "elected", "(the candidates left fill the open seats)"),
    (("The rest of the candidates are DEFEATED because",), "defeated", "(the seats are filled)"),
)


def check_rest_notes(case, dom, election_out, last):
    """A Result cell bears a note exactly when election.out's last round declares the
    candidates left elected (or defeated), and only for candidates it decided in that round."""
    tail = election_out[election_out.rfind(f" {last} -- "):]
    for remarks, word, note in REST_NOTES:
        noted = [row for row in dom.table if row[-1].strip().endswith(note)]
        if any(r in tail for r in remarks):
            if not noted:
                fail(case, f"election.out's last round has the candidates left {word}; no Result says {note}")
        elif noted:
            fail(case, f"{[row[0] for row in noted]} say {note}, election.out's last round does not")
        for row in noted:
            if not re.match(rf"{word} in \w+ {last} \(", row[-1].strip()):
                fail(case, f"{row[0]!r}: {row[-1]!r} is not {word} in the last round, {last}")


def check_threshold_rule(case, text, election_out):
    """The rules section works the threshold out with election.out's seats, singular for one."""
    m = re.search(r"^Electing (\d+) candidates?\.$", election_out, re.M)
    if m is None:
        return
    seats = int(m.group(1))
    want = f" and s = {seats} {'seat' if seats == 1 else 'seats'}</dd>"
    if want not in text:
        fail(case, f"the threshold's rule does not end {want!r}")


def check_against_report(case, dom, election_out):
    rounds, declared = report_rounds(election_out)
    if not rounds:
        return
    check_rest_notes(case, dom, election_out, max(rounds))
    want = [str(r) for r in sorted(rounds)]
    if dom.bar_groups != want:
        fail(case, f"bar groups {dom.bar_groups}, election.out has rounds {want}")
    if [w[:23] for w in dom.winners] != [d[:23] for d in declared]:
        fail(case, f"winners {dom.winners}, election.out declares {declared}")
    body = {row[0].strip(): row[1:] for row in dom.table}
    for number, rows in rounds.items():
        for name, total in rows.items():
            key = "Exhausted ballots" if name == "\0exhausted" else None
            if key is None:
                keys = [k for k in body if k[:23].rstrip() == name]
                if len(keys) != 1:
                    fail(case, f"round {number}: {name!r} is in {len(keys)} rows of the table")
                    continue
                key = keys[0]
            cells = body.get(key)
            if cells is None or len(cells) < number:
                fail(case, f"round {number}: no cell for {key!r}")
                continue
            got = re.match(r"\s*(-?[\d.]+)", cells[number - 1])
            if got is None or got.group(1) != total:
                fail(case, f"round {number}: {key!r} shows {cells[number - 1]!r}, election.out {total}")
    candidates = sum(1 for k in body if k not in ("Exhausted ballots", "Total"))
    names = {n for r in rounds.values() for n in r if n != "\0exhausted"}
    if candidates != len(names):
        fail(case, f"{candidates} candidate rows, election.out names {len(names)} candidates")


def read(path, errors="strict"):
    """The page must be valid UTF-8; a report holds the election file's bytes as they were."""
    with open(path, encoding="utf-8", errors=errors) as f:
        return f.read()


def chromium(args, profile):
    command = ["chromium", "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
               "--disable-component-update", "--disable-sync", "--hide-scrollbars", f"--user-data-dir={profile}"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")  # the sandbox refuses to run as root
    return subprocess.run(command + args, capture_output=True, timeout=120, env=dict(ENV, HOME=profile))


# Headless Chromium lays a page out no narrower than 500 pixels, whatever the window, so the page
# is shown at a phone's width in a frame of that width. The frame's page is measured by the
# script of the frame's holder (the page itself holds none), which writes what it found into
# its own document for --dump-dom.
PHONE_WIDTHS = (390, 320)


def phone_frame(folder, page, width, measure):
    holder = os.path.join(folder, f"phone-{width}.html")
    script = ""
    if measure:
        script = """<pre id="measure"></pre>
<script>
var frame = document.getElementById("page");
frame.onload = function () {
  var root = frame.contentDocument.documentElement;
  document.getElementById("measure").textContent =
    "document " + root.scrollWidth + " view " + root.clientWidth;
};
</script>"""
    with open(holder, "w", encoding="utf-8") as f:
        f.write(f"""<!DOCTYPE html><html><body style="margin:0">
<iframe id="page" src="file://{page}" style="width:{width}px;height:2400px;border:0"></iframe>
{script}</body></html>""")
    return "file://" + holder


def check_phone_widths(case, folder, page, profile):
    for width in PHONE_WIDTHS:
        url = phone_frame(folder, page, width, True)
        run = chromium(["--allow-file-access-from-files", "--virtual-time-budget=5000", "--dump-dom", url],
                       profile + f"-measure-{width}")
        found = re.search(r'<pre id="measure">document (\d+) view (\d+)</pre>', run.stdout.decode("utf-8", "replace"))
        if run.returncode != 0 or found is None:
            fail(case, f"the page could not be measured at {width} pixels: {run.stderr.decode(errors='replace')[-400:]}")
            continue
        document, view = int(found.group(1)), int(found.group(2))
        if view != width:
            fail(case, f"the frame of {width} pixels shows the page {view} pixels wide")
        if document > view:
            fail(case, f"at {width} pixels the page is {document} pixels wide: it scrolls sideways")


# The pages loaded in the browser; the tie cases also say how their tie must read.
BROWSER_CASES = [
    ("count-cambridge", "golden", None),
    ("count-tie-by-lot", "golden", "By lot: the generator, seeded with"),
    ("count-tie-operator", "golden", "By the operator: it chose"),
    ("count-tie-previous-round", "golden", "By the earlier rounds: it chose"),
    ("escaped-names", "data", None),
    ("long-words", "data", None),
]


def main():
    console, golden, data, shots = (os.path.abspath(a) for a in sys.argv[1:5])
    os.makedirs(shots, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        checked = 0
        for case in sorted(os.listdir(golden)):
            expected = os.path.join(golden, case, "expected", "election.out")
            if not os.path.exists(expected) or not re.search(r"^(?:ROUND|COUNT|STAGE) 1 -- ", read(expected, "replace"), re.M):
                continue
            folder = os.path.join(tmp, case)
            os.mkdir(folder)
            count(console, os.path.join(golden, case), folder)
            page = os.path.join(folder, "results.html")
            if not os.path.exists(page):
                fail(case, "no results.html")
                continue
            text = read(page)
            dom = parse(text)
            check_no_outside(case, dom, text)
            election_out = read(os.path.join(folder, "election.out"), "replace")
            check_against_report(case, dom, election_out)
            check_threshold_rule(case, text, election_out)
            checked += 1
        if checked < 20:
            fail("golden", f"only {checked} counted cases found")

        if shutil.which("chromium") is None:
            fail("chromium", "chromium is not installed (scripts/setup.sh installs it)")
        else:
            for case, where, tie in BROWSER_CASES:
                folder = os.path.join(tmp, "browser-" + case)
                os.mkdir(folder)
                source = os.path.join(golden, case) if where == "golden" else os.path.join(data, case + ".in")
                count(console, source, folder)
                page = os.path.join(folder, "results.html")
                url = "file://" + page
                profile = os.path.join(tmp, "profile-" + case)
                run = chromium(["--dump-dom", url], profile)
                if run.returncode != 0:
                    fail(case, f"chromium --dump-dom failed: {run.stderr.decode(errors='replace')[-400:]}")
                    continue
                dom = parse(run.stdout.decode("utf-8"))
                mine = parse(read(page))
                if not dom.winners or dom.winners != mine.winners:
                    fail(case, f"browser winners {dom.winners}, page {mine.winners}")
                if not dom.bar_groups or dom.bar_groups != mine.bar_groups:
                    fail(case, f"browser bar groups {dom.bar_groups}, page {mine.bar_groups}")
                if len(dom.table) < 3 or dom.table != mine.table:
                    fail(case, f"browser table rows {len(dom.table)}, page {len(mine.table)}")
                check_no_outside(case, dom, "")
                check_against_report(case, dom, read(os.path.join(folder, "election.out"), "replace"))
                if tie is not None and tie not in dom.tie_text:
                    fail(case, f"the ties section does not say {tie!r}: {dom.tie_text[:300]!r}")
                if case == "escaped-names":
                    if dom.winners != ["<script>alert(1)</script>"]:
                        fail(case, f"the name with markup reads {dom.winners}")
                    if dom.h1 != '<b>Board</b> & "Council" \ufffdlection':
                        fail(case, f"the title reads {dom.h1!r}")
                    if any(tag in ("b", "i", "script") for tag, _ in dom.tags):
                        fail(case, "markup of a name became an element")
                check_phone_widths(case, folder, page, profile)
                phone = phone_frame(folder, page, PHONE_WIDTHS[0], False)
                for label, size, shown in (("desktop", "1000,2400", url), ("phone", f"{PHONE_WIDTHS[0]},2400", phone)):
                    shot = os.path.join(shots, f"results-{case}-{label}.png")
                    if os.path.exists(shot):
                        os.remove(shot)
                    run = chromium([f"--window-size={size}", f"--screenshot={shot}", shown], profile + "-" + label)
                    if run.returncode != 0 or not os.path.exists(shot):
                        fail(case, f"no {label} screenshot: {run.stderr.decode(errors='replace')[-400:]}")
                        continue
                    with open(shot, "rb") as f:
                        png = f.read()
                    if not png.startswith(b"\x89PNG") or len(png) < 10000:
                        fail(case, f"the {label} screenshot is not a picture of the page ({len(png)} bytes)")
    for f in failures:
        print(f)
    if failures:
        print(f"{len(failures)} failures")
        return 1
    print("results.html: every golden count agrees with election.out; the browser reads the pages alike")
    return 0


if __name__ == "__main__":
    sys.exit(main())
