#!/usr/bin/env python3
"""End-to-end test on the file systems that pictures come on: NTFS (ntfs-3g),
exFAT (exfat-fuse on a loop device) and FAT32 (made with mtools, as a camera
or Windows writes it, and read through fusefat). Each is made afresh on an
image file and mounted here, with names as long as it takes (over 255 bytes
on NTFS and exFAT), names that differ only in case where it allows them,
composed and decomposed accents, and the characters that Windows forbids
where the file system takes them. picindex runs in each folder, and the page
must hold every picture of the folder exactly once, under links that decode
to the names the file system hands over, in the page's order.

    filesystems_test.py --picindex PATH [--wine] --work DIR

The Linux program orders each pattern's names as NTFS does: UTF-16 units,
each upper-cased by the table the NTFS volume holds (its $UpCase, read here
from the test's own volume with ntfscat), and names equal so in plain byte
order. With --wine, PATH is a Windows program, run under Wine in the folders
of names that Windows allows. Wine lists a folder case-insensitively in the
same way, but by its own case table, which follows newer Unicode (Python's
stands in for it here).

Every mount and loop device is undone at the end, on failure and on SIGINT or
SIGTERM too, and any left in DIR by a run that was killed is undone at the
start. Without FUSE or loop devices the test is skipped (exit status 77),
saying why.
"""
import argparse
import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import urllib.parse

from case_tables import WINE_UPPER, units_of

SKIP = 77
PATTERNS = [b".jpg", b".jpeg", b".gif", b".bmp"]

# Names that every one of these file systems takes, and Windows too.
COMMON = [
    "plain.jpg", "UPPER.JPG", "Mixed.Gif", "b.jpeg", "bitmap.bmp", "two words.jpg",
    "Tom & Jerry.jpg", "100%.jpg", "Party #3.gif", "it's.bmp", " leading space.jpg",
    "caf\u00e9.jpg", "cafe\u0301.jpg",  # composed and decomposed
    "\u00c5ngstr\u00f6m.jpeg", "\u00e5ngstr\u00f6m.gif", "\u65e5\u672c\u8a9e.jpg",
    "\u041f\u0440\u0438\u0432\u0435\u0442.bmp", "\u0395\u03bb\u03bb\u03ac\u03b4\u03b1.jpg",
    "emoji \U0001F600.gif", "\u00e9clair.jpg", "\u00c9b.jpg", "notes.jpgx", "x.png",
    "x" * 200 + ".jpg",
    # Small letters whose capitals came after NTFS's table (Georgian,
    # Cherokee), and Hangul Jamo, which comes between in one order only.
    "\u10d0\u10e5.jpg", "\uab70\uab71.jpg", "\u1100\u1161.jpg",
]
# Longer than 255 bytes, for the file systems that take 255 UTF-16 units.
LONG = ["\u00e9" * 127 + ".jpg", "\u65e5" * 251 + ".jpg", "\u0436" * 200 + ".gif"]
# Differing only in case, for the file systems that keep both.
CASE_PAIRS = ["pair.jpg", "PAIR.jpg", "Pair.JPG"]
# Characters Windows forbids in a name, for the file systems that take them.
FORBIDDEN = ['q?.jpg', 'C|.jpg', 'a:b.gif', '"quoted".bmp', 'x<y>.jpg', 'star*.jpeg',
             'back\\slash.jpg']


