#!/usr/bin/env python3
"""Writes the enemy side of the content: enemy shots, pickups, formation boxes with their
gunners, waves, and the directors of levels 1 to 30, under content/templates/.

The boxes repeat their gunners inline (a gunner's Mymanage must point at the root of its own
file), so they are written from the few tables below rather than by hand. Edit the tables and
run this again; hand edits to the files it writes are overwritten.
"""
import json, os, random
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "templates")

def tidy(v):
    if isinstance(v, float):
        return round(v, 4)
    if isinstance(v, dict):
        return {k: tidy(x) for k, x in v.items()}
    if isinstance(v, list):
        return [tidy(x) for x in v]
    return v

def write(rel, obj):
    obj = tidy(obj)
    p = os.path.join(ROOT, rel + ".json")
    os.makedirs(os.path.dirname(p), exist_ok=True)
    with open(p, "w") as f:
        json.dump(obj, f, indent=2)
        f.write("\n")

# ---------- effects ----------
write("effects/PickupFlash", {
    "name": "PickupFlash",
    "sprite": {"art": "pickup_glow", "order": 32, "grow": 2.2, "fade": 3.2},
    "audio": {"clip": "pickup", "volume": 0.6},
    "behaviours": {"Destroygameabjects": {"Destroythis": 0.3, "Sound": True}},
})

# ---------- enemy shots ----------
def bullet(name, tag, art, rot, speed, radius):
    write("enemyshots/" + name, {
        "name": name, "tag": tag, "layer": "enemy_shot",
        "sprite": {"art": art, "order": 13},
        "collider": {"circle": radius},
        "audio": {"clip": "shot_enemy", "volume": 0.1},
        "behaviours": {"Movebullets": {"Enemybullet": True, "Speed": speed, "Rotate": rot,
                                         "Fire": "@effects/HitSpark"}},
    })

bullet("EnemyBullet1", "Enemybullet1", "ebullet_small", 270, 5.5, 0.1)
bullet("EnemyBullet1Left", "Enemybullet1", "ebullet_small", 255, 5.5, 0.1)
bullet("EnemyBullet1Right", "Enemybullet1", "ebullet_small", 285, 5.5, 0.1)
bullet("EnemyBullet2", "Enemybullet2", "ebullet_big", 270, 4.5, 0.16)
bullet("EnemyBullet2Left", "Enemybullet2", "ebullet_big", 250, 4.5, 0.16)
bullet("EnemyBullet2Right", "Enemybullet2", "ebullet_big", 290, 4.5, 0.16)
bullet("EnemyBarrage", "Enemybullet1", "ebullet_small", 270, 7.0, 0.1)

write("enemyshots/EnemyLaser", {
    "name": "EnemyLaser", "tag": "Enemylaser", "layer": "enemy_shot",
    "comment": "Spawned at the muzzle and parented to the gunner; the beam hangs below it.",
    "collider": {"box": [0.3, 11.6], "offset": [0, -5.9]},
    "audio": {"clip": "shot_laser", "volume": 0.45},
    "behaviours": {"Destroygameabjects": {"Destroythis": 1.2, "Sound": True}},
    "children": [{"name": "Beam", "position": [0, -5.95], "sprite": {"art": "laser_beam", "order": 12}}],
})

# ---------- pickups ----------
for tag in ("Gun", "Star", "Rocket", "Life"):
    write("pickups/" + tag, {
        "name": tag, "tag": tag, "layer": "pickup",
        "sprite": {"art": "pickup_" + tag.lower(), "order": 11},
        "collider": {"circle": 0.38},
        "behaviours": {
            "Movedown": {"Speed": 2, "Score": True, "Particle": "@effects/PickupFlash"},
            # Uncollected pickups are gone well after they leave the bottom of the field.
            "Destroygameabjects": {"Destroythis": 13, "Sound": False},
        },
    })

