"""Writes the picture files the graphics tests read, made by Python PIL and ImageMagick.

Usage: make_images.py <folder>. Besides each TGA file it writes <name>.rgba: PIL's own decode
as width, height (32-bit little-endian) and the RGBA bytes, the reference the reader must meet.
Each PNG file gets <name>.im.rgba, ImageMagick's decode ("convert x.png -depth 8 rgba:-").
JPEG references come from djpeg in the tests themselves.
"""
import os
import struct
import subprocess
import sys

from PIL import Image

CONVERT = "/usr/bin/convert"  # /usr/local/bin/convert may be a wrapper
W, H = 13, 7


def pattern():
    image = Image.new("RGBA", (W, H))
    image.putdata([((x * 19 + y * 7) % 256, (x * 5 + y * 31) % 256, (x * y * 3) % 256, (x * 20 + y * 9) % 256)
                   for y in range(H) for x in range(W)])
    return image


def convert(folder, name, *arguments):
    subprocess.run([CONVERT, *arguments, os.path.join(folder, name)], check=True)


def make_png(folder):
    rgba = pattern()
    rgba.save(os.path.join(folder, "rgba8.png"))
    rgba.convert("RGB").save(os.path.join(folder, "rgb8.png"))
    rgb_t = rgba.convert("RGB")
    rgb_t.putpixel((2, 3), (1, 2, 3))
    rgb_t.save(os.path.join(folder, "rgb8_trns.png"), transparency=(1, 2, 3))
    grey = rgba.convert("L")
    grey.save(os.path.join(folder, "grey8.png"))
    grey.save(os.path.join(folder, "grey8_trns.png"), transparency=grey.getpixel((4, 4)))
    grey.convert("LA").save(os.path.join(folder, "greyalpha8.png"))
    palette = rgba.convert("RGB").quantize(16)
    palette.save(os.path.join(folder, "palette4.png"), bits=4)
    many = rgba.convert("RGB").quantize(64)  # above 16 colours PIL stores 8-bit indices
    many.save(os.path.join(folder, "palette8.png"))
    many.save(os.path.join(folder, "palette8_trns.png"), transparency=bytes([0, 100, 200]))
    palette.quantize(2).save(os.path.join(folder, "palette1.png"), bits=1)
    rgba.save(os.path.join(folder, "rgba8_interlaced.png"), interlace=1)  # PIL ignores it; IM below
    gradient = ["-size", f"{W}x{H}", "gradient:#1234ab-#fedc01"]
    alpha = ["(", "-size", f"{H}x{W}", "gradient:#ffffff-#202020", "-rotate", "90", ")", "-alpha", "off",
             "-compose", "copy_opacity", "-composite"]
    for depth in (1, 2, 4, 8, 16):
        convert(folder, f"grey{depth}_im.png", "-size", f"{W}x{H}", "gradient:white-black",
                "-define", "png:color-type=0", "-define", f"png:bit-depth={depth}")
    convert(folder, "grey16_alpha.png", "-size", f"{W}x{H}", "gradient:white-black", *alpha, "-colorspace", "gray", "-define", "png:color-type=4",
            "-define", "png:bit-depth=16")
    convert(folder, "rgb16.png", *gradient, "-depth", "16", "-define", "png:color-type=2")
    convert(folder, "rgba16.png", *gradient, *alpha, "-depth", "16", "-define", "png:color-type=6")
    convert(folder, "rgba8_interlaced.png", os.path.join(folder, "rgba8.png"), "-interlace", "PNG",
            "-define", "png:color-type=6")
    convert(folder, "palette4_interlaced.png", os.path.join(folder, "palette4.png"), "-interlace", "PNG")
    convert(folder, "grey4_interlaced.png", "-size", f"{W}x{H}", "gradient:white-black", "-interlace", "PNG",
            "-define", "png:color-type=0", "-define", "png:bit-depth=4")


def write_png_references(folder):
    for name in sorted(os.listdir(folder)):
        if name.endswith(".png"):
            path = os.path.join(folder, name)
            rgba = subprocess.run([CONVERT, path, "-depth", "8", "rgba:-"], check=True, capture_output=True).stdout
            with open(path + ".im.rgba", "wb") as out:
                out.write(rgba)


def make_jpeg(folder):
    rgb = pattern().convert("RGB").resize((200, 120))
    rgb.save(os.path.join(folder, "colour.jpg"), quality=90)
    rgb.save(os.path.join(folder, "progressive.jpg"), quality=80, progressive=True)
    rgb.convert("L").save(os.path.join(folder, "grey.jpg"), quality=90)
    rgb.convert("CMYK").save(os.path.join(folder, "cmyk.jpg"), quality=90)
    Image.new("RGB", (1, 4), (90, 120, 30)).save(os.path.join(folder, "tiny_1x4.jpg"), quality=95)
    with open(os.path.join(folder, "colour.jpg"), "rb") as whole:
        data = whole.read()
    with open(os.path.join(folder, "truncated.jpg"), "wb") as cut:
        cut.write(data[: len(data) * 2 // 3])


def make_tga(folder):
    rgba = pattern()
    images = {
        "rgba32": rgba,
        "rgb24": rgba.convert("RGB"),
        "grey8": rgba.convert("L"),
        "mapped": rgba.convert("RGB").quantize(16),
    }
    for name, image in images.items():
        for rle in (False, True):
            stem = name + ("_rle" if rle else "")
            path = os.path.join(folder, stem + ".tga")
            image.save(path, compression="tga_rle" if rle else None)
            decoded = Image.open(path).convert("RGBA")
            with open(os.path.join(folder, stem + ".rgba"), "wb") as out:
                out.write(struct.pack("<ii", *decoded.size) + decoded.tobytes())


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    make_png(folder)
    write_png_references(folder)
    make_jpeg(folder)
    make_tga(folder)


if __name__ == "__main__":
    main()
