#!/usr/bin/env python3
"""Prints each benchmark pair side by side (medians of the repetitions) with its ratio and target.
Pairs whose baseline is a budget (one 16 ms frame, a throughput) print against that budget."""
import json, sys

FRAME_MS = 16.0

def load(path):
    with open(path) as f:
        data = json.load(f)
    medians, maxima = {}, {}
    for b in data["benchmarks"]:
        name = b.get("run_name", b["name"])
        agg = b.get("aggregate_name")
        if agg in (None, "median"):
            medians[name] = b
        if agg in (None, "max"):
            maxima[name] = b
    return medians, maxima, data.get("context", {})

def ms(b):
    unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
    return b["real_time"] * unit

def find(medians, prefix):
    return next((b for n, b in medians.items() if n.startswith(prefix)), None)

def verdict(ok):
    return "met" if ok else "MISSED"

def main(argv):
    path = argv[1]
    startup = argv[argv.index("--startup") + 1] if "--startup" in argv else None
    medians, maxima, ctx = load(path)
    print(f"Medians of the repetitions; load average at start {ctx.get('load_avg', '?')} (shared machine: compare within a pair).")
    rows = []
    ours, base = find(medians, "1_bootstrap_decode/ours"), find(medians, "1_bootstrap_decode/baseline")
    if ours and base:
        r = ms(ours) / ms(base)
        rows.append(("1 bootstrap → BootstrapResponse vs QJsonDocument::fromJson",
                     f"{ms(ours):.1f} ms vs {ms(base):.1f} ms", f"{r:.2f}×", "≤ 2×", verdict(r <= 2.0)))
    big, small = find(medians, "2_guide_parse/ours"), find(medians, "2_guide_parse/baseline")
    if big and small:
        mbps = big["bytes_per_second"] / 1e6
        # Time per byte at 1 MB over time per byte at 100 KB: 1 is linear, above 1 worse than linear.
        scale = small["bytes_per_second"] / big["bytes_per_second"]
        rows.append(("2 guide parser, 1 MB", f"{ms(big):.1f} ms = {mbps:.1f} MB/s", "", "≥ 10 MB/s", verdict(mbps >= 10)))
        rows.append(("2 guide parser, 1 MB vs 100 KB (time per byte)",
                     f"{ms(big):.1f} ms vs {ms(small):.2f} ms", f"{scale:.2f}×", "≈ 1× (linear)", verdict(scale <= 1.25)))
    ours, base = find(medians, "3_notes_render/ours"), find(medians, "3_notes_render/baseline")
    if ours and base:
        r = ms(ours) / ms(base)
        rows.append(("3 notes renderer vs QTextDocument::setMarkdown",
                     f"{ms(ours):.1f} ms vs {ms(base):.1f} ms", f"{r:.2f}×", "≤ 1.5×", verdict(r <= 1.5)))
        parse = find(medians, "3_notes_render/parse_only")
        if parse:
            rows.append(("3   of which grammar + inline HTML (no widgets)", f"{ms(parse):.1f} ms", "", "", ""))
    for key, label in (("4_library_show", "4 library: show all documents"),
                       ("4_library_filter", "4 library: re-filter for one typed character")):
        b = find(medians, key + "/ours")
        if b:
            rows.append((f"{label} ({int(b.get('rows', 0))} rows after)", f"{ms(b):.1f} ms vs {FRAME_MS:.0f} ms frame",
                         f"{ms(b) / FRAME_MS:.2f}×", "≤ 1 frame", verdict(ms(b) <= FRAME_MS)))
    b = find(medians, "5_upload_gui_stall/ours")
    if b:
        worst = b.get("longest_stall_ms", 0)
        mx = find(maxima, "5_upload_gui_stall/ours")
        if mx:
            worst_all = mx.get("longest_stall_ms", worst)
        else:
            worst_all = worst
        rows.append((f"5 GUI thread during a {b.get('file_mb', 0):.0f} MB upload + job poll (longest stall)",
                     f"{worst:.1f} ms (worst run {worst_all:.1f}) vs {FRAME_MS:.0f} ms", f"{worst / FRAME_MS:.2f}×",
                     "≤ 1 frame", verdict(worst <= FRAME_MS)))
        rows.append(("5   of which the GUI thread was on the CPU", f"{b.get('longest_busy_ms', 0):.1f} ms", "", "", ""))
    if startup:
        with open(startup) as f:
            s = json.load(f)
        if "ours" in s and "baseline" in s:
            o, bl = s["ours"], s["baseline"]
            r = o["first_window_ms"] / bl["first_window_ms"]
            rows.append(("6 start-up to first window vs bare window, same modules",
                         f"{o['first_window_ms']:.0f} ms vs {bl['first_window_ms']:.0f} ms", f"{r:.2f}×", "≤ 1.1×",
                         verdict(r <= 1.1)))
            r = o["rss_settled_mb"] / bl["rss_settled_mb"]
            rows.append(("6 resident memory at the first screen, settled",
                         f"{o['rss_settled_mb']:.0f} MB vs {bl['rss_settled_mb']:.0f} MB", f"{r:.2f}×", "≤ 1.2×",
                         verdict(r <= 1.2)))
        else:
            rows.append(("6 start-up", "no readings (see startup.py)", "", "", ""))
    extra = []
    width = max([len(r[0]) for r in rows] + [62])
    for name, figures, ratio, target, ok in rows:
        goal = f"target {target:<14} {ok}" if target else ""
        print(f"{name:<{width}}  {figures:<34} {ratio:>7}  {goal}".rstrip())
    ours, base = find(medians, "7_speech_engine/ours"), find(medians, "7_speech_engine/baseline")
    if ours and base:
        extra.append(("7 a session's speech engine: reused vs made each time",
                      f"{ms(ours):.2f} ms vs {ms(base):.1f} ms", f"{ms(ours) / ms(base):.2f}×", "", ""))
    ours, base = find(medians, "7_png_save/ours"), find(medians, "7_png_save/baseline")
    if ours and base:
        o, bl = ours.get("longest_stall_ms", 0), base.get("longest_stall_ms", 0)
        extra.append(("7 saving a 480×16,384 picture: GUI stall, worker vs in place",
                      f"{o:.1f} ms vs {bl:.1f} ms", f"{o / bl:.2f}×" if bl else "", "≤ 50 ms", verdict(o <= 50)))
    for key, label in (("6_notifications_long_list", "notifications"), ("6_school_picker_long_list", "school picker"),
                       ("6_marketplace_long_list", "marketplace"), ("6_my_rewards_long_list", "my rewards"),
                       ("6_for_you_long_list", "for you")):
        b = find(medians, key + "/ours")
        if b:
            stall = b.get("longest_stall_ms", 0)
            extra.append((f"6 5,000-item list: {label} (GUI stall, on CPU)",
                          f"{stall:.1f} ms ({b.get('longest_busy_ms', 0):.1f} ms)", "", "≤ 50 ms", verdict(stall <= 50)))
    b = find(medians, "6_notes_100_emoji_key_terms_open_1440x900/ours")
    if b:
        stall = b.get("longest_stall_ms", 0)
        extra.append(("6 notes of 100 key terms with colour emoji, opened at 1440×900 (GUI stall, on CPU)",
                      f"{stall:.1f} ms ({b.get('longest_busy_ms', 0):.1f} ms)", "", "≤ 50 ms", verdict(stall <= 50)))
    for key, label in (("6_notes_10_mb", "10 MB of notes"), ("6_reading_guide_2000_concepts", "guide, 2,000 concepts"),
                       ("6_reading_guide_long_lists", "guide, several long lists"),
                       ("6_reading_guide_drag_to_end", "guide, scroll bar dragged to the end"),
                       ("6_reading_guide_wheel_to_end", "guide, 150 wheel notches"),
                       ("6_schedule_2000_events", "a schedule of 2,000 events, and the second after"),
                       ("6_schedule_drag_to_end_2000_events", "a schedule of 2,000 events, scroll bar dragged to the end"),
                       ("6_my_rewards_1_mb_mnemonic", "a 1 MB mnemonic among My Rewards, and the second after"),
                       ("6_open_1_mb_html_mnemonic", "open the 1 MB HTML mnemonic, then resize"),
                       ("6_open_1_mb_mnemonic_guide", "open the 1 MB mnemonic guide, then resize"),
                       ("6_notes_200_key_terms_drag_to_end", "notes, 200 key terms, scroll bar dragged to the end"),
                       ("6_notes_200_key_terms_wheel_to_end", "notes, 200 key terms, 150 wheel notches"),
                       ("6_notes_2000_key_terms_drag_to_end", "notes, 2,000 key terms, scroll bar dragged to the end"),
                       ("6_notes_2000_key_terms_wheel_to_end", "notes, 2,000 key terms, 150 wheel notches"),
                       ("6_notes_200_key_concepts_drag_to_end", "notes, 200 long key concepts, scroll bar dragged to the end"),
                       ("6_notes_200_key_concepts_wheel_to_end", "notes, 200 long key concepts, 150 wheel notches")):
        b = find(medians, key + "/ours")
        if b:
            stall = b.get("longest_stall_ms", 0)
            ended = b.get("reached_end", 1) >= 1
            extra.append((f"6 huge answer: {label} (GUI stall, on CPU)" + ("" if ended else "; end not reached"),
                          f"{stall:.1f} ms ({b.get('longest_busy_ms', 0):.1f} ms)", "", "≤ 100 ms",
                          verdict(stall <= 100 and ended)))
    for key, label in (("6_rewards_guide_46_cards_1440x900", "46 cards"), ("6_rewards_guide_1_mb_1440x900", "1 MB"),
                       ("6_rewards_guide_long_words_1440x900", "cards of one 20,000-letter word")):
        for suffix, motion in (("", "reveal"), ("_reduced_motion", "reduced motion")):
            b = find(medians, key + suffix + "/ours")
            if b:
                stall = b.get("longest_stall_ms", 0)
                fit = b.get("cards_fit", 1) >= 1
                extra.append((f"6 guide from My Rewards at 1440×900, {label}, {motion}: open, resize (GUI stall, on CPU)"
                              + ("" if fit else "; a card taller than its parts"),
                              f"{stall:.1f} ms ({b.get('longest_busy_ms', 0):.1f} ms)", "", "≤ 50 ms",
                              verdict(stall <= 50 and fit)))
    for name, figures, ratio, target, ok in extra:
        goal = f"target {target:<14} {ok}" if target else ""
        print(f"{name:<{width}}  {figures:<34} {ratio:>7}  {goal}".rstrip())
    screens = find(medians, "7_screens/ours")
    if screens:
        print_screens(screens)
    return 0

