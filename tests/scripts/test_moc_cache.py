#!/usr/bin/env python3
"""scripts/moc_cache.py against the real moc: two clones share results, and any change to a file
moc read (the input, a header it includes, an option) runs moc again."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CACHE_SCRIPT, REAL_MOC = sys.argv[1], sys.argv[2]

WIDGET_H = """#pragma once
#include <QObject>
#include "Names.h"
class Widget : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void NAME_OF_SLOT() {}
Q_SIGNALS:
    void changed();
};
"""


class MocCacheTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.cache = os.path.join(self.tmp, "cache")
        self.runs = os.path.join(self.tmp, "runs.txt")
        # A moc that counts its runs, so a test can tell a hit from a miss.
        self.moc = os.path.join(self.tmp, "counting-moc")
        with open(self.moc, "w") as f:
            f.write('#!/bin/sh\necho run >> "%s"\nexec "%s" "$@"\n' % (self.runs, REAL_MOC))
        os.chmod(self.moc, 0o755)

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def clone(self, name, slot="refresh"):
        root = os.path.join(self.tmp, name)
        os.makedirs(os.path.join(root, "build"))
        with open(os.path.join(root, "Widget.h"), "w") as f:
            f.write(WIDGET_H)
        with open(os.path.join(root, "Names.h"), "w") as f:
            f.write("#define NAME_OF_SLOT %s\n" % slot)
        return root

    def moc_runs(self):
        if not os.path.exists(self.runs):
            return 0
        with open(self.runs) as f:
            return len(f.readlines())

    def run_cached(self, root, *options):
        out = os.path.join(root, "build", "moc_Widget.cpp")
        subprocess.run([sys.executable, CACHE_SCRIPT, "--moc", self.moc, "--root", root,
                        "--cache", self.cache, "--", "-I" + root, *options, "--output-dep-file",
                        "-o", out, os.path.join(root, "Widget.h")], check=True)
        with open(out) as f:
            text = f.read()
        with open(out + ".d") as f:
            return text, f.read()

    def test_a_second_clone_is_answered_from_the_cache_with_its_own_paths(self):
        first, _ = self.run_cached(self.clone("a"))
        second_root = self.clone("b")
        second, deps = self.run_cached(second_root)
        self.assertEqual(self.moc_runs(), 1)
        self.assertNotIn(os.path.join(self.tmp, "a"), second + deps)
        self.assertIn(os.path.join(second_root, "Names.h"), deps)
        self.assertEqual(first.replace("/a/", "/b/"), second)

    def test_any_change_to_what_moc_read_runs_it_again(self):
        self.run_cached(self.clone("a"))
        changed_header, _ = self.run_cached(self.clone("b", slot="reload"))
        self.assertEqual(self.moc_runs(), 2)
        self.assertIn("reload", changed_header)
        self.assertNotIn("refresh", changed_header)
        self.run_cached(self.clone("c"), "-DEXTRA=1")
        self.assertEqual(self.moc_runs(), 3)
        # Both earlier results stay usable.
        self.run_cached(self.clone("d", slot="reload"))
        self.run_cached(self.clone("e"))
        self.assertEqual(self.moc_runs(), 3)

    def test_a_failing_moc_run_is_reported_and_not_kept(self):
        root = self.clone("a")
        with open(os.path.join(root, "Widget.h"), "a") as f:
            f.write("class Broken : public QObject {\n    Q_OBJECT\n    Q_PROPERTY(int)\n};\n")
        out = os.path.join(root, "build", "moc_Widget.cpp")
        for _ in range(2):
            done = subprocess.run([sys.executable, CACHE_SCRIPT, "--moc", self.moc, "--root", root,
                                   "--cache", self.cache, "--", "-I" + root, "--output-dep-file",
                                   "-o", out, os.path.join(root, "Widget.h")], capture_output=True)
            self.assertNotEqual(done.returncode, 0)
        self.assertEqual(self.moc_runs(), 2)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
