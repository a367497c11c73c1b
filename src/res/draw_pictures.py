#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: Quelvar
"""Draws the program's pictures into this folder.

    /usr/bin/python3 src/res/draw_pictures.py      (needs python3-pil and fonts-noto-cjk)

credit.png       20 seller-credit levels, 88 x 16 each: 1-5 hearts, diamonds, crowns, golden crowns
categories.png   83 category pictures, 16 x 16, in the order of the category icon table; cell 0 is
                 the marketplace logo shown on "所有商品"
tabs.png         2 browser-tab pictures, 16 x 16: Taobao, Paipai; magenta is the transparent colour
quelvar-N.png    the main icon, N = 16, 32, 48, 256
arrow-down*.png, check*.png
                 the drop-down arrow and the check mark of the skin (skin.qss), normal and disabled

Every picture also comes at twice the resolution as name@2x.png (a strip of cells twice as wide
and high), which Qt draws on screens of device pixel ratio 2.

credit.png and categories.png carry an alpha channel whose transparent pixels are black, so they
stay right whether the loader uses the alpha or black as the mask colour; no drawn pixel is pure
black. tabs.png is opaque RGB with hard edges: a mask made from magenta leaves no pink fringe.
The output is deterministic, so running this again changes nothing unless the drawing changes.
"""

import os
import sys

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
SS = 4  # supersampling: shapes are drawn at 4x and reduced, which antialiases them
BOLD_FONT = ("/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc", 2)  # index 2: SC
MAGENTA = (255, 0, 255)


