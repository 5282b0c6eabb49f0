#!/usr/bin/python3
"""Makes the small allocation-file fixtures of tests/import/fixtures.

They stand for the files the Ministry of Internal Affairs and Communications
publishes on its page 電気通信番号指定状況, in both of its layouts, but hold a
few rows each, made up here:

- fixed-01.xls, fixed-03.xls: layout A (BIFF8, written by python3-xlwt), the
  current seven columns and the older eight (with MA and 指定事業者), a title
  row with the date in the Japanese era, number cells that lost their width
  (1 for 001, 11200 for 011200, 11 for the area code 011), and 使用状況 values
  other than 使用中.
- 060.xlsx ... 0990.xlsx: layout B (written by python3-openpyxl), title rows
  with the kind and the date, the header digits full width in some files,
  bases full width or as number cells in some rows, empty cells, and the
  carriers' legal names in their different spellings (full- and half-width
  letters, with and without 株式会社, two spellings of one company, a
  company under its old and its new name, a company the sources do not know).

With --bench OUT it makes full-size files instead, for bench/import_bench:
nine fixed-line .xls files of 5,900 blocks each and the matrix files of every
kind at their published sizes (090: 90 rows, 050: 900, 0120: 100, ...),
about 55,000 rows in all.

Run it with the Debian python3 (/usr/bin/python3, which has both libraries):
/usr/bin/python3 tests/import/make_fixtures.py [OUTPUT_DIR]
(default: the fixtures folder beside this script). The output is the same on
every run, apart from the time stamps the two libraries write.
"""
import os
import sys

import openpyxl
import xlwt

OUT = sys.argv[1] if len(sys.argv) > 1 and sys.argv[1] != "--bench" else os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
DATE = "（令和８年１０月１日現在）"

DOCOMO = ["株式会社ＮＴＴドコモ", "株式会社NTTドコモ", "ＮＴＴドコモ"]
KDDI = "ＫＤＤＩ株式会社"
SOFTBANK = "ソフトバンク株式会社"
RAKUTEN = "楽天モバイル株式会社"
OKINAWA = "沖縄セルラー電話株式会社"
ZIP = ["ZIP Telecom株式会社", "ZIPTelecom株式会社"]
WEST = ["西日本電信電話株式会社", "NTT西日本株式会社"]
EAST = "東日本電信電話株式会社"
NEW = "株式会社テスト通信"

FULL = "０１２３４５６７８９"


def full_width(digits):
    return "".join(FULL[int(d)] for d in digits)


def matrix(name, title, rows, full_header=False):
    """rows: (base, [ten names or None]); a base given as int is a number cell."""
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Sheet1"
    sheet.append([title])
    sheet.append([DATE])
    sheet.append([])
    digits = [full_width(str(d)) if full_header else str(d) for d in range(10)]
    sheet.append(["番号"] + digits)
    for base, names in rows:
        sheet.append([base] + list(names))
    sheet.append(["※空欄は未指定"])
    book.save(os.path.join(OUT, name))


def ten(**at):
    cells = [None] * 10
    for digit, value in at.items():
        cells[int(digit[1:])] = value
    return cells


def fixed(name, header, rows):
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("公開データ")
    sheet.write(0, 0, DATE.replace("（", "(").replace("）", ")"))
    for c, h in enumerate(header):
        sheet.write(1, c, h)
    for r, row in enumerate(rows, start=2):
        for c, value in enumerate(row):
            if value is not None:
                sheet.write(r, c, value)
    book.save(os.path.join(OUT, name))


