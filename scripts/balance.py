#!/usr/bin/env python3
"""Measures the difficulty curve: plays levels x ships x seeds headless with the built-in
pilot's profiles, in parallel, and writes

  OUT/runs.csv      one row per run
  OUT/summary.csv   win rate, life left and length per profile, level and ship
  OUT/checks.csv    levels played with no input and with a finger held still
  OUT/bosses.csv    boss fights on their own (the boss stage of each boss level, alone)
  OUT/balance.png   win rate and life left per level for each profile
  OUT/table.md      the tables that go into docs/balance.md

Every run is the game's own binary: `novaline --headless --level N --ship K --seed S
--autopilot --pilot P --seconds T --report`, with a settings file in a folder of its own so that
runs neither share nor touch stored progress.

  python3 scripts/balance.py                 the whole measurement (make balance)
  python3 scripts/balance.py --seeds 5 --levels 1-10 --ships 1,5 --profiles human
"""
import argparse, concurrent.futures as cf, csv, json, os, random, shutil, statistics, subprocess, sys, tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)

# Ship prices in gems, by ship: read from the ship-select panel so the simulation follows content.
def ship_prices(content):
    with open(os.path.join(content, "scenes", "Menu.json")) as f:
        menu = json.load(f)
    prices = {}
    def walk(o):
        b = (o.get("behaviours") or {}).get("Buttons") or {}
        if "Playernumber" in b and b.get("Playernumber", 0) >= 2 and "Gem" in b:
            prices[b["Playernumber"]] = b["Gem"]
        for c in o.get("children", []):
            walk(c)
    for o in menu.get("objects", []):
        walk(o)
    return prices

def span(text, lo, hi):
    out = []
    for part in text.split(","):
        if "-" in part:
            a, b = part.split("-")
            out += range(int(a), int(b) + 1)
        else:
            out.append(int(part))
    return [x for x in out if lo <= x <= hi]