# ---------- gunners ----------
# kind: art, life, score, pattern, muzzles
KINDS = {
    1: dict(art="enemy_1", life=3, score=10, pat={"Bullet": "@enemyshots/EnemyBullet1"}, muz=[[0, -0.4]]),
    2: dict(art="enemy_2", life=4, score=15,
            pat={"Bullet": "@enemyshots/EnemyBullet1Left", "Bullet2": "@enemyshots/EnemyBullet1Right"},
            muz=[[-0.3, -0.35], [0.3, -0.35]]),
    3: dict(art="enemy_3", life=7, score=30,
            pat={"Bullet": "@enemyshots/EnemyBullet2Left", "Bullet2": "@enemyshots/EnemyBullet2",
                 "Bullet3": "@enemyshots/EnemyBullet2Right"},
            muz=[[-0.32, -0.3], [0, -0.45], [0.32, -0.3]]),
    4: dict(art="enemy_4", life=5, score=20, pat={"Bullet2": "@enemyshots/EnemyBullet2"}, muz=[[0, -0.42]]),
    5: dict(art="enemy_5", life=8, score=30, pat={"Bullet3": "@enemyshots/EnemyBarrage"}, muz=[[0, -0.42]]),
    6: dict(art="enemy_6", life=9, score=40, pat={"Laser": "@enemyshots/EnemyLaser"}, muz=[[0, -0.45]]),
    # The seeker aims every shot at the ship, wherever it hides.
    7: dict(art="enemy_7", life=7, score=20, pat={"Bullet": "@enemyshots/GuidedBullet2"}, muz=[[0, -0.4]]),
}
# Tier 2 and 3 gunners wear a coloured aura, so a tougher formation reads as one at a glance
# (a tint on the sprite itself would be undone by the first hit flash).
AURA = {2: [1.0, 0.45, 0.2, 0.85], 3: [0.75, 0.35, 1.0, 0.9]}
# tier: extra life, fire interval (None = drawn at random, 2.5 to 4 s)
TIERS = {1: (0, None), 2: (2, 1.9), 3: (4, 1.6)}

def gunner(name, kind, pos, tier, root="Box"):
    k = KINDS[kind]
    extra, shot = TIERS[tier]
    e = dict(k["pat"])
    if tier == 3 and kind in (1, 4):
        # The toughest formations swap plain shots for rockets that home in on the ship,
        e = {slot: "@projectiles/EnemyRocket" for slot in e}
    if tier == 3 and kind == 2:
        # and their twin guns fire the heavy shot.
        e = {slot: ref.replace("EnemyBullet1", "EnemyBullet2") for slot, ref in e.items()}

    e.update({
        "targets": ["#%s-m%d" % (name, i) for i in range(len(k["muz"]))],
        # Seekers keep a steady beat from the start: their aimed shots are what finds a ship
        # that never moves.
        "Randomfire": shot is None and kind != 7,
        "Life": k["life"] + extra * (1 if kind in (1, 2) else 2),
        "Fire": "@effects/Explosion",
        "Score": k["score"] * tier,
        # Barrages last Shottime - 1 and lasers need time to fade, so those keep a longer beat.
        "Shottime": (max(shot, 2.6) if kind in (5, 6) else shot) if shot else (1.5 if kind == 7 else 3),
        "Mymanage": "#" + root,
    })
    return {
        "name": name, "tag": "Enemy", "layer": "enemy", "position": pos,
        "sprite": {"art": k["art"], "order": 10},
        "collider": {"box": [0.8, 0.8]},
        "behaviours": {"Enemy": e},
        "children": [{"name": "%s-m%d" % (name, i), "position": m} for i, m in enumerate(k["muz"])]
                    + ([{"name": name + "-aura",
                         "sprite": {"art": "aura_ring", "order": 9, "color": AURA[tier]}}] if tier in AURA else []),
    }

