#!/usr/bin/env python3
"""System-call fault sweep: the real picindex in a folder of mixed names,
with each system call it makes once it is running made to fail, at each of
its occurrences in turn, with each of the errors that call may meet there
(strace's fault injection). Every run must end with status 0 and the whole
page, byte for byte, or with status 1 and a page that is a beginning of it
(or an older index.htm left untouched); never a signal, a hang, any output,
or another status. The sweep goes over every occurrence, with and without an
older index.htm, and prints how many runs ended which way.

    fault_sweep_test.py --picindex PATH --work DIR

"Once it is running" is from the first call that the program itself makes
(the page's opening, or the signal settings before it): a failure while the
system loads the program and its libraries is the loader's to report.
Skipped (exit status 77), saying why, where strace cannot trace or inject
faults (a container that forbids ptrace).
"""
import argparse
import collections
import os
import re
import shutil
import subprocess
import sys

SKIP = 77

# The errors each call may meet where picindex makes it: the page's and the
# folder's opening, the folder's reading and checking, the page's writes and
# closing, and memory. An error that the design answers with "no pictures"
# (EACCES on the folder) is no fault to inject: the folder can be read.
ERRORS = {
    "rt_sigaction": ["EINVAL"],
    "openat": ["EIO", "ENOMEM", "EMFILE", "ENFILE", "ENOSPC", "EINTR", "ESTALE"],
    "open": ["EIO", "ENOMEM", "EMFILE", "ENFILE", "ENOSPC", "EINTR", "ESTALE"],
    "newfstatat": ["EIO", "ENOMEM", "EOVERFLOW"],
    "fstat": ["EIO", "ENOMEM", "EOVERFLOW"],
    "statx": ["EIO", "ENOMEM", "EOVERFLOW"],
    "getdents64": ["EIO", "ENOMEM", "EINTR", "EOVERFLOW", "ESTALE"],
    "getdents": ["EIO", "ENOMEM", "EINTR", "EOVERFLOW", "ESTALE"],
    "brk": ["ENOMEM"],
    "mmap": ["ENOMEM", "EAGAIN"],
    "mmap2": ["ENOMEM", "EAGAIN"],
    "mremap": ["ENOMEM", "EAGAIN"],
    "munmap": ["ENOMEM"],
    "write": ["EIO", "ENOSPC", "EDQUOT", "EFBIG", "EINTR", "EPIPE"],
    "close": ["EIO", "EINTR", "ENOSPC", "EDQUOT"],
}
# Any other call the program comes to make meets these.
OTHER_ERRORS = ["EIO", "ENOMEM"]
# Calls that end the program: nothing to fail.
NOT_SWEPT = {"exit_group", "exit"}


def injection(call, error):
    """strace's words for `call` failing with `error`. The kernel's brk never
    returns an error number: it fails by returning a break below the one
    asked for, which the C library takes for ENOMEM. 0 is such a break."""
    if call == "brk":
        return "retval=0"
    return f"error={error}"


OLDER_PAGE = b"<html><head></head><body>an older page, longer than the head"


def folder_names():
    """Names of every pattern, in either case; beyond ASCII (accents, CJK,
    emoji, bytes that are not UTF-8); names the links must escape; and enough
    entries that the folder takes several reads and the page several writes."""
    names = [
        b"plain.jpg", b"UPPER.JPG", b"photo.jpeg", b"Mixed.Gif", b"bitmap.bmp", b"x.png",
        b"notes.txt", b"Tom & Jerry.jpg", b"fish&chips;.gif", b"100%.jpg", b"Party #3.gif",
        b"what?.bmp", b"a:b.jpg", b"pipe|.jpg", b' "quoted".jpeg', b" leading space.jpg",
        "caf\u00e9.jpg".encode(), "cafe\u0301.jpg".encode(), "\u65e5\u672c\u8a9e.jpg".encode(),
        "\u041f\u0440\u0438\u0432\u0435\u0442.bmp".encode(), "emoji \U0001F600.gif".encode(),
        b"latin1 \xe9t\xe9.jpg", b"\xff\xfe.gif", b"tab\there.jpg",
    ]
    tails = [b".jpg", b".JPG", b".jpeg", b".gif", b".bmp", b".txt", b".png"]
    for i in range(4000):
        title = ["Holiday", "\u041e\u0442\u043f\u0443\u0441\u043a",
                 "\u0394\u03b9\u03b1\u03ba\u03bf\u03c0\u03ad\u03c2"][i % 3]
        names.append(f"{title} {i:04d} {'x' * (i % 60)}".encode() + tails[i % len(tails)])
    return names


def run(command, cwd, timeout=60):
    """Runs `command` in `cwd` with the default signal dispositions that
    subprocess gives a child; returns (status, output), the status negative
    for a signal, None for a hang."""
    try:
        done = subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, b""
    return done.returncode, done.stdout


def read_page(folder):
    try:
        with open(os.path.join(folder, "index.htm"), "rb") as page:
            return page.read()
    except FileNotFoundError:
        return None


