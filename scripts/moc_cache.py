#!/usr/bin/env python3
"""A result cache in front of Qt's moc, for CMake's AUTOMOC.

moc reads every header its input includes, Qt's own included, so one run costs about as much CPU as
compiling a small file, and a build of this project runs it some seven hundred times. Its output
depends only on its arguments and on the files it read, and moc lists those files itself (the
dependency file AUTOMOC asks for), so a run can be answered from an earlier one, the way ccache
answers a compilation: a clean build or a fresh clone in another folder (CI) then mocs almost
nothing.

    moc_cache.py --moc <real moc> --root <source root> [--cache <dir>] -- <moc arguments>

A stored run is used again only when all of these still hold:

- The arguments are the same, and so is moc itself (path, size, modification and change time,
  inode). Paths under the source root are stored relative to it, so clones in different folders
  share results.
- Every file moc read is the same: a file under the root by its content; a file outside it (Qt's
  and the system's headers, which only a package upgrade changes) by its size, modification time,
  inode and change time, as ccache's inode cache does. A copy (`cp -p`, `rsync -a`, `tar x`) keeps
  the first two but never the last two.
- Every include folder holds the same files under every name the files read include (or test with
  `__has_include`), in the folders moc searches: the -I folders, and for "quoted" names also the
  folders of the files read. A header that would now shadow the one read, or one that would now be
  found where none was, makes it a miss.

A run is stored only if nothing it depends on changed while moc ran: a file read, or a file found
under an included name, whose modification or change time is at or after the moment moc started
(taken from the file system's own clock) was saved during the run, and the run is not kept.
Runs without `-o` (version and help queries), without a dependency file, with an argument file or
with framework folders go straight to moc.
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
# The names a file includes, in the forms moc follows (it skips a macro after #include), and the
# names it tests with __has_include. Backslash-newlines are joined first, as moc does.
INCLUDE = re.compile(rb'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"\n]+)[>"]', re.MULTILINE)
HAS_INCLUDE = re.compile(rb'__has_include(?:_next)?[ \t]*\([ \t]*([<"])([^>"\n]+)[>"]')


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


def include_folders(args):
    """The -I folders of moc's arguments, in order."""
    folders = []
    for i, a in enumerate(args):
        if a == "-I" and i + 1 < len(args):
            folders.append(args[i + 1])
        elif a.startswith("-I") and len(a) > 2:
            folders.append(a[2:])
    return [os.path.abspath(f) for f in folders]


def stat_signature(st):
    return "s%d:%d:%d:%d" % (st.st_size, st.st_mtime_ns, st.st_ino, st.st_ctime_ns)


class Folders:
    """Which names name a regular file in which folder, each folder listed once."""

    def __init__(self):
        self.listings = {}
        # moc's own output counts as absent: it is written during the run, after moc read.
        self.ignored = set()

    def files_in(self, folder):
        """The names of the regular files in `folder` (or links to one)."""
        files = self.listings.get(folder)
        if files is None:
            files = set()
            try:
                with os.scandir(folder) as it:
                    for entry in it:
                        try:
                            if entry.is_file() and entry.path not in self.ignored:
                                files.add(entry.name)
                        except OSError:
                            pass
            except OSError:
                pass
            self.listings[folder] = files
        return files

    def found(self, folders, names):
        """The [folder, name] index pairs of `folders` ([searched for every name, path]) and
        `names` ([quoted, name]) that name a regular file."""
        by_subfolder = {}
        for ni, (quoted, name) in enumerate(names):
            sub, base = os.path.split(name)
            by_subfolder.setdefault(sub, []).append((ni, quoted, base))
        pairs = []
        for fi, (every_name, folder) in enumerate(folders):
            for sub, entries in by_subfolder.items():
                files = self.files_in(os.path.join(folder, sub) if sub else folder)
                if files:
                    pairs.extend([fi, ni] for ni, quoted, base in entries
                                 if base in files and (quoted or every_name))
        pairs.sort()
        return pairs


