#!/usr/bin/env python3
"""Writes a sample desk: the documents an import reads, and an invoice for the counting.

    /usr/bin/python3 samples/make_sample_desk.py OUT [--workbooks 3] [--codes 20] [--articles 6]
                                                 [--report-extra 10] [--seed 1]

OUT/КИЗ/Коды маркировки NN.xlsx   KIZ workbooks: on the first sheet one code every 20 rows in
                                   column P (16), its article 13 rows, its KIZ text 10 rows and its
                                   identifier 2 rows above it in column B (2)
OUT/Отчет по КИЗ.xlsx             KIZ report: sheet 1, the product barcode in column A (1), the
                                   full KIZ text in column K (11); every code of the folder and a
                                   few of other consignments, in no particular order; barcodes
                                   alternately as text and as a number formatted "0"
OUT/Тексты стикеров.docx          sticker texts: one table per article, the whole sticker text in
                                   its first cell (name, article line, composition, size, colour,
                                   maker)
OUT/Инвойс.xlsx                   invoice: article G (7), barcode H (8), quantity K (11), count N (14)
OUT/expected.json                 the working table an import of these files must build

Written with openpyxl and python-docx (Debian's python3-openpyxl and python3-docx), writers
independent of the program's own reader. The same seed always gives the same desk.
"""
import argparse
import json
import os
import random
import re

import docx
import openpyxl
from docx.shared import Pt

KIZ_FOLDER = "КИЗ"
REPORT = "Отчет по КИЗ.xlsx"
STICKERS = "Тексты стикеров.docx"
INVOICE = "Инвойс.xlsx"
CODE_SPACING = 20  # a code every 20 rows: rows 20, 40, 60, ...
# Characters of a serial number (GS1 CSET-82 without those a desk rarely sees).
SERIAL_CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!%&'*+-./:;<=>?_"

KINDS = [
    ("Ботинки мужские", "ОБ", "Верх: натуральная кожа; подкладка: байка"),
    ("Кроссовки женские", "КР", "Верх: текстиль; подошва: ЭВА"),
    ("Туфли женские", "ТФ", "Верх: лакированная кожа; подкладка: кожа"),
    ("Сапоги детские", "СП", "Верх: искусственная кожа; подкладка: шерсть"),
    ("Лоферы мужские", "ЛФ", "Верх: замша; подкладка: кожа"),
    ("Сандалии детские", "СН", "Верх: натуральная кожа; подошва: ТЭП"),
]
COLOURS = ["черный", "коричневый", "бежевый", "синий", "серый", "белый"]
MAKER = "Изготовитель: ООО «Фабрика обуви», Россия, г. Тверь"


def ean13(body12):
    digits = [int(c) for c in body12]
    check = (10 - (sum(digits[0::2]) + 3 * sum(digits[1::2])) % 10) % 10
    return body12 + str(check)