def bench(out):
    global OUT
    OUT = out
    os.makedirs(OUT, exist_ok=True)
    names = DOCOMO + [KDDI, SOFTBANK, RAKUTEN, OKINAWA] + ZIP + WEST + [EAST, NEW]
    def rows(first, last, width):
        out_rows = []
        for n, base in enumerate(range(first, last + 1)):
            cells = [names[(n * 7 + d) % len(names)] if (n + d) % 11 else None for d in range(10)]
            out_rows.append((str(base).zfill(width), cells))
        return out_rows
    for kind in ("060", "070", "080", "090", "020"):
        matrix(kind + ".xlsx", kind + "番号の指定状況", rows(int(kind) * 100 + 10, int(kind) * 100 + 99, 5))
    matrix("050.xlsx", "050番号の指定状況", rows(50100, 50999, 6), full_header=True)
    for kind in ("0120", "0800", "0570", "0990"):
        matrix(kind + ".xlsx", kind + "番号の指定状況", rows(int(kind) * 100, int(kind) * 100 + 99, 6))
    current = ["番号区画コード", "番号", "市外局番", "市内局番", "事業者", "使用状況", "備考"]
    skip = {1: {2}, 5: {7}, 9: {9}}
    for lead in range(1, 10):
        blocks = []
        for a in range(1, 10):
            if a in skip.get(lead, ()):
                continue
            for local in range(1000):
                blocks.append((a, local))
        data = []
        for n, (a, local) in enumerate(blocks[:5900]):
            area = "0%d%d" % (lead, a)
            data.append((n % 500 + 1, "%s%03d" % (area, local), area[1:], "%03d" % local,
                         names[n % len(names)], "使用中" if n % 13 else "未使用", None))
        fixed("fixed-0%d.xls" % lead, current, data)


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--bench":
        bench(sys.argv[2])
        return
    os.makedirs(OUT, exist_ok=True)
    matrix("060.xlsx", "060番号の指定状況", [
        ("06010", ten(d0=SOFTBANK)),
        ("06011", ten(d0=KDDI)),
        ("06012", ten(d0=RAKUTEN)),
        ("06013", ten(d0=KDDI)),
        ("06014", ten(d0=DOCOMO[0])),
    ], full_header=True)
    matrix("070.xlsx", "070番号の指定状況", [
        ("07010", ten(d0=DOCOMO[1], d1=DOCOMO[2], d2=KDDI, d5=SOFTBANK)),
        (7011, ten(d0=RAKUTEN, d9=OKINAWA)),
    ])
    matrix("080.xlsx", "080番号の指定状況", [
        (full_width("08010"), ten(d0=KDDI, d1=DOCOMO[0])),
        ("08011", ten(d3=SOFTBANK)),
    ], full_header=True)
    matrix("090.xlsx", "090番号の指定状況", [
        ("09010", ten(d0=DOCOMO[0], d1=DOCOMO[0], d2=KDDI, d3=SOFTBANK)),
        ("09012", ten(d3=DOCOMO[2], d4=KDDI, d7=OKINAWA)),
        ("09019", ten()),
    ])
    matrix("020.xlsx", "020番号（11桁）の指定状況", [
        ("02010", ten(d0=DOCOMO[0], d4=KDDI)),
    ])
    matrix("050.xlsx", "050番号の指定状況", [
        ("050100", ten(d0=ZIP[0], d1=ZIP[1], d2=KDDI)),
        ("050101", ten(d5=SOFTBANK)),
    ], full_header=True)
    matrix("0120.xlsx", "0120番号の指定状況", [
        ("012044", ten(d4=WEST[0], d5=WEST[1])),
        ("012099", ten(d0=DOCOMO[1])),
    ])
    matrix("0800.xlsx", "0800番号の指定状況", [
        ("080012", ten(d3=EAST, d4=NEW)),
    ])
    matrix("0570.xlsx", "0570番号の指定状況", [
        ("057000", ten(d1=NEW, d2=KDDI)),
    ])
    matrix("0990.xlsx", "0990番号の指定状況", [
        ("099012", ten(d3=NEW)),
    ])
    current = ["番号区画コード", "番号", "市外局番", "市内局番", "事業者", "使用状況", "備考"]
    fixed("fixed-01.xls", current, [
        (1, 11200, 11, 200, EAST, "使用中", None),
        ("001", "011201", "011", "201", EAST, "未使用", None),
        ("001", "011202", "11", "202", EAST, "使用中", "備考あり"),
        (33, "013070", "0130", "70", EAST, "使用中", None),
        (33, "013071", "0130", "71", None, "指定予定", None),
    ])
    old = ["番号区画コード", "MA", "番号", "市外局番", "市内局番", "指定事業者", "使用状況", "備考"]
    fixed("fixed-03.xls", old, [
        ("171", "東京", 31234, 3, 1234, EAST, "使用中", None),
        ("171", "東京", "031235", "03", "1235", EAST, "廃止", None),
        ("171", "東京", "０３１２３６", "03", "1236", EAST, "使用中", None),
    ])


if __name__ == "__main__":
    main()