# Box layouts: list of (kind, x, y-offset above the box root), sweep (PositionX, Speed).
# The root stops just below y -3; rows are placed 0.5 lower than listed, at y 2.9 to 5.5.
LAYOUTS = {
    "Scouts": ([(1, x, 7.4) for x in (-2.8, -1.4, 0, 1.4, 2.8)], 1.0, 1.0),
    "Wedge": ([(1, -2.8, 8.6), (1, 2.8, 8.6), (1, -1.4, 7.8), (1, 1.4, 7.8), (2, 0, 7.0)], 1.0, 1.0),
    "Twins": ([(2, x, 8.4) for x in (-2.1, -0.7, 0.7, 2.1)] + [(4, -1.4, 7.0), (4, 1.4, 7.0)], 1.2, 1.6),
    "Heavy": ([(1, x, 8.8) for x in (-2.8, -1.4, 0, 1.4, 2.8)] + [(2, -2.1, 7.4), (3, 0, 7.0), (2, 2.1, 7.4)], 1.0, 1.0),
    "Barrage": ([(1, -2.8, 8.6), (4, 0, 8.6), (1, 2.8, 8.6), (5, -1.5, 7.2), (5, 1.5, 7.2), (2, 0, 6.6)], 1.0, 1.0),
    "Lasers": ([(1, -2.8, 8.6)] + [(2, x, 8.6) for x in (-1.4, 0, 1.4)] + [(1, 2.8, 8.6), (6, -2.1, 7.0), (6, 2.1, 7.0)], 1.0, 1.0),
    "Fortress": ([(6, -2.8, 8.8), (5, 0, 8.8), (6, 2.8, 8.8), (4, -1.4, 8.0), (4, 1.4, 8.0),
                  (3, -2.1, 6.8), (3, 2.1, 6.8), (2, 0, 6.6)], 0.8, 1.2),
    "Armada": ([(1, x, 9.0) for x in (-2.8, -1.4, 0, 1.4, 2.8)] + [(2, x, 7.9) for x in (-2.1, -0.7, 0.7, 2.1)]
               + [(6, -2.8, 6.7), (5, -1.4, 6.7), (3, 0, 6.5), (5, 1.4, 6.7), (6, 2.8, 6.7)], 0.8, 1.0),
    # Seekers behind a screen of scouts: the first formation that aims.
    # Its narrow, slow sweep never brings the seekers over the middle of the field.
    "Seekers": ([(1, x, 7.2) for x in (-2.1, -0.7, 0.7, 2.1)] + [(7, -2.8, 8.4), (7, 2.8, 8.4)], 0.5, 0.7),
    # Two columns that sweep wide, leaving a lane through the middle.
    "Columns": ([(k, x, y) for x in (-2.6, 2.6) for k, y in ((7, 8.8), (4, 7.9), (1, 7.0))], 0.5, 0.7),
    # A V opening downwards, a laser at its point.
    "Vee": ([(7, -2.8, 8.8), (7, 2.8, 8.8), (2, -2.1, 8.1), (2, 2.1, 8.1), (1, -1.4, 7.4), (1, 1.4, 7.4), (6, 0, 6.8)], 0.5, 0.7),
    # A crown of seekers round a barrage gunner, for the last levels.
    "Crown": ([(7, -2.8, 7.6), (2, -1.4, 8.4), (5, 0, 8.9), (2, 1.4, 8.4), (7, 2.8, 7.6), (3, -0.8, 7.2), (3, 0.8, 7.2),
               (6, -2.2, 6.6), (6, 2.2, 6.6)], 0.5, 0.7),
}

def box(name, layout, tier):
    guns, px, sp = LAYOUTS[layout]
    children = [gunner("G%d" % (i + 1), k, [x, round(y - 0.5, 2)], tier) for i, (k, x, y) in enumerate(guns)]
    write("boxes/" + name, {
        "name": "Box",
        "behaviours": {"Enemybox": {"PositionX": px, "Speed": sp + 0.3 * (tier - 1),
                                     "numberofenemies": len(children), "Speeddown": 3.0 + 0.5 * (tier - 1)}},
        "children": children,
    })

for layout in LAYOUTS:
    for tier in (1, 2, 3):
        box(layout + ("" if tier == 1 else str(tier)), layout, tier)

# ---------- waves ----------
def diver(name, pos, tier, moves, collider=0.34):
    e = {"Life": 1 + (tier - 1), "Fire": "@effects/Explosion", "Score": 5 * tier}
    if tier >= 2:
        e.update({"Bullet": "@enemyshots/EnemyBullet1", "targets": ["#%s-m0" % name],
                  "Shottime": 2.0 if tier == 2 else 1.5})
    o = {"name": name, "tag": "Enemy", "layer": "enemy", "position": pos,
         "sprite": {"art": "enemy_diver", "order": 10}, "collider": {"circle": collider},
         "behaviours": dict(moves, Enemy=e)}
    if tier >= 2:
        o["children"] = [{"name": name + "-m0", "position": [0, -0.35]}]
    return o

