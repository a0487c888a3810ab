#!/usr/bin/env python3
"""Plants faults in a C++, shell or Python file of a scratch copy, one at a
time, and reports each that the tests let through.

    mutants.py TREE FILE --build CMD --test CMD [--budget S] [--sample N] [--seed N]

TREE is the scratch copy, FILE a path inside it. Each fault is one of: a
relational or arithmetic operator turned into its neighbour, a number one off,
a statement or call dropped, two neighbouring arguments of a call swapped. A
fault that does not build is skipped; one whose tests still pass is printed as
FILE:LINE:COLUMN with the line before and after, the way a compiler points at
a line. scripts/mutants.sh makes the copy and the commands, and also asks

    mutants.py --lines SCRIPT COUNT SEED    COUNT lines of a script, for Stryker
    mutants.py --tally REPORT SKIP FILE SECONDS  the summary line of FILE's outcomes
                                                 after REPORT's first SKIP lines
    mutants.py --survived FIRST REPORT SCRIPT    the lines of a script where a fault
                                                 outlived FIRST's tests, for Stryker
                                                 again; the other outcomes go to REPORT
"""
import argparse
import json
import os
import random
import re
import subprocess
import sys
import time

# Operators and their neighbours, spaced as the sources are formatted, so that
# a template's brackets, a pointer's arrow or a shell redirection is not taken
# for one.
C_LIKE = {
    " < ": [" <= "], " <= ": [" < "], " > ": [" >= "], " >= ": [" > "],
    " == ": [" != "], " != ": [" == "],
    " + ": [" - "], " - ": [" + "], " * ": [" / "], " / ": [" * "], " % ": [" * "],
    " += ": [" -= "], " -= ": [" += "], " *= ": [" /= "], " /= ": [" *= "],
    " && ": [" || "], " || ": [" && "], " & ": [" | "], " | ": [" & "],
    " << ": [" >> "], " >> ": [" << "],
}
PYTHON = {k: v for k, v in C_LIKE.items() if k.strip() not in ("&&", "||")}
PYTHON.update({" and ": [" or "], " or ": [" and "]})
SHELL = {
    " -lt ": [" -le "], " -le ": [" -lt "], " -gt ": [" -ge "], " -ge ": [" -gt "],
    " -eq ": [" -ne "], " -ne ": [" -eq "], " = ": [" != "], " != ": [" = "],
    " && ": [" || "], " || ": [" && "],
    " < ": [" <= "], " > ": [" >= "], " + ": [" - "], " - ": [" + "], " * ": [" / "], " / ": [" * "],
    " % ": [" * "],
}
NUMBER = re.compile(r"(?<![\w.])(\d+\.\d*|\d+)(f?)(?![\w.])")
CALL = re.compile(r"[A-Za-z_][\w:.]*\(")
SHELL_WORDS = {"if", "then", "else", "elif", "fi", "for", "do", "done", "case", "esac", "while", "until", "{", "}",
               ";;", "in", "function", "return", "exit", "local", "set", "shift"}


def language(path):
    if path.endswith(".sh"):
        return "shell"
    if path.endswith(".py"):
        return "python"
    return "c"


def code_mask(text, lang):
    """The text with comments and string literals blanked, same length and
    lines, so that rules match code alone. A shell string keeps its $( ) and
    $(( )) parts, which are code."""
    out = list(text)
    i, n = 0, len(text)

    def blank(a, b):
        for k in range(a, b):
            if out[k] != "\n":
                out[k] = " "

    while i < n:
        c = text[i]
        if lang == "c" and text.startswith("//", i) or lang != "c" and c == "#" and (
                i == 0 or text[i - 1] in " \t\n" and not (lang == "shell" and text[i - 1:i + 1] == "$#")):
            j = text.find("\n", i)
            j = n if j < 0 else j
            blank(i, j)
            i = j
        elif lang == "c" and text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            blank(i, j)
            i = j
        elif lang == "c" and text.startswith("#include", i):
            j = text.find("\n", i)
            blank(i, j)
            i = j
        elif lang == "python" and text.startswith(('"""', "'''"), i):
            j = text.find(text[i:i + 3], i + 3)
            j = n if j < 0 else j + 3
            blank(i, j)
            i = j
        elif c == "'" and lang != "c" or c in "\"'" and lang == "c" or c == '"' and lang == "python":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" and lang != "shell" else 1
            j = min(j + 1, n)
            blank(i, j)
            i = j
        elif c == '"' and lang == "shell":
            j, depth, start = i + 1, 0, i
            while j < n and (text[j] != '"' or depth > 0):
                if text.startswith("$(", j):
                    blank(start, j)
                    depth += 1
                    j += 2
                    continue
                if text[j] == ")" and depth > 0:
                    depth -= 1
                    start = j + 1
                elif text[j] == "\\":
                    j += 1
                j += 1
            blank(start, min(j + 1, n))
            i = j + 1
        else:
            i += 1
    return "".join(out)


