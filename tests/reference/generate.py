"""Random small election files under every counting preset, for the differential check.

Each file has 3-12 candidates, 1-4 seats, 5-300 ballots of 1-6 rankings, some equal rankings,
some blank or broken ballots, some excluded candidates, and a tie rule that never asks a person
(or, rarely, one that does, so that the stop at end of input is checked too). About a third of
them carry ballot rules (.OVERVOTE, .SKIPPED-RANKINGS, .REPEATED-CANDIDATE, .MAX-RANKINGS) and
ballots with skipped rankings.
"""

import random

PRESETS = [
    "fractional",
    "fractional-simul",
    "hare",
    "cambridge",
    "cambridge-fractional",
    "new-york-city",
    "random",
    "random-avoid",
    "random-nth",
    "random-stop",
    "random-all",
    "largest-first",
    "cambridge-filled",
    "decimals",
    "scotland",
    "droop-fractional",
    "continuing-majority",
    "continue-until-two",
]

# The presets of one-seat counts; now and then one asks for more seats, which must fail.
ONE_SEAT = ("continuing-majority", "continue-until-two")

NAMES = ["Ann", "Bea", "Cal", "Dee", "Eve", "Fay", "Gus", "Hal", "Ida", "Jon", "Kim", "Lou"]


def side_generator(rng, k):
    """A generator of its own drawn from rng's state without moving rng on, the same in every
    run (hash() of the state is not: it holds None, whose hash changes from run to run)."""
    return random.Random("%d/%r" % (k, rng.getstate()[1]))


