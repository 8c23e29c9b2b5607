#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora from the tests' and the dev backend's fixtures.

Seeds are the fixture files themselves, the pieces of the JSON fixtures (each answer and each
element of its lists), and the string literals of the parsers' unit tests. Each seed is named by
the SHA-1 of its content, as libFuzzer names corpus files, so re-running adds only what is new.
Reproducers of mended faults are kept in the same folders under names of their own.
"""
import hashlib
import json
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parents[2]
CORPUS = ROOT / "tests/fuzz/corpus"


def literals(*paths):
    """The raw string literals R"(...)" and the plain "..." literals of C++ test sources."""
    out = []
    for p in paths:
        text = (ROOT / p).read_text(encoding="utf-8")
        out += re.findall(r'R"\((.*?)\)"', text, re.S)
        for s in re.findall(r'(?<![R\w])"((?:[^"\\\n]|\\.)*)"', text):
            try:
                out.append(s.encode("latin-1", "backslashreplace").decode("unicode_escape").encode("latin-1").decode("utf-8"))
            except (UnicodeError, ValueError):
                pass
    return [s for s in out if len(s) >= 2]


def json_pieces(value, depth=0):
    yield value
    if depth < 2:
        children = value.values() if isinstance(value, dict) else value if isinstance(value, list) else []
        for child in children:
            if isinstance(child, (dict, list)):
                yield from json_pieces(child, depth + 1)


def json_seeds(files, extra=()):
    seeds = []
    for f in files:
        data = json.loads((ROOT / f).read_text(encoding="utf-8"))
        seeds += [json.dumps(v, ensure_ascii=False) for v in json_pieces(data)]
    for s in extra:
        try:
            json.loads(s)
            seeds.append(s)
        except ValueError:
            pass
    return seeds


def write(target, seeds, limit=None):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    unique = sorted(set(seeds), key=lambda s: (len(s), s))
    if limit:
        unique = unique[:: max(1, len(unique) // limit)]
    for s in unique:
        data = s.encode("utf-8")
        (folder / hashlib.sha1(data).hexdigest()).write_bytes(data)
    print(f"{target}: {len(unique)} seeds")


backend = sorted(str(p.relative_to(ROOT)) for p in (ROOT / "tools/dev-backend/fixtures").glob("*.json"))
net_tests = sorted(str(p.relative_to(ROOT)) for p in (ROOT / "tests/NetworkKit").glob("tst_*.cpp"))

write("fuzz_wirecodec", json_seeds(backend, literals(*net_tests)), limit=60)
write("fuzz_jobs", json_seeds(["tools/dev-backend/fixtures/content_reading_guides.json"],
                              literals("tests/NetworkKit/tst_jobs.cpp")), limit=30)
write("fuzz_bundleddecoders", json_seeds(["App/Profile/faq.json"], literals(
    "tests/App/Profile/tst_faq.cpp", "tests/App/Shell/tst_macupdatechecker.cpp",
    "tests/NetworkKit/tst_contentflashcardimport.cpp", "tests/App/Flashcards/tst_notecardimport.cpp")), limit=40)
html = [p.read_text(encoding="utf-8") for p in sorted(ROOT.glob("tests/*/fixtures/*.html"))
        + sorted(ROOT.glob("tests/App/*/fixtures/*.html"))]
write("fuzz_mnemonicguide", html + [s for s in literals("tests/MnemonicKit/tst_mnemonicparser.cpp",
                                                         "tests/MnemonicKit/tst_mnemonicmarkdown.cpp") if "<" in s])
write("fuzz_textrenderers", literals("tests/App/Text/tst_markdowntext.cpp", "tests/App/Text/tst_lyricstext.cpp"), limit=60)
dates = [s for s in literals("tests/App/Planning/tst_schedulerules.cpp", "tests/App/Rewards/tst_notificationsview.cpp",
                             "tests/NetworkKit/tst_contentrecords.cpp") if re.search(r"\d{4}-\d\d", s) and len(s) < 64]
write("fuzz_dates", dates)