def top_level_args(code, open_at):
    """The spans of the arguments of the call whose '(' is at open_at, or None
    when the call does not close on this line."""
    depth, start, spans = 0, open_at + 1, []
    for k in range(open_at, len(code)):
        ch = code[k]
        if ch in "([{":
            depth += 1
        elif ch in ")]}":
            depth -= 1
            if depth == 0:
                spans.append((start, k))
                return spans
        elif ch == "," and depth == 1:
            spans.append((start, k))
            start = k + 1
    return None


def statement_line(lines, masked, index, lang):
    """Whether line `index` is a whole statement of its own that can be
    dropped, and what takes its place."""
    code = masked[index].strip()
    prev = next((masked[k].strip() for k in range(index - 1, -1, -1) if masked[k].strip()), "")
    if not code or code.count("(") != code.count(")"):
        return None
    if lang == "c":
        if not code.endswith(";") or code.startswith(("return", "}", "case", "default", "#", "using")):
            return None
        if prev and not prev.endswith((";", "{", "}", ":")):
            return None
        return ""
    if lang == "python":
        if code.endswith((":", ",", "(", "[", "{", "\\")) or code.startswith(("return", "def ", "class ", "import",
                                                                               "from ", "elif", "else", "except",
                                                                               "finally", "@", ")", "]", "}")):
            return None
        if prev.endswith((",", "(", "[", "{", "\\")):
            return None
        indent = lines[index][:len(lines[index]) - len(lines[index].lstrip())]
        return indent + "pass"
    first = code.split()[0]
    if first in SHELL_WORDS or code.endswith(("\\", "|", "&&", "||", "(", "{", ";;", "then", "do", "in")) \
            or prev.endswith(("\\", "|", "&&", "||")) or re.match(r"^[\w-]+\(\)", code) or ")" == code[-1:] \
            and "(" not in code:
        return None
    return ":"


def mutants(text, lang):
    lines = text.split("\n")
    masked = code_mask(text, lang).split("\n")
    operators = {"c": C_LIKE, "python": PYTHON, "shell": SHELL}[lang]
    found = []
    for index, code in enumerate(masked):
        line = lines[index]

        def add(col, old, new, what):
            found.append({"line": index + 1, "col": col + 1, "old": line,
                          "new": line[:col] + new + line[col + len(old):], "what": what})

        for old, news in operators.items():
            for m in re.finditer(re.escape(old), code):
                for new in news:
                    add(m.start(), old, new, f"`{old.strip()}` to `{new.strip()}`")
        if lang == "c":
            for word, other in (("true", "false"), ("false", "true")):
                for m in re.finditer(rf"\b{word}\b", code):
                    add(m.start(), word, other, f"`{word}` to `{other}`")
        if not (lang == "c" and code.lstrip().startswith("#pragma")):
            for m in NUMBER.finditer(code):
                value = m.group(1)
                for step in (1, -1):
                    if "." in value:
                        new = repr(float(value) + step)
                    elif int(value) + step < 0:
                        continue
                    else:
                        new = str(int(value) + step)
                    add(m.start(1), value, new, f"`{value}` to `{new}`")
        replacement = statement_line(lines, masked, index, lang)
        if replacement is not None:
            found.append({"line": index + 1, "col": len(line) - len(line.lstrip()) + 1, "old": line,
                          "new": replacement, "what": "statement dropped"})
        if lang != "shell":
            for m in CALL.finditer(code):
                spans = top_level_args(code, m.end() - 1)
                if not spans or len(spans) < 2 or code.rstrip().endswith("{"):
                    continue
                for (a0, a1), (b0, b1) in zip(spans, spans[1:]):
                    first, second = line[a0:a1], line[b0:b1]
                    if first.strip() and second.strip() and first.strip() != second.strip():
                        lead_a = first[:len(first) - len(first.lstrip())]
                        lead_b = second[:len(second) - len(second.lstrip())]
                        swapped = lead_a + second.strip() + "," + lead_b + first.strip()
                        found.append({"line": index + 1, "col": a0 + 1, "old": line,
                                      "new": line[:a0] + swapped + line[b1:],
                                      "what": f"arguments `{first.strip()}` and `{second.strip()}` swapped"})
    return found


def run(command, cwd, timeout):
    try:
        done = subprocess.run(command, shell=True, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=timeout)
        return done.returncode
    except subprocess.TimeoutExpired:
        return "timeout"


def write(path, text):
    # A new modification time each write, so that the build sees every change
    # even within one second.
    stamp = time.time()
    with open(path, "w") as out:
        out.write(text)
    write.last = max(getattr(write, "last", 0) + 1, stamp)
    os.utime(path, (write.last, write.last))