def preset_lines(rng, preset):
    lines = []
    if preset == "fractional":
        if rng.random() < 0.3:
            lines.append(".SURPLUS FRACTIONAL DON'T-SIMUL-XFER-WINNERS")
        if rng.random() < 0.2:
            lines.append(".STOP-ON-THRESHOLD ON")
    elif preset == "fractional-simul":
        lines.append(".SURPLUS FRACTIONAL SIMUL-XFER-WINNERS")
    elif preset == "hare":
        lines.append(rng.choice([".THRESHOLD HARE", ".THRESHOLD HARE FRACTIONAL"]))
        if rng.random() < 0.5:
            lines.append(".SURPLUS FRACTIONAL SIMUL-XFER-WINNERS")
        elif rng.random() < 0.3:
            lines.append(".SURPLUS RANDOM EVERY-NTH-CAMBRIDGE AVOID-EXHAUSTED-BALLOTS")
    elif preset == "cambridge":
        lines.append(".COMPLY-WITH CAMBRIDGE")
        drop = rng.choice([None, 0, 1, 2, 3, 5, 8, 12])
        if drop is not None:
            lines.append(".INITIAL-DROP LESS-THAN %d" % drop)
    elif preset == "cambridge-fractional":
        # The preset's stop on the quota acts inside fractional transfers unless turned off.
        lines += [".COMPLY-WITH CAMBRIDGE", ".SURPLUS FRACTIONAL"]
        lines.append(".INITIAL-DROP LESS-THAN %d" % rng.choice([0, 1, 2, 3]))
        if rng.random() < 0.4:
            lines.append(".STOP-ON-THRESHOLD OFF")
    elif preset == "new-york-city":
        lines.append(".COMPLY-WITH NEW-YORK-CITY")
    elif preset == "largest-first":
        lines.append(".SURPLUS-ORDER LARGEST")
        if rng.random() < 0.3:
            lines.append(".BATCH-ELIMINATION OFF")
        if rng.random() < 0.3:
            lines.append(".END-WHEN-FILLED")
    elif preset == "decimals":
        lines.append(".DECIMALS %d" % rng.choice([0, 1, 2, 3, 4, 5, 9]))
        if rng.random() < 0.3:
            lines.append(".SURPLUS FRACTIONAL SIMUL-XFER-WINNERS")
    elif preset == "scotland":
        lines.append(".COMPLY-WITH SCOTLAND")
        if rng.random() < 0.2:
            lines.append(".DECIMALS %d" % rng.choice([2, 4]))
        # Directives after the preset override what it sets; drawn from a generator of their
        # own, so the elections drawn without them stay as they were.
        extra = side_generator(rng, 2)
        if extra.random() < 0.3:
            lines.append(extra.choice([".BATCH-ELIMINATION ON", ".SURPLUS-ORDER ELECTION",
                                       ".END-WHEN-FILLED OFF", ".THRESHOLD DROOP FRACTIONAL",
                                       ".SURPLUS FRACTIONAL SIMUL-XFER-WINNERS"]))
    elif preset == "droop-fractional":
        if rng.random() < 0.15:
            # a preset before it; one after it would end it
            lines.append(rng.choice([".COMPLY-WITH SCOTLAND", ".COMPLY-WITH CAMBRIDGE"]))
        if rng.random() < 0.2:
            lines.append(".SURPLUS " + rng.choice(["RANDOM", "RANDOM AVOID-EXHAUSTED-BALLOTS",
                                                   "RANDOM STOP-ON-THRESHOLD"]))
        elif rng.random() < 0.3:
            lines.append(".SURPLUS FRACTIONAL SIMUL-XFER-WINNERS")
        lines.append(".THRESHOLD DROOP FRACTIONAL")
        if rng.random() < 0.45:
            lines.append(".DECIMALS %d" % rng.choice([0, 1, 2, 3, 5]))
        if rng.random() < 0.2:
            lines.append(".STOP-ON-THRESHOLD ON")
        if rng.random() < 0.2:
            lines.append(".SURPLUS-ORDER LARGEST")
        if rng.random() < 0.15:
            lines.append(".END-WHEN-FILLED")
        if rng.random() < 0.4:
            lines.append(".BATCH-ELIMINATION " + rng.choice(["ON", "OFF"]))
        if rng.random() < 0.08:
            # a later threshold line ends it
            lines.append(rng.choice([".THRESHOLD DROOP", ".THRESHOLD HARE"]))
    elif preset in ONE_SEAT:
        if rng.random() < 0.25:
            lines.append(rng.choice([".COMPLY-WITH NEW-YORK-CITY", ".COMPLY-WITH CAMBRIDGE",
                                     ".COMPLY-WITH SCOTLAND"]))
        elif rng.random() < 0.2:
            lines.append(".SURPLUS " + rng.choice(["RANDOM", "RANDOM STOP-ON-THRESHOLD"]))
        if preset == "continuing-majority":
            lines.append(".THRESHOLD CONTINUING-MAJORITY")
            if rng.random() < 0.6:
                lines.append(".CONTINUE-UNTIL-TWO")
        else:
            if rng.random() < 0.4:
                lines.append(rng.choice([".THRESHOLD DROOP FRACTIONAL", ".THRESHOLD HARE",
                                         ".THRESHOLD HARE FRACTIONAL"]))
            lines.append(".CONTINUE-UNTIL-TWO")
        if rng.random() < 0.15:
            lines.append(".DECIMALS %d" % rng.choice([0, 2]))
        if rng.random() < 0.4:
            lines.append(".BATCH-ELIMINATION " + rng.choice(["ON", "OFF"]))
        if rng.random() < 0.15:
            lines.append(".STOP-ON-THRESHOLD " + rng.choice(["ON", "OFF"]))
    elif preset == "cambridge-filled":
        lines.append(".COMPLY-WITH CAMBRIDGE")
        lines.append(rng.choice([".END-WHEN-FILLED", ".END-WHEN-FILLED ON"]))
        if rng.random() < 0.3:
            lines.append(".SURPLUS-ORDER " + rng.choice(["ELECTION", "LARGEST"]))
        drop = rng.choice([None, 0, 2, 5])
        if drop is not None:
            lines.append(".INITIAL-DROP LESS-THAN %d" % drop)
    else:
        words = {
            "random": [],
            "random-avoid": ["AVOID-EXHAUSTED-BALLOTS"],
            "random-nth": ["EVERY-NTH-CAMBRIDGE"] + (
                ["AVOID-EXHAUSTED-BALLOTS"] if rng.random() < 0.5 else []),
            "random-stop": ["STOP-ON-THRESHOLD"] + (
                ["AVOID-EXHAUSTED-BALLOTS"] if rng.random() < 0.5 else []),
            "random-all": ["AVOID-EXHAUSTED-BALLOTS", "EVERY-NTH-CAMBRIDGE",
                           "STOP-ON-THRESHOLD"],
        }[preset]
        rng.shuffle(words)
        lines.append(" ".join([".SURPLUS RANDOM"] + words))
        if rng.random() < 0.15:
            lines.append(rng.choice([".STOP-ON-THRESHOLD ON", ".STOP-ON-THRESHOLD OFF"]))
        if rng.random() < 0.2:
            lines.append(".THRESHOLD HARE")
    return lines + combined_rule_lines(side_generator(rng, 3), preset)


