#!/usr/bin/env python3
"""Writes the syllabus samples used to try the import against the dev backend:

  biology-syllabus.pdf      a PDF with real text (uploaded as it is)
  busy-syllabus.pdf         the same text; the dev backend answers 503 for it, then adds the course
  scanned-syllabus.pdf      a PDF holding only a picture of a page (read on the device)
  syllabus-photo-1.jpg,
  syllabus-photo-2.jpg      two photos of syllabus pages

Needs python3 and ImageMagick's convert with the DejaVu fonts. Run from anywhere; the files land
beside this script.
"""
import os
import subprocess
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

PAGE_ONE = [
    "BIO 101: Introduction to Cell Biology",
    "Fall Semester - Dr. A. Rivera",
    "Lectures: Monday and Wednesday, 10:00 to 11:15, Science Hall 204",
    "Office hours: Tuesday 14:00 to 16:00",
    "",
    "Course description",
    "This course introduces the structure and function of cells,",
    "membranes and transport, metabolism, and the cell cycle.",
    "",
    "Grading: weekly quizzes 20%, lab reports 30%, two exams 50%.",
]
PAGE_TWO = [
    "Schedule",
    "Week 1: Cells and the microscope",
    "Week 2: Membranes and transport",
    "Week 3: Enzymes and metabolism",
    "Week 4: Cellular respiration",
    "Week 5: Midterm exam",
    "Week 6: Photosynthesis",
]


def pdf(objects):
    """A PDF file from its numbered objects (1-based, catalog first)."""
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def stream(data, extra=b""):
    return b"<< /Length %d %s>>\nstream\n" % (len(data), extra) + data + b"\nendstream"


def text_page(lines):
    ops = [b"BT /F1 12 Tf 16 TL 72 760 Td"]
    for line in lines:
        escaped = line.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")
        ops.append(b"(" + escaped.encode("latin-1") + b") Tj T*")
    ops.append(b"ET")
    return b"\n".join(ops)


def text_pdf():
    # 1 catalog, 2 pages, 3 font, then page/content pairs.
    pages = [PAGE_ONE, PAGE_TWO]
    kids = b" ".join(b"%d 0 R" % (4 + 2 * i) for i in range(len(pages)))
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, len(pages)),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    for i, lines in enumerate(pages):
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
                       b"/Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>" % (5 + 2 * i))
        objects.append(stream(text_page(lines)))
    return pdf(objects)


def render_page(lines, size, pointsize, extra=()):
    """Grey pixels of the text drawn by ImageMagick: (width, height, bytes)."""
    width, height = size
    args = ["convert", "-size", "%dx%d" % size, "xc:white", "-font", "DejaVu-Sans",
            "-pointsize", str(pointsize), "-fill", "black",
            "-annotate", "+60+%d" % (pointsize * 2), "\n".join(lines), *extra,
            "-colorspace", "Gray", "-depth", "8", "gray:-"]
    return width, height, subprocess.run(args, check=True, capture_output=True).stdout


def image_pdf():
    width, height, pixels = render_page(PAGE_ONE, (1190, 1684), 30)
    picture = stream(zlib.compress(pixels),
                     b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
                     b"/BitsPerComponent 8 /Filter /FlateDecode " % (width, height))
    content = stream(b"q 595 0 0 842 0 0 cm /Im1 Do Q")
    return pdf([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
        b"/Resources << /XObject << /Im1 4 0 R >> >> /Contents 5 0 R >>",
        picture,
        content,
    ])


def photo(lines, name):
    # A page photographed on a desk: warm paper, slightly turned, a little soft.
    subprocess.run(["convert", "-size", "1400x1000", "xc:#f4efe4", "-font", "DejaVu-Sans",
                    "-pointsize", "34", "-fill", "#222222", "-annotate", "+70+90", "\n".join(lines),
                    "-rotate", "1.2", "-background", "#6b5b4b", "-flatten", "-blur", "0x0.6",
                    "-quality", "88", os.path.join(HERE, name)], check=True)


def main():
    with open(os.path.join(HERE, "biology-syllabus.pdf"), "wb") as f:
        f.write(text_pdf())
    with open(os.path.join(HERE, "busy-syllabus.pdf"), "wb") as f:
        f.write(text_pdf())
    with open(os.path.join(HERE, "scanned-syllabus.pdf"), "wb") as f:
        f.write(image_pdf())
    photo(PAGE_ONE, "syllabus-photo-1.jpg")
    photo(PAGE_TWO, "syllabus-photo-2.jpg")


if __name__ == "__main__":
    main()