class Runner:
    def __init__(self, binary, content, jobs):
        self.binary, self.content, self.jobs = binary, content, jobs
        self.tmp = tempfile.mkdtemp(prefix="novaline-balance-")
        self.count = 0

    def run(self, level, ship, seed, seconds, pilot=None, script=None, content=None):
        self.count += 1
        # A folder per run: the game keeps its last-run replay beside the settings file.
        folder = os.path.join(self.tmp, "run%d" % self.count)
        os.makedirs(folder)
        settings = os.path.join(folder, "settings.json")
        args = [self.binary, "--headless", "--level", str(level), "--ship", str(ship), "--seed", str(seed),
                "--seconds", str(seconds), "--settings", settings, "--report", "--content", content or self.content]
        if pilot:
            args += ["--autopilot", "--pilot", pilot]
        if script:
            args += ["--script", script]
        try:
            out = subprocess.run(args, capture_output=True, text=True, check=True).stdout
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        return json.loads(out.strip().splitlines()[-1])

    def many(self, jobs):
        """jobs: list of (key, kwargs); returns [(key, report)] in the same order."""
        with cf.ThreadPoolExecutor(max_workers=self.jobs) as pool:
            futures = [pool.submit(self.run, **kw) for _, kw in jobs]
            return [(k, f.result()) for (k, _), f in zip(jobs, futures)]

    def close(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

def life_left(r):
    return max(0.0, r["life"]) if r["outcome"] == "won" else 0.0

def curve(runner, profiles, levels, ships, seeds, seconds):
    jobs = [((p, l, k, s), dict(level=l, ship=k, seed=s, seconds=seconds, pilot=p))
            for p in profiles for l in levels for k in ships for s in seeds]
    rows = []
    for (p, l, k, s), r in runner.many(jobs):
        rows.append(dict(profile=p, level=l, ship=k, seed=s, outcome=r["outcome"], life=round(r["life"], 2),
                         seconds=round(r["game_seconds"], 2), score=r["score"]))
    return rows

def summarise(rows):
    groups = {}
    for r in rows:
        groups.setdefault((r["profile"], r["level"], r["ship"]), []).append(r)
    out = []
    for (p, l, k), g in sorted(groups.items()):
        wins = [r for r in g if r["outcome"] == "won"]
        out.append(dict(profile=p, level=l, ship=k, runs=len(g), win_rate=round(len(wins) / len(g), 3),
                        life_left=round(statistics.mean(max(0, r["life"]) if r["outcome"] == "won" else 0 for r in g), 1),
                        seconds=round(statistics.mean(r["seconds"] for r in g), 1),
                        win_seconds=round(statistics.mean(r["seconds"] for r in wins), 1) if wins else ""))
    return out

# A finger that never moves, at these points of the 540 x 960 screen (the ship hovers just above it).
STILL_POINTS = [(x, y) for x in (30, 150, 270, 390, 510) for y in (140, 420, 700, 930)]

def checks(runner, levels, idle_seeds, still_seconds):
    jobs = []
    for l in levels:
        for s in idle_seeds:
            jobs.append((("idle", l, "", s), dict(level=l, ship=1, seed=s, seconds=900)))
    scripts = {}
    for (x, y) in STILL_POINTS:
        path = os.path.join(runner.tmp, "still_%d_%d.txt" % (x, y))
        with open(path, "w") as f:
            # Pressed once the ship has flown in, then held where it is.
            f.write("3.0 press %d %d\n" % (x, y))
        scripts[(x, y)] = path
    for l in levels:
        if l < 3:
            continue
        for (x, y), path in scripts.items():
            jobs.append((("still", l, "%d %d" % (x, y), 1), dict(level=l, ship=1, seed=1, seconds=still_seconds, script=path)))
    rows = []
    for (kind, l, where, s), r in runner.many(jobs):
        rows.append(dict(kind=kind, level=l, finger=where, seed=s, outcome=r["outcome"], life=round(r["life"], 2),
                         seconds=round(r["game_seconds"], 2),
                         # Safe: the level still runs (or is won) without a scratch on the ship.
                         safe=int(r["outcome"] == "won" or (r["outcome"] == "running" and r["life"] >= 100))))
    return rows

def bosses(runner, levels, seeds, content_dir, profile="human"):
    """Each boss level cut down to its last stage (the boss), played on its own."""
    cut = os.path.join(runner.tmp, "content-bosses")
    shutil.copytree(content_dir, cut)
    boss_levels = []
    for l in levels:
        p = os.path.join(cut, "templates", "levels", "Level%d.json" % l)
        with open(p) as f:
            d = json.load(f)
        m = d["behaviours"]["Managelevel"]
        last = len([b for b in m["Enemybox"] if b]) - 1
        if "boss" not in (m["Enemybox"][last] or "").lower():
            continue
        for key in ("Enemybox", "Rightenemies", "Leftenemies", "Upenemies"):
            m[key] = m[key][last:]
        with open(p, "w") as f:
            json.dump(d, f)
        boss_levels.append(l)
    jobs = [((l, s), dict(level=l, ship=1, seed=s, seconds=900, pilot=profile, content=cut))
            for l in boss_levels for s in seeds]
    rows = []
    for (l, s), r in runner.many(jobs):
        # A won fight includes the 3 s before the win menu.
        rows.append(dict(level=l, seed=s, outcome=r["outcome"], life=round(r["life"], 2),
                         seconds=round(r["game_seconds"] - (3 if r["outcome"] == "won" else 0), 2)))
    return rows

def gem_simulation(summary, prices, profile="human", players=2000, seed=7):
    """A player who always plays the highest unlocked level with the bought ship that does best
    there, buys the next ship as soon as the gems allow, and after three losses in a row
    replays the level before (5 gems a win). Returns the median level at which each ship is bought."""
    rate = {(s["level"], s["ship"]): s["win_rate"] for s in summary if s["profile"] == profile}
    if not rate:
        return {}
    levels = sorted({l for l, _ in rate})
    rnd = random.Random(seed)
    bought_at = {k: [] for k in prices}
    for _ in range(players):
        owned, gems, lock, losses, attempts = {1}, 0, levels[0], 0, 0
        while lock <= levels[-1] and attempts < 3000:
            attempts += 1
            for k in sorted(prices):
                if k not in owned and all(j in owned for j in range(2, k)) and gems >= prices[k]:
                    gems -= prices[k]
                    owned.add(k)
                    bought_at[k].append(lock)
            best = max(owned, key=lambda k: rate.get((lock, k), 0))
            if losses >= 3 and lock > levels[0]:
                losses = 0
                if rnd.random() < rate.get((lock - 1, best), 0):
                    gems += 5
                continue
            if rnd.random() < rate.get((lock, best), 0):
                gems += 25
                lock += 1
                losses = 0
            else:
                losses += 1
    return {k: (statistics.median(v) if len(v) > players // 2 else None) for k, v in bought_at.items()}

def write_csv(path, rows):
    if not rows:
        return
    with open(path, "w", newline="") as f:
        w = csv.DictWriter(f, fieldnames=list(rows[0].keys()))
        w.writeheader()
        w.writerows(rows)

def best_ship(summary, profile, level):
    g = [s for s in summary if s["profile"] == profile and s["level"] == level]
    return max(g, key=lambda s: (s["win_rate"], s["life_left"])) if g else None

def chart(path, summary, profiles):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, axes = plt.subplots(2, 1, figsize=(11, 8), sharex=True)
    styles = {"human": "tab:blue", "expert": "tab:red"}
    for p in profiles:
        levels = sorted({s["level"] for s in summary if s["profile"] == p})
        for ship, dash in ((1, "-"), (5, "--"), ("best", ":")):
            if ship == "best":
                pts = [best_ship(summary, p, l) for l in levels]
            else:
                pts = [next((s for s in summary if s["profile"] == p and s["level"] == l and s["ship"] == ship), None) for l in levels]
            xs = [l for l, s in zip(levels, pts) if s]
            if not xs:
                continue
            label = "%s, ship %s" % (p, ship)
            axes[0].plot(xs, [100 * s["win_rate"] for s in pts if s], dash, color=styles.get(p), label=label, marker=".")
            axes[1].plot(xs, [s["life_left"] for s in pts if s], dash, color=styles.get(p), label=label, marker=".")
    axes[0].set_ylabel("levels won (%)")
    axes[1].set_ylabel("life left (mean, losses 0)")
    axes[1].set_xlabel("level")
    for a in axes:
        a.set_ylim(0, 105)
        a.grid(alpha=0.3)
        a.set_xticks(range(1, 31))
        for b in range(5, 31, 5):
            a.axvline(b, color="grey", alpha=0.15, lw=4)
    axes[0].legend(ncol=3, fontsize=8, loc="lower left")
    fig.suptitle("Novaline difficulty curve (boss levels shaded)")
    fig.tight_layout()
    fig.savefig(path, dpi=90)

def table(summary, profiles, check_rows, boss_rows, gems, prices):
    lines = []
    levels = sorted({s["level"] for s in summary})
    for p in profiles:
        lines.append("### `%s` pilot\n" % p)
        lines.append("| level | ship 1 won | ship 1 life | ship 5 won | ship 5 life | best ship | best won | best life | length (s) |")
        lines.append("|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
        for l in levels:
            def get(k):
                return next((s for s in summary if s["profile"] == p and s["level"] == l and s["ship"] == k), None)
            a, b, c = get(1), get(5), best_ship(summary, p, l)
            if not c:
                continue
            f = lambda s, key: ("%d%%" % round(100 * s[key]) if key == "win_rate" else "%.0f" % s[key]) if s else "-"
            lines.append("| %d | %s | %s | %s | %s | %d | %s | %s | %.0f |" % (
                l, f(a, "win_rate"), f(a, "life_left"), f(b, "win_rate"), f(b, "life_left"), c["ship"],
                f(c, "win_rate"), f(c, "life_left"), (a or c)["seconds"]))
        lines.append("")
    ships = sorted({s["ship"] for s in summary})
    if "human" in profiles and len(ships) > 1:
        lines.append("### Ships by block of ten levels (`human`, levels won)\n")
        lines.append("| ship | " + " | ".join("%d-%d" % (b, b + 9) for b in (1, 11, 21)) + " |")
        lines.append("|---:|" + "---:|" * 3)
        for k in ships:
            cells = []
            for b in (1, 11, 21):
                g = [s["win_rate"] for s in summary if s["profile"] == "human" and s["ship"] == k and b <= s["level"] <= b + 9]
                cells.append("%d%%" % round(100 * statistics.mean(g)) if g else "-")
            lines.append("| %d | %s |" % (k, " | ".join(cells)))
        lines.append("")
    if check_rows:
        idle = [r for r in check_rows if r["kind"] == "idle"]
        still = [r for r in check_rows if r["kind"] == "still"]
        won_idle = sorted({r["level"] for r in idle if r["outcome"] == "won"})
        safe = sorted({(r["level"], r["finger"]) for r in still if r["safe"]})
        lines.append("### No input and a still finger\n")
        lines.append("- Levels won with no input (%d seeds each): %s" % (
            len({r["seed"] for r in idle}), ", ".join(map(str, won_idle)) or "none"))
        lines.append("- Still fingers (%d points, 120 s) that kept the ship unhurt, from level 3: %s" % (
            len(STILL_POINTS), ", ".join("level %d at (%s)" % x for x in safe) or "none"))
        lines.append("")
    if boss_rows:
        lines.append("### Boss fights on their own (`human`, ship 1)\n")
        lines.append("| level | won | length (s) |")
        lines.append("|---:|---:|---:|")
        for l in sorted({r["level"] for r in boss_rows}):
            g = [r for r in boss_rows if r["level"] == l]
            wins = [r for r in g if r["outcome"] == "won"]
            lines.append("| %d | %d%% | %s |" % (l, round(100 * len(wins) / len(g)),
                         "%.0f" % statistics.mean(r["seconds"] for r in wins) if wins else "-"))
        lines.append("")
    if gems:
        lines.append("### Ship prices (`human`, buying each ship as soon as it is affordable)\n")
        lines.append("| ship | price | bought at level (median) |")
        lines.append("|---:|---:|---:|")
        for k in sorted(prices):
            lines.append("| %d | %d | %s |" % (k, prices[k], "%.0f" % gems[k] if gems.get(k) else "not reached"))
        lines.append("")
    return "\n".join(lines)

def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--binary", default=os.path.join(REPO, "build", "novaline"))
    ap.add_argument("--content", default=os.path.join(REPO, "content"))
    ap.add_argument("--out", default=os.path.join(REPO, "build", "balance"))
    ap.add_argument("--profiles", default="human,expert")
    ap.add_argument("--levels", default="1-30")
    ap.add_argument("--ships", default="1-5")
    ap.add_argument("--seeds", type=int, default=20)
    ap.add_argument("--seconds", type=float, default=900, help="a run that is still going then counts as lost")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    ap.add_argument("--no-checks", action="store_true", help="skip the no-input, still-finger and boss runs")
    a = ap.parse_args()

    profiles = [p for p in a.profiles.split(",") if p]
    levels, ships = span(a.levels, 1, 30), span(a.ships, 1, 5)
    jobs = max(1, min(a.jobs, os.cpu_count() or 1))
    os.makedirs(a.out, exist_ok=True)
    runner = Runner(a.binary, a.content, jobs)
    try:
        rows = curve(runner, profiles, levels, ships, range(1, a.seeds + 1), a.seconds)
        summary = summarise(rows)
        check_rows = [] if a.no_checks else checks(runner, levels, range(1, 11), 120)
        boss_rows = [] if a.no_checks else bosses(runner, levels, range(1, min(a.seeds, 10) + 1), a.content)
    finally:
        runner.close()
    prices = ship_prices(a.content)
    gems = gem_simulation(summary, prices) if set(ships) == {1, 2, 3, 4, 5} and "human" in profiles else {}
    write_csv(os.path.join(a.out, "runs.csv"), rows)
    write_csv(os.path.join(a.out, "summary.csv"), summary)
    write_csv(os.path.join(a.out, "checks.csv"), check_rows)
    write_csv(os.path.join(a.out, "bosses.csv"), boss_rows)
    text = table(summary, profiles, check_rows, boss_rows, gems, prices)
    with open(os.path.join(a.out, "table.md"), "w") as f:
        f.write(text + "\n")
    chart(os.path.join(a.out, "balance.png"), summary, profiles)
    print(text)
    print("%d runs on %d workers; wrote %s" % (runner.count, jobs, a.out))

if __name__ == "__main__":
    sys.exit(main())
