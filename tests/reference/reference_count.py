#!/usr/bin/env python3
"""Independent model of loading and counting an election file, in exact rational arithmetic.

It reads the subset of the election language that the differential check writes (titles,
candidates, exclusions, seats, surplus, threshold, ties, presets, early drop, duplicate rules,
default ballot lines) and counts it round by round, producing what election.out and
transfer.out must show: each round's heading, rows in display order, remarks and moved ballots.
"""

import functools
import re
import sys
from fractions import Fraction

EXCLUDED, DEFEATED, CONTINUING, ELECTED = 0, 1, 2, 3
CAND_NULL, CAND_EXHAUSTED, CAND_INVALID, CAND_NOTA = 0, 1, 2, 3

R_NONE, R_THRESHOLD, R_LOWEST, R_TIE_LOST, R_REST_ELECTED, R_REST_DEFEATED = 0, 1, 2, 3, 4, 5
R_EARLY_DROP, R_EXCLUDED, R_BATCH, R_EARLY_DROP_TIED = 6, 7, 8, 9
R_UNDECLARED_WRITE_IN = 10

KW_NYC, KW_CAMBRIDGE, KW_SCOTLAND = 56, 57, 135
TIE_LOT, TIE_HUMAN, TIE_PREVIOUS = 52, 53, 55
TIE_CANDIDATE_ORDER, TIE_RANDOM_SEED, TIE_GIVEN_ORDER = 100, 101, 102
KEYWORDS = {
    "ASCENDING": 47, "AVOID-EXHAUSTED-BALLOTS": 33, "BALLOT-ID-ALPHA": 38,
    "BALLOT-ID-NUMERIC": 39, "BALLOT-TOP-ALPHA": 40, "BALLOT-VALUE": 41, "CAMBRIDGE": 57,
    "CAND-IDS-NUM-RANKED": 42, "RANKINGS-NUMERIC": 42, "RANKINGS-ALPHA": 43, "CANDIDATE#": 50,
    "DROOP": 27, "DUPLICATES": 49, "EVERY-NTH-CAMBRIDGE": 34, "FRACTIONAL": 29, "HARE": 28,
    "BY-HUMAN": 53, "IGNORE-FIELD": 45, "LESS-THAN": 51, "NEW-YORK-CITY": 56,
    "NO-DUPLICATES": 48, "OFF": 59, "ON": 58, "PRECINCT-NUM-ALPHA": 44, "PREVIOUS-ROUND": 55,
    "RANDOM": 30, "BY-LOT-COMPUTER": 52, "SIMUL-XFER-WINNERS": 36,
    "DON'T-SIMUL-XFER-WINNERS": 37, "SORT-ORDER": 46, "STOP-ON-THRESHOLD": 35,
    "CANDIDATE-ORDER": 100, "RANDOM-SEED": 101, "GIVEN-ORDER": 102,
    "ELECTION": 133, "LARGEST": 134, "SCOTLAND": 135,
}
BLANKS = " \t\n\v\f\r"


class LoadError(Exception):
    pass


def keyword(word):
    if word is None or word.strip(BLANKS) == "":
        return 0
    return KEYWORDS.get(word.upper(), 1)


def tokens(text, seps):
    """Tokens of a line: separators before a token are skipped, a token ends at a separator."""
    out, cur, inside = [], [], False
    for ch in text:
        if ch in seps:
            if inside:
                out.append("".join(cur))
                cur, inside = [], False
        else:
            cur.append(ch)
            inside = True
    if inside:
        out.append("".join(cur))
    return out


def decimal_prefix(text):
    t = text.lstrip(BLANKS)
    sign, i = 1, 0
    if t[:1] in "+-" and t:
        sign = -1 if t[0] == "-" else 1
        i = 1
    j = i
    while j < len(t) and t[j].isdigit():
        j += 1
    return sign * int(t[i:j]) if j > i else 0


class Candidate:
    def __init__(self, index, code, name, ctype):
        self.index = index
        self.code = code
        self.name = name
        self.type = ctype
        self.votes = Fraction(0)
        self.pile = []
        self.status = CONTINUING
        self.statusRound = 0
        self.electionOrder = 0
        self.reason = R_NONE
        self.transferred = False
        self.lowerSum = Fraction(0)
        self.lowerCount = 0
        self.undeclared = False  # .UNDECLARED-WRITE-IN: can never be elected
        self.keeps = False  # a winner who goes on taking ballots (.CONTINUE-UNTIL-TWO)

    @property
    def real(self):
        return self.type == 4


class Ballot:
    def __init__(self, bid, rankings):
        self.id = bid
        self.rankings = rankings  # list of (index, tied), ended by (0, False)
        self.value = Fraction(1)
        self.position = 0
        self.holder = rankings[0][0]
        self.parts = []
        self.parent = None
        self.is_part = False
        self.promoted = False
        self.invalid = False
        self.passTag = 0


class Rules:
    def __init__(self):
        self.numToElect = 1
        self.surplusFractional = 1
        self.simultaneousWinners = 0
        self.everyNthCambridge = 0
        self.lastReceivedRandom = 0
        self.avoidExhausted = 0
        self.stopOnThreshold = 0
        self.hareThreshold = 0
        self.fractionalThreshold = 0
        self.duplicatesAllowed = 1
        self.duplicatesMustResolve = 0
        self.duplicatesSkipped = 0
        self.compliance = 0
        self.initialDrop = 0
        self.batchElimination = 1
        self.tieMethodsDefault = 1
        self.tieMethods = [TIE_PREVIOUS, TIE_HUMAN] + [0] * 8
        self.tieSeed = 0
        self.tieOrder = []  # candidate indices of .TIE-ORDER, first to last
        self.quotaWord = "threshold"
        self.roundWord = "round"
        self.sorted = 0
        self.doubleEntry = 1
        # the ballot rules; None until their directive is read
        self.overvote = None        # "SPLIT", "EXHAUST", "SKIP-RANK", "EXHAUST-IF-SEVERAL-CONTINUING"
        self.skippedRankings = None  # a number (UNLIMITED: a very large one)
        self.repeated = None        # "SKIP", "EXHAUST"
        self.maxRankings = None
        self.largestSurplusFirst = 0  # .SURPLUS-ORDER LARGEST
        self.decimals = None  # .DECIMALS: surplus values cut to this many places
        self.endWhenFilled = 0
        # .THRESHOLD DROOP FRACTIONAL: more than votes / (seats + 1)
        self.droopFractional = 0
        # .THRESHOLD CONTINUING-MAJORITY: more than half of what the candidates still in the
        # count hold, worked out anew at every round's decision
        self.continuingMajority = 0
        # .CONTINUE-UNTIL-TWO: a one-seat count goes on after its winner until two are left
        self.continueUntilTwo = 0

    def ballot_rules_given(self):
        return (self.overvote, self.skippedRankings, self.repeated, self.maxRankings) != (
            None, None, None, None)


