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
}
# tier: extra life, fire interval (None = drawn at random, 2.5 to 4 s)
TIERS = {1: (0, None), 2: (2, 2.0), 3: (5, 0.8)}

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
        "Randomfire": shot is None,
        "Life": k["life"] + extra * (1 if kind in (1, 2) else 2),
        "Fire": "@effects/Explosion",
        "Score": k["score"] * tier,
        # Barrages last Shottime - 1 and lasers need time to fade, so those keep a longer beat.
        "Shottime": (max(shot, 2.6) if kind in (5, 6) else shot) if shot else 3,
        "Mymanage": "#" + root,
    })
    return {
        "name": name, "tag": "Enemy", "layer": "enemy", "position": pos,
        "sprite": {"art": k["art"], "order": 10},
        "collider": {"box": [0.8, 0.8]},
        "behaviours": {"Enemy": e},
        "children": [{"name": "%s-m%d" % (name, i), "position": m} for i, m in enumerate(k["muz"])],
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
}

def box(name, layout, tier):
    guns, px, sp = LAYOUTS[layout]
    children = [gunner("G%d" % (i + 1), k, [x, round(y - 0.5, 2)], tier) for i, (k, x, y) in enumerate(guns)]
    write("boxes/" + name, {
        "name": "Box",
        "behaviours": {"Enemybox": {"PositionX": px, "Speed": sp + 0.3 * (tier - 1),
                                     "numberofenemies": len(children), "Speeddown": 3.5 + 0.5 * (tier - 1)}},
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

# ---------- levels ----------
BONUS = ["@pickups/Gun", "@pickups/Star", "@pickups/Rocket", "@pickups/Life"]
# From level 21 on, repairs are rare: the fourth slot is a second gun upgrade.
BONUS_LATE = ["@pickups/Gun", "@pickups/Star", "@pickups/Rocket", "@pickups/Gun"]

def level(n, stages, chance, timer):
    def arr(i):
        return [("@" + s[i]) if s[i] else None for s in stages] + [None]
    write("levels/Level%d" % n, {
        "name": "Managelevel",
        "behaviours": {"Managelevel": {
            "Level": 0,
            "Enemybox": arr(0), "Rightenemies": arr(1), "Leftenemies": arr(2), "Upenemies": arr(3),
            "Bonus": BONUS if n <= 20 else BONUS_LATE, "chance": chance, "AutoBonus": True, "AutoBonusTimer": timer}},
    })

B, W = "boxes/", "waves/"
# stage: (box, Rightenemies (from the left edge), Leftenemies (from the right edge), Upenemies)
HAND = {
    1: [(B + "Scouts", None, None, None),
        (B + "Wedge", W + "DiversLeft", None, None)],
    2: [(B + "Wedge", None, None, W + "Snake"),
        (B + "Twins", None, W + "DiversRight", None),
        (B + "Heavy", W + "DiversLeft", None, None)],
    3: [(B + "Twins", W + "DiversLeft", None, None),
        (B + "Barrage", None, None, W + "Rain"),
        (B + "Heavy", W + "SwayLeft", W + "SwayRight", None),
        (B + "Barrage", None, W + "DiversRight", W + "Snake")],
    4: [(B + "Wedge2", None, None, W + "Snake"),
        (B + "Barrage", None, W + "DiversRight", None),
        (B + "Lasers", W + "SwayLeft", None, W + "Spinner"),
        (B + "Heavy2", W + "DiversLeft", W + "DiversRight", None),
        (B + "Fortress", None, None, W + "Rain")],
    5: [(B + "Twins2", W + "DiversLeft", W + "DiversRight", None),
        (B + "Lasers", None, None, W + "Rain2"),
        (B + "Barrage2", W + "SwayLeft", None, W + "Snake"),
        (B + "Heavy2", None, W + "SwayRight", W + "Spinner"),
        (B + "Fortress", W + "DiversLeft2", W + "DiversRight2", None),
        (B + "Armada", None, None, W + "Snake2")],
}
for n, st in HAND.items():
    level(n, st, chance=[0, 60, 55, 50, 45, 45][n], timer=[0, 8, 9, 9, 10, 10][n])

EARLY = ["Scouts", "Wedge", "Twins", "Heavy", "Barrage", "Lasers"]
LATE = ["Heavy", "Barrage", "Lasers", "Fortress"]
FINAL = ["Fortress", "Armada"]
FIREPOWER = {1: 1, 2: 2, 3: 3, 4: 2, 5: 4, 6: 3}
RATE = {1: 1 / 3.25, 2: 1 / 2.3, 3: 1 / 1.8}

def box_weight(layout, tier):
    extra = TIERS[tier][0]
    return sum((KINDS[k]["life"] + extra * (1 if k in (1, 2) else 2)) * (1 + FIREPOWER[k] * RATE[tier] * 3)
               for k, _, _ in LAYOUTS[layout][0])

def wave_weight(name):
    tier = int(name[-1]) if name[-1].isdigit() else 1
    return 8 * tier * (1 + (tier - 1) * 1.5)

def stage_weight(st):
    b = st[0].split("/")[-1]
    tier = int(b[-1]) if b[-1].isdigit() else 1
    return box_weight(b.rstrip("23"), tier) + sum(wave_weight(w) for w in st[1:] if w)

def procedural(n, seed):
    rnd = random.Random(seed)
    progress = (n - 6) / 24.0                     # 0 at level 6, 1 at level 30
    count = 5 + round(progress * 3)               # 5 to 8 stages
    stages = []
    for s in range(count):
        last = s == count - 1
        pool = FINAL if last else (EARLY if s < count // 2 else LATE)
        layout = rnd.choice(pool)
        # Tiers rise through the level and with the level number.
        tier = 1 + (1 if rnd.random() < 0.3 + progress * 0.7 else 0) + (1 if s > 0 and rnd.random() < progress * 0.8 else 0)
        name = B + layout + ("" if tier == 1 else str(tier))
        wt = 1 + (1 if rnd.random() < 0.2 + progress * 0.6 else 0) + (1 if rnd.random() < progress * 0.5 else 0)
        ws = "" if wt == 1 else str(wt)
        p = 0.35 + progress * 0.4
        right = W + rnd.choice(["DiversLeft", "SwayLeft"]) + ws if rnd.random() < p else None
        left = W + rnd.choice(["DiversRight", "SwayRight"]) + ws if rnd.random() < p else None
        up = W + rnd.choice(["Snake", "Rain", "Spinner"]) + ws if rnd.random() < p else None
        stages.append((name, right, left, up))
    return stages

# Every fifth level from 10 on ends with a boss; the three take turns, the last is the hardest.
BOSSES = {10: "bosses/Boss1Box", 15: "bosses/Boss2Box", 20: "bosses/Boss3Box",
          25: "bosses/Boss2Box", 30: "bosses/Boss3Box"}

def boss_stage(n):
    return [(BOSSES[n], None, None, None)] if n in BOSSES else []

def with_flyers(n, stages):
    """From level 6 on, waypoint flyers and roaming raiders fill some of the empty wave slots:
    flyers from the left edge on every other stage, raiders from the right on every third,
    and from level 16 raiders dropped in from the top on the last stage. Their tier rises
    with the level (aimed fire from level 13)."""
    tier = "" if n < 13 else ("2" if n < 23 else "3")
    out = []
    for i, (box, right, left, up) in enumerate(stages):
        if right is None and i % 2 == 1:
            right = "flyers/Flyer" + tier
        if left is None and i % 3 == 2:
            left = "flyers/Raider" + tier
        if up is None and n >= 16 and i == len(stages) - 1:
            up = "flyers/RaiderDrop" + tier
        out.append((box, right, left, up))
    return out

# Levels 6 to 30 remix the hand-made stages; of several candidates each takes the one whose
# weight is nearest a steady ramp up from level 5, so every level is harder than the last.
base = sum(stage_weight(st) for st in HAND[5])
weights = {n: sum(stage_weight(st) for st in HAND[n]) for n in HAND}
for n in range(6, 31):
    target = base * (1.05 + 1.6 * (n - 6) / 24.0)
    best = min((procedural(n, 1000 * n + k) for k in range(300)),
               key=lambda st: abs(sum(stage_weight(x) for x in st) - target))
    weights[n] = sum(stage_weight(x) for x in best)
    best = with_flyers(n, best) + boss_stage(n)
    level(n, best, chance=max(30, 45 - n // 2), timer=10 + (n // 15) + (4 if n > 20 else 0))
print("level weights: " + " ".join("%d:%.0f" % (n, w) for n, w in sorted(weights.items())))