def waves(tier):
    sfx = "" if tier == 1 else str(tier)
    fall = 3.5 + 0.5 * (tier - 1)
    # Side waves come in at (-6, -2) and (6, -2); their divers start above the top edge.
    for side, dx in (("Left", 2.0), ("Right", -2.0)):
        write("waves/Divers%s%s" % (side, sfx), {
            "name": "Divers%s" % side,
            "comment": "The diver detaches itself; the empty group root goes soon after.",
            "behaviours": {"Destroygameabjects": {"Destroythis": 0.5, "Sound": False}},
            "children": [diver("Diver", [dx, 13], tier, {"Moveenemy3": {"Speed": fall, "Timer": 1.2}})],
        })
        write("waves/Sway%s%s" % (side, sfx), {
            "name": "Sway%s" % side,
            "comment": "The root stays put and holds the diver until it has fallen out.",
            "behaviours": {"Destroygameabjects": {"Destroythis": 14, "Sound": False}},
            "children": [diver("Diver", [dx * 1.5, 13], tier, {"Moveleftandright": {
                "Speed": 3 + tier, "SpeedDown": 2.2 + 0.3 * tier, "Left": dx < 0, "Right": dx > 0, "Return": 1.4}})],
        })
    # Top waves come in at (0, 11).
    write("waves/Snake" + sfx, diver("Snake", [0, 0], tier, {"Moveleftandright": {
        "Speed": 4 + tier, "SpeedDown": 2.4 + 0.3 * tier, "Left": True, "Right": False, "Return": 2.4}}))
    write("waves/Rain" + sfx, {
        "name": "Rain",
        "behaviours": {"Destroygameabjects": {"Destroythis": 0.5, "Sound": False}},
        "children": [diver("Left", [-2.6, 0], tier, {"Movedown": {"Speed": fall - 0.5}}),
                     diver("Right", [2.6, 0], tier, {"Movedown": {"Speed": fall - 0.5}})],
    })
    write("waves/Spinner" + sfx, {
        "name": "Spinner",
        "comment": "Three divers circling a falling hub; the hub is cleared after it leaves the field.",
        "behaviours": {"Movedown": {"Speed": 2.2 + 0.2 * tier}, "Destroygameabjects": {"Destroythis": 12, "Sound": False}},
        "children": [{"name": "Hub", "position": [0, 1], "behaviours": {"Rotation": {"Speed": 140 if tier < 3 else -180}},
                      "children": [diver("D%d" % i, p, tier, {}) for i, p in
                                   enumerate([[0, 1.2], [1.04, -0.6], [-1.04, -0.6]])]}],
    })

for t in (1, 2, 3):
    waves(t)

# ---------- bosses ----------
# The three hand-made boss boxes (bosses/Boss1Box, Boss2Box, Boss3Box) are the designs; the
# versions the levels fight are written from them with these values. "single" drops the right
# turret (and with it the second shotgun muzzle), "scale" shrinks the boss with its muzzles.
BOSS_VERSIONS = {
    # name: (design, values of the boss behaviour, sway speed, options)
    "Boss1Small": ("Boss1Box", {"Life": 260, "Shottime": 1.9, "Score": 250}, 0.8, {"scale": 0.8}),
    "Boss1": ("Boss1Box", {"Life": 240, "Shottime": 1.65, "Score": 500}, 0.9, {}),
    "Boss2": ("Boss2Box", {"Life": 280, "Shottime": 2.1, "Score": 800}, 0.7, {"single": True}),
    "Boss3": ("Boss3Box", {"Life": 250, "Shottime": 4.0, "Score": 1200}, 0.6, {"single": True}),
    "Boss2Mk2": ("Boss2Box", {"Life": 210, "Shottime": 3.9, "Score": 1400}, 0.9, {}),
    "Boss3Mk2": ("Boss3Box", {"Life": 200, "Shottime": 3.1, "Score": 2000}, 0.8, {}),
}
BOSS_AT = {5: "Boss1Small", 10: "Boss1", 15: "Boss2", 20: "Boss3", 25: "Boss2Mk2", 30: "Boss3Mk2"}