def compare_ids(a, b):
    a, b = a.lower().encode("latin-1"), b.lower().encode("latin-1")
    return (a > b) - (a < b)


class Election:
    """One loaded election and its count. With extended set, every sum, product and quotient
    is rounded to the nearest real with a 64-bit significand, as the engine's reals are."""

    def __init__(self, extended=False):
        self.R = to_extended if extended else (lambda x: x)
        self.rules = Rules()
        self.ballotFormat = [39, 42, -1]
        self.cands = [Candidate(0, "NULL_CANDIDATE", "NULL_CANDIDATE", 0),
                      Candidate(1, "EXHAUSTED BALLOTS", "EXHAUSTED BALLOTS", 1),
                      Candidate(2, "INVALID BALLOTS", "INVALID BALLOTS", 2),
                      Candidate(3, '"NONE OF THE ABOVE"', '"NONE OF THE ABOVE"', 3)]
        self.ballots = []
        self.validCount = 0
        self.invalidCount = 0
        self.totalValue = Fraction(0)
        self.numExcluded = 0
        self.numElected = 0
        self.numDefeated = 0
        self.numContinuing = 0
        self.threshold = Fraction(0)
        # True when the threshold is "more than" self.threshold: a total equal to it falls short
        self.strict = False
        self.continuing_votes = None  # of the round being decided, under a continuing majority
        self.electedThisRound = 0
        self.stopRequested = False
        self.rounds = []  # closed round records
        self.actionText = ""
        self.transfer_rounds = []  # (round, [lines], count)
        self.cur_lines = None
        self.early_drop_note = False
        self.group_memory = {}
        self.end_state = None

    # ----- loading -----------------------------------------------------------------------
    def find_code(self, code):
        for c in self.cands[4:]:
            if c.code.lower() == code.lower():
                return c
        return None

    def load_text(self, text):
        for line in text.split("\n"):
            line = line.lstrip(BLANKS)
            if line == "" or line.startswith("#"):
                continue
            if line.startswith("."):
                self.directive(line)
            else:
                self.add_ballot_line(line)
        if self.totalValue == 0:
            raise LoadError("no valid ballots")
        self.numContinuing = len(self.cands) - 4 - self.numExcluded
        self.threshold, self.strict = self.compute_threshold()
        self.first_threshold = (self.threshold, self.strict)

    def directive(self, line):
        words = line.split()
        word = words[0].upper()
        args = words[1:]
        rest = line[len(words[0]) + 1:] if len(line) > len(words[0]) else ""
        r = self.rules
        if word == ".TITLE":
            return
        if word in (".CANDIDATE", ".WRITE-IN"):
            pieces = [p for p in rest.split(",") if p != ""]
            quoted = [p for p in rest.split('"') if p != ""]
            if not pieces or len(quoted) < 2:
                raise LoadError("bad candidate " + rest)
            code, name = pieces[0], quoted[1]
            if self.find_code(code) is None:
                self.cands.append(Candidate(len(self.cands), code, name, 4))
            return
        if word == ".UNDECLARED-WRITE-IN":
            pieces = [p for p in rest.split(",") if p != ""]
            quoted = [p for p in rest.split('"') if p != ""]
            if not pieces or len(quoted) < 2 or self.find_code(pieces[0]) is not None:
                raise LoadError("bad write-in " + rest)
            c = Candidate(len(self.cands), pieces[0], quoted[1], 4)
            c.undeclared = True
            self.cands.append(c)
            return
        if word == ".BALLOT-FORMAT-FIELDS":
            # only layouts with codes as rankings are modelled
            self.ballotFormat = [keyword(a) for a in args[:20]] + [-1]
            if 42 in self.ballotFormat or 41 in self.ballotFormat and not r.surplusFractional:
                raise LoadError("layout not modelled")
            return
        if word == ".ELECT":
            r.numToElect = decimal_prefix(args[0])
            if r.numToElect > 1 and (r.continuingMajority or r.continueUntilTwo):
                raise LoadError("one-seat rule and %d seats" % r.numToElect)
            return
        if word == ".CONTINUE-UNTIL-TWO":
            if args:
                raise LoadError("word after .CONTINUE-UNTIL-TWO")
            if r.numToElect > 1:
                raise LoadError("one-seat rule and %d seats" % r.numToElect)
            r.continueUntilTwo = 1
            return
        if word == ".OVERVOTE":
            if not args or args[0].upper() not in (
                    "SPLIT", "EXHAUST", "SKIP-RANK", "EXHAUST-IF-SEVERAL-CONTINUING"):
                raise LoadError("overvote word")
            r.overvote = args[0].upper()
            return
        if word == ".SKIPPED-RANKINGS":
            r.skippedRankings = 10 ** 9 if args[0].upper() == "UNLIMITED" else int(args[0])
            return
        if word == ".REPEATED-CANDIDATE":
            r.repeated = args[0].upper()
            return
        if word == ".MAX-RANKINGS":
            r.maxRankings = int(args[0])
            return
        if word == ".EXCLUDE-CANDIDATE":
            c = self.find_code(args[0])
            if c is None:
                raise LoadError("unknown " + args[0])
            if c.status != EXCLUDED:
                self.numExcluded += 1
            c.status, c.statusRound, c.electionOrder, c.reason = EXCLUDED, 0, 0, R_EXCLUDED
            c.transferred = True
            return
        if word == ".SURPLUS":
            k = [keyword(a) for a in args]
            if not k or k[0] == 29:
                r.surplusFractional = 1
                for code in k[1:]:
                    if code == 36:
                        r.simultaneousWinners = 1
                    elif code == 37:
                        r.simultaneousWinners = 0
                    else:
                        raise LoadError("surplus word")
            elif k[0] == 30:
                r.surplusFractional = 0
                for code in k[1:]:
                    if code == 33:
                        r.avoidExhausted = 1
                    elif code == 34:
                        r.everyNthCambridge = 1
                    elif code == 35:
                        r.stopOnThreshold = 1
                    else:
                        raise LoadError("surplus word")
            else:
                raise LoadError("surplus word")
            return
        if word == ".THRESHOLD":
            k = [keyword(a) for a in args]
            if args and args[0].upper() == "CONTINUING-MAJORITY":
                if r.numToElect > 1:
                    raise LoadError("one-seat rule and %d seats" % r.numToElect)
                r.hareThreshold = r.droopFractional = 0
                r.continuingMajority = 1
                return
            r.continuingMajority = 0
            r.droopFractional = 0
            if not k or k[0] == 27:
                r.hareThreshold = 0
                r.droopFractional = 1 if len(k) > 1 and k[1] == 29 else 0
            elif k[0] == 28:
                r.hareThreshold = 1
                if len(k) > 1 and k[1] == 29:
                    r.fractionalThreshold = 1
            else:
                raise LoadError("threshold word")
            return
        if word == ".TIES":
            if r.tieMethodsDefault:
                r.tieMethodsDefault = 0
                r.tieMethods = [0] * 10
            i = 0
            words = list(args)
            while words and i < 10:
                r.tieMethods[i] = keyword(words.pop(0))
                if r.tieMethods[i] == TIE_RANDOM_SEED:
                    if not words or not re.fullmatch(r"[+]?[0-9]+", words[0]) \
                            or int(words[0]) > 2147483647:
                        raise LoadError("tie seed")
                    r.tieSeed = int(words.pop(0))
                i += 1
            return
        if word == ".BATCH-ELIMINATION":
            k = keyword(args[0]) if args else 0
            if k not in (58, 59):
                raise LoadError("batch word")
            r.batchElimination = 1 if k == 58 else 0
            return
        if word == ".STOP-ON-THRESHOLD":
            k = keyword(args[0]) if args else 0
            if k not in (58, 59):
                raise LoadError("stop-on-threshold word")
            r.stopOnThreshold = 1 if k == 58 else 0
            return
        if word == ".SURPLUS-ORDER":
            k = keyword(args[0]) if args else 0
            if k not in (133, 134):
                raise LoadError("surplus order word")
            r.largestSurplusFirst = 1 if k == 134 else 0
            return
        if word == ".END-WHEN-FILLED":
            k = keyword(args[0]) if args else 0
            if k not in (0, 58, 59) or len(args) > 1:
                raise LoadError("end when filled word")
            r.endWhenFilled = 0 if k == 59 else 1
            return
        if word == ".TIE-ORDER":
            order = []
            for a in args:
                c = self.find_code(a)
                if c is None or c.index in order:
                    raise LoadError("tie order")
                order.append(c.index)
            if not order:
                raise LoadError("tie order")
            r.tieOrder = order
            return
        if word == ".INITIAL-DROP":
            if args and keyword(args[0]) == 51:
                r.initialDrop = decimal_prefix(args[1]) if len(args) > 1 else 0
            return
        if word == ".VALID-BALLOTS":
            k = keyword(args[0]) if args else 0
            if k == 48:
                r.duplicatesAllowed = 0
            elif k == 49:
                r.duplicatesAllowed = 1
            else:
                raise LoadError("valid-ballots word")
            return
        if word == ".COMPLY-WITH":
            k = keyword(args[0]) if args else 0
            # every preset counts to its own threshold
            r.droopFractional = r.continuingMajority = 0
            if k == KW_NYC:
                r.compliance = KW_NYC
                r.avoidExhausted = r.stopOnThreshold = 1
                r.hareThreshold = r.fractionalThreshold = r.surplusFractional = 0
                r.lastReceivedRandom = 1
                r.batchElimination = 1
                r.duplicatesMustResolve = 1
                r.sorted = 1
                r.doubleEntry = 1
            elif k == KW_CAMBRIDGE:
                r.compliance = KW_CAMBRIDGE
                r.avoidExhausted = r.stopOnThreshold = 1
                r.hareThreshold = r.fractionalThreshold = r.surplusFractional = 0
                r.lastReceivedRandom = 0
                r.batchElimination = 0
                r.initialDrop = 50
                r.everyNthCambridge = 1
                r.duplicatesMustResolve = 0
                r.duplicatesSkipped = 1
                r.quotaWord, r.roundWord = "quota", "count"
                r.doubleEntry = 0
            elif k == KW_SCOTLAND:
                r.compliance = KW_SCOTLAND
                r.avoidExhausted = r.stopOnThreshold = 0
                r.hareThreshold = r.fractionalThreshold = 0
                r.surplusFractional = 1
                r.simultaneousWinners = 0
                r.lastReceivedRandom = r.everyNthCambridge = 0
                r.batchElimination = 0
                r.initialDrop = 0
                r.duplicatesMustResolve = r.duplicatesSkipped = 0
                r.decimals = 5
                r.largestSurplusFirst = 1
                r.endWhenFilled = 1
                r.quotaWord, r.roundWord = "quota", "stage"
            else:
                raise LoadError("comply word")
            return
        if word == ".DECIMALS":
            if len(args) < 1 or not re.fullmatch(r"[+]?[0-9]+", args[0]) or int(args[0]) > 9:
                raise LoadError("decimals word")
            r.decimals = int(args[0])
            return
        if word in (".START-VERIFICATION", ".OFFICE", ".SPECIAL", ".NON-CANDIDATE",
                    ".TEST-RESULTS"):
            return
        raise LoadError("directive not modelled: " + word)

    def skip_group(self, b):
        """Moves past the tied group at the ballot's position; 0 when at the end."""
        rk = b.rankings
        if rk[b.position][0] == 0 and not rk[b.position][1]:
            return 0
        while True:
            while rk[b.position][1]:
                b.position += 1
            if not (rk[b.position][0] == 0):
                b.position += 1
            if not (self.rules.duplicatesSkipped and rk[b.position][0] != 0
                    and rk[b.position][1]):
                break
        return 0 if rk[b.position][0] == 0 else 1

    def add_ballot_line(self, line):
        toks = tokens(line, ",);")
        status = 0
        entries = []
        bid = ""
        value = Fraction(1)
        fields = iter(self.ballotFormat)
        rankings = []
        for i, tok in enumerate(toks):
            kind = next(fields)
            if kind == -1:
                break
            if kind in (38, 39):
                if len(tok) >= 31:
                    raise LoadError("ID too long")
                bid = tok
            elif kind == 41:
                value = Fraction(decimal_prefix(tok))
            elif kind in (42, 43):
                rankings = toks[i:]
                break
        for tok in rankings:
            t = tok.lstrip(BLANKS)
            if t == "" and self.rules.ballot_rules_given():
                entries.append(None)  # a blank ranking, for the ballot rules
                continue
            if t == "":
                status = 10
                break
            while t != "":
                t = t.lstrip(" ")
                end = len(t)
                for ch in " [=":
                    p = t.find(ch)
                    if p >= 0:
                        end = min(end, p)
                word = t[:end]
                c = self.find_code(word)
                if c is None:
                    raise LoadError("unknown candidate " + word)
                entries.append([c.index, False])
                eq = t.find("=", end)
                if eq >= 0:
                    entries[-1][1] = True
                    t = t[eq + 1:]
                else:
                    t = ""
        several = set()
        if status == 0 and entries and entries[-1] is None:
            entries = [e for e in entries if e is not None]  # the mark of an invalid ballot
            status = 10
        if status == 0 and entries and self.rules.ballot_rules_given():
            entries, several, valid = self.ballot_rules(entries)
            if not valid:
                status = 10
        if status == 0:
            if not entries:
                status = 10
            elif entries[0][1] and self.rules.duplicatesMustResolve:
                status = 10
            elif not self.rules.duplicatesAllowed and any(e[1] for e in entries[:-1]):
                status = 10  # NO-DUPLICATES: equal rankings make the ballot invalid
        b = Ballot(bid, [tuple(e) for e in entries] + [(0, False)])
        b.several = several
        b.value = value
        if status == 0 and entries and entries[0][1] and self.rules.duplicatesSkipped:
            if self.skip_group(b) == 0:
                status = 10
        b.invalid = status == 10
        if self.insert(b):
            if b.invalid:
                self.invalidCount += 1
            else:
                self.validCount += 1
                self.totalValue = self.R(self.totalValue + b.value)

    def ballot_rules(self, entries):
        """The rankings the count can reach under .OVERVOTE, .SKIPPED-RANKINGS,
        .REPEATED-CANDIDATE and .MAX-RANKINGS: (entries, positions of the rankings whose
        ballot exhausts when several of them continue, valid)."""
        r = self.rules
        rankings, group = [], []
        for e in entries:
            if e is None:
                if group:
                    rankings.append(group)
                    group = []
                rankings.append(None)
                continue
            group.append(e[0])
            if not e[1]:
                rankings.append(group)
                group = []
        if group:
            rankings.append(group)
        if r.maxRankings is not None:
            rankings = rankings[:r.maxRankings]
        if r.skippedRankings is None and None in rankings:
            kept = []
            for rk in rankings[:rankings.index(None)]:
                kept += [[c, True] for c in rk]
                kept[-1][1] = False
            return kept, set(), False
        out, several, seen, blanks = [], set(), set(), 0
        for rk in rankings:
            if rk is None:
                blanks += 1
                if blanks > r.skippedRankings:
                    break
                continue
            blanks = 0
            names = []
            for c in rk:
                if c not in names:
                    names.append(c)
            again = [c for c in names if c in seen]
            if again and r.repeated == "EXHAUST":
                break
            seen.update(names)
            if r.repeated == "SKIP":
                names = [c for c in names if c not in again]
            if not names:
                continue
            if len(names) > 1:
                if r.overvote == "EXHAUST":
                    break
                if r.overvote == "SKIP-RANK":
                    continue
                if r.overvote == "EXHAUST-IF-SEVERAL-CONTINUING":
                    several.update(range(len(out), len(out) + len(names)))
            out += [[c, True] for c in names]
            out[-1][1] = False
        return out, several, True

    def insert(self, b):
        if not self.rules.sorted:
            self.ballots.append(b)
            return True
        # ID order; an ID already stored is a second keying and is not kept
        lo = 0
        for i, other in enumerate(self.ballots):
            c = compare_ids(b.id, other.id)
            if c == 0 and self.rules.doubleEntry:
                return False
            if c >= 0:
                lo = i + 1
        self.ballots.insert(lo, b)
        return True

    def more_than(self, share, places=None):
        """The least total that is more than share, as (threshold, strict): under whole-ballot
        surpluses the next whole vote; with places, the next figure of that many decimal
        places; otherwise any total above share, which strict marks."""
        if not self.rules.surplusFractional:
            return Fraction(share.numerator // share.denominator + 1), False
        if places is not None:
            scale = 10 ** places
            return Fraction(share.numerator * scale // share.denominator + 1, scale), False
        return share, True

    def reached(self, votes):
        """Whether votes reach the threshold."""
        return votes > self.threshold if self.strict else votes >= self.threshold

    def compute_threshold(self):
        """The threshold and whether it is strict (see more_than)."""
        r = self.rules
        V, S = self.totalValue, r.numToElect
        R = self.R
        if r.continuingMajority:
            return self.more_than(R(V / 2))
        if r.droopFractional and not r.hareThreshold:
            return self.more_than(R(V / (S + 1)), r.decimals)
        return self.whole_threshold(), False

    def whole_threshold(self):
        r = self.rules
        V, S = self.totalValue, r.numToElect
        R = self.R
        D = R(R(V / (S + 1)) + 1) if S >= 0 else Fraction(0)
        Dw = Fraction(int(D))
        H = R(V / S) if S != 0 else Fraction(1)
        Hw = Fraction(int(H))
        hw_ok = Hw != 0
        dw_ok = not (V < S * Dw)
        if not r.surplusFractional:
            if r.hareThreshold:
                t = Hw if (hw_ok or not dw_ok) else Dw
            else:
                t = Dw
            return max(t, Fraction(1))
        if r.hareThreshold and r.fractionalThreshold:
            return H
        if r.hareThreshold and hw_ok:
            return Hw
        return Dw if dw_ok else H

    # ----- words -------------------------------------------------------------------------
    def round_word(self, style):
        w = self.rules.roundWord
        return {0: w.upper(), 1: w.lower(), 2: w[:1].upper() + w[1:].lower()}[style]

    def quota_word_lower(self):
        return self.rules.quotaWord.lower()

    def current_round(self):
        return len(self.rounds) + 1

    # ----- ballots and piles -------------------------------------------------------------
    def continuing_real(self, idx):
        return idx > 3 and self.takes(self.cands[idx])

    def takes(self, c):
        """Whether ballots reaching c stay with c: c is continuing, or a winner kept in."""
        return c.status == CONTINUING or c.keeps

    def collect_group(self, b, pos):
        out = []
        rk = b.rankings
        while True:
            idx, tied = rk[pos]
            if idx == 0:
                break
            if self.continuing_real(idx) and self.cands[idx] not in out:
                out.append(self.cands[idx])
            if not tied:
                break
            pos += 1
        return out

    def find_current_choice(self, b):
        rk = b.rankings
        while rk[b.position][0] != 0 and not self.continuing_real(rk[b.position][0]):
            b.position += 1
        b.holder = rk[b.position][0]
        out = self.collect_group(b, b.position)
        if len(out) > 1 and b.position in getattr(b, "several", ()):
            # an overvote with several candidates continuing exhausts the ballot
            while rk[b.position][0] != 0:
                b.position += 1
            b.holder = 0
            return []
        return out

    def next_group(self, b):
        self.skip_group(b)
        return self.find_current_choice(b)

    def add_ballot(self, b, c):
        c.votes = self.R(c.votes + b.value)
        c.pile.append(b)

    def remove_ballot(self, b, f, c):
        c.votes = self.R(c.votes - self.R(f * b.value))
        b.value = self.R(f * b.value)
        c.pile.remove(b)

    def add_part(self, parent, d, c):
        p = Ballot(parent.id, parent.rankings)
        p.position = parent.position
        p.invalid = parent.invalid
        p.is_part = True
        p.parent = parent
        p.value = self.R(parent.value / d)
        parent.parts.append(p)
        c.votes = self.R(c.votes + p.value)
        c.pile.append(p)
        p.holder = c.index
        return p

    def detach_part(self, parent, part):
        if part in parent.parts:
            i = parent.parts.index(part)
            parent.parts[i] = parent.parts[-1]
            parent.parts.pop()

    def note_receipt(self, c):
        r = self.rules
        # A continuing majority is known only once the round's transfers are done.
        if r.stopOnThreshold and not r.continuingMajority and self.current_round() != 1 \
                and c.real and c.status == CONTINUING and self.numElected < r.numToElect \
                and self.reached(c.votes):
            self.declare_elected(c, self.current_round())

    def move_ballot(self, b, dest, src, f):
        if dest is None or dest.index == CAND_NULL:
            dest = self.cands[CAND_EXHAUSTED]
        self.remove_ballot(b, f, src)
        self.add_ballot(b, dest)
        self.note_receipt(dest)
        self.cur_lines.append("%s: %s -> %s " % (b.id, src.name, dest.name))
        return 1

    # ----- elections and defeats ---------------------------------------------------------
    def set_status(self, c, status, rnd, reason, order):
        c.status, c.statusRound, c.reason, c.electionOrder = status, rnd, reason, order

    def declare_elected(self, c, rnd):
        if not c.real or c.undeclared:
            return
        self.set_status(c, ELECTED, rnd, R_THRESHOLD, self.electedThisRound)
        if not self.rules.surplusFractional and rnd != 1:
            self.electedThisRound += 1
        if c.votes == self.threshold:
            c.transferred = True
        if self.rules.continueUntilTwo and self.rules.numToElect == 1:
            c.keeps = True
        self.numElected += 1
        self.numContinuing -= 1

    def declare_remaining(self, elect, rnd):
        for c in self.cands[4:]:
            if c.status == CONTINUING:
                if elect:
                    self.numElected += 1
                    self.set_status(c, ELECTED, rnd, R_REST_ELECTED, 0)
                else:
                    self.numDefeated += 1
                    self.set_status(c, DEFEATED, rnd, R_REST_DEFEATED, 0)
                self.numContinuing -= 1

    def surplus_pending(self):
        return any(c.status != CONTINUING and not c.transferred for c in self.cands[4:])

    def defeat_candidate(self, c, rnd, tied, early):
        if early and tied:
            reason = R_EARLY_DROP_TIED
        elif early:
            reason = R_EARLY_DROP
        elif tied:
            reason = R_TIE_LOST
        else:
            reason = R_LOWEST
        if c.real:
            self.set_status(c, DEFEATED, rnd, reason, 0)
            self.numDefeated += 1
            self.numContinuing -= 1

    def update_threshold(self):
        """Under a continuing majority: more than half of what the candidates still in the
        count hold now, the round's transfers done."""
        if not self.rules.continuingMajority:
            return
        held = Fraction(0)
        for c in self.cands[4:]:
            if self.takes(c):
                held = self.R(held + c.votes)
        self.continuing_votes = held
        self.threshold, self.strict = self.more_than(self.R(held / 2))

    def after_seats_filled(self, rnd, write_ins=()):
        """The seats are filled: the rest are defeated and the count ends, unless a one-seat
        count goes on until two are left: then the write-ins' ballots move first, and the
        lowest continuing candidate alone is defeated each round."""
        r = self.rules
        if r.continueUntilTwo and r.numToElect == 1:
            if write_ins and self.numContinuing >= 1:
                return write_ins
            if self.numContinuing > 1:
                c = self.find_lowest(False)
                return [c] if c is not None else None
        self.declare_remaining(False, rnd)
        return None

    def decide_next_action(self):
        r = self.rules
        rnd = self.current_round()
        S = r.numToElect
        self.update_threshold()
        # Round 1's decision defeats the undeclared write-ins before anything else; their
        # ballots move in round 2, ahead of any surplus.
        write_ins = []
        if rnd == 1:
            for c in self.cands[4:]:
                if c.status == CONTINUING and c.undeclared:
                    self.set_status(c, DEFEATED, 1, R_UNDECLARED_WRITE_IN, 0)
                    self.numDefeated += 1
                    self.numContinuing -= 1
                    write_ins.append(c)
        ends_filled = r.compliance != KW_CAMBRIDGE or r.endWhenFilled
        if self.numElected + self.numContinuing <= S and (
                r.endWhenFilled or not self.surplus_pending()):
            self.declare_remaining(True, rnd)
            return None
        if self.numElected >= S and ends_filled:
            return self.after_seats_filled(rnd)
        action, choice, waiting = [], None, []
        if self.threshold != 0:
            winners = self.choose_winners()
            for c in self.cands[4:]:
                if self.reached(c.votes) and not c.transferred:
                    if c.status == CONTINUING:
                        if c not in winners:
                            continue
                        self.declare_elected(c, rnd)
                    if c.status == ELECTED and c.votes > self.threshold:
                        if r.simultaneousWinners:
                            action.append(c)
                        elif r.largestSurplusFirst:
                            waiting.append(c)
                        elif choice is None or c.statusRound < choice.statusRound or (
                                c.statusRound == choice.statusRound and c.votes > choice.votes):
                            choice = c
        if choice is not None:
            action = [choice]
        if self.stopRequested:
            return None
        # the seats filled by this round's winners end the count now (but Cambridge counts on)
        if (self.numElected >= S and ends_filled) or \
                (S == 1 and self.numElected == 1):
            return self.after_seats_filled(rnd, write_ins)
        if write_ins:
            return write_ins
        if waiting:
            first = self.largest_surplus(waiting)
            if self.stopRequested:
                return None
            action = [first]
        if action:
            return action
        action = self.defeat_batch()
        if not action:
            c = self.find_lowest(False)
            action = [c] if c is not None else None
        return action or None

    def largest_surplus(self, waiting):
        """The most votes; equal ones by the latest earlier round that has one alone at the
        most; then the tie methods name, one run at a time, one whose surplus waits."""
        most = max(c.votes for c in waiting)
        tied = [c for c in waiting if c.votes == most]
        for rec in reversed(self.rounds):
            if len(tied) == 1:
                break
            top = max(rec["totals"][c.index] for c in tied)
            tied = [c for c in tied if rec["totals"][c.index] == top]
        while len(tied) > 1:
            waits = self.break_tie(tied)
            if waits is None:
                return None
            self.tie_notes[waits.index] = ""
            tied.remove(waits)
        return tied[0]

    def choose_winners(self):
        """The continuing candidates at or over the threshold who win now: at most the open
        seats, those with the most votes first; a tie for the last seats goes to the tie
        methods, each run leaving out the candidate it names."""
        reached = [c for c in self.cands[4:]
                   if c.status == CONTINUING and not c.undeclared and self.reached(c.votes)]
        seats = self.rules.numToElect - self.numElected
        if len(reached) <= seats:
            return reached
        if seats <= 0:
            return []
        last = sorted((c.votes for c in reached), reverse=True)[seats - 1]
        winners = [c for c in reached if c.votes > last]
        tied = [c for c in reached if c.votes == last]
        while len(tied) > seats - len(winners):
            out = self.break_tie(tied)
            if out is None:
                tied = []
                break
            tied.remove(out)
        return winners + tied

    def find_lowest(self, early):
        rnd = self.current_round()
        low, ties = None, []
        seats_filled = self.numElected >= self.rules.numToElect
        for c in self.cands[4:]:
            if c.status != CONTINUING or (self.reached(c.votes) and not seats_filled):
                continue
            if low is None or c.votes < low.votes:
                low, ties = c, [c]
            elif c.votes == low.votes:
                ties.append(c)
        if low is None:
            return None
        if early:
            N = self.rules.initialDrop
            if not (N != 0 and low.votes < N
                    and self.numElected + self.numContinuing > self.rules.numToElect):
                return None
        chosen = low
        if len(ties) > 1 and not early:
            chosen = self.break_tie(ties)
            if chosen is None:
                return None
        self.defeat_candidate(chosen, rnd, len(ties) > 1, early)
        return chosen

    def find_batch_cutoff(self):
        real = self.cands[4:]
        for x in real:
            x.lowerSum, x.lowerCount = Fraction(0), 0
            for y in real:
                if y.status == CONTINUING and y.votes < x.votes:
                    x.lowerCount += 1
                    x.lowerSum = self.R(x.lowerSum + y.votes)
        seats_open = self.rules.numToElect - self.numElected
        spare = self.numContinuing - seats_open
        cutoff = None
        for x in real:
            if 2 <= x.lowerCount <= spare and x.votes > x.lowerSum:
                if cutoff is None or x.votes > cutoff.votes:
                    cutoff = x
        return cutoff

    def defeat_batch(self):
        r = self.rules
        rnd = self.current_round()
        action = []
        if r.batchElimination:
            cutoff = self.find_batch_cutoff()
            if cutoff is None:
                return None
            for c in self.cands[4:]:
                if c.status == CONTINUING and c.votes < cutoff.votes and \
                        self.numElected + self.numContinuing > r.numToElect:
                    self.set_status(c, DEFEATED, rnd, R_BATCH, 0)
                    self.numDefeated += 1
                    self.numContinuing -= 1
                    action.append(c)
            return action or None
        if r.initialDrop != 0:
            while True:
                c = self.find_lowest(True)
                if c is None:
                    break
                if c.votes < r.initialDrop and \
                        self.numElected + self.numContinuing > r.numToElect:
                    self.set_status(c, DEFEATED, rnd, R_EARLY_DROP, 0)
                action.append(c)
            return action or None
        return None

    # ----- ties --------------------------------------------------------------------------
    def tie_by_lot(self, ties):
        state = (self.epoch & 0xFFFF)
        state = (state * 214013 + 2531011) % (1 << 32)
        r = (state >> 16) & 0x7FFF
        return ties[r % len(ties)].index

    def tie_by_previous_round(self, ties):
        """Back one round at a time, keeping those with that round's fewest votes; decided
        when one alone is left. Still tied in round 1 (at 0 votes too): the method fails."""
        lst = list(ties)
        for rec in reversed(self.rounds):
            mn = min(rec["totals"][c.index] for c in lst)
            lst = [c for c in lst if rec["totals"][c.index] == mn]
            if len(lst) == 1:
                return lst[0].index
        return -1

    def tie_by_list(self, ties, given):
        """The tied candidate listed last loses: in the candidate lines, or in .TIE-ORDER
        (which fails when it leaves out one of the tied)."""
        order = self.rules.tieOrder
        if given and any(c.index not in order for c in ties):
            return -1
        loser = max(ties, key=lambda c: order.index(c.index) if given else c.index)
        self.tie_notes[loser.index] = ("\n     The tie was broken by the order of %s:\n     %s is "
                                       "listed after the other tied candidates." % (
                                           "the .TIE-ORDER line" if given else "the candidates",
                                           loser.name))
        return loser.index

    def tie_by_seed(self, ties):
        """The next draw of the generator seeded with the election's number at the start."""
        self.draw_state = (self.draw_state * 214013 + 2531011) % (1 << 32)
        draw = (self.draw_state >> 16) & 0x7FFF
        self.draws += 1
        pick = draw % len(ties)
        loser = ties[pick]
        self.tie_notes[loser.index] = (
            "\n     The tie was broken by a random draw: draw %d from seed %d is %d;\n     %d "
            "modulo %d tied is %d, so %s (tied candidate %d of %d) loses." % (
                self.draws, self.rules.tieSeed, draw, draw, len(ties), pick, loser.name,
                pick + 1, len(ties)))
        return loser.index

    def break_tie(self, ties):
        d = -1
        for code in self.rules.tieMethods[:10]:
            if code == TIE_LOT:
                d = self.tie_by_lot(ties)
            elif code in (TIE_CANDIDATE_ORDER, TIE_GIVEN_ORDER):
                d = self.tie_by_list(ties, code == TIE_GIVEN_ORDER)
            elif code == TIE_RANDOM_SEED:
                d = self.tie_by_seed(ties)
            elif code == TIE_PREVIOUS:
                d = self.tie_by_previous_round(ties)
            else:
                self.tie_by_previous_round(ties)
                # no operator answers: the console reads end of input as Stop Tally
                self.stopRequested = True
                d = -1
            if d != -1 or self.stopRequested:
                break
        else:
            # slots after the tenth count as empty: the operator is asked and stops
            self.stopRequested = True
        if self.stopRequested:
            return None
        return self.cands[d]

    # ----- transfers ---------------------------------------------------------------------
    def transfer_factor(self, c):
        if c.status == DEFEATED or c.votes < self.threshold:
            return Fraction(1)
        v = c.votes if c.votes != 0 else Fraction(1)
        return self.R(self.R(c.votes - self.threshold) / v)

    def transfer_fractional(self, b, c, f):
        d = self.rules.decimals
        if d is not None and f < 1:
            # the value passed on is cut to the places; the rest stays with c
            scale = 10 ** d
            b.value = Fraction(b.value * self.cut_surplus * scale // self.cut_votes, scale)
            f = Fraction(1)
        E = self.rules.duplicatesAllowed
        if b.is_part and E:
            P = b.parent
            group = self.collect_group(P, P.position)
            m = len(group)
            if m > 0:
                share = self.R(self.R(b.value / m) * f)
                self.remove_ballot(b, f, c)
                for x in group:
                    x.votes = self.R(x.votes + share)
                    self.note_receipt(x)
                for part in P.parts:
                    if self.takes(self.cands[part.holder]):
                        part.value = self.R(part.value + share)
                self.detach_part(P, b)
                return
            if len(P.parts) >= 2:
                b.parent = None
                b.is_part = False
                b.promoted = True
                self.detach_part(P, b)
            else:
                lst = self.next_group(P)
                k = len(lst)
                if E and k > 1:
                    P.value = self.R(b.value * f)
                    self.remove_ballot(b, f, c)
                    P.parts = []
                    for x in lst:
                        self.add_part(P, k, x)
                        self.note_receipt(x)
                else:
                    dest = lst[0] if lst else self.cands[CAND_EXHAUSTED]
                    P.value = b.value
                    self.remove_ballot(b, f, c)
                    P.value = self.R(P.value * f)
                    self.add_ballot(P, dest)
                    self.note_receipt(dest)
                self.detach_part(P, b)
                return
        lst = self.next_group(b)
        k = len(lst)
        if E and k > 1:
            self.remove_ballot(b, f, c)
            b.parts = []
            for x in lst:
                self.add_part(b, k, x)
                self.note_receipt(x)
        else:
            self.move_ballot(b, lst[0] if lst else None, c, f)

    def advance_destination(self, b):
        lst = self.next_group(b)
        return lst[0] if len(lst) == 1 else None

    def transfer_all(self, c):
        moved = 0
        for b in list(c.pile):
            dest = self.advance_destination(b)
            self.move_ballot(b, dest, c, Fraction(1))
            moved += 1
        return moved

    def transfer_last_received(self, c):
        s = self.R(c.votes - self.threshold)
        if c.status == DEFEATED or s < 0:
            return self.transfer_all(c)
        if s == 0:
            return 0
        moved, first = 0, True
        while moved < s:
            before = moved
            for b in reversed(list(c.pile)):
                if not moved < s:
                    break
                dest = self.advance_destination(b)
                if dest is not None or not self.rules.avoidExhausted or not first:
                    self.move_ballot(b, dest, c, Fraction(1))
                    moved += 1
            if moved == before and not first:
                break
            first = False
        return moved

    def transfer_every_nth(self, c):
        s = self.R(c.votes - self.threshold)
        if c.status == DEFEATED or s <= 0:
            return self.transfer_all(c)
        n = int(self.R(self.R(c.votes / s) + Fraction(1, 2)))
        for k, b in enumerate(c.pile, start=1):
            b.passTag = n + 1 if k < n else (k % n) + 1
        moved, pas, avoid = 0, 0, bool(self.rules.avoidExhausted)
        cycle_start, cycle_avoid = 0, avoid
        while moved < s:
            # a pass whose number no ballot left carries moves nothing: go to the next one
            tags = [b.passTag for b in c.pile if b.passTag > pas]
            pas = min(tags) if tags else n + 2
            if pas == n + 2:
                if moved == cycle_start and not cycle_avoid:
                    break
                pas, avoid = 1, False
                cycle_start, cycle_avoid = moved, avoid
            for b in list(c.pile):
                if not moved < s:
                    break
                if b.passTag == pas:
                    dest = self.advance_destination(b)
                    if avoid and dest is None:
                        continue
                    self.move_ballot(b, dest, c, Fraction(1))
                    moved += 1
        return moved

    def transfer_whole(self, c):
        r = self.rules
        if r.lastReceivedRandom or not r.everyNthCambridge:
            return self.transfer_last_received(c)
        return self.transfer_every_nth(c)

    # ----- the count ---------------------------------------------------------------------
    def count_first_preferences(self):
        self.cur_lines = []
        r = self.rules
        for b in list(self.ballots):
            if b.invalid:
                self.add_ballot(b, self.cands[CAND_INVALID])
                continue
            lst = self.find_current_choice(b)
            if len(lst) > 1 and r.duplicatesSkipped:
                self.skip_group(b)
                lst = self.find_current_choice(b)
            if r.duplicatesAllowed and len(lst) > 1:
                b.parts = []
                for x in lst:
                    self.add_part(b, len(lst), x)
                    self.note_receipt(x)
            else:
                # a valid ballot naming only excluded candidates is exhausted from round 1
                dest = lst[0] if lst else self.cands[CAND_EXHAUSTED]
                self.add_ballot(b, dest)
                self.note_receipt(dest)
        self.check_initial_drop()
        action = self.decide_next_action()
        self.close_round("Tally of 1st place votes")
        return action

    def check_initial_drop(self):
        N = self.rules.initialDrop
        if N > 0:
            n = sum(1 for c in self.cands[4:] if c.votes >= N and not c.undeclared)
            if self.rules.numToElect > n:
                self.early_drop_note = True
                self.rules.initialDrop = 0

    def transfer_round(self, action):
        self.cur_lines = []
        count = 0
        for c in action:
            if self.rules.surplusFractional:
                f = self.transfer_factor(c)
                self.cut_surplus = c.votes - self.threshold
                self.cut_votes = c.votes if c.votes != 0 else Fraction(1)
                for b in list(c.pile):
                    self.transfer_fractional(b, c, f)
                    count += 1
            else:
                count += self.transfer_whole(c)
            c.transferred = True
        self.transfer_rounds.append((self.current_round(), self.cur_lines, count))
        text = self.actionText
        action = self.decide_next_action()
        self.close_round(text)
        return action

    def write_action_text(self, action):
        if not action:
            self.actionText = ""
            return
        h = action[0]
        N = self.rules.initialDrop
        if h.reason == R_UNDECLARED_WRITE_IN and len(action) > 1:
            t = "Undeclared write-ins DEFEATED -- transferring all votes"
        elif h.reason == R_BATCH:
            t = "Defeated multiple lower candidates -- transferring all votes."
        elif h.reason == R_EARLY_DROP and N != 0:
            t = "Under %d ballots DEFEATED -- transferring all votes" % N
        elif h.reason == R_EARLY_DROP:
            t = "Eliminate all with no votes -- find next lowest candidate"
        elif h.status == DEFEATED:
            t = "%s has been DEFEATED -- transferring all votes" % h.name
        elif len(action) > 1:
            t = "Transferring surplus votes from all ELECTED candidates simultaneously"
        else:
            t = "%s has been ELECTED -- transferring surplus votes" % h.name
        self.actionText = t

    def close_round(self, action_text):
        rnd = self.current_round()
        prev = self.rounds[-1] if self.rounds else None
        real = self.cands[4:]
        positions = prev["positions"] if prev else {c.index: 0 for c in real}

        def cmp(a, b):
            if a.status != b.status:
                return b.status - a.status
            if a.status == ELECTED and a.statusRound != b.statusRound:
                return a.statusRound - b.statusRound
            if a.status == DEFEATED and a.statusRound != b.statusRound:
                return b.statusRound - a.statusRound
            if a.status == ELECTED and a.electionOrder != b.electionOrder:
                return a.electionOrder - b.electionOrder
            if a.status != CONTINUING and a.statusRound != rnd and \
                    positions[a.index] != positions[b.index]:
                return positions[a.index] - positions[b.index]
            if a.votes != b.votes:
                return -1 if a.votes > b.votes else 1
            an, bn = a.name.lower(), b.name.lower()
            return (an > bn) - (an < bn)

        order = sorted(real, key=functools.cmp_to_key(cmp))
        rows = []
        remarks = []
        for i, c in enumerate(order, start=1):
            rows.append((c.name, c.votes, self.status_text(c), c.index))
            if c.status in (ELECTED, DEFEATED) and c.statusRound == rnd:
                remarks.append(self.reason_text(c, rnd))
                remarks.append(self.tie_notes.get(c.index, ""))
        rec = {
            "round": rnd,
            "action": action_text,
            "rows": rows,
            "exhausted": self.cands[CAND_EXHAUSTED].votes,
            "remarks": "".join(remarks),
            "totals": {c.index: c.votes for c in self.cands},
            "continuing": self.continuing_votes,
            "threshold": (self.threshold, self.strict),
            "positions": {c.index: i for i, c in enumerate(order, start=1)},
        }
        self.rounds.append(rec)

    def status_text(self, c):
        if c.status == EXCLUDED:
            return "EXCLUDED"
        if c.status == DEFEATED:
            return "DEFEATED -- %s %s" % (ordinal(c.statusRound), self.round_word(1))
        if c.status == CONTINUING:
            return "CONTINUING"
        return "ELECTED -- %s %s" % (ordinal(c.statusRound), self.round_word(1))

    def once(self, group, rnd):
        if rnd > self.group_memory.get(group, 0):
            self.group_memory[group] = rnd
            return True
        return False

    def reason_text(self, c, rnd):
        S = self.rules.numToElect
        rw = self.round_word(1)
        if c.reason == R_NONE:
            return ""
        if c.reason == R_THRESHOLD:
            if S == 1:
                return "\n  -- %s is ELECTED because s/he has received a majority of the vote." \
                    % c.name
            return "\n  -- %s is declared ELECTED because the %s has been met." % (
                c.name, self.quota_word_lower())
        if c.reason == R_LOWEST:
            if S <= 1:
                return "\n  -- %s is declared DEFEATED because s/he has the lowest number of" \
                    "\n     votes." % c.name
            return "\n  -- %s is declared DEFEATED because s/he has the lowest number of\n" \
                "     votes, and there were no surplus votes to transfer." % c.name
        if c.reason == R_TIE_LOST:
            return "\n  -- %s is declared DEFEATED because s/he was tied for the fewest number" \
                " of\n     votes, and s/he lost in the tiebreaker." % c.name
        if c.reason == R_REST_ELECTED:
            if S == 1:
                return "\n  -- %s is ELECTED because s/he is the only candidate left; the rest" \
                    "\n     have been eliminated." % c.name
            if self.once("rest_elected", rnd):
                return "\n  -- The rest of the candidates are declared ELECTED this %s,\n" \
                    "     because the number of candidates left is equal to the\n" \
                    "     number of open seats, and no more votes can be transferred." % rw
            return ""
        if c.reason == R_REST_DEFEATED:
            if not self.once("rest_defeated", rnd):
                return ""
            if S == 1:
                return "\n  -- The rest of the candidates are DEFEATED because we have\n" \
                    "     elected someone."
            return "\n  -- The rest of the candidates are DEFEATED because we have\n" \
                "     now filled all the seats."
        if c.reason in (R_EARLY_DROP, R_EARLY_DROP_TIED):
            if not self.once("early", rnd):
                return ""
            N = self.rules.initialDrop
            if N == 0:
                return "\n  -- All candidates with no votes are automatically DEFEATED\n" \
                    "     this round.  "
            return "\n  -- All candidates with less than %d vote%s are automatically DEFEATED" \
                "\n     this %s.  " % (N, "" if N == 1 else "s", rw)
        if c.reason == R_UNDECLARED_WRITE_IN:
            return "\n  -- %s is declared DEFEATED because s/he is an undeclared write-in,\n" \
                "     who cannot be elected." % c.name
        if c.reason == R_BATCH:
            if not self.once("batch", rnd):
                return ""
            return "\n  -- The lowest ranking candidates are DEFEATED this %s because they\n" \
                "     are mathematically certain to be defeated (no matter how their votes" \
                " transfer)" % rw
        return "\n  -- [No reason specified for action!]"

    def tally(self, epoch):
        self.epoch = epoch
        self.draw_state = self.rules.tieSeed
        self.draws = 0
        self.tie_notes = {}
        action = self.count_first_preferences()
        self.write_action_text(action)
        while action and not self.stopRequested:
            self.electedThisRound = 0
            action = self.transfer_round(action)
            self.write_action_text(action)
        S = self.rules.numToElect
        if self.numElected == S:
            self.end_state = "ELECTION COUNT SUCCESSFULLY COMPLETED"
        elif self.stopRequested:
            self.end_state = "ELECTION NOT COMPLETED -- STOPPED BY USER"
        elif self.numElected < S:
            self.end_state = "ELECTION COMPLETE -- BUT COULD NOT ELECT ENOUGH CANDIDATES"
        else:
            self.end_state = None


def to_extended(x):
    """x rounded to nearest (ties to even) with a 64-bit significand."""
    x = Fraction(x)
    if x == 0:
        return x
    sign = -1 if x < 0 else 1
    n, d = abs(x.numerator), x.denominator
    k = 64 - (n.bit_length() - d.bit_length())
    while True:
        num, den = (n << k, d) if k >= 0 else (n, d << -k)
        q, r = divmod(num, den)
        if q < 1 << 63:
            k += 1
        elif q >= 1 << 64:
            k -= 1
        else:
            break
    if 2 * r > den or (2 * r == den and q & 1):
        q += 1
    return sign * (Fraction(q) / (Fraction(2) ** k))


def ordinal(n):
    if 11 <= n % 100 <= 19:
        suffix = "th"
    else:
        suffix = {1: "st", 2: "nd", 3: "rd"}.get(n % 10, "th")
    return "%d%s" % (n, suffix)


def count_text(text, epoch=914239440, extended=False):
    """Loads and counts an election file's text; returns the Election (or raises LoadError)."""
    e = Election(extended)
    e.load_text(text)
    e.tally(epoch)
    return e


def main(argv):
    with open(argv[1], encoding="latin-1") as f:
        e = count_text(f.read())
    for rec in e.rounds:
        print("%s %d -- %s" % (e.round_word(0), rec["round"], rec["action"]))
        for name, total, status, _ in rec["rows"]:
            print("  %-23.23s  %14.4f   %s" % (name, float(total), status))
        print("  %-23.23s  %14.4f" % ("EXHAUSTED BALLOTS", float(rec["exhausted"])))
        print("  " + rec["remarks"].replace("\n", "\n"))
    for rnd, lines, count in e.transfer_rounds:
        print("%s %d: %d ballots moved" % (e.round_word(0), rnd, count))
    print(e.end_state)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
