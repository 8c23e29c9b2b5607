#!/usr/bin/env python3
"""Start-up pair: time to the first exposed window and resident memory of the app against a bare
window that links the same modules, under Xvfb. Runs alternate between the two programs after one
warm-up run of each; the medians count. The probe library (LD_PRELOAD) takes the readings inside
each program, so neither program is changed for the measurement."""
import argparse, json, os, shutil, statistics, subprocess, sys, tempfile, time

def run_once(program, probe, display, settle_ms):
    with tempfile.TemporaryDirectory(prefix="kv-startup-") as tmp:
        out = os.path.join(tmp, "probe.json")
        env = dict(os.environ)
        env.update({
            "DISPLAY": display, "QT_QPA_PLATFORM": "xcb", "LD_PRELOAD": probe,
            "KV_PROBE_OUT": out, "KV_PROBE_SETTLE_MS": str(settle_ms),
            "XDG_CONFIG_HOME": os.path.join(tmp, "config"), "XDG_DATA_HOME": os.path.join(tmp, "data"),
            "XDG_CACHE_HOME": os.path.join(tmp, "cache"),
        })
        if os.getuid() == 0:
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        start = time.monotonic_ns()
        proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            proc.wait(timeout=60)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            return None
        if not os.path.exists(out):
            return None
        with open(out) as f:
            probe_result = json.load(f)
        return {"first_window_ms": (probe_result["first_window_ns"] - start) / 1e6,
                "rss_first_window_mb": probe_result["rss_first_window_kb"] / 1024,
                "rss_settled_mb": probe_result["rss_settled_kb"] / 1024}

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--runs", type=int, default=7)
    # Without a display given, Xvfb picks a free one itself.
    ap.add_argument("--display", default=os.environ.get("KV_BENCH_DISPLAY"))
    ap.add_argument("--settle-ms", type=int, default=2000)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    programs = {"ours": os.path.join(args.build, "App", "Kestrovanthel"),
                "baseline": os.path.join(args.build, "benchmarks", "kv_bare_window")}
    probe = os.path.join(args.build, "benchmarks", "libkv_startup_probe.so")
    xvfb = None
    if not shutil.which("Xvfb"):
        print("startup: Xvfb is not installed; skipped", file=sys.stderr)
        return 0
    screen = ["-screen", "0", "1400x900x24", "-nolisten", "tcp"]
    if args.display:
        xvfb = subprocess.Popen(["Xvfb", args.display, *screen],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)
    else:
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), *screen], pass_fds=(write_end,),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = os.read(read_end, 16).decode().strip()
        os.close(read_end)
        if not number:
            print("startup: Xvfb did not start; skipped", file=sys.stderr)
            return 0
        args.display = ":" + number
    try:
        samples = {name: [] for name in programs}
        for name, program in programs.items():  # warm-up: page cache, font cache
            run_once(program, probe, args.display, args.settle_ms)
        for _ in range(args.runs):
            for name, program in programs.items():
                r = run_once(program, probe, args.display, args.settle_ms)
                if r:
                    samples[name].append(r)
        result = {}
        for name, runs in samples.items():
            if not runs:
                continue
            result[name] = {key: statistics.median(r[key] for r in runs) for key in runs[0]}
            result[name]["runs"] = len(runs)
        with open(args.out, "w") as f:
            json.dump(result, f, indent=1)
    finally:
        xvfb.terminate()
        xvfb.wait()
    return 0

if __name__ == "__main__":
    sys.exit(main())