def boss_version(name, design, values, sway, opt):
    with open(os.path.join(ROOT, "bosses", design + ".json")) as f:
        d = json.load(f)
    boss = next(c for c in d["children"] if "tag" in c)
    kind = next(k for k in boss["behaviours"] if k.startswith("Giant"))
    b = boss["behaviours"][kind]
    b.update(values)
    boss["behaviours"]["Moveleftandright"]["Speed"] = sway
    if opt.get("scale"):
        boss["scale"] = [opt["scale"], opt["scale"]]
    if opt.get("single"):
        right = b["Gun2"][1:]
        b["Gun2"] = None
        b["targets"] = b["targets"][:5]
        def drop(o):
            o["children"] = [drop(c) for c in o.get("children", []) if c.get("name") != right]
            return o
        drop(boss)
    d["comment"] = "Written by scripts/make_enemy_content.py from bosses/%s." % design
    write("bosses/" + name, d)

for name, (design, values, sway, opt) in BOSS_VERSIONS.items():
    boss_version(name, design, values, sway, opt)

# ---------- levels ----------
BONUS = ["@pickups/Gun", "@pickups/Star", "@pickups/Rocket", "@pickups/Life"]

def level(n, stages, chance, timer):
    def arr(i):
        return [("@" + s[i]) if s[i] else None for s in stages] + [None]
    write("levels/Level%d" % n, {
        "name": "Managelevel",
        "behaviours": {"Managelevel": {
            "Level": 0,
            "Enemybox": arr(0), "Rightenemies": arr(1), "Leftenemies": arr(2), "Upenemies": arr(3),
            "Bonus": BONUS, "chance": chance, "AutoBonus": True, "AutoBonusTimer": timer}},
    })

B, W, F = "boxes/", "waves/", "flyers/"

# Each block of five levels brings something new, and keeps what came before:
#   first: the formations that open its levels (they hold seekers, whose shots are aimed, so
#          no spot of the field stays safe); boxes: the other formations; waves: what comes from
#          the edges (side, top); tiers: how likely a stage is to be tier 2 and tier 3.
BLOCKS = [
    # 1-5: scouts, wedges, twin guns, the first aimed shots; divers from the sides and the top
    dict(first=["Seekers"], boxes=["Scouts", "Wedge", "Twins", "Heavy"],
         side=["Divers"], top=["Snake", "Rain"], flyers=[], tiers=(0.0, 0.0)),
    # 6-10: barrage gunners and swaying divers; waypoint flyers swing in from the left
    dict(first=["Seekers"], boxes=["Twins", "Heavy", "Barrage", "Wedge"],
         side=["Divers", "Sway"], top=["Snake", "Rain"], flyers=["Flyer"], tiers=(0.25, 0.0)),
    # 11-15: lasers and the two-column sweep; raiders roam in from the right
    dict(first=["Columns"], boxes=["Barrage", "Lasers", "Heavy", "Twins"],
         side=["Divers", "Sway"], top=["Snake", "Spinner"], flyers=["Flyer", "Raider"], tiers=(0.45, 0.0)),
    # 16-20: fortresses and spinners; raiders drop in from the top, flyers aim
    dict(first=["Columns", "Seekers"], boxes=["Fortress", "Lasers", "Barrage", "Heavy"],
         side=["Sway", "Divers"], top=["Spinner", "Rain", "RaiderDrop"], flyers=["Flyer2", "Raider"], tiers=(0.6, 0.1)),
    # 21-25: the V with its laser point, the armada, tier 3 with homing rockets
    dict(first=["Vee"], boxes=["Armada", "Columns", "Barrage", "Twins", "Heavy"],
         side=["Sway", "Divers"], top=["Spinner", "RaiderDrop", "Snake"], flyers=["Flyer2", "Raider2"], tiers=(0.6, 0.25)),
    # 26-30: the crown of seekers, everything at once
    dict(first=["Crown", "Vee"], boxes=["Armada", "Fortress", "Seekers", "Columns", "Wedge", "Twins"],
         side=["Sway", "Divers"], top=["Spinner", "RaiderDrop", "Rain"], flyers=["Flyer2", "Raider2"], tiers=(0.55, 0.4)),
]

# The difficulty curve, as what each level holds. Level n plays at the difficulty `heat(n)`:
# it climbs quickly through the first ten levels, then slowly; the stages before a boss run a
# little cooler (the boss is the peak) and so does the level after a boss. From the heat:
#   tier2, tier3 the share of a level's formations that are tier 2 and tier 3 (the last ones);
#   waves        the share of the wave slots (left, right, top) that bring a wave;
#   wave_tier    the tier of those waves.
# Level length comes from the number of stages (stages_for), by block of five.
import math