def print_screens(b):
    """Pair 7: one row per screen from the counters "7|NN|<screen>|<figure>"."""
    table = {}
    for key, value in b.items():
        if not isinstance(key, str) or not key.startswith("7|"):
            continue
        _, order, screen, figure = key.split("|", 3)
        table.setdefault((int(order), screen), {})[figure] = value
    if not table:
        return
    passes = int(max(v.get("passes", 0) for v in table.values()))
    print()
    print(f"7 every screen's open (median of {passes} walks, worst walk in brackets); targets: content "
          f"≤ 100 ms after the backend's answer, no GUI-thread stall over 50 ms; over {FRAME_MS:.0f} ms named;\n"
          f"  'on CPU' is the most CPU time the GUI thread spent within one gap (median; in brackets, within the "
          f"worst walk's longest gap): on a busy machine the stall also holds the wait for a core")
    def fmt(v):
        return "—" if v is None or v < 0 else f"{v:.1f}"
    width = max(len(screen) for _, screen in table) + 2
    print(f"  {'screen':<{width}} {'click → content paint':>22} {'after answer':>13} {'longest stall':>20} {'on CPU':>15}  verdict")
    over = []
    for (_, screen), f in sorted(table.items()):
        if f.get("missing", 0) >= f.get("passes", 1):
            print(f"  {screen:<{width}} {'content never painted':>22}")
            continue
        paint = f"{fmt(f.get('paint_ms'))} ({fmt(f.get('paint_worst_ms'))})"
        stall = f"{fmt(f.get('stall_ms'))} ({fmt(f.get('stall_worst_ms'))})"
        after = f.get("after_answer_ms", -1)
        worst = f.get("stall_worst_ms", -1)
        ok = (after < 0 or after <= 100) and worst <= 50
        notes = []
        if worst > FRAME_MS:
            notes.append("stall over 1 frame")
            over.append(screen)
        if f.get("missing", 0):
            notes.append(f"{int(f['missing'])} walk(s) without content")
        verdict_text = ("met" if ok else "MISSED") + (" — " + ", ".join(notes) if notes else "")
        busy = f"{fmt(f.get('busy_ms'))} ({fmt(f.get('busy_worst_ms'))})"
        print(f"  {screen:<{width}} {paint:>22} {fmt(after):>13} {stall:>20} {busy:>15}  {verdict_text}")
    print(f"  over {FRAME_MS:.0f} ms in the worst walk: {', '.join(over) if over else 'none'}")

if __name__ == "__main__":
    sys.exit(main(sys.argv))
