#!/usr/bin/env python3
"""Writes the small seed files of fuzz_xlsx and fuzz_docx into corpus/xlsx and corpus/docx.

Run from this folder with Debian's python3 (python3-openpyxl, python3-docx). The workbooks come
from the office tests' fixture script; the documents are built by hand to stay small.
"""
import os
import shutil
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "office", "fixtures"))

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def docx(name, body):
    with zipfile.ZipFile(os.path.join(HERE, "docx", name), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="xml" ContentType="application/xml"/></Types>')
        z.writestr("_rels/.rels",
                   '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="r1" Type="{}/officeDocument" Target="word/document.xml"/></Relationships>'.format(REL))
        z.writestr("word/document.xml",
                   '<?xml version="1.0"?><w:document xmlns:w="{}"><w:body>{}</w:body></w:document>'.format(W, body))


def cell(inner):
    return "<w:tc><w:tcPr/>{}</w:tc>".format(inner)


def main():
    import make_fixtures
    out = tempfile.mkdtemp()
    make_fixtures.OUT = out
    make_fixtures.handmade_workbooks()
    make_fixtures.find_workbook()
    for name in ("handmade.xlsx", "find.xlsx", "corrupt-xml.xlsx"):
        shutil.copy(os.path.join(out, name), os.path.join(HERE, "xlsx", name))
    shutil.rmtree(out)

    runs = ('<w:p><w:r><w:t>А</w:t><w:br/><w:tab/><w:cr/><w:noBreakHyphen/><w:softHyphen/></w:r>'
            '<w:sdt><w:sdtContent><w:r><w:t>sdt</w:t></w:r></w:sdtContent></w:sdt>'
            '<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText>X</w:instrText></w:r>'
            '<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>рез</w:t></w:r>'
            '<w:r><w:fldChar w:fldCharType="end"/></w:r><w:del><w:r><w:delText>d</w:delText></w:r></w:del></w:p>')
    nested = "<w:tbl><w:tr>{}{}</w:tr></w:tbl><w:p/>".format(cell("<w:p><w:r><w:t>в1</w:t></w:r></w:p>"),
                                                           cell("<w:p/>"))
    docx("tables.docx",
         "<w:p><w:r><w:t>текст</w:t></w:r></w:p>"
         "<w:tbl><w:tr>{}{}</w:tr><w:tr>{}{}</w:tr></w:tbl>".format(cell(runs), cell(nested),
                                                                     cell('<w:tcPr><w:vMerge/></w:tcPr><w:p/>'),
                                                                     cell("<w:p/>")) +
         "<w:sdt><w:sdtContent><w:tbl><w:tr>{}</w:tr></w:tbl></w:sdtContent></w:sdt>".format(cell("<w:p/>")))
    docx("empty-table.docx", "<w:tbl/><w:tbl><w:tr/></w:tbl>")

    # Seeds of the part mode (XML given directly, NUL-separated): sheet, shared strings, styles.
    with zipfile.ZipFile(os.path.join(HERE, "xlsx", "handmade.xlsx")) as z:
        parts = [z.read(n) for n in ("xl/worksheets/part9.xml", "xl/strings.xml", "xl/styles.xml")]
    with open(os.path.join(HERE, "xlsx", "parts-handmade.xml"), "wb") as f:
        f.write(b"\0".join(parts))
    codes = ["0", "0.00", "#,##0", "0%", "0.00E+00", "dd.mm.yyyy h:mm", "[h]:mm:ss", '0;[Red]-0;"ноль";@',
             "000-00-00", "#,##0,", "mmmm dddd AM/PM", "@"]
    fmts = "".join('<numFmt numFmtId="{}" formatCode="{}"/>'.format(164 + i, c.replace('"', "&quot;"))
                   for i, c in enumerate(codes))
    xfs = "<xf numFmtId=\"0\"/>" + "".join('<xf numFmtId="{}"/>'.format(164 + i) for i in range(len(codes)))
    cells = "".join('<c r="{}1" s="{}"><v>{}</v></c>'.format(chr(65 + i), i + 1, v)
                    for i, v in enumerate([-1234.5678, 0.5, 1e6, 0.125, 12345, 45000.75, 1.5, 0, 5551234, 9.99e8,
                                           45000, 3]))
    sheet = '<worksheet><sheetData><row r="1">{}</row></sheetData></worksheet>'.format(cells)
    with open(os.path.join(HERE, "xlsx", "parts-formats.xml"), "wb") as f:
        f.write(sheet.encode() + b"\0<sst/>\0" +
                "<styleSheet><numFmts>{}</numFmts><cellXfs>{}</cellXfs></styleSheet>".format(fmts, xfs).encode())
    with zipfile.ZipFile(os.path.join(HERE, "docx", "tables.docx")) as z:
        with open(os.path.join(HERE, "docx", "part-tables.xml"), "wb") as f:
            f.write(z.read("word/document.xml"))


if __name__ == "__main__":
    main()