def stages_for(n):
    # The first level takes its time over three easy formation kinds, so it is not over at once;
    # the second block of five is a formation longer than the first.
    return STAGES.get(n, 5 if n == 1 or n > 5 else 4)

# Levels with their own number of stages: the one after the third boss, whose heat brings the
# toughest waves, is a formation shorter so that it stays a breather after the boss.
STAGES = {21: 4}

def heat(n):
    raw = lambda n: 1 + 19 * (1 - math.exp(-(n - 1) / 3.5)) + 0.12 * (n - 1)
    if n % 5 == 0:
        h = raw(n) - 2
    elif n % 5 == 1 and n > 1:
        h = raw(n - 1) - 0.5
    else:
        h = raw(n)
    return h + TRIM.get(n, 0)

# Level by level corrections to the heat, from the measured curve (docs/balance.md).
TRIM = {2: 4, 3: 7, 4: 8, 6: 6, 7: 7, 8: 7, 9: 7, 10: 2, 14: -1, 15: 1, 16: 1, 19: 1, 20: 0.5, 21: 3.5, 23: 3, 25: -1,
        27: -1.5, 30: -3}

def tier2(n):
    n = heat(n)
    return 0 if n < 2 else min(0.75, 0.1 + 0.03 * (n - 2)) - tier3(n)

def tier3(n):
    n = heat(n)
    return 0 if n < 19 else min(0.2, 0.04 + 0.03 * (n - 19))

def waves(n):
    n = heat(n)
    return 0 if n < 2 else min(0.65, 0.15 + 0.022 * n)

def wave_tier(n):
    n = heat(n)
    return "" if n < 12 else ("2" if n < 25 else "3")

def candidate(n, rnd):
    blk = BLOCKS[(n - 1) // 5]
    prev = BLOCKS[max(0, (n - 1) // 5 - 1)]
    boss = BOSS_AT.get(n)
    count = stages_for(n) - (1 if boss else 0)
    n3 = round(count * tier3(n))
    n2 = round(count * (tier2(n) + tier3(n))) - n3
    slots = [(s, side) for s in range(count) for side in range(3)]
    if n < 3:
        slots = [x for x in slots if x[1] != 1]
    busy = set(rnd.sample(slots, min(len(slots), round(len(slots) * waves(n)))))
    wt = wave_tier(n)
    stages = []
    # Formations are drawn without putting them back, so a level repeats none while it can.
    bag = []
    for s in range(count):
        if not bag:
            bag = ["Scouts", "Wedge", "Twins"] if n < 3 else list(dict.fromkeys(blk["boxes"] + prev["boxes"][:2]))
            rnd.shuffle(bag)
        if s == 0 and n >= 2:
            layout = rnd.choice(blk["first"])
        else:
            layout = bag.pop()
        tier = 3 if s >= count - n3 else (2 if s >= count - n3 - n2 else 1)
        name = B + layout + ("" if tier == 1 else str(tier))
        right = W + rnd.choice(blk["side"]) + "Left" + wt if (s, 0) in busy else None
        left = W + rnd.choice(blk["side"]) + "Right" + wt if (s, 1) in busy else None
        up = None
        if (s, 2) in busy:
            t = rnd.choice(blk["top"])
            up = (F + t + wt) if t == "RaiderDrop" else (W + t + wt)
        if blk["flyers"] and s % 2 == 1:
            fl = rnd.choice(blk["flyers"])
            # Flyers take their path from the side they enter on; raiders come from the right.
            if fl.startswith("Flyer"):
                right = F + fl
            else:
                left = F + fl
        stages.append((name, right, left, up))
    if boss:
        stages.append(("bosses/" + boss, None, None, None))
    return stages

for n in range(1, 31):
    best = candidate(n, random.Random(1000 * n))
    # Pickups: a roll at every stage and a timed one that comes a little less often later; the
    # levels 7 to 10, the climb to the second boss, space the timed one out more.
    level(n, best, chance=50 - n // 2, timer=12 if 6 < n <= 10 else 10 + n // 8)

