#!/usr/bin/env python3
"""Converts Debian's Comic Neue OpenType (CFF) faces into the TrueType files the page embeds.

The web view and the shell's asset table expect TrueType outlines, while Debian ships
only CFF-flavoured OTF; cubic curves are approximated by quadratic ones.
Usage: make_ttf.py <output folder>
"""
import os
import sys

from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable

SOURCE_DIR = os.environ.get("QUORVEX_COMIC_NEUE_DIR", "/usr/share/fonts/opentype/comic-neue")
FACES = {
    "comic-neue-400.ttf": "ComicNeue-Regular.otf",
    "comic-neue-700.ttf": "ComicNeue-Bold.otf",
}
# Maximum approximation error in font units (1000 per em); invisible at text sizes.
MAX_ERROR = 1.0


def convert(source: str, target: str) -> None:
    font = TTFont(source)
    glyph_order = font.getGlyphOrder()
    glyph_set = font.getGlyphSet()

    glyf = newTable("glyf")
    glyf.glyphOrder = glyph_order
    glyf.glyphs = {}
    for name in glyph_order:
        tt_pen = TTGlyphPen(glyph_set)
        glyph_set[name].draw(Cu2QuPen(tt_pen, MAX_ERROR, reverse_direction=True))
        glyf.glyphs[name] = tt_pen.glyph()

    del font["CFF "]
    if "VORG" in font:
        del font["VORG"]
    font["glyf"] = glyf
    font["loca"] = newTable("loca")
    font["head"].glyphDataFormat = 0
    font["head"].indexToLocFormat = 0

    maxp = font["maxp"]
    maxp.tableVersion = 0x00010000
    for field in ("maxZones", "maxTwilightPoints", "maxStorage", "maxFunctionDefs",
                  "maxInstructionDefs", "maxStackElements", "maxSizeOfInstructions",
                  "maxComponentElements"):
        setattr(maxp, field, 0)
    maxp.maxZones = 1
    maxp.maxComponentDepth = 0

    post = font["post"]
    post.formatType = 2.0
    post.extraNames = []
    post.mapping = {}
    post.glyphOrder = glyph_order

    font.sfntVersion = "\x00\x01\x00\x00"
    # Written aside and renamed: several builds may run at once.
    partial = f"{target}.{os.getpid()}.partial"
    font.save(partial)
    os.replace(partial, target)


def up_to_date(source: str, target: str) -> bool:
    if not os.path.isfile(target):
        return False
    built = os.path.getmtime(target)
    return built >= os.path.getmtime(source) and built >= os.path.getmtime(__file__)


def main() -> int:
    if len(sys.argv) != 2:
        print("usage: make_ttf.py <output folder>", file=sys.stderr)
        return 2
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    for target, source in FACES.items():
        source_path = os.path.join(SOURCE_DIR, source)
        if not os.path.isfile(source_path):
            print(f"missing font {source_path} (Debian package fonts-comic-neue)", file=sys.stderr)
            return 1
        target_path = os.path.join(out_dir, target)
        if not up_to_date(source_path, target_path):
            convert(source_path, target_path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