def make_products(count, rng):
    """Articles are distinct and none is part of another's sticker text."""
    products = []
    for i in range(count):
        name, prefix, composition = KINDS[i % len(KINDS)]
        size = 36 + (i * 5) % 10
        products.append({
            "name": name,
            "article": "%s-%04d" % (prefix, 1000 + i * 7),
            "barcode": ean13("460%09d" % (123400000 + i * 13)),
            "composition": composition,
            "size": size,
            "colour": COLOURS[(i // len(KINDS)) % len(COLOURS)],
        })
    rng.shuffle(products)
    return products


def sticker_paragraphs(p):
    return [p["name"], "Арт. " + p["article"], p["composition"], "Размер: %d" % p["size"],
            "Цвет: " + p["colour"], MAKER]


def word_cell_text(paragraphs):
    """Word's Range.Text of a table cell: paragraphs ended by CR, the last one by the cell's end
    mark CR + BEL."""
    return "\r".join(paragraphs) + "\r\a"


def kiz_text(p):
    return "%s\nразмер %d, %s" % (p["name"], p["size"], p["colour"])


def full_kiz_text(p, serial):
    return "(01)0" + p["barcode"] + "(21)" + serial


def write_kiz_workbook(path, codes, title):
    """codes: dicts with row, full, article, kiz_text, identifier."""
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Коды"
    ws["A1"] = title
    ws.column_dimensions["B"].width = 30
    ws.column_dimensions["P"].width = 45
    for c in codes:
        r = c["row"]
        if r - 13 >= 1:
            ws.cell(row=r - 13, column=1, value="Артикул:")
            if c["article"] != "":
                ws.cell(row=r - 13, column=2, value=c["article"])
        if r - 10 >= 1:
            ws.cell(row=r - 10, column=1, value="Товар:")
            ws.cell(row=r - 10, column=2, value=c["kiz_text"])
        if r - 2 >= 1:
            ws.cell(row=r - 2, column=1, value="Идентификатор:")
            ws.cell(row=r - 2, column=2, value=c["identifier"])
        ws.cell(row=r, column=16, value=c["full"])
    wb.save(path)


def write_report(path, pairs):
    """pairs: (full KIZ text, barcode, barcode stored as a number formatted "0")."""
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Отчет"
    headers = ["Штрих код", "Наименование", "Артикул", "Размер", "Цвет", "Статус", "Дата эмиссии",
               "Тип", "Производитель", "ИНН", "Код маркировки"]
    for col, h in enumerate(headers, 1):
        ws.cell(row=1, column=col, value=h)
    for i, (full, barcode, as_number, product) in enumerate(pairs, 2):
        cell = ws.cell(row=i, column=1)
        if as_number:
            cell.value = int(barcode)
            cell.number_format = "0"
        else:
            cell.value = barcode
        ws.cell(row=i, column=2, value=product["name"])
        ws.cell(row=i, column=3, value=product["article"])
        ws.cell(row=i, column=4, value=product["size"])
        ws.cell(row=i, column=5, value=product["colour"])
        ws.cell(row=i, column=6, value="Эмитирован. Нанесён")
        ws.cell(row=i, column=7, value="2026-03-%02d" % (1 + i % 28))
        ws.cell(row=i, column=8, value="Собственное производство")
        ws.cell(row=i, column=9, value="ООО «Фабрика обуви»")
        ws.cell(row=i, column=10, value="6950000000")
        ws.cell(row=i, column=11, value=full)
    ws.column_dimensions["A"].width = 16
    ws.column_dimensions["K"].width = 45
    summary = wb.create_sheet("Итоги")
    summary["A1"] = "Всего кодов"
    summary["B1"] = len(pairs)
    wb.save(path)


def write_sticker_document(path, texts, title):
    """texts: one list of paragraphs per table, in document order."""
    d = docx.Document()
    d.add_heading(title, level=1)
    for paragraphs in texts:
        table = d.add_table(rows=1, cols=1)
        table.style = "Table Grid"
        cell = table.cell(0, 0)
        cell.paragraphs[0].text = paragraphs[0]
        for p in paragraphs[1:]:
            cell.add_paragraph(p)
        for p in cell.paragraphs:
            for run in p.runs:
                run.font.size = Pt(9)
        d.add_paragraph("")
    d.save(path)


def write_invoice(path, lines):
    """lines: (product, quantity)."""
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Инвойс"
    headers = ["№", "Наименование", "Размер", "Цвет", "Ед.", "Цена", "Артикул", "Штрих код",
               "Страна", "ТН ВЭД", "Количество", "Сумма", "НДС", "Подсчет"]
    for col, h in enumerate(headers, 1):
        ws.cell(row=1, column=col, value=h)
    for i, (p, quantity) in enumerate(lines, 2):
        price = 1500 + 100 * (i % 9)
        values = [i - 1, p["name"], p["size"], p["colour"], "пар", price, p["article"], p["barcode"],
                  "Россия", "6403919800", quantity, price * quantity, "20%", None]
        for col, v in enumerate(values, 1):
            if v is not None:
                ws.cell(row=i, column=col, value=v)
    wb.save(path)


def make_desk(out, workbooks=3, codes=20, articles=6, report_extra=10, seed=1):
    """Writes the desk into `out` and returns what an import of it must give."""
    rng = random.Random(seed)
    products = make_products(articles, rng)
    os.makedirs(os.path.join(out, KIZ_FOLDER), exist_ok=True)
    files, rows, pairs = [], [], []
    counted = {p["article"]: 0 for p in products}
    serials = set()
    for w in range(workbooks):
        name = "Коды маркировки %02d.xlsx" % (w + 1)
        files.append(name)
        book = []
        for n in range(codes):
            # Every product gets codes; the rest fall at random.
            k = w * codes + n
            p = products[k] if k < len(products) else rng.choice(products)
            serial = ""
            # A text like _x0041_ would be read as an escaped character (OOXML ST_Xstring).
            while not serial or serial in serials or re.search("_x[0-9A-Fa-f]{4}_", serial):
                serial = "".join(rng.choice(SERIAL_CHARS) for _ in range(13))
            serials.add(serial)
            full = full_kiz_text(p, serial)
            code = {"row": CODE_SPACING * (n + 1), "full": full, "article": p["article"],
                    "kiz_text": kiz_text(p), "identifier": "ЗК-%03d-%06d" % (w + 1, n + 1)}
            book.append(code)
            pairs.append((full, p["barcode"], len(pairs) % 2 == 1, p))
            counted[p["article"]] += 1
            kiz_code = full[1:3] + full[4:18] + full[19:21] + full[22:]
            rows.append([name, kiz_code[3:16], "", kiz_code, full, p["barcode"], p["article"],
                         word_cell_text(sticker_paragraphs(p)), "", code["identifier"],
                         code["kiz_text"]])
        write_kiz_workbook(os.path.join(out, KIZ_FOLDER, name), book,
                           "Коды маркировки, заказ %03d" % (w + 1))
    # Codes of other consignments stand in the report too.
    for n in range(report_extra):
        p = rng.choice(products)
        pairs.append((full_kiz_text(p, "Z%012d" % n), p["barcode"], n % 2 == 0, p))
    rng.shuffle(pairs)
    write_report(os.path.join(out, REPORT), pairs)
    write_sticker_document(os.path.join(out, STICKERS), [sticker_paragraphs(p) for p in products],
                           "Тексты стикеров к накладной № 2026-117")
    write_invoice(os.path.join(out, INVOICE), [(p, counted[p["article"]]) for p in products])
    expected = {"kiz_folder": KIZ_FOLDER, "files": files, "report": REPORT, "stickers": STICKERS,
                "invoice": INVOICE, "rows": rows}
    with open(os.path.join(out, "expected.json"), "w", encoding="utf-8") as f:
        json.dump(expected, f, ensure_ascii=False, indent=1)
    return expected


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("out", help="folder to write the desk into")
    parser.add_argument("--workbooks", type=int, default=3, help="KIZ workbooks (3)")
    parser.add_argument("--codes", type=int, default=20,
                        help="codes per workbook (20; at most 639, the scan reads rows 1 to 12786)")
    parser.add_argument("--articles", type=int, default=6, help="products, one sticker table each (6)")
    parser.add_argument("--report-extra", type=int, default=10,
                        help="report rows of other consignments (10)")
    parser.add_argument("--seed", type=int, default=1)
    a = parser.parse_args()
    if not 1 <= a.codes <= 12786 // CODE_SPACING:
        parser.error("--codes must be from 1 to %d" % (12786 // CODE_SPACING))
    e = make_desk(a.out, a.workbooks, a.codes, a.articles, a.report_extra, a.seed)
    print("%d codes in %d KIZ workbooks, %d sticker tables, in %s" %
          (len(e["rows"]), len(e["files"]), a.articles, os.path.abspath(a.out)))


if __name__ == "__main__":
    main()
