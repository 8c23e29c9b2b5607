#!/usr/bin/env python3
"""The compiler cache as scripts/lib.sh sets it up (kv_ccache_setup, its real settings): two clones
share objects, and a header saved while a compilation runs is never handed to another clone.

    test_ccache.py <scripts/lib.sh> <C++ compiler>

Exits 77 (skipped) where ccache is not installed."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

LIB_SH, REAL_CXX = sys.argv[1], sys.argv[2]

# A compiler that, when asked to (the file save-during-run names a header), saves that header after
# the real compiler read it and before the compilation ends, as an editor could at any moment. The
# save is repeated until the file system's clock, which stamps it, has passed the moment the
# compilation started (the clock that stamps files moves in ticks of a few milliseconds).
COMPILER = """#!/usr/bin/env python3
import os, subprocess, sys, time
started = time.time_ns()
code = subprocess.call([%(real)r] + sys.argv[1:])
request = %(request)r
if code == 0 and os.path.exists(request):
    with open(request) as f:
        header = f.read()
    os.remove(request)
    while True:
        with open(header, "w") as f:
            f.write("#define VALUE 2\\n")
        st = os.stat(header)
        if min(st.st_mtime_ns, st.st_ctime_ns) > started:
            break
        time.sleep(0.001)
sys.exit(code)
"""

MAIN_CPP = '#include "value.h"\nint main() { return VALUE; }\n'


def ccache_environment(root):
    """The environment kv_ccache_setup gives a build of the clone at `root`."""
    clean = {k: v for k, v in os.environ.items() if not k.startswith("CCACHE_") and k != "KV_CCACHE"}
    done = subprocess.run(["bash", "-c", 'source "$1" && ROOT="$2" kv_ccache_setup && env -0',
                           "bash", LIB_SH, root], env=clean, capture_output=True, check=True)
    return dict(line.split("=", 1) for line in done.stdout.decode().split("\0") if "=" in line)


class CcacheTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.request = os.path.join(self.tmp, "save-during-run")
        # ccache tells the compiler's kind by its name.
        self.compiler = os.path.join(self.tmp, "bin", "g++")
        os.makedirs(os.path.dirname(self.compiler))
        with open(self.compiler, "w") as f:
            f.write(COMPILER % {"real": REAL_CXX, "request": self.request})
        os.chmod(self.compiler, 0o755)

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def clone(self, name, value):
        root = os.path.join(self.tmp, name)
        os.makedirs(os.path.join(root, "build"))
        with open(os.path.join(root, "main.cpp"), "w") as f:
            f.write(MAIN_CPP)
        with open(os.path.join(root, "value.h"), "w") as f:
            f.write("#define VALUE %d\n" % value)
        return root

    def build(self, root):
        """Compiles the clone through ccache (as CMake's launcher does: absolute paths, from the
        build folder) and links it; returns what the program returns and whether ccache answered."""
        env = ccache_environment(root)
        self.assertEqual(env.get("CCACHE_BASEDIR"), root)
        stats = os.path.join(root, "build", "ccache-stats.log")
        env.update(CCACHE_DIR=os.path.join(self.tmp, "ccache"), CCACHE_STATSLOG=stats,
                   CCACHE_CONFIGPATH=os.path.join(self.tmp, "ccache.conf"))
        if os.path.exists(stats):
            os.remove(stats)
        build = os.path.join(root, "build")
        obj = os.path.join(build, "main.o")
        subprocess.run(["ccache", self.compiler, "-I" + root, "-MD", "-MT", obj, "-MF", obj + ".d",
                        "-o", obj, "-c", os.path.join(root, "main.cpp")],
                       cwd=build, env=env, check=True)
        program = os.path.join(build, "main")
        subprocess.run([REAL_CXX, "-o", program, obj], check=True)
        with open(stats) as f:
            hit = any(line.split()[0] in ("direct_cache_hit", "preprocessed_cache_hit") for line in f if line.strip())
        return subprocess.run([program]).returncode, hit

    def test_a_second_clone_gets_the_first_ones_object(self):
        self.assertEqual(self.build(self.clone("a", 2)), (2, False))
        self.assertEqual(self.build(self.clone("b", 2)), (2, True))

    def test_a_header_saved_during_a_compilation_is_not_handed_to_another_clone(self):
        first = self.clone("a", 1)
        with open(self.request, "w") as f:
            f.write(os.path.join(first, "value.h"))
        self.assertEqual(self.build(first), (1, False))  # compiled from the text before the save
        # A clone with the saved text, and the first folder's next build, compile it.
        self.assertEqual(self.build(self.clone("b", 2)), (2, False))
        self.assertEqual(self.build(first), (2, True))


if __name__ == "__main__":
    if not shutil.which("ccache"):
        print("ccache is not installed")
        sys.exit(77)
    unittest.main(argv=sys.argv[:1])
