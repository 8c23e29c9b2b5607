#!/usr/bin/env python3
"""scripts/moc_cache.py against the real moc: two clones share results, and any change to what moc
read (the input, a header it includes, an option, a header that would now be found first) runs moc
again. A header saved while moc runs is never handed to another clone."""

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
#include "Extra.h"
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
        # A moc that counts its runs, so a test can tell a hit from a miss. When asked to (the shell
        # script change-during-run), it changes the sources after moc read them and before the run
        # ends, as an editor or a checkout could at any moment.
        self.change_during_run = os.path.join(self.tmp, "change-during-run")
        self.moc = os.path.join(self.tmp, "counting-moc")
        with open(self.moc, "w") as f:
            f.write('#!/bin/sh\n'
                    'echo run >> "%s"\n'
                    '"%s" "$@" || exit $?\n'
                    'if [ -f "%s" ]; then sh -e "%s"; rm "%s"; fi\n'
                    % ((self.runs, REAL_MOC) + (self.change_during_run,) * 3))
        os.chmod(self.moc, 0o755)

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def clone(self, name, slot="refresh", files=None):
        """A source folder with Widget.h and `files` (path: text); Names.h beside Widget.h by
        default."""
        root = os.path.join(self.tmp, name)
        os.makedirs(os.path.join(root, "build"))
        if files is None:
            files = {"Names.h": "#define NAME_OF_SLOT %s\n" % slot}
        for path, text in dict(files, **{"Widget.h": WIDGET_H}).items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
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

    def test_what_changes_while_moc_runs_is_not_handed_to_another_clone(self):
        names = "#define NAME_OF_SLOT refresh\n"
        reload = "#define NAME_OF_SLOT reload\n"
        # Each case: the files before the run, the change during it (a shell script run in the
        # folder), and the files after it.
        cases = {
            "the header read is saved": (
                {"Names.h": names}, "printf '%s' > Names.h" % reload, {"Names.h": reload}),
            "a header that shadows it is saved": (
                {"second/Names.h": names}, "mkdir first; printf '%s' > first/Names.h" % reload,
                {"second/Names.h": names, "first/Names.h": reload}),
            "a folder holding one is moved into place": (
                {"second/Names.h": names, "ready/Names.h": reload}, "mv ready first",
                {"second/Names.h": names, "first/Names.h": reload}),
        }
        for i, (case, (before, change, after)) in enumerate(cases.items()):
            with self.subTest(case=case):
                self.cache = os.path.join(self.tmp, "cache%d" % i)  # each case on its own
                options = lambda root: ("-I" + os.path.join(root, "first"), "-I" + os.path.join(root, "second"))
                first = self.clone("a%d" % i, files=before)
                with open(self.change_during_run, "w") as f:
                    f.write('cd "%s"\n%s\n' % (first, change))
                old, _ = self.run_cached(first, *options(first))
                self.assertIn("refresh", old)  # moc read the sources before the change
                # A clone with the changed sources, and the first folder's next build, get moc's
                # answer for them.
                runs = self.moc_runs()
                for root in (self.clone("b%d" % i, files=after), first):
                    text, _ = self.run_cached(root, *options(root))
                    self.assertIn("reload", text)
                    self.assertNotIn("refresh", text)
                self.assertEqual(self.moc_runs(), runs + 1)

    def test_a_header_that_would_now_be_found_first_runs_moc_again(self):
        names = "#define NAME_OF_SLOT refresh\n"
        reload = "#define NAME_OF_SLOT reload\n"
        extra = "#undef NAME_OF_SLOT\n#define NAME_OF_SLOT reload\n"
        # Each case: the files of the first clone, and what the second adds. Both search
        # -I <root>/first, then -I <root>/second.
        cases = {
            "in an earlier include folder": ({"second/Names.h": names}, {"first/Names.h": reload}),
            "beside the header that includes it": ({"second/Names.h": names}, {"Names.h": reload}),
            "where none was found": ({"Names.h": names}, {"second/Extra.h": extra}),
        }
        for i, (case, (files, added)) in enumerate(cases.items()):
            with self.subTest(case=case):
                self.cache = os.path.join(self.tmp, "cache%d" % i)  # each case on its own
                options = lambda root: ("-I" + os.path.join(root, "first"), "-I" + os.path.join(root, "second"))
                first = self.clone("a%d" % i, files=files)
                self.run_cached(first, *options(first))
                same = self.clone("b%d" % i, files=files)
                runs = self.moc_runs()
                self.run_cached(same, *options(same))
                self.assertEqual(self.moc_runs(), runs)  # shared while nothing differs
                shadowed = self.clone("c%d" % i, files=dict(files, **added))
                text, _ = self.run_cached(shadowed, *options(shadowed))
                self.assertEqual(self.moc_runs(), runs + 1)
                self.assertIn("reload", text)

    def test_a_header_outside_the_root_replaced_by_a_copy_runs_moc_again(self):
        # Outside the source root a header counts by its stat data; a copy that keeps the size and
        # the modification time (cp -p, rsync -a, tar x) still changes its inode and change time.
        outside = os.path.join(self.tmp, "outside")
        os.makedirs(outside)
        header = os.path.join(outside, "Names.h")
        with open(header, "w") as f:
            f.write("#define NAME_OF_SLOT refresh\n")
        kept = os.stat(header)
        first = self.clone("a", files={})
        self.run_cached(first, "-I" + outside)
        copy = header + ".copy"
        with open(copy, "w") as f:
            f.write("#define NAME_OF_SLOT restart\n")
        os.utime(copy, ns=(kept.st_atime_ns, kept.st_mtime_ns))
        os.replace(copy, header)
        self.assertEqual(os.stat(header).st_size, kept.st_size)
        second = self.clone("b", files={})
        text, _ = self.run_cached(second, "-I" + outside)
        self.assertEqual(self.moc_runs(), 2)
        self.assertIn("restart", text)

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