def combined_rule_lines(extra, preset):
    """Now and then a rule of the surplus order, the end of the count or the decimals joins a
    preset it is seldom drawn with."""
    lines = []
    if preset in ("fractional", "random-stop", "random-all", "cambridge-fractional") and \
            extra.random() < 0.15:
        lines.append(".END-WHEN-FILLED")
    if preset == "largest-first" and extra.random() < 0.25:
        lines.append(extra.choice([".SURPLUS RANDOM", ".SURPLUS RANDOM STOP-ON-THRESHOLD",
                                   ".SURPLUS FRACTIONAL SIMUL-XFER-WINNERS"]))
    if preset == "decimals" and extra.random() < 0.2:
        lines.insert(0, extra.choice([".SURPLUS RANDOM", ".COMPLY-WITH CAMBRIDGE"]))
    if preset == "cambridge-fractional" and extra.random() < 0.15:
        lines.append(".DECIMALS %d" % extra.choice([1, 3]))
    if preset in ("random", "random-avoid", "new-york-city") and extra.random() < 0.1:
        lines.append(".SURPLUS-ORDER LARGEST")
    return lines


def ranking_text(rng, codes, weights, excluded_codes):
    n = rng.choice([1, 1, 2, 2, 3, 3, 4, 5, 6])
    pool = list(codes)
    chosen = []
    for _ in range(n):
        if not pool:
            break
        c = rng.choices(pool, weights=[weights[p] for p in pool])[0]
        pool.remove(c)
        chosen.append(c)
    if rng.random() < 0.03 and chosen:
        chosen.append(rng.choice(chosen))  # a candidate named twice
    parts = []
    i = 0
    while i < len(chosen):
        if i + 1 < len(chosen) and rng.random() < 0.12:
            group = [chosen[i], chosen[i + 1]]
            i += 2
            if i < len(chosen) and rng.random() < 0.3:
                group.append(chosen[i])
                i += 1
            if rng.random() < 0.02:
                group.append(group[0])  # named twice within one tied group
            parts.append(rng.choice([" = ", "=", " =", "= "]).join(group))
        else:
            parts.append(chosen[i] + ("[%d]" % i if rng.random() < 0.01 else ""))
            i += 1
    if rng.random() < 0.03:
        # an equal mark with nothing after it in its field ties the choice to the next one
        parts[rng.randrange(len(parts))] += " ="
    return parts


def ballot_rule_lines(rng):
    lines = []
    if rng.random() < 0.6:
        lines.append(".OVERVOTE " + rng.choice(
            ["SPLIT", "EXHAUST", "SKIP-RANK", "EXHAUST-IF-SEVERAL-CONTINUING"]))
    if rng.random() < 0.6:
        lines.append(".SKIPPED-RANKINGS " + rng.choice(["0", "1", "2", "UNLIMITED"]))
    if rng.random() < 0.4:
        lines.append(".REPEATED-CANDIDATE " + rng.choice(["SKIP", "EXHAUST"]))
    if rng.random() < 0.3:
        lines.append(".MAX-RANKINGS %d" % rng.randint(1, 4))
    rng.shuffle(lines)
    return lines


def ballot_id(rng, number):
    if rng.random() < 0.8:
        return str(number)
    return rng.choice("bB") + str(number)  # IDs that differ only in case are one ballot


