#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets: valid files of every form and the malformed cases that decoders
of this format have failed on. Run from anywhere with the path of mandolo-cli; the output is committed."""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

cli = sys.argv[1]
here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "corpus")
tmp = tempfile.mkdtemp()


def put(target, name, data):
    os.makedirs(os.path.join(out, target), exist_ok=True)
    with open(os.path.join(out, target, name), "wb") as f:
        f.write(data)


class Bits:
    def __init__(self):
        self.bits = []

    def put(self, n, v):
        self.bits += [(v >> i) & 1 for i in range(n - 1, -1, -1)]
        return self

    def data(self):
        b = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(int("".join(map(str, b[i:i + 8])), 2) for i in range(0, len(b), 8))


def lh5(data):
    src, dst = os.path.join(tmp, "in"), os.path.join(tmp, "out")
    open(src, "wb").write(data)
    subprocess.run([cli, "lh5", "encode", src, dst], check=True, capture_output=True)
    return open(dst, "rb").read()


def size3(n):
    return bytes([n & 255, (n >> 8) & 255, (n >> 16) & 255])


book = b"".join(b"Erwtensoep %d\x01%d\x01g\r\n" % (i, i % 7) for i in range(400))
rand = bytes((i * 7919 + 13) * 104729 % 251 for i in range(3000))

# --- lzh_decode: 3 bytes of expected size, then the stream
for name, data in [("book", book), ("zeros", bytes(5000)), ("random", rand), ("one", b"x")]:
    put("lzh_decode", name, size3(len(data)) + lh5(data))
single = Bits().put(16, 300).put(5, 0).put(5, 0).put(9, 0).put(9, ord("q")).put(4, 0).put(4, 0)
put("lzh_decode", "single_symbol", size3(300) + single.data())
spaces = Bits().put(16, 1).put(5, 0).put(5, 0).put(9, 0).put(9, 258).put(4, 0).put(4, 4).put(3, 1)
put("lzh_decode", "before_start", size3(5) + spaces.data())
blk = lambda: Bits().put(16, 10)
bad = {
    "nt_overfull": blk().put(5, 3).put(3, 1).put(3, 1).put(3, 1).put(2, 0),
    "nt_count_above_19": blk().put(5, 31),
    "nt_symbol_outside": blk().put(5, 0).put(5, 25),
    "nt_length_above_16": blk().put(5, 1).put(16, 0xFFFF).put(16, 0xFFFF),
    "nc_count_above_510": blk().put(5, 0).put(5, 3).put(9, 511),
    "nc_symbol_outside": blk().put(5, 0).put(5, 0).put(9, 0).put(9, 511),
    "nc_zeros_past_table": blk().put(5, 0).put(5, 2).put(9, 500).put(9, 500),
    "np_count_above_14": blk().put(5, 0).put(5, 0).put(9, 0).put(9, 65).put(4, 15),
    "np_symbol_outside": blk().put(5, 0).put(5, 0).put(9, 0).put(9, 65).put(4, 0).put(4, 15),
    "match_past_size": Bits().put(16, 1).put(5, 0).put(5, 0).put(9, 0).put(9, 509).put(4, 0).put(4, 0),
}
for name, s in bad.items():
    put("lzh_decode", name, size3(100) + s.data())
put("lzh_decode", "truncated", size3(len(book)) + lh5(book)[:40])
put("lzh_decode", "empty_stream", size3(1000))

# --- lzh_encode: a byte that picks the parse (bit 0) and the tight limit, then the input
mixed = book[:3000] + rand[:2000] + bytes(3000) + book[3000:6000]
for name, data in [("book", book), ("zeros", bytes(5000)), ("random", rand), ("one", b"x"), ("mixed", mixed)]:
    put("lzh_encode", name + "_fast", bytes([0x50]) + data)
    put("lzh_encode", name + "_best", bytes([0x51]) + data)


# --- rx_image and rx_image_resealed
def rx(dump, store=False):
    d, r = os.path.join(tmp, "d"), os.path.join(tmp, "r")
    open(d, "w", encoding="utf-8").write(dump)
    subprocess.run([cli, "rx", "pack", d, r] + (["--store"] if store else []), check=True)
    return open(r, "rb").read()


head = "#rFlags {}\n#rSerial 3\n#rVersion 987654\n#rRecordId 2\n"
lines = "".join("%d\tGerecht %d\\1%d\\2ui\n" % (i + 1, i, i % 5) for i in range(200))
valid = {
    "empty": rx(head.format(1)),
    "narrow_stored": rx(head.format(5) + lines, store=True),
    "narrow_packed": rx(head.format(5) + lines),
    "wide": rx(head.format(7) + "1\tprijs € 3\n2\tgewoon\n"),
    "xdata": rx(head.format(3) + "#rXDataSize 4\n#XData 01020304\n9\tmet xdata\n"),
    "no_ids": rx(head.format(0) + "0\teen\n0\ttwee\n"),
    "two_byte_ids": rx(head.format(2) + "700\tx\n"),
}


def old_layout(img):
    long = img[16] & 0x10
    q = 20 + (4 if long else 2)
    codes = img[18] | img[19] << 8
    vq = q
    for k in range(8):
        vq += [0, 1, 2, 4][(codes >> (2 * k)) & 3]
    packed = struct.unpack_from("<I" if long else "<H", img, 20)[0]
    header = bytes([img[17] | (img[16] & 0x40), img[18], img[19]]) + img[q:vq]
    body = img[vq + 4:]
    check = zlib.crc32(body) ^ zlib.crc32(header)
    return b"Rx.." + bytes(12) + b"\0" + struct.pack("<II", check, len(header) + packed) + header + body


valid["old_layout"] = old_layout(valid["narrow_packed"])
for name, data in valid.items():
    put("rx_image", name, data)
    put("rx_image_resealed", name, data)
good = valid["narrow_packed"]
broken = {
    "short": good[:10],
    "other_mark": b"Rx.3" + good[4:],
    "keyed": good[:8] + b"\1\0\0\0" + good[12:],
    "scrambled": good[:16] + bytes([good[16] | 0x20]) + good[17:],
    "long_size_cut": good[:16] + bytes([0x10]) + good[17:22],
    "cut_body": good[:-5],
    "crc": good[:-1] + bytes([good[-1] ^ 1]),
    "old_underflow": b"Rx.." + bytes(13) + b"\0\0\0\0" + b"\1\0\0\0" + b"\x05\xff\xff" + bytes(8),
    "huge_gap": good[:18] + b"\x0c\x00" + b"\x04\x00" + b"\xff\xff\xff\x7f" + bytes(8) + b"\x01\x02\x03\x04",
    "count_beyond_body": rx(head.format(1) + "1\tx\n").replace(b"\x01", b"\xff", 1),
}
for name, data in broken.items():
    put("rx_image", name, data)
    put("rx_image_resealed", name, data)

# --- dish_file: dish files, plain and past every limit
dish = "#rFlags 1\n#rRecordId 4\n1\t1\\11\n"
put("dish_file", "plain", rx(dish + "2\tStamppot\\12.5\\1Winter\\2Pot\n3\t\\1Boerenkool\\1500\\1g\n"
                             "4\tKook alles.\n5\tpng\\1AAAA\n7\t\\13\\1Snoezelwortel\n"))
put("dish_file", "past_limits", rx(dish + "2\t\u202e" + "n" * 300 + "\\14\\1" + "\\2".join("c%d" % i for i in range(40)) +
                                   "\n" + "3\t\\1Ui\\11\\1stuk\n" * 520 + "4\t" + "x" * 70000 + "\n"))
put("dish_file", "book", rx("#rFlags 1\n#rRecordId 2\n2\tGeen gerecht\n"))


# A dish file of a few hundred bytes whose body really unpacks to a gigabyte: blocks of 65,536 matches of 256 spaces,
# each coded in no bits by code tables of one symbol.
def bomb(unpacked):
    b, made = Bits(), 0
    while made < unpacked:
        b.put(16, 0).put(5, 0).put(5, 0).put(9, 0).put(9, 509).put(4, 0).put(4, 0)
        made += 0x10000 * 256
    body = b.data()
    # rRecordId 4, gap, rCount 1; the other values absent
    head = bytes([1, 1 | 3 << 2 | 1 << 6, 0]) + struct.pack("<IBIB", len(body), 4, unpacked - len(body), 1)
    check = zlib.crc32(body) ^ zlib.crc32(head)
    return b"Rx.2" + bytes(12) + bytes([0x10]) + head + struct.pack("<I", check) + body


put("dish_file", "unpacks_to_a_gigabyte", bomb(10 ** 9))
put("rx_image", "unpacks_to_a_gigabyte", bomb(10 ** 9))

# --- rx_text and sections
texts = {
    "utf8": b"\xef\xbb\xbfkip\xc3\xa9\r\nrijst\r\n",
    "latin1": b"kip\xe9\r\nrijst",
    "utf16": b"\xff\xfe" + "kipé\r\nrijst".encode("utf-16-le"),
    "mixed_ends": b"a\rb\n\rc\r\nd\n\ne\0f",
    "bad_utf8": b"\xef\xbb\xbf\xc3\x28\xe2\x82\r\n\xf0\x9f",
    "odd_utf16": b"\xff\xfex\0y",
}
for name, data in texts.items():
    put("rx_text", name, data)
sections = {
    "values": b" Melk ,  \"Boter, gezouten\" ;  zuivel\r\n\"Zeg \"\"hallo\"\"\"\r\n\"open, quote\r\n",
    "includes": b"start\r\n<A\r\n[A]\r\na1\r\n<B\r\n[B]\r\n<C\r\n[C]\r\n<D\r\n[D]\r\nd1\r\n<A\r\n[E]\r\n<Nergens\r\n",
    "keys": b"url=http://localhost/\r\nname = x\r\nfu 3,4\r\n  [Binnen]\r\nname=y\r\n",
    "tags": b"<p>#name.2.10# #!a# #name.2* #fu.1.2.3# #url.1.2.3.4#</p>\r\n",
}
for name, data in sections.items():
    put("sections", name, data)

# --- other programs' exports: one recipe of each, the archives around them, CSV files
import gzip
import io
import json
import zipfile


def zipped(entries):
    b = io.BytesIO()
    with zipfile.ZipFile(b, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            z.writestr(name, data)
    return b.getvalue()


paprika = json.dumps({"uid": "A1", "name": "Erwtensoep", "servings": "4 personen", "categories": ["Soep"],
                      "ingredients": "500 g spliterwten\n1 prei\n\nVOOR ERBIJ\n2 el mosterd",
                      "directions": "Week de erwten.\n\nKook ze.", "notes": "Lekker met roggebrood.",
                      "source_url": "https://example.nl/soep", "photo_data": "iVBORw0KGgo=",
                      "image_url": ""}).encode()
put("paprika", "recipe.json", paprika)
put("paprika", "odd_types.json", b'{"uid": 5, "name": ["x"], "ingredients": null, "servings": {}, "categories": "a",'
    b' "photo_data": "!!!", "directions": 3}')
put("paprika", "long.json", json.dumps({"name": "\u202e" + "n" * 400, "ingredients": "1 ui\n" * 600,
                                        "directions": "x\n" * 700, "categories": ["c%d" % i for i in range(20)]}).encode())
mealie = json.dumps({"id": "4f1c", "slug": "pompoensoep", "name": "Pompoensoep", "recipeYield": "6 porties",
                     "recipeIngredient": [
                         {"quantity": 1, "unit": {"name": "kg"}, "food": {"name": "pompoen"}, "note": "in blokjes"},
                         {"title": "Afwerking", "quantity": 0, "food": None, "note": "room", "disableAmount": True},
                         {"originalText": "1 ui"}, "2 teentjes knoflook", 7],
                     "recipeInstructions": [{"text": "Fruit de ui."}, {"title": "Soep", "text": "Pureer."}, "Klaar."],
                     "tags": [{"name": "Herfst"}, "Soep"], "recipeCategory": [{"name": "Voorgerecht"}],
                     "orgURL": "https://example.nl/pompoen"}).encode()
put("mealie", "recipe.json", mealie)
put("mealie", "odd_types.json", b'{"name": 1, "recipeIngredient": [{"quantity": "x", "unit": 3, "food": []}], '
    b'"recipeInstructions": {"text": 1}, "tags": [null]}')
tandoor = json.dumps({"name": "Pannenkoeken", "servings": 4, "source_url": "https://example.nl/pannenkoek",
                      "keywords": [{"name": "Zoet"}, "Snel"],
                      "steps": [{"name": "Beslag", "instruction": "Meng alles.\nLaat rusten.", "ingredients": [
                          {"food": {"name": "bloem"}, "unit": {"name": "g"}, "amount": "250.000", "note": ""},
                          {"is_header": True, "note": "Voor erbij"},
                          {"food": {"name": "stroop"}, "no_amount": True, "amount": "0.000"},
                          {"original_text": "3 eieren"}]},
                                {"name": "", "instruction": "Bak ze.", "ingredients": []}]}).encode()
put("tandoor", "recipe.json", tandoor)
put("tandoor", "odd_types.json", b'{"name": "x", "steps": [{"ingredients": [{"amount": "....", "food": 1}]}, 3]}')
put("recipe_csv", "dutch.csv", "Naam;Ingrediënten;Bereiding;Personen;Foto;Categorieën\n"
    "Tomatensoep;\"1 kg tomaten\n1 ui\";\"Kook alles; pureer.\";4;https://example.nl/t.jpg;Soep, Snel\n"
    ";250 g linzen;Kook ze.;2;;\n".encode())
put("recipe_csv", "english_tabs.csv", b"\xef\xbb\xbfname\tingredients\tinstructions\tyield\n"
    b"Pea soup\t500 g peas; 1 leek\tCook.\t4\n\"open\tquote\n")
put("recipe_archive", "paprika.zip", zipped([("Erwtensoep.paprikarecipe", gzip.compress(paprika)),
                                             ("Kapot.paprikarecipe", b"geen gzip")]))
put("recipe_archive", "mealie.zip", zipped([("recipes/pompoensoep/pompoensoep.json", mealie),
                                           ("recipes/pompoensoep/images/original.webp", b"RIFF\0\0\0\0WEBP"),
                                           ("recipes/leeg/images/min-original.webp", b"RIFF")]))
put("recipe_archive", "tandoor.zip", zipped([("1.zip", zipped([("recipe.json", tandoor), ("image.png", b"\x89PNG")])),
                                            ("2.zip", b"PK\3\4 kapot")]))
# Book files as lines of an id byte and a text: one as this program writes them (each dish's lines after it), one
# with lines before their dish, a dish number twice, a second text and a line of no dish.
put("book_file", "in_order", b"\x021\x01Soep\x01\x012\n\x031\x01\x01ui\x011\x01stuk\n\x031\x01\x01prei\x01200\x01g\n"
    b"\x041\x01Snijden en koken.\n\x022\x01Stamppot\n\x032\x01\x01aardappel\x011\x01kg\n\x052\x01Lekker\n\x08\x01\x01ui\n")
put("book_file", "mixed", b"\x031\x01\x01ui\x011\n\x022\x01Twee\n\x041\x01Eerste tekst\n\x041\x01Tweede tekst\n"
    b"\x021\x01Een\n\x0399\x01\x01spook\x011\n\x021\x01Nog een\n\x062\x01png\x01QUJD\n\x07png\x01QUJD\n")
print("seeds written to", out)