def pdeathsig():
    """Makes the child get SIGTERM when this test dies, however it dies."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


class Volume:
    """One file system on an image file, mounted under `work`."""

    def __init__(self, kind, work):
        self.kind = kind
        self.image = os.path.join(work, kind + ".img")
        self.mount = os.path.join(work, kind)
        self.loop = None
        self.daemon = None
        self.log = None

    def make(self):
        with open(self.image, "wb") as f:
            f.truncate(320 << 20)  # sparse: the file systems write little of it
        # FAT32 with clusters of 4 KiB, the usual size: fusefat cannot grow a
        # folder past its first cluster.
        make = {"ntfs": ["mkntfs", "-F", "-Q", "-q", self.image],
                "exfat": ["mkfs.exfat", self.image],
                "fat32": ["mkfs.fat", "-F", "32", "-s", "8", self.image]}[self.kind]
        subprocess.run(make, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def mount_it(self):
        os.makedirs(self.mount, exist_ok=True)
        source = self.image
        if self.kind == "exfat":  # exfat-fuse takes a block device only
            source = subprocess.run(["losetup", "--find", "--show", self.image], check=True,
                                    capture_output=True, text=True).stdout.strip()
            self.loop = source
        # Each FUSE daemon in the foreground, a child of this test.
        command = {"ntfs": ["ntfs-3g", "-o", "no_detach", source, self.mount],
                   "exfat": ["mount.exfat-fuse", "-d", source, self.mount],
                   "fat32": ["fusefat", "-f", "-o", "rw+", source, self.mount]}[self.kind]
        # Its messages go to a file: a pipe that nobody reads would stall it.
        self.log = os.path.join(os.path.dirname(self.image), self.kind + ".log")
        with open(self.log, "ab") as log:
            self.daemon = subprocess.Popen(command, stdout=log, stderr=log, preexec_fn=pdeathsig)
        deadline = time.time() + 20
        while not is_mounted(self.mount):
            if self.daemon.poll() is not None or time.time() > deadline:
                with open(self.log, errors="replace") as log:
                    raise RuntimeError(f"{self.kind}: could not mount: {log.read()[-2000:]}")
            time.sleep(0.05)

    def unmount(self):
        if is_mounted(self.mount):
            subprocess.run(["umount", self.mount], stderr=subprocess.DEVNULL)
        if self.daemon is not None:
            try:
                self.daemon.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.daemon.kill()
                self.daemon.wait()
            self.daemon = None
        if is_mounted(self.mount):
            subprocess.run(["umount", "-l", self.mount], stderr=subprocess.DEVNULL)
        if self.loop is not None:
            subprocess.run(["losetup", "-d", self.loop], stderr=subprocess.DEVNULL)
            self.loop = None


def mounts():
    with open("/proc/self/mountinfo") as f:
        return [line.split()[4].encode().decode("unicode_escape") for line in f]


def is_mounted(path):
    return os.path.realpath(path) in mounts()


def undo_leftovers(work):
    """Undoes the mounts, FUSE daemons and loop devices that a killed run left
    in `work`."""
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                command = f.read().split(b"\0")
        except OSError:
            continue
        if int(pid) != os.getpid() and any(arg.startswith(os.fsencode(work + os.sep))
                                           for arg in command[1:]):
            try:
                os.kill(int(pid), signal.SIGKILL)
            except OSError:
                pass
    for point in sorted(mounts(), reverse=True):
        if point.startswith(work + os.sep):
            subprocess.run(["umount", "-l", point], stderr=subprocess.DEVNULL)
    listed = subprocess.run(["losetup", "--list", "--noheadings", "--output", "NAME,BACK-FILE"],
                            capture_output=True, text=True).stdout
    for line in listed.splitlines():
        parts = line.split(None, 1)
        if len(parts) == 2 and parts[1].startswith(work + os.sep):
            subprocess.run(["losetup", "-d", parts[0]], stderr=subprocess.DEVNULL)


def why_not_here():
    """Why this machine cannot mount the file systems, or None."""
    if not os.path.exists("/dev/fuse"):
        return "no /dev/fuse: FUSE is not available"
    if not os.path.exists("/dev/loop-control"):
        return "no /dev/loop-control: loop devices are not available"
    if os.geteuid() != 0:
        return "not root: mounting file systems and loop devices needs root"
    return None


def make_names(volume, folder, names):
    """Makes the files `names` in `folder` of the mounted volume, each as that
    file system is usually written: through the mount, or with mtools for FAT
    (fusefat writes no long names). Returns the names it took."""
    taken = []
    empty = os.path.join(os.path.dirname(volume.image), "empty")
    open(empty, "w").close()
    for name in names:
        if volume.kind == "fat32":
            # -D s: a name that clashes with one made before (FAT ignores
            # case) is skipped, not asked about.
            made = subprocess.run(["mcopy", "-D", "s", "-i", volume.image, empty,
                                   "::" + folder + "/" + name],
                                  env=dict(os.environ, LC_ALL="C.UTF-8", MTOOLS_NO_VFAT="0"),
                                  stdin=subprocess.DEVNULL, capture_output=True)
            if made.returncode == 0:
                taken.append(name)
            continue
        try:
            with open(os.path.join(volume.mount, folder, name), "wb") as f:
                f.write(b"picture")
            taken.append(name)
        except OSError:
            pass  # the file system does not take it
    return taken


def picture_pattern(name):
    """Which pattern the name (bytes) matches, as an index of PATTERNS, or None."""
    lower = name.lower()
    for index, ending in enumerate(PATTERNS):
        if lower.endswith(ending):
            return index
    return None


def volume_upcase(image):
    """The upper-case table ($UpCase, inode 10) of the NTFS volume on `image`."""
    return units_of(subprocess.run(["ntfscat", "--force", "--inode", "10", image], check=True,
                                   stdin=subprocess.DEVNULL, capture_output=True).stdout)


def upper_key(name, upper):
    """A name's key in NTFS's order: UTF-16 units, each upper-cased on its own
    by the table `upper`; a byte that is not UTF-8 as U+DC00 + byte."""
    units = os.fsdecode(name).encode("utf-16-le", "surrogatepass")
    return [upper[int.from_bytes(units[i:i + 2], "little")] for i in range(0, len(units), 2)]


def short(name):
    """A name for a message: its start, and its length when it is long."""
    return repr(name) if len(name) <= 40 else f"{name[:40]!r}... ({len(name)} bytes)"


def is_utf8(name):
    try:
        name.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False


def can_stat(path):
    try:
        os.lstat(path)
        return True
    except OSError:
        return False


def check_page(how, folder, order, windows, errors):
    """Checks the page of `folder` against the names its file system hands over."""
    def fail(message):
        errors.append(f"{how}: {message}")

    with open(os.path.join(folder, "index.htm"), "rb") as f:
        page = f.read()
    head = b"<html><head></head><body>"
    if not page.startswith(head):
        return fail(f"the page does not start with the head: {page[:60]!r}")
    links = re.findall(rb'<img src="([^"]*)">', page[len(head):])
    if head + b"".join(b'<img src="' + link + b'">' for link in links) != page:
        return fail("the page holds more than the head and image tags")
    names = [urllib.parse.unquote_to_bytes(link) for link in links]
    on_disk = [os.fsencode(n) for n in os.listdir(folder)]
    pictures = sorted(n for n in on_disk if picture_pattern(n) is not None)
    # A name that is not UTF-8 (fusefat hands over a FAT short name in the
    # OEM code page as it is) does not reach a Windows program whole: Wine
    # (8, in a UTF-8 locale) lists it with U+FFFD for each byte that is not
    # UTF-8. Its tag may be missing, or under another name.
    garbled = [n for n in pictures if not is_utf8(n)] if windows else []
    # Nor does Wine list a name that the file system lists but then cannot
    # find by that name: Wine looks up every entry it lists, as Windows
    # programs get more of it than the name. Debian 13's fusefat (0.3) does
    # that with a short name marked lower case, which it lowers in its ASCII
    # letters alone; its mtools (4.0.48) writes `Éclair.jpg` as such a name,
    # ÉCLAIR.JPG marked lower case. The Linux program reads names only.
    unfound = [n for n in pictures if n not in garbled
               and not can_stat(os.path.join(folder.encode(), n))
               ] if windows else []
    unseen = set(garbled) | set(unfound)  # pictures Wine may leave out
    named = sorted(n for n in names if n in pictures)
    if (len(set(named)) != len(named)
            or [n for n in named if n not in unfound] != sorted(set(pictures) - unseen)
            or len(names) > len(pictures) or len(names) < len(pictures) - len(unseen)):
        missing = set(pictures) - set(names) - unseen
        extra = [n for n in names if n not in pictures or names.count(n) > 1]
        return fail(f"not every picture once: missing {[short(n) for n in sorted(missing)]}, "
                    f"extra or repeated {[short(n) for n in extra]}, {len(names)} tags "
                    f"for {len(pictures)} pictures ({len(garbled)} not UTF-8: "
                    f"{[short(n) for n in garbled]}, as "
                    f"{[short(n) for n in names if n not in pictures]})")
    listed_garbled = len(names) - len(named)
    names = [n for n in names if n in pictures]
    patterns = [picture_pattern(n) for n in names]
    if patterns != sorted(patterns):
        return fail("the patterns are not in their order")
    for a, b in zip(names, names[1:]):
        if picture_pattern(a) == picture_pattern(b) and not order(a, b):
            return fail(f"{short(a)} comes before {short(b)}")
    print(f"ok   {how}: {len(pictures)} pictures, longest name "
          f"{max((len(n) for n in names), default=0)} bytes"
          + (f", {len(garbled)} not UTF-8 ({listed_garbled} of them listed)"
             if garbled else "")
          + (f", {len(unfound)} listed by the file system but not found by name, "
             f"so not by Wine: {[short(n) for n in unfound]}" if unfound else ""))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--picindex", required=True)
    parser.add_argument("--wine", action="store_true", help="PATH is a Windows program")
    parser.add_argument("--work", required=True, help="a folder of this test's own")
    args = parser.parse_args()

    reason = why_not_here()
    if reason is not None:
        print(f"SKIP file-system test: {reason}")
        sys.exit(SKIP)

    work = os.path.abspath(args.work)
    undo_leftovers(work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    volumes = [Volume(kind, work) for kind in ("ntfs", "exfat", "fat32")]

    def stop(signum, _frame):
        raise SystemExit(f"file-system test: stopped by signal {signum}")
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    upcase = None  # the NTFS volume's table, read once it is made

    def order(a, b):
        """Whether a picture named `a` may come before one named `b`."""
        if args.wine:
            # Wine's order: case-insensitive, so names equal when upper-cased
            # may come either way.
            return upper_key(a, WINE_UPPER) <= upper_key(b, WINE_UPPER)
        # NTFS's order by the volume's own table, on every file system, and
        # names equal so in plain byte order.
        return (upper_key(a, upcase), a) < (upper_key(b, upcase), b)

    run = (["wine"] if args.wine else []) + [os.path.abspath(args.picindex)]
    env = dict(os.environ, WINEDEBUG="-all", LC_ALL="C.UTF-8")

    errors = []
    try:
        for volume in volumes:
            volume.make()
            if volume.kind == "ntfs":
                upcase = volume_upcase(volume.image)
            folders = {"windows": COMMON + LONG + CASE_PAIRS,
                       "any": COMMON + LONG + CASE_PAIRS + FORBIDDEN}
            if args.wine:
                folders = {"windows": folders["windows"]}
            if volume.kind == "fat32":
                # Folders and files with mtools, which writes the image itself.
                for folder in folders:
                    subprocess.run(["mmd", "-i", volume.image, "::" + folder], check=True)
            else:
                volume.mount_it()
                for folder in folders:
                    os.makedirs(os.path.join(volume.mount, folder), exist_ok=True)
            taken = {folder: make_names(volume, folder, names) for folder, names in folders.items()}
            if volume.kind == "fat32":
                volume.mount_it()
            long_taken = [n for n in taken["windows"] if len(n.encode()) > 255]
            print(f"--   {volume.kind}: took {len(taken['windows'])} of "
                  f"{len(folders['windows'])} names, {len(long_taken)} over 255 bytes")
            if volume.kind in ("ntfs", "exfat") and len(long_taken) != len(LONG):
                errors.append(f"{volume.kind}: took {len(long_taken)} names over 255 bytes, "
                              f"not {len(LONG)}")
            for folder in folders:
                path = os.path.join(volume.mount, folder)
                runs = [subprocess.run(run, cwd=path, env=env, stdin=subprocess.DEVNULL,
                                       capture_output=True, timeout=120)
                        for _ in range(2)]  # the second run rewrites the same page
                wrong = [done for done in runs
                         if done.returncode != 0 or done.stdout or done.stderr]
                if wrong:
                    errors.append(f"{volume.kind}/{folder}: status {wrong[0].returncode}, "
                                  f"output {wrong[0].stdout + wrong[0].stderr!r}")
                    continue
                check_page(f"{volume.kind}/{folder}", path, order, args.wine, errors)
            volume.unmount()
    finally:
        for volume in volumes:
            volume.unmount()
        undo_leftovers(work)
        shutil.rmtree(work, ignore_errors=True)

    for error in errors:
        print("FAIL", error)
    failed = {volume.kind for volume in volumes
               if any(e.startswith((volume.kind + "/", volume.kind + ":")) for e in errors)}
    print(f"{len(volumes) - len(failed)} passed, {len(failed)} failed")
    sys.exit(1 if errors else 0)


if __name__ == "__main__":
    main()
