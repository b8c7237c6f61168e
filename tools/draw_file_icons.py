"""Draws the nine 32 x 32 file and folder icons (graphics/icons/*.png) with Python PIL.

Run by hand when the artwork changes: python3 tools/draw_file_icons.py graphics/icons
The build turns the PNG files into MIMG blocks (tools/png_to_mimg.py).
"""
import os
import sys

from PIL import Image, ImageDraw

FOLDER_BACK = (214, 160, 58, 255)
FOLDER_FRONT = (240, 192, 84, 255)
OUTLINE = (120, 84, 24, 255)
PAPER = (250, 250, 246, 255)
PAPER_EDGE = (110, 110, 110, 255)


def folder(mark=None):
    image = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((2, 6, 14, 12), 2, fill=FOLDER_BACK, outline=OUTLINE)
    draw.rounded_rectangle((2, 9, 29, 27), 2, fill=FOLDER_BACK, outline=OUTLINE)
    draw.rounded_rectangle((2, 12, 29, 27), 2, fill=FOLDER_FRONT, outline=OUTLINE)
    if mark:
        mark(draw)
    return image


def home(draw):
    draw.polygon([(15, 13), (9, 19), (21, 19)], fill=(90, 60, 20, 255))
    draw.rectangle((11, 19, 19, 25), fill=(90, 60, 20, 255))
    draw.rectangle((14, 21, 16, 25), fill=FOLDER_FRONT)


def documents(draw):
    draw.rectangle((10, 14, 20, 25), fill=PAPER, outline=PAPER_EDGE)
    for y in (17, 19, 21, 23):
        draw.line((12, y, 18, y), fill=(90, 90, 90, 255))


def downloads(draw):
    draw.rectangle((14, 14, 16, 20), fill=(40, 90, 170, 255))
    draw.polygon([(10, 20), (20, 20), (15, 25)], fill=(40, 90, 170, 255))


def desktop(draw):
    draw.rectangle((9, 14, 21, 22), fill=(60, 110, 180, 255), outline=(40, 40, 40, 255))
    draw.rectangle((13, 23, 17, 25), fill=(40, 40, 40, 255))


def page(mark=None):
    image = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.polygon([(6, 2), (20, 2), (26, 8), (26, 29), (6, 29)], fill=PAPER, outline=PAPER_EDGE)
    draw.polygon([(20, 2), (20, 8), (26, 8)], fill=(220, 220, 214, 255), outline=PAPER_EDGE)
    if mark:
        mark(draw)
    return image


def audio(draw):
    points = [(9, 18), (11, 12), (13, 24), (15, 10), (17, 22), (19, 14), (21, 20), (23, 18)]
    draw.line(points, fill=(200, 60, 40, 255), width=2)


def picture(draw):
    draw.rectangle((9, 12, 23, 24), fill=(150, 200, 240, 255), outline=(80, 80, 80, 255))
    draw.polygon([(10, 24), (15, 17), (19, 24)], fill=(60, 140, 60, 255))
    draw.ellipse((17, 14, 21, 18), fill=(250, 210, 60, 255))


def text(draw):
    for y in range(11, 27, 3):
        draw.line((9, y, 23, y), fill=(90, 90, 90, 255))


ICONS = {
    "home": folder(home),
    "documents": folder(documents),
    "downloads": folder(downloads),
    "desktop": folder(desktop),
    "folder": folder(),
    "fileaudio": page(audio),
    "fileimage": page(picture),
    "filetext": page(text),
    "file": page(),
}


def main():
    target = sys.argv[1]
    os.makedirs(target, exist_ok=True)
    for name, image in ICONS.items():
        image.save(os.path.join(target, name + ".png"))


if __name__ == "__main__":
    main()