def generate(rng, preset):
    ncand = rng.randint(3, 12)
    seats = rng.randint(1, 4)
    if preset in ("largest-first", "scotland"):
        # Several winners at once, so that surpluses wait side by side.
        ncand = rng.randint(6, 12)
        seats = rng.randint(3, ncand - 2)
    if preset in ONE_SEAT:
        seats = 1 if rng.random() < 0.96 else 2
    nballots = rng.choice([rng.randint(5, 12), rng.randint(5, 30), rng.randint(5, 80),
                           rng.randint(5, 300)])
    codes = [chr(ord("A") + i) for i in range(ncand)]
    names = dict(zip(codes, NAMES))
    lines = [".TITLE Random election (%s)" % preset]
    valued = rng.random() < 0.15
    if valued:
        # ballot values of 0 to 3; the layout comes before any rule that moves whole ballots
        lines.append(".BALLOT-FORMAT-FIELDS BALLOT-ID-NUMERIC BALLOT-VALUE RANKINGS-ALPHA")
    lines += preset_lines(rng, preset)
    if rng.random() < 0.1:
        lines.append(".BATCH-ELIMINATION " + rng.choice(["ON", "OFF"]))
    r = rng.random()
    tie_order = None
    if r < 0.05:
        lines.append(".TIES PREVIOUS-ROUND")
    elif r < 0.35:
        lines.append(".TIES BY-LOT-COMPUTER")
    elif r < 0.4:
        lines.append(".TIES CANDIDATE-ORDER")
    elif r < 0.45:
        lines.append(".TIES PREVIOUS-ROUND RANDOM-SEED %d" % rng.randint(0, 2147483647))
    elif r < 0.5:
        # a list that now and then leaves out candidates, so that the next method decides
        lines.append(".TIES GIVEN-ORDER " + rng.choice(["CANDIDATE-ORDER", "BY-LOT-COMPUTER",
                                                         "RANDOM-SEED %d" % rng.randint(0, 99)]))
        tie_order = rng.random()
    else:
        lines.append(".TIES PREVIOUS-ROUND BY-LOT-COMPUTER")
    if rng.random() < 0.08:
        lines.append(".VALID-BALLOTS NO-DUPLICATES")
    # The ballot rules come from a generator of their own, so the elections drawn without
    # them stay as they were.
    rules_rng = side_generator(rng, 0)
    ballot_rules = rules_rng.random() < 0.35
    if ballot_rules:
        lines += ballot_rule_lines(rules_rng)
    # Undeclared write-ins, from a generator of their own for the same reason.
    write_in_rng = side_generator(rng, 1)
    write_ins = []
    if write_in_rng.random() < 0.15:
        write_ins = write_in_rng.sample(codes, write_in_rng.choice([1, 1, 2]))
    lines.append(".ELECT %d" % seats)
    for c in codes:
        word = ".UNDECLARED-WRITE-IN" if c in write_ins else ".CANDIDATE"
        lines.append('%s %s, "%s"' % (word, c, names[c]))
    if tie_order is not None:
        listed = rng.sample(codes, ncand if tie_order < 0.7 else rng.randint(1, ncand))
        lines.append(".TIE-ORDER " + " ".join(listed))
    excluded = []
    if rng.random() < 0.25:
        excluded = rng.sample(codes, rng.randint(1, min(rng.choice([2, 2, ncand]), ncand - 1)))
        for c in excluded:
            lines.append(".EXCLUDE-CANDIDATE %s" % c)
    weights = {c: rng.choice([1, 1, 2, 3, 5, 8]) * rng.random() + 0.05 for c in codes}
    ballots = []
    ids = list(range(1, nballots + 1))
    rng.shuffle(ids)
    for number in ids:
        bid = ballot_id(rng, number)
        if valued:
            bid += ", %d" % rng.choice([0, 1, 1, 1, 2, 2, 3])
        u = rng.random()
        if u < 0.02:
            ballots.append("%s)" % bid)
        elif u < 0.03:
            parts = ranking_text(rng, codes, weights, excluded)
            ballots.append("%s) %s, , %s" % (bid, parts[0], rng.choice(codes)))
        else:
            parts = ranking_text(rng, codes, weights, excluded)
            sep = rng.choice([", ", ", ", ",", " ,"])
            text = parts[0]
            for prev, part in zip(parts, parts[1:]):
                # a blank left after an equal mark would be read as a choice naming nobody
                text += ("," if prev.endswith("=") else sep)
                if ballot_rules and not prev.endswith("=") and rules_rng.random() < 0.15:
                    text += " ," * rules_rng.choice([1, 1, 2, 3])  # skipped rankings
                text += part
            ballots.append("%s) %s" % (bid, text))
    if ".COMPLY-WITH NEW-YORK-CITY" in lines:
        second = list(ballots)
        rng.shuffle(second)
        ballots = ballots + [".START-VERIFICATION"] + second
    lines += ballots
    return "\n".join(lines) + "\n"