class Cache:
    def __init__(self, directory, root):
        self.dir = directory
        self.root = root.rstrip("/") + "/"
        self.root_pattern = re.compile(re.escape(root.rstrip("/")) + r"(?=/|$)", re.MULTILINE)
        self.signatures = {}
        self.folders = Folders()

    def relative(self, text):
        return self.root_pattern.sub(ROOT_MARK, text)

    def absolute(self, text):
        return text.replace(ROOT_MARK, self.root.rstrip("/"))

    def under_root(self, path):
        return path.startswith(self.root)

    def signature(self, path):
        """What a file moc read counts by; None when it is gone."""
        if path not in self.signatures:
            try:
                if self.under_root(path):
                    with open(path, "rb") as f:
                        sig = "c" + hashlib.sha256(f.read()).hexdigest()
                else:
                    sig = stat_signature(os.stat(path))
            except OSError:
                sig = None
            self.signatures[path] = sig
        return self.signatures[path]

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

    def matches(self, entry):
        if not all(self.signature(self.absolute(p)) == sig for p, sig in entry["deps"]):
            return False
        folders = [(searched, self.absolute(f)) for searched, f in entry["folders"]]
        return self.folders.found(folders, entry["names"]) == entry["found"]

    def lookup(self, key):
        for entry in self.read_manifest(key):
            try:
                if not self.matches(entry):
                    continue
            except (KeyError, TypeError, ValueError, IndexError):
                continue  # written by an older version of this script
            result = self.path("results", entry["result"][:2], entry["result"] + ".json")
            try:
                with open(result, encoding="utf-8") as f:
                    stored = json.load(f)
                os.utime(result)
                return stored
            except (OSError, ValueError):
                return None
        return None

    def record(self, args, prerequisites, started):
        """What a run that read `prerequisites` depends on, or None when any of it changed since
        `started` (a time of the file system's clock taken before moc ran)."""

        def unchanged_since_start(path):
            return all(max(st.st_mtime_ns, st.st_ctime_ns) < started
                       for st in (os.lstat(path), os.stat(path)))

        deps, names = [], {}
        for path in prerequisites:
            # Read (and hashed) first, then checked: a save after moc started shows in the times.
            with open(path, "rb") as f:
                text = f.read()
            if self.under_root(path):
                sig = "c" + hashlib.sha256(text).hexdigest()
            else:
                sig = None
            st = os.stat(path)
            if max(st.st_mtime_ns, st.st_ctime_ns) >= started:
                return None
            deps.append((path, sig or stat_signature(st)))
            text = text.replace(b"\\\n", b"")
            for pattern in (INCLUDE, HAS_INCLUDE):
                for quote, name in pattern.findall(text):
                    key = name.decode("utf-8", "surrogateescape").strip()
                    names[key] = names.get(key, False) or quote == b'"'
        # The -I folders are searched for every name; the folder of a file read (its includer's)
        # only for "quoted" names.
        folders = [(True, f) for f in include_folders(args)]
        seen = {f for _, f in folders}
        for path in prerequisites:
            folder = os.path.dirname(path)
            if folder not in seen:
                seen.add(folder)
                folders.append((False, folder))
        names = sorted((quoted, name) for name, quoted in names.items())
        found = self.folders.found(folders, names)
        # A file found under an included name, and each folder on the way to it (a folder moved
        # into place keeps its files' times), must be older than the run too.
        checked = set()
        for fi, ni in found:
            folder = folders[fi][1]
            path = os.path.join(folder, names[ni][1])
            while len(path) >= len(folder) and path not in checked:
                checked.add(path)
                if not unchanged_since_start(path):
                    return None
                path = os.path.dirname(path)
        return {"deps": [[self.relative(p), sig] for p, sig in deps],
                "folders": [[searched, self.relative(f)] for searched, f in folders],
                "names": [[quoted, name] for quoted, name in names],
                "found": found}

    def store(self, key, entry, outputs):
        stored = {name: self.relative(text) for name, text in outputs.items()}
        blob = json.dumps(stored, sort_keys=True).encode("utf-8")
        result = hashlib.sha256(blob).hexdigest()
        self.write_atomically(self.path("results", result[:2], result + ".json"), blob)
        entry = dict(entry, result=result)
        entries = [e for e in self.read_manifest(key) if e.get("result") != result]
        entries.insert(0, entry)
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


def file_system_now(folder):
    """The file system's clock now, as it would stamp a file saved in `folder`."""
    fd, path = tempfile.mkstemp(dir=folder, prefix=".moc-cache-clock-")
    try:
        st = os.fstat(fd)
        return min(st.st_mtime_ns, st.st_ctime_ns)
    finally:
        os.close(fd)
        os.remove(path)


def main():
    options, args = parse_command_line(sys.argv[1:])
    moc = options["moc"]
    if ("-o" not in args or "--output-dep-file" not in args or args.index("-o") + 1 >= len(args)
            or "--dep-file-path" in args or any(a.startswith("@") or a.startswith("-F") for a in args)):
        return run_moc(moc, args).returncode
    output = args[args.index("-o") + 1]
    dep_file = output + ".d"
    default_dir = os.path.join(os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"),
                               "kestrovanthel", "moc")
    cache = Cache(options.get("cache") or default_dir, os.path.realpath(options["root"]))
    cache.folders.ignored = {os.path.abspath(output), os.path.abspath(dep_file)}

    st = os.stat(moc)
    key = hashlib.sha256("\0".join(
        ["kv-moc-cache 2", os.path.realpath(moc), stat_signature(st)]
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

    try:
        started = file_system_now(os.path.dirname(os.path.abspath(output)))
    except OSError:
        started = None
    done = run_moc(moc, args)
    if done.returncode != 0 or started is None:
        return done.returncode
    try:
        prerequisites = read_dep_file(dep_file)
        entry = cache.record(args, prerequisites, started) if prerequisites else None
        if entry is not None:
            with open(output, encoding="utf-8") as f:
                text = f.read()
            with open(dep_file, encoding="utf-8") as f:
                dep_text = f.read()
            cache.store(key, entry, {"output": text, "deps": dep_text,
                                     "stderr": done.stderr.decode("utf-8", "replace")})
    except (OSError, UnicodeDecodeError):
        pass  # moc's own output stands; this run is simply not kept
    return 0


if __name__ == "__main__":
    sys.exit(main())