def calls_after_start(trace_file):
    """The calls in a trace from the program's own first one on, each with
    how many times it was made before that point."""
    calls = []
    with open(trace_file, encoding="utf-8", errors="replace") as trace:
        for line in trace:
            found = re.match(r"(?:\d+\s+)?([a-z_0-9]+)\(", line)
            if found:
                calls.append((found.group(1), line))
    start = next((i for i, (name, line) in enumerate(calls)
                  if name == "rt_sigaction" and re.search(r"SIG(XFSZ|PIPE)", line)
                  or '"index.htm"' in line), None)
    if start is None:
        sys.exit("fault_sweep: the trace shows no start of the program's own work")
    before = collections.Counter(name for name, _ in calls[:start])
    return [name for name, _ in calls[start:] if name not in NOT_SWEPT], before


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--picindex", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    picindex = os.path.abspath(args.picindex)
    strace = shutil.which("strace")
    if strace is None:
        print("fault_sweep: skipped: no strace (Debian's strace)")
        return SKIP

    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    folder = os.path.join(work, "folder")
    os.makedirs(folder)
    pictures = 0
    for name in folder_names():
        with open(os.path.join(folder.encode(), name), "wb"):
            pass
        pictures += name.lower().endswith((b".jpg", b".jpeg", b".gif", b".bmp"))

    status, output = run([picindex], folder)
    page = read_page(folder)
    if status != 0 or output or page is None or page.count(b"<img ") != pictures:
        sys.exit(f"fault_sweep: the run without faults fails: status {status}, "
                 f"output {output!r}, {None if page is None else page.count(b'<img ')} "
                 f"tags of {pictures} pictures")

    probe = run([strace, "-qq", "-o", os.devnull, "-e", "trace=write",
                 "-e", "inject=write:error=EIO:when=65535", "true"], work)
    if probe[0] != 0:
        print(f"fault_sweep: skipped: this strace cannot inject faults: {probe[1]!r}")
        return SKIP

    # Which calls it makes, and how often, in a run like those to come.
    trace_file = os.path.join(work, "trace")
    status, output = run([strace, "-qq", "-o", trace_file, picindex], folder)
    if status != 0:
        sys.exit(f"fault_sweep: picindex under strace: status {status}: {output!r}")
    calls, before = calls_after_start(trace_file)

    counts = collections.Counter(calls)
    print(f"{len(folder_names())} entries, {pictures} pictures, a page of {len(page)} bytes; "
          "calls once running: " + ", ".join(f"{name} {n}" for name, n in counts.items()))
    outcomes = collections.Counter()
    by_call = collections.defaultdict(collections.Counter)
    faults = []
    for older in (False, True):
        for call, made in counts.items():
            for error in ERRORS.get(call, OTHER_ERRORS):
                for occurrence in range(1, made + 1):
                    what = (f"{call} #{occurrence} fails with {error}, "
                            f"{'an older' if older else 'no'} index.htm")
                    page_file = os.path.join(folder, "index.htm")
                    if older:
                        with open(page_file, "wb") as old:
                            old.write(OLDER_PAGE)
                    elif os.path.exists(page_file):
                        os.remove(page_file)
                    when = before[call] + occurrence
                    if when > 65535:  # the most that strace counts
                        sys.exit(f"fault_sweep: {what}: beyond strace's count of calls")
                    status, output = run(
                        [strace, "-qq", "-o", os.devnull, "-e", f"trace={call}", "-e",
                         f"inject={call}:{injection(call, error)}:when={when}", picindex],
                        folder)
                    written = read_page(folder)
                    if status is None:
                        outcome, fault = "hang", True
                    elif output:
                        outcome, fault = "output", True
                    elif status == 0:
                        outcome = "0, the whole page"
                        fault = written != page
                        if fault:
                            outcome = "0 with a wrong page"
                    elif status == 1:
                        if written is None or page.startswith(written):
                            outcome, fault = "1, a beginning of the page", False
                        elif older and written == OLDER_PAGE:
                            outcome, fault = "1, the older page untouched", False
                        else:
                            outcome, fault = "1 with a page that is no beginning of it", True
                    else:
                        outcome, fault = f"status {status}", True
                    outcomes[outcome] += 1
                    by_call[call][outcome] += 1
                    if fault:
                        size = None if written is None else len(written)
                        faults.append(f"{what}: {outcome} ({size} bytes of {len(page)}); "
                                      f"output {output[:200]!r}")

    print(f"{sum(outcomes.values())} runs:")
    for outcome, n in sorted(outcomes.items()):
        print(f"  {n:6d}  {outcome}")
    for call, counted in by_call.items():
        print(f"  {call}: " + ", ".join(f"{outcome} {n}" for outcome, n in sorted(counted.items())))
    if faults:
        print(f"{len(faults)} runs went wrong:")
        for fault in faults[:50]:
            print("  " + fault)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
