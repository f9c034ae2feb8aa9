#!/usr/bin/env python3
"""Cuts the game's font down to the characters the game can draw, for the page's data file:

    web/subset_font.py FONT OUT FOLDER...

The characters kept: printable ASCII, Latin-1, general punctuation, and every other character
written in the named folders' JSON, C++ and header files (as itself or as a \\u escape), so
new text in content or code brings its characters along. The page draws its text unhinted, so
the hinting programs are left out; outlines, advances and both kerning tables are kept."""
import pathlib
import re
import sys

from fontTools import subset

# Always kept, whatever the files say: text a player may type or a number may show.
BASE = set(range(0x20, 0x7F)) | set(range(0xA0, 0x100)) | set(range(0x2010, 0x2028))
ESCAPE = re.compile(r"\\u([0-9a-fA-F]{4})|\\U([0-9a-fA-F]{8})")


def characters(folders):
    found = set(BASE)
    for folder in folders:
        for path in sorted(pathlib.Path(folder).rglob("*")):
            if path.suffix not in (".json", ".cpp", ".h") or not path.is_file():
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            found.update(ord(c) for c in text if ord(c) > 0x7F and c != "\ufffd")
            for short, long in ESCAPE.findall(text):
                found.add(int(short or long, 16))
    return found


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: subset_font.py FONT OUT FOLDER...")
    font_path, out_path, folders = sys.argv[1], sys.argv[2], sys.argv[3:]
    options = subset.Options()
    options.hinting = False
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.notdef_outline = True
    # The page's font library kerns from the classic kerning table, not from the OpenType one.
    options.legacy_kern = True
    font = subset.load_font(font_path, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=characters(folders))
    subsetter.subset(font)
    subset.save_font(font, out_path, options)


if __name__ == "__main__":
    main()