def lerp(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def lighter(c, t):
    return lerp(c, (255, 255, 255), t)


def darker(c, t):
    return lerp(c, (20, 20, 20), t)


def reduce(img, size):
    return img.resize(size, Image.LANCZOS)


def finish_rgba(img):
    """Transparent pixels become (0,0,0,0); opaque ones never pure black."""
    px = img.load()
    for y in range(img.height):
        for x in range(img.width):
            r, g, b, a = px[x, y]
            if a < 8:
                px[x, y] = (0, 0, 0, 0)
            elif r == 0 and g == 0 and b == 0:
                px[x, y] = (8, 8, 8, a)
    return img


def vertical_gradient(size, top, bottom):
    w, h = size
    grad = Image.new("RGBA", size)
    d = ImageDraw.Draw(grad)
    for y in range(h):
        d.line([(0, y), (w, y)], fill=lerp(top, bottom, y / max(1, h - 1)) + (255,))
    return grad


def fill_shape(canvas, mask, top, bottom):
    """Paints a vertical gradient through a mask onto canvas."""
    canvas.alpha_composite(Image.composite(vertical_gradient(canvas.size, top, bottom),
                                           Image.new("RGBA", canvas.size, (0, 0, 0, 0)), mask))


# --- credit symbols, drawn in a box of 64 x 64 (16 x 16 after reduction) ---

def heart_poly(s):
    import math
    pts = []
    for i in range(120):
        t = 2 * math.pi * i / 120
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        pts.append((s / 2 + x * s / 36, s * 0.45 - y * s / 36))
    return pts


def diamond_polys(s):
    top, girdle, bottom = s * 0.14, s * 0.38, s * 0.92
    l, r, c = s * 0.06, s * 0.94, s / 2
    outline = [(s * 0.28, top), (s * 0.72, top), (r, girdle), (c, bottom), (l, girdle)]
    crown_facet = [(s * 0.28, top), (s * 0.72, top), (s * 0.62, girdle), (s * 0.38, girdle)]
    left_facet = [(l, girdle), (s * 0.38, girdle), (c, bottom)]
    return outline, crown_facet, left_facet


def crown_poly(s):
    return [(s * 0.06, s * 0.30), (s * 0.28, s * 0.52), (s * 0.50, s * 0.16), (s * 0.72, s * 0.52),
            (s * 0.94, s * 0.30), (s * 0.84, s * 0.80), (s * 0.16, s * 0.80)]


def at_scale(name, k):
    """The file of a picture drawn k times as large: name.png, name@2x.png."""
    return name if k == 1 else name.replace(".png", "@%dx.png" % k)


def credit_symbol(kind, k):
    s = 16 * SS
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    mask = Image.new("L", (s, s), 0)
    md = ImageDraw.Draw(mask)
    d = ImageDraw.Draw(img)
    if kind == "heart":
        base = (232, 40, 52)
        poly = heart_poly(s)
        md.polygon(poly, fill=255)
        fill_shape(img, mask, lighter(base, 0.35), darker(base, 0.15))
        d.polygon(poly, outline=darker(base, 0.45) + (255,), width=SS)
        d.ellipse([s * 0.24, s * 0.22, s * 0.40, s * 0.36], fill=(255, 255, 255, 170))
    elif kind == "diamond":
        base = (40, 130, 235)
        outline, crown_facet, left_facet = diamond_polys(s)
        md.polygon(outline, fill=255)
        fill_shape(img, mask, lighter(base, 0.45), darker(base, 0.1))
        d.polygon(crown_facet, fill=lighter(base, 0.65) + (255,))
        d.polygon(left_facet, fill=lighter(base, 0.25) + (255,))
        d.polygon(outline, outline=darker(base, 0.5) + (255,), width=SS)
    else:
        base = (60, 100, 225) if kind == "crown" else (245, 180, 10)
        gem = (230, 40, 40) if kind == "gold" else (255, 255, 255)
        poly = crown_poly(s)
        md.polygon(poly, fill=255)
        md.rectangle([s * 0.16, s * 0.80, s * 0.84, s * 0.90], fill=255)
        fill_shape(img, mask, lighter(base, 0.45), darker(base, 0.15))
        d.polygon(poly, outline=darker(base, 0.5) + (255,), width=SS)
        d.rectangle([s * 0.16, s * 0.80, s * 0.84, s * 0.90], outline=darker(base, 0.5) + (255,),
                    width=SS)
        for cx in (0.06, 0.50, 0.94):
            r = s * 0.07
            d.ellipse([s * cx - r, s * (0.30 if cx != 0.5 else 0.16) - r,
                       s * cx + r, s * (0.30 if cx != 0.5 else 0.16) + r],
                      fill=lighter(base, 0.3) + (255,), outline=darker(base, 0.5) + (255,))
        d.ellipse([s * 0.42, s * 0.56, s * 0.58, s * 0.72], fill=gem + (255,),
                  outline=darker(base, 0.5) + (255,))
    return reduce(img, (16 * k, 16 * k))


def draw_credit(k):
    strip = Image.new("RGBA", (20 * 88 * k, 16 * k), (0, 0, 0, 0))
    for level, kind in enumerate(["heart", "diamond", "crown", "gold"]):
        sym = credit_symbol(kind, k)
        for count in range(1, 6):
            cell = (level * 5 + count - 1) * 88
            for n in range(count):
                strip.alpha_composite(sym, ((cell + 2 + n * 17) * k, 0))
    finish_rgba(strip).save(os.path.join(HERE, at_scale("credit.png", k)), optimize=True)


# --- category pictures ---

# The category icon table, in order; each with the character and the colour of its tile. Cell 0
# (category "0", "所有商品") is the marketplace logo and is drawn separately.
CATEGORY_TILES = [
    ("27", "砖", "home"), ("50020485", "工", "home"), ("50020579", "电", "home"),
    ("50008164", "椅", "home"), ("50020611", "柜", "home"), ("50020670", "定", "home"),
    ("50020808", "饰", "home"), ("50020857", "艺", "home"), ("50020332", "材", "home"),
    ("50011949", "宿", "service"), ("14", "摄", "digital"), ("20", "玩", "digital"),
    ("50008090", "配", "digital"), ("11", "硬", "digital"), ("50018264", "网", "digital"),
    ("50018222", "机", "digital"), ("50012164", "存", "digital"), ("50007218", "印", "office"),
    ("50018004", "笔", "office"), ("21", "家", "daily"), ("50016349", "厨", "daily"),
    ("50016348", "洁", "daily"), ("50008163", "床", "daily"), ("35", "奶", "baby"),
    ("50014812", "婴", "baby"), ("50005998", "智", "baby"), ("50008165", "童", "baby"),
    ("50020276", "饮", "food"), ("50020275", "补", "food"), ("50002766", "食", "food"),
    ("50016422", "粮", "food"), ("1201", "音", "digital"), ("1512", "手", "digital"),
    ("50012081", "国", "fashion"), ("40", "聊", "service"), ("1101", "本", "digital"),
    ("50010728", "健", "sport"), ("50013886", "游", "sport"), ("50011699", "运", "sport"),
    ("50010388", "包", "sport"), ("25", "模", "baby"), ("50011665", "装", "game"),
    ("50008907", "号", "service"), ("99", "卡", "game"), ("23", "藏", "office"),
    ("50007216", "花", "green"), ("26", "车", "office"), ("50004958", "充", "service"),
    ("50005700", "表", "fashion"), ("50010788", "妆", "beauty"), ("50011740", "鞋", "fashion"),
    ("16", "女", "beauty"), ("34", "影", "service"), ("50006843", "靴", "beauty"),
    ("50006842", "箱", "fashion"), ("30", "男", "fashion"), ("1625", "衣", "beauty"),
    ("50010404", "帽", "fashion"), ("50011397", "珠", "beauty"), ("28", "镜", "fashion"),
    ("33", "书", "office"), ("29", "宠", "green"), ("2813", "计", "beauty"),
    ("50011150", "其", "service"), ("50022703", "视", "appliance"), ("50012082", "煲", "appliance"),
    ("50012100", "扇", "appliance"), ("50002768", "护", "appliance"), ("50011972", "响", "appliance"),
    ("1801", "肤", "beauty"), ("50008075", "券", "food"), ("50013864", "链", "beauty"),
    ("50018252", "学", "office"), ("50014442", "服", "service"), ("50014811", "店", "service"),
    ("50016891", "礼", "game"), ("50017300", "琴", "office"), ("50017908", "票", "service"),
    ("50017652", "医", "green"), ("50019379", "农", "green"), ("50019780", "阅", "digital"),
    ("50022517", "孕", "baby"),
]

GROUP_COLOURS = {
    "home": (214, 120, 40),
    "digital": (40, 120, 220),
    "office": (70, 100, 150),
    "daily": (40, 160, 90),
    "baby": (240, 110, 150),
    "food": (230, 80, 40),
    "sport": (20, 160, 170),
    "fashion": (150, 70, 190),
    "beauty": (225, 50, 110),
    "service": (110, 90, 200),
    "game": (90, 150, 40),
    "green": (60, 150, 60),
    "appliance": (20, 140, 200),
}


def rounded_tile(size, colour, radius):
    s = size * SS
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    mask = Image.new("L", (s, s), 0)
    ImageDraw.Draw(mask).rounded_rectangle([0, 0, s - 1, s - 1], radius=radius * SS, fill=255)
    fill_shape(img, mask, lighter(colour, 0.35), darker(colour, 0.12))
    ImageDraw.Draw(img).rounded_rectangle([0, 0, s - 1, s - 1], radius=radius * SS,
                                          outline=darker(colour, 0.35) + (255,), width=SS)
    return img


def char_tile(ch, colour, font, k):
    size = 16 * k
    tile = reduce(rounded_tile(16, colour, 3), (size, size))
    d = ImageDraw.Draw(tile)
    # The glyph is drawn at its final size: hinted strokes stay sharper than reduced ones.
    box = d.textbbox((0, 0), ch, font=font)
    x = (size - (box[2] - box[0])) / 2 - box[0]
    y = (size - (box[3] - box[1])) / 2 - box[1]
    d.text((x + 0.5 * k, y + 0.5 * k), ch, font=font, fill=darker(colour, 0.4) + (160,))
    d.text((x, y), ch, font=font, fill=(255, 255, 255, 255))
    return tile


def shopping_bag(s, body, handle, letter=None):
    """A shopping bag filling a square of side s (drawn large, reduced by the caller)."""
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    w = max(1, int(s * 0.08))
    d.arc([s * 0.30, s * 0.04, s * 0.70, s * 0.48], 180, 360, fill=handle + (255,), width=w)
    d.line([(s * 0.30, s * 0.26), (s * 0.30, s * 0.36)], fill=handle + (255,), width=w)
    d.line([(s * 0.70, s * 0.26), (s * 0.70, s * 0.36)], fill=handle + (255,), width=w)
    mask = Image.new("L", (s, s), 0)
    ImageDraw.Draw(mask).polygon([(s * 0.14, s * 0.30), (s * 0.86, s * 0.30), (s * 0.94, s * 0.96),
                                  (s * 0.06, s * 0.96)], fill=255)
    fill_shape(img, mask, lighter(body, 0.3), darker(body, 0.12))
    d.polygon([(s * 0.14, s * 0.30), (s * 0.86, s * 0.30), (s * 0.94, s * 0.96), (s * 0.06, s * 0.96)],
              outline=darker(body, 0.45) + (255,), width=max(1, s // 24))
    for hx in (0.30, 0.70):
        r = s * 0.05
        d.ellipse([s * hx - r, s * 0.40 - r, s * hx + r, s * 0.40 + r], fill=darker(body, 0.5) + (255,))
    return img


def logo_cell(k):
    tile = rounded_tile(16, (255, 120, 20), 3)
    s = tile.width
    bag = shopping_bag(int(s * 0.78), (255, 255, 255), (255, 250, 235))
    tile.alpha_composite(bag, (int(s * 0.11), int(s * 0.08)))
    # an orange dot on the bag, the marketplace's mark
    d = ImageDraw.Draw(tile)
    d.ellipse([s * 0.38, s * 0.52, s * 0.62, s * 0.76], fill=(255, 110, 10, 255))
    return reduce(tile, (16 * k, 16 * k))


def draw_categories(k):
    if len(CATEGORY_TILES) != 82:
        sys.exit("the category icon table must hold 82 categories after the logo")
    font = ImageFont.truetype(BOLD_FONT[0], 12 * k, index=BOLD_FONT[1])
    strip = Image.new("RGBA", (83 * 16 * k, 16 * k), (0, 0, 0, 0))
    strip.alpha_composite(logo_cell(k), (0, 0))
    for i, (_, ch, group) in enumerate(CATEGORY_TILES, start=1):
        strip.alpha_composite(char_tile(ch, GROUP_COLOURS[group], font, k), (i * 16 * k, 0))
    finish_rgba(strip).save(os.path.join(HERE, at_scale("categories.png", k)), optimize=True)


# --- browser-tab pictures ---

def on_magenta(img):
    """Hard-edged picture on magenta: half-covered pixels are blended over the tab's light grey."""
    out = Image.new("RGB", img.size, MAGENTA)
    src, dst = img.load(), out.load()
    for y in range(img.height):
        for x in range(img.width):
            r, g, b, a = src[x, y]
            if a >= 96:
                t = a / 255
                dst[x, y] = tuple(int(round(c * t + 244 * (1 - t))) for c in (r, g, b))
    return out


def draw_tabs(k):
    strip = Image.new("RGB", (32 * k, 16 * k), MAGENTA)
    s = 16 * SS
    for i, (body, handle) in enumerate([((255, 110, 20), (200, 80, 10)), ((40, 120, 220), (25, 80, 170))]):
        bag = reduce(shopping_bag(s, body, handle), (16 * k, 16 * k))
        strip.paste(on_magenta(bag), (i * 16 * k, 0))
    strip.save(os.path.join(HERE, at_scale("tabs.png", k)), optimize=True)


# --- main icon ---

def main_icon(size):
    s = 1024
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    mask = Image.new("L", (s, s), 0)
    ImageDraw.Draw(mask).rounded_rectangle([24, 24, s - 25, s - 25], radius=200, fill=255)
    fill_shape(img, mask, (120, 195, 255), (20, 110, 215))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([24, 24, s - 25, s - 25], radius=200, outline=(15, 80, 170, 255), width=20)
    # a soft gloss over the top half
    gloss = Image.new("L", (s, s), 0)
    ImageDraw.Draw(gloss).ellipse([-200, -560, s + 200, s * 0.46], fill=60)
    gloss = Image.composite(gloss, Image.new("L", (s, s), 0), mask)
    img.alpha_composite(Image.merge("RGBA", [Image.new("L", (s, s), 255)] * 3 + [gloss]))
    bag = shopping_bag(640, (255, 130, 20), (255, 255, 255))
    img.alpha_composite(bag, (130, 150))
    # magnifier: the program searches
    lw = 56
    d.line([(700, 700), (880, 880)], fill=(60, 60, 70, 255), width=lw + 30)
    d.line([(700, 700), (880, 880)], fill=(255, 200, 60, 255), width=lw)
    d.ellipse([470, 470, 760, 760], fill=(235, 248, 255, 230), outline=(255, 255, 255, 255), width=48)
    d.ellipse([470, 470, 760, 760], outline=(40, 60, 90, 255), width=14)
    return reduce(img, (size, size))


def draw_icons(k):
    for size in (16, 32, 48, 256):
        main_icon(size * k).save(os.path.join(HERE, at_scale("quelvar-%d.png" % size, k)), optimize=True)


# --- marks used by the style sheet ---

def arrow_down(colour, k):
    s = SS * k
    img = Image.new("RGBA", (9 * s, 5 * s), (0, 0, 0, 0))
    ImageDraw.Draw(img).polygon([(0, 0), (9 * s, 0), (4.5 * s, 5 * s)], fill=colour + (255,))
    return reduce(img, (9 * k, 5 * k))


def check_mark(colour, k):
    s = SS * k
    img = Image.new("RGBA", (10 * s, 10 * s), (0, 0, 0, 0))
    ImageDraw.Draw(img).line([(1.2 * s, 5.2 * s), (4 * s, 8 * s), (8.8 * s, 1.8 * s)], fill=colour + (255,),
                             width=int(2 * s), joint="curve")
    return reduce(img, (10 * k, 10 * k))


def draw_marks(k):
    for name, picture in [("arrow-down", arrow_down((60, 95, 140), k)),
                          ("arrow-down-disabled", arrow_down((170, 185, 200), k)),
                          ("check", check_mark((230, 100, 10), k)),
                          ("check-disabled", check_mark((170, 185, 200), k))]:
        finish_rgba(picture).save(os.path.join(HERE, at_scale(name + ".png", k)), optimize=True)


if __name__ == "__main__":
    for scale in (1, 2):
        draw_credit(scale)
        draw_categories(scale)
        draw_tabs(scale)
        draw_icons(scale)
        draw_marks(scale)
