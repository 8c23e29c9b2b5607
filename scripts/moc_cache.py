#!/usr/bin/env python3
"""A result cache in front of Qt's moc, for CMake's AUTOMOC.

moc reads every header its input includes, Qt's own included, so one run costs about as much CPU as
compiling a small file, and a build of this project runs it some seven hundred times. Its output
depends only on its arguments and on the files it read, and moc lists those files itself (the
dependency file AUTOMOC asks for), so a run can be answered from an earlier one, the way ccache
answers a compilation: a clean build or a fresh clone in another folder (CI) then mocs almost
nothing.

    moc_cache.py --moc <real moc> --root <source root> [--cache <dir>] -- <moc arguments>

Paths under the source root are stored relative to it, so clones in different folders share
results. A file under the root counts by its content; a file outside it (Qt's and the system's
headers, which only a package upgrade changes) by its size and modification time. Runs without
`-o` (version and help queries) and runs without a dependency file go straight to moc.
"""

import hashlib
import json
import os
import random
import re
import subprocess
import sys
import tempfile
import time

ROOT_MARK = "@KV_SOURCE_ROOT@"
KEEP_DAYS = 30
ENTRIES_PER_MANIFEST = 8


def parse_command_line(argv):
    if "--" not in argv:
        sys.exit("moc_cache.py: expected -- before moc's arguments")
    split = argv.index("--")
    own, moc_args = argv[:split], argv[split + 1:]
    options = {}
    it = iter(own)
    for word in it:
        if word in ("--moc", "--root", "--cache"):
            options[word[2:]] = next(it, None)
    if not options.get("moc") or not options.get("root"):
        sys.exit("moc_cache.py: --moc and --root are required")
    return options, moc_args


def run_moc(moc, args):
    done = subprocess.run([moc] + args, capture_output=True)
    sys.stdout.buffer.write(done.stdout)
    sys.stderr.buffer.write(done.stderr)
    return done


def read_dep_file(path):
    """The prerequisites of a Makefile-style rule as written by moc --output-dep-file."""
    with open(path, encoding="utf-8") as f:
        text = f.read().replace("\\\n", " ")
    _, _, prerequisites = text.partition(": ")
    files, word, escaped = [], [], False
    for ch in prerequisites:
        if escaped:
            word.append(ch)
            escaped = False
        elif ch == "\\":
            escaped = True
        elif ch.isspace():
            if word:
                files.append("".join(word))
                word = []
        else:
            word.append(ch)
    if word:
        files.append("".join(word))
    return files


class Cache:
    def __init__(self, directory, root):
        self.dir = directory
        self.root = root.rstrip("/") + "/"
        self.root_pattern = re.compile(re.escape(root.rstrip("/")) + r"(?=/|$)", re.MULTILINE)
        self.content_hashes = {}

    def relative(self, text):
        return self.root_pattern.sub(ROOT_MARK, text)

    def absolute(self, text):
        return text.replace(ROOT_MARK, self.root.rstrip("/"))

    def signature(self, path):
        """What a prerequisite counts by; None when it is gone."""
        try:
            if path.startswith(self.root):
                if path not in self.content_hashes:
                    with open(path, "rb") as f:
                        self.content_hashes[path] = "c" + hashlib.sha256(f.read()).hexdigest()
                return self.content_hashes[path]
            st = os.stat(path)
            return "m%d:%d" % (st.st_size, st.st_mtime_ns)
        except OSError:
            return None

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def write_atomically(self, path, data):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        fd, tmp = tempfile.mkstemp(dir=os.path.dirname(path), prefix=".tmp-")
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.replace(tmp, path)

    def read_manifest(self, key):
        try:
            with open(self.path("manifests", key[:2], key + ".json"), encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            return []

    def lookup(self, key):
        for entry in self.read_manifest(key):
            deps = entry.get("deps", [])
            if all(self.signature(self.absolute(p)) == sig for p, sig in deps):
                result = self.path("results", entry["result"][:2], entry["result"] + ".json")
                try:
                    with open(result, encoding="utf-8") as f:
                        stored = json.load(f)
                    os.utime(result)
                    return stored
                except (OSError, ValueError):
                    return None
        return None

    def store(self, key, deps, outputs):
        stored = {name: self.relative(text) for name, text in outputs.items()}
        blob = json.dumps(stored, sort_keys=True).encode("utf-8")
        result = hashlib.sha256(blob).hexdigest()
        self.write_atomically(self.path("results", result[:2], result + ".json"), blob)
        entries = [e for e in self.read_manifest(key) if e.get("result") != result]
        entries.insert(0, {"deps": [[self.relative(p), sig] for p, sig in deps], "result": result})
        self.write_atomically(self.path("manifests", key[:2], key + ".json"),
                              json.dumps(entries[:ENTRIES_PER_MANIFEST]).encode("utf-8"))
        if random.random() < 0.01:
            self.prune()

    def prune(self):
        """Drops results and manifests nobody used for a month."""
        limit = time.time() - KEEP_DAYS * 86400
        for sub in ("results", "manifests"):
            for folder, _, names in os.walk(self.path(sub)):
                for name in names:
                    p = os.path.join(folder, name)
                    try:
                        if os.stat(p).st_mtime < limit:
                            os.remove(p)
                    except OSError:
                        pass


def main():
    options, args = parse_command_line(sys.argv[1:])
    moc = options["moc"]
    if "-o" not in args or "--output-dep-file" not in args or args.index("-o") + 1 >= len(args):
        return run_moc(moc, args).returncode
    output = args[args.index("-o") + 1]
    dep_file = output + ".d"
    if "--dep-file-path" in args:
        return run_moc(moc, args).returncode
    default_dir = os.path.join(os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"),
                               "kestrovanthel", "moc")
    cache = Cache(options.get("cache") or default_dir, os.path.realpath(options["root"]))

    st = os.stat(moc)
    key = hashlib.sha256("\0".join(
        ["kv-moc-cache 1", os.path.realpath(moc), str(st.st_size), str(st.st_mtime_ns)]
        + [cache.relative(a) for a in args]).encode("utf-8")).hexdigest()

    try:
        hit = cache.lookup(key)
    except OSError:
        hit = None
    if hit is not None:
        with open(output, "w", encoding="utf-8") as f:
            f.write(cache.absolute(hit["output"]))
        with open(dep_file, "w", encoding="utf-8") as f:
            f.write(cache.absolute(hit["deps"]))
        sys.stderr.write(cache.absolute(hit.get("stderr", "")))
        return 0

    done = run_moc(moc, args)
    if done.returncode != 0:
        return done.returncode
    try:
        prerequisites = read_dep_file(dep_file)
        deps = [(p, cache.signature(p)) for p in prerequisites]
        if prerequisites and all(sig is not None for _, sig in deps):
            with open(output, encoding="utf-8") as f:
                text = f.read()
            with open(dep_file, encoding="utf-8") as f:
                dep_text = f.read()
            cache.store(key, deps, {"output": text, "deps": dep_text,
                                    "stderr": done.stderr.decode("utf-8", "replace")})
    except (OSError, UnicodeDecodeError):
        pass  # moc's own output stands; this run is simply not kept
    return 0


if __name__ == "__main__":
    sys.exit(main())