def script_lines(path, count, seed):
    """For a script, whose faults Stryker makes: `count` of its lines of code
    drawn at random, as Stryker's ranges relative to the web folder, where it
    runs (web/lesson/words.js is lesson/words.js there)."""
    with open(path) as source:
        masked = code_mask(source.read(), "c").split("\n")
    lines = [i + 1 for i, code in enumerate(masked) if code.strip() not in ("", "{", "}", "};", "});", ")", "]")]
    drawn = sorted(random.Random(seed).sample(lines, min(count, len(lines))))
    name = os.path.relpath(path, "web")
    return ",".join(f"{name}:{line}-{line}" for line in drawn)


def survived_lines(first, report, path):
    """Of a script's outcomes against the first tests (`first`): the lines
    where a fault survived them, as Stryker's ranges, to be tried again with
    every test; every outcome on the other lines is the script's own and goes
    into `report`."""
    with open(first) as lines:
        entries = [json.loads(line) for line in lines if line.strip()]
    again = sorted({e["line"] for e in entries if e["result"] == "survived"})
    with open(report, "a") as out:
        for entry in entries:
            if entry["line"] not in again:
                out.write(json.dumps(entry) + "\n")
    name = os.path.relpath(path, "web")
    return ",".join(f"{name}:{line}-{line}" for line in again)


def tally(report, skip, path, minutes):
    """The summary line of `path` from the outcomes in `report` after its
    first `skip` lines, which earlier runs wrote."""
    outcome = {"caught": 0, "survived": 0, "did not build": 0}
    if os.path.exists(report):
        with open(report) as lines:
            for line in list(lines)[skip:]:
                entry = json.loads(line)
                if entry["file"] == path:
                    outcome[entry["result"]] += 1
    tried = sum(outcome.values())
    return (f"{path}: {tried} faults tried, {outcome['caught']} caught, {outcome['survived']} survived, "
            f"{outcome['did not build']} did not build ({minutes:.1f} min)")


def main():
    if sys.argv[1:2] == ["--lines"]:
        print(script_lines(sys.argv[2], int(sys.argv[3]), int(sys.argv[4])))
        return 0
    if sys.argv[1:2] == ["--survived"]:
        print(survived_lines(sys.argv[2], sys.argv[3], sys.argv[4]))
        return 0
    if sys.argv[1:2] == ["--tally"]:
        print(tally(sys.argv[2], int(sys.argv[3]), sys.argv[4], float(sys.argv[5]) / 60))
        return 0
    parser = argparse.ArgumentParser()
    parser.add_argument("tree")
    parser.add_argument("file")
    parser.add_argument("--build", required=True)
    parser.add_argument("--test", required=True)
    parser.add_argument("--budget", type=float, default=240)
    parser.add_argument("--sample", type=int, default=0)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--report", help="append each fault's outcome to this file, one JSON object a line")
    args = parser.parse_args()

    path = os.path.join(args.tree, args.file)
    with open(path) as source:
        original = source.read()
    every = mutants(original, language(args.file))
    chosen = random.Random(args.seed).sample(every, len(every))
    if args.sample:
        chosen = chosen[:args.sample]

    # A fault counts as caught only where the tests pass without one.
    if run(args.build, args.tree, 600) != 0 or run(args.test, args.tree, 900) != 0:
        print(f"{args.file}: the tests fail on the copy before any fault is planted", flush=True)
        return 1
    start = time.time()
    outcome = {"caught": 0, "survived": 0, "did not build": 0}
    tried = 0
    lines = original.split("\n")
    try:
        for mutant in chosen:
            if time.time() - start > args.budget:
                break
            tried += 1
            lines[mutant["line"] - 1] = mutant["new"]
            write(path, "\n".join(lines))
            lines[mutant["line"] - 1] = mutant["old"]
            if run(args.build, args.tree, 600) != 0:
                result = "did not build"
            else:
                tested = run(args.test, args.tree, 900)
                result = "survived" if tested == 0 else "caught"
            outcome[result] += 1
            if result == "survived":
                print(f"{args.file}:{mutant['line']}:{mutant['col']}: survived: {mutant['what']}\n"
                      f"  - {mutant['old'].strip()}\n  + {mutant['new'].strip()}", flush=True)
            if args.report:
                with open(args.report, "a") as report:
                    report.write(json.dumps(dict(mutant, file=args.file, result=result)) + "\n")
    finally:
        write(path, original)
        run(args.build, args.tree, 600)
    minutes = (time.time() - start) / 60
    print(f"{args.file}: {tried} faults tried of {len(every)}, {outcome['caught']} caught, "
          f"{outcome['survived']} survived, {outcome['did not build']} did not build ({minutes:.1f} min)",
          flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
