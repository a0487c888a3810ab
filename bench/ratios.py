#!/usr/bin/env python3
"""Prints the benchmark table: each figure as a ratio to its floor, from the
JSON that the loader, frame and start-up benchmarks wrote into one folder."""
import json
import os
import statistics
import sys


def medians(path):
    """Median real time (ns) of each benchmark over its repetitions."""
    with open(path) as f:
        data = json.load(f)
    times = {}
    for b in data["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
        times.setdefault(b["run_name"], []).append(b["real_time"] * scale)
    return {name: statistics.median(v) for name, v in times.items()}, data["context"]


def main(folder):
    loader, context = medians(os.path.join(folder, "loader.json"))
    frame, _ = medians(os.path.join(folder, "frame.json"))
    with open(os.path.join(folder, "startup.json")) as f:
        startup = json.load(f)

    rows = []
    for depth in (32, 24, 8):
        floor = loader[f"BM_Floor/{depth}"]
        load = loader[f"BM_Load/{depth}"]
        stbi = loader[f"BM_Stbi/{depth}"]
        rows.append((f"load, 512x512 at {depth} bits", f"{load / 1e3:.1f} us", f"{load / floor:.2f} x floor",
                     f"stbi_load {stbi / floor:.2f} x floor ({stbi / load:.1f} x slower than load)"))
    clear = frame["BM_ClearSwap/real_time"]
    for arg, label in ((1, "transparency on, two passes"), (0, "transparency off, one pass")):
        d = frame[f"BM_Display/{arg}/real_time"] / 20
        bare = frame[f"BM_BareSameWork/{arg}/real_time"] / 20
        rows.append((f"display(), {label}", f"{d / 1e6:.3f} ms", f"{d / bare:.3f} x same GL work inline",
                     f"{d / (clear / 20):.2f} x clear and swap"))
    on = frame["BM_Display/1/real_time"]
    off = frame["BM_Display/0/real_time"]
    rows.append(("display(), on against off", "", f"{on / off:.2f} x", ""))
    rows.append(("start-up to first frame", f"{startup['demo_ms']:.1f} ms",
                 f"{startup['ratio']:.2f} x bare window", f"bare window {startup['bare_ms']:.1f} ms, "
                 f"median of {startup['runs']} pairs"))
    web_path = os.path.join(folder, "web.json")
    if os.path.exists(web_path):
        with open(web_path) as f:
            web = json.load(f)
        native_frame = frame["BM_Display/1/real_time"] / 20 / 1e6
        kib = web["transfer_bytes"] / 1024
        rows.append(("web page, transfer without the face images", f"{kib:.1f} KiB",
                     f"{kib / 256:.2f} x the 256 KiB budget", ""))
        if "transfer_with_faces_bytes" in web:
            kib = web["transfer_with_faces_bytes"] / 1024
            rows.append(("web page, the whole transfer, face images included", f"{kib:.1f} KiB",
                         f"{kib / 256:.2f} x the 256 KiB budget", ""))
            slow = web["slow_first_frame_ms"]
            rows.append(("web page, first frame at 400 kbit/s and 400 ms latency", f"{slow:.0f} ms",
                         f"{slow / 8000:.2f} x the 8 s budget", f"the browser's network emulation, median of "
                         f"{web['slow_rounds']} fresh pages"))
        rows.append(("web page, navigation to first frame", f"{web['first_frame_ms']:.0f} ms",
                     f"{web['first_frame_ms'] / web['floor_first_frame_ms']:.2f} x floor page",
                     f"floor {web['floor_first_frame_ms']:.0f} ms, alternating fresh pages, median of "
                     f"{web['rounds']}; native start-up {startup['demo_ms']:.1f} ms"))
        rows.append(("web page, frame while spinning", f"{web['frame_ms']:.2f} ms",
                     f"{web['frame_ms'] / web['floor_frame_ms']:.2f} x floor page",
                     f"floor {web['floor_frame_ms']:.2f} ms; native two passes {native_frame:.3f} ms, same run"))

    print(f"Machine: {context.get('num_cpus')} CPUs at {context.get('mhz_per_cpu')} MHz; "
          f"date {context.get('date')}")
    print()
    print("| Measure | Time | Ratio | Compared with |")
    print("|---|---|---|---|")
    for r in rows:
        print("| " + " | ".join(r) + " |")
    if os.path.exists(web_path):
        print_phases(web)
        if "wide_page_tasks_ms" in web:
            print_tasks(web)
    methods_path = os.path.join(folder, "web-methods.json")
    if os.path.exists(methods_path):
        with open(methods_path) as f:
            print_methods(json.load(f))


PHASES = [("document", "the document starts"), ("contextAsked", "its WebGL context is asked for"),
          ("contextMade", "the context is made"), ("scriptsRun", "the program's WebAssembly is in, to be compiled"),
          ("moduleReady", "the program is instantiated"), ("firstUpload", "first texture upload"),
          ("firstDrawing", "first drawing"), ("firstFrame", "first frame (the animation frame after it)")]


def print_phases(web):
    """When the page and the floor reached each phase of their start, in ms
    from navigation, medians of alternating fresh pages."""
    page, floor = web["page_phases_ms"], web["floor_phases_ms"]
    print()
    print(f"| From navigation, median of {web['rounds']} | page, ms | floor page, ms |")
    print("|---|---|---|")
    for key, label in PHASES:
        cell = lambda phases: f"{phases[key]:.0f}" if key in phases else "-"
        print(f"| {label} | {cell(page)} | {cell(floor)} |")
    print(f"| first frame, ratio of the medians (and median of each round's ratio) | "
          f"{page['firstFrame'] / floor['firstFrame']:.2f} x ({web['first_frame_ratio_of_rounds']:.2f} x) | |")


def print_tasks(web, most=12):
    """At 1280 x 800, the floor drawing as many pixels: the first frame of
    both, and the renderer main thread's time from navigation to it by the
    kind of task (each task's own time), medians of alternating traced fresh
    pages; the kinds that take most in either, largest first."""
    page, floor = web["wide_page_tasks_ms"], web["wide_floor_tasks_ms"]
    names = sorted(set(page) | set(floor), key=lambda n: -max(page.get(n, 0), floor.get(n, 0)))[:most]
    print()
    print(f"| At 1280 x 800 (viewer {web['wide_side_css_px']:.0f} CSS px), median of {web['wide_rounds']} traced "
          f"pages | page, ms | floor page, ms |")
    print("|---|---|---|")
    print(f"| first frame | {web['wide_first_frame_ms']:.0f} | {web['wide_floor_first_frame_ms']:.0f} |")
    print(f"| main thread busy until then | {web['wide_page_busy_ms']:.0f} | {web['wide_floor_busy_ms']:.0f} |")
    for name in names:
        print(f"| {name} | {page.get(name, 0):.1f} | {floor.get(name, 0):.1f} |")
    print(f"| first frame, ratio of the medians | "
          f"{web['wide_first_frame_ms'] / web['wide_floor_first_frame_ms']:.2f} x | |")


METHODS = [("passes", "the two culled passes"), ("peel", "depth peeling, full depth"),
           ("weighted", "weighted blended"), ("peelFloats", "depth peeling, in whole floats"),
           ("weightedFloats", "weighted blended, in whole floats")]


def print_methods(figures):
    """Each method's frame on the screen, waited for, beside the scene's two
    culled passes in the same run: its passes, targets and their bytes, and
    the live frame rate of the page spinning the cube inside the cube."""
    for cpu, run in figures.items():
        draw = run["draw"]
        print()
        formats = {"half": "half floats", "float": "whole floats", "bytes": "bytes"}
        print(f"| Headless Chromium, 1280 x 800, CPU {cpu} (targets in {formats[draw['format']]}) | scene | passes over "
              f"faces + over the buffer | targets, MB | frame, ms | x two passes | x its passes' share |")
        print("|---|---|---|---|---|---|---|")
        for scene in ("program", "inner"):
            got = draw[scene]
            base = got["methods"]["passes"]["ms"]
            for key, label in METHODS:
                m = got["methods"][key]
                share = m["passes"]["geometry"] / 2
                print(f"| {label} | {scene}, {got['depth']} deep, {got['side']} px | {m['passes']['geometry']} + "
                      f"{m['passes']['screen']} | {m['targets']}, {m['bytes'] / 1048576:.1f} | {m['ms']:.2f} | "
                      f"{m['ms'] / base:.1f} x | {m['ms'] / base / share:.1f} x |")
        live = run["live"]
        print(f"| live, spinning, frames a second | inner | program alone {live['program']:.0f}, depth peeling "
              f"{live['peel']:.0f}, weighted blended {live['weighted']:.0f} | | | | |")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
