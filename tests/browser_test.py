#!/usr/bin/env python3
"""End-to-end test with real clients: picindex writes the page of a folder of
real pictures under names of every awkward kind, and real browsers (Debian's
Chromium and Firefox ESR, driven by puppeteer-core) open it as a file:// page,
served by nginx and served by Python's http.server. Each picture has a width
of its own, so a picture counts as loaded only when the browser got that very
file. The body must hold nothing but the img elements, each with src alone,
and no script may have run.

    browser_test.py --picindex PATH --node-modules DIR [--wine] [--keep]

With --wine, PATH is the Windows program, run under Wine in a folder of names
that Windows allows; the browsers open its page from the Linux side.
"""
import argparse
import functools
import http.server
import json
import os
import random
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
import pictures  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))

# Names a person's folder may hold; each is a real picture of its kind.
NAMES = [
    "plain.jpg", "UPPER.JPG", "Mixed.Gif", "b.jpeg", "bitmap.bmp",
    "two words.jpg", "  two leading spaces.gif", "trailing space .bmp",
    "Tom & Jerry.jpg", "R&D.gif", "a&amp;b.jpg", "30&deg.jpg", "x&#35;y.gif", "&lt;&gt;.bmp",
    "it's.jpg", "\"quoted\".gif",
    # A '%' wherever it may stand, followed by anything or nothing.
    "100%.jpg", "50% off.gif", "%.bmp", "%zz.jpg", "ends%.jpg", "pct%4.jpg", "%s%n.jpg",
    "%%.gif", "%%%.bmp", "%2.jpeg", "%g0.gif", "%25.jpg", "my%20photo.jpg", "%41%42.gif",
    "%%41.bmp", "%e9.jpg", "%C3%A9.gif", "a%.jpeg",
    "Party #3.jpg", "#.gif", "why?.jpg", "?x=1.gif", "a?b#c.bmp",
    "<b>bold.jpg", "a<b>c.gif", "back\\slash.jpg", "\\\\server.gif",
    "tab\there.jpg", "new\nline.gif", "cr\rreturn.bmp", "\x01\x1f.jpg", "del\x7f.gif",
    # A letter and '|': Firefox reads it in a file:// link as a drive letter.
    "C|.jpg", "z|.gif", "c|d|.jpg", "C||.bmp", "1|.jpg", "ab|.jpg",
    # Several scripts, combining marks and emoji.
    "caf\u00e9 cr\u00e8me br\u00fbl\u00e9e.jpg", "\u5199\u771f.gif", "\u00c5ngstr\u00f6m.BMP",
    "\u65e5\u672c\u8a9e.jpg", "\u041f\u0440\u0438\u0432\u0435\u0442.bmp",
    "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac.jpeg", "\u05e2\u05d1\u05e8\u05d9\u05ea.gif",
    "\u0627\u0644\u0639\u0631\u0628\u064a\u0629.jpg", "\u0939\u093f\u0928\u094d\u0926\u0940.bmp",
    "\u0e44\u0e17\u0e22.gif", "\ud55c\uad6d\uc5b4.jpg", "e\u0301\u0308.jpg",
    "emoji \U0001F600.jpeg", "\U0001F468\u200d\U0001F469\u200d\U0001F467.gif",
    "\U0001F1F5\U0001F1F9.bmp", "\u00a0nbsp\u00a0.jpg",
    # Bytes that are not UTF-8 (Latin-1 from an old archive), as surrogate escapes.
    "\udce9t\udce9.jpg", "\udcff\udc80.gif", "caf\udcc3.bmp",
    ".hidden.jpg", "-rf.gif", "--help.bmp", "photo:1.jpg", "javascript:alert(1).gif",
    "x" * 196 + ".jpg",
    "\" onerror=\"document.title='script ran'.jpg",
    "' onerror='document.title=1.gif",
    "\"><script>document.title='script ran'<\\script>.bmp",
    "\"><img src=x onerror=document.title='script ran'>.jpg",
    "a\" b=\"c.gif",
]


def every_printable_ascii(forbidden=""):
    """Names with each printable ASCII byte but '/' and `forbidden` first, in
    the middle, and last before the extension: the table that catches a byte
    a browser or server reads as something else wherever it stands."""
    names = []
    for code in range(0x20, 0x7F):
        c = chr(code)
        if c != "/" and c not in forbidden:
            names += [c + "a.jpg", "a" + c + "b.gif", "ab" + c + ".bmp"]
    return names


FEW_NAMES = ["\u00c5ngstr\u00f6m.BMP", "plain.jpg"]

# Names Windows allows (none of " * / : < > ? \ |, no control character, no
# trailing dot or space), for the Windows program's page.
WINDOWS_NAMES = [
    "plain.jpg", "caf\u00e9.jpg", "\u00c5ngstr\u00f6m.jpg", "\u65e5\u672c\u8a9e.jpg",
    "emoji\U0001F600.gif", "\u041f\u0440\u0438\u0432\u0435\u0442.bmp", "UPPER.JPG",
    "Tom & Jerry.jpg", "a&amp;b.jpg", "30&deg.jpeg", "it's.gif", "Party #3.jpg",
    " leading space.gif", "100%.jpg", "%zz.bmp", "my%20photo.jpg", "%s%n.jpeg", "ends%.gif",
    "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac.jpeg", "\u05e2\u05d1\u05e8\u05d9\u05ea.gif",
    "\u0939\u093f\u0928\u094d\u0926\u0940.bmp", "\ud55c\uad6d\uc5b4.jpg",
    "\U0001F468\u200d\U0001F469\u200d\U0001F467.jpg", "e\u0301.bmp", "photo.jpeg",
    "x" * 200 + ".jpg",
]

# Pieces of the same kinds, put together at random (with a fixed seed) into
# names that no one wrote down.
PIECES = [" ", "  ", "&", "'", "%", "%41", "%e9", "%%", "#", "?", "\"", "<", ">", "\\", "\t",
          "\n", "\r", "\u00e9", "\u5199", "\u0416", "\U0001F600", "\udce9", "&amp;", "&copy",
          "&#38;", ":", "-", ".", "=", ";", "x", "A", "onerror=", "<script>", "javascript:"]


def random_names(count, seed=20261211):
    chance = random.Random(seed)
    names = set()
    while len(names) < count:
        name = "".join(chance.choice(PIECES) for _ in range(chance.randint(1, 8)))
        names.add(name + chance.choice([".jpg", ".JPG", ".jpeg", ".gif", ".Gif", ".bmp"]))
    return sorted(names)


def is_utf8(name):
    try:
        name.encode("utf-8")
        return True
    except UnicodeEncodeError:
        return False


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listening(port, process, seconds):
    """Whether `process` listens on `port` of 127.0.0.1 within `seconds`;
    false as soon as it ends."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return True
        except OSError:
            if process.poll() is not None or time.monotonic() > deadline:
                return False
            time.sleep(0.05)


class PythonServer:
    """Python's own http.server, as it comes, serving `folder`. It decodes a
    request's path as UTF-8, so it cannot serve a name that is not."""

    def __init__(self, folder):
        handler = functools.partial(Quiet, directory=folder)
        self.server = QuietServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.root = f"http://127.0.0.1:{self.server.server_address[1]}/"

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class QuietServer(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        pass  # a browser that hangs up early (on a favicon, say)


class Nginx:
    """Debian's nginx on 127.0.0.1 and a free port, serving `folder`, with a
    configuration of its own in `work`."""

    def __init__(self, folder, work):
        binary = shutil.which("nginx") or "/usr/sbin/nginx"
        port = free_port()
        temp = os.path.join(work, "temp")
        os.makedirs(temp)
        config = os.path.join(work, "nginx.conf")
        with open(config, "w") as f:
            f.write(f"""
daemon off;
{"user root root;" if os.geteuid() == 0 else ""}
worker_processes 1;
pid {work}/nginx.pid;
error_log {work}/error.log;
events {{ worker_connections 64; }}
http {{
  access_log off;
  client_body_temp_path {temp}/body; proxy_temp_path {temp}/proxy;
  fastcgi_temp_path {temp}/fastcgi; uwsgi_temp_path {temp}/uwsgi; scgi_temp_path {temp}/scgi;
  types {{ text/html htm; image/jpeg jpg jpeg; image/gif gif; image/bmp bmp; }}
  server {{ listen 127.0.0.1:{port}; root {folder}; }}
}}
""")
        self.process = subprocess.Popen([binary, "-p", work, "-e", os.path.join(work, "error.log"),
                                         "-c", config], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE)
        self.root = f"http://127.0.0.1:{port}/"
        if not listening(port, self.process, 20):
            self.stop()
            raise SystemExit("nginx did not start: " +
                             self.process.stderr.read().decode(errors="replace"))

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class WebKit:
    """WebKitGTK's MiniBrowser, driven by Debian's WebKitWebDriver over the
    WebDriver protocol, spoken here directly, in an Xvfb display of its own."""

    def __init__(self, work, driver="WebKitWebDriver",
                 binary="/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"):
        self.processes = []
        read, write = os.pipe()
        self.processes.append(subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        os.close(write)
        with os.fdopen(read) as f:
            display = f.readline().strip()
        if not display:
            self.stop()
            raise SystemExit("browser test: Xvfb did not start")
        port = free_port()
        log = open(os.path.join(work, "webkitwebdriver.log"), "wb")
        self.processes.append(subprocess.Popen(
            [driver, f"--port={port}"], stdout=log, stderr=log,
            env=dict(os.environ, DISPLAY=":" + display)))
        self.root = f"http://127.0.0.1:{port}"
        if not listening(port, self.processes[-1], 30):
            self.stop()
            raise SystemExit("browser test: WebKitWebDriver did not start")
        with open(os.path.join(HERE, "browser", "describe.js")) as f:
            self.describe = "return (" + f.read() + ")();"
        session = self.call("POST", "/session", {"capabilities": {"alwaysMatch": {
            "unhandledPromptBehavior": "ignore",
            "webkitgtk:browserOptions": {"binary": binary, "args": ["--automation"]}}}})
        self.session = "/session/" + session["sessionId"]

    def call(self, method, path, body=None):
        request = urllib.request.Request(
            self.root + path, method=method,
            data=None if body is None else json.dumps(body).encode(),
            headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=120) as response:
                return json.loads(response.read())["value"]
        except urllib.error.HTTPError as error:
            return {"error": json.loads(error.read()).get("value", {}).get("error", "?")}

    def report(self, url):
        """The page's report, as load_pictures.cjs makes one."""
        self.call("POST", self.session + "/url", {"url": url})
        dialogs = 0
        while "error" not in self.call("GET", self.session + "/alert/text"):
            dialogs += 1
            self.call("POST", self.session + "/alert/dismiss", {})
        described = self.call("POST", self.session + "/execute/sync",
                              {"script": self.describe, "args": []})
        if "error" in described:
            raise SystemExit(f"browser test: WebKit could not describe {url}: {described}")
        return {"browser": "WebKit", "url": url, "status": None, "dialogs": dialogs, **described}

    def stop(self):
        if getattr(self, "session", None):
            self.call("DELETE", self.session)
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def make_folder(folder, names):
    """A folder of pictures under `names`, each `width` pixels wide of its own,
    and a file that is none. Returns {name as bytes: width}."""
    os.makedirs(folder)
    widths = {}
    for number, name in enumerate(names):
        width = 8 * (4 + number)
        with open(os.path.join(os.fsencode(folder), os.fsencode(name)), "wb") as f:
            f.write(pictures.picture_for(name, number, width=width, height=16))
        widths[os.fsencode(name)] = width
    with open(os.path.join(folder, "notes.txt"), "w") as f:
        f.write("not a picture")
    return widths


def cannot_load(browser, kind, not_utf8):
    """The names that the client cannot load, by rule, whatever the link:
    Python's http.server decodes a request's path as UTF-8, and WebKit from
    disk asks for no file whose name is not UTF-8."""
    if kind == "http.server" or (browser == "WebKit" and kind == "file://"):
        return not_utf8
    return ()


def check(report, how, widths, unservable=()):
    """Problems with one browser's report of one page: every picture of
    `widths` once, each of its own width, and nothing else; `unservable`
    names are left out of the count."""
    problems = []
    seen = set()
    wrong = []
    for image in report["images"]:
        name = urllib.parse.unquote_to_bytes(image["src"])
        if name in seen:
            problems.append(f"two tags for {name!r}")
        seen.add(name)
        if name in unservable:
            continue
        if widths.get(name) != image["width"]:
            wrong.append(f"{image['src']} (width {image['width']}, not {widths.get(name)})")
    if wrong:
        problems.append(f"{len(wrong)} did not load: " + ", ".join(wrong))
    missing = set(widths) - seen
    if missing:
        problems.append("no tag for: " + ", ".join(map(repr, sorted(missing))))
    if report["others"] or report["attributes"] or report["head"]:
        problems.append(f"injected: body {report['others']}, attributes {report['attributes']},"
                        f" {report['head']} nodes in the head")
    if report["title"] or report["scripts"] or report["dialogs"]:
        problems.append(f"a script ran (title {report['title']!r}, {report['scripts']} scripts,"
                        f" {report['dialogs']} dialogs)")
    if report["status"] not in (None, 0, 200):
        problems.append(f"the page itself came with status {report['status']}")
    counted = len(widths) - len(unservable)
    for problem in problems:
        print(f"FAIL {how}: {problem}")
    if not problems:
        note = f" ({len(unservable)} not UTF-8 left out)" if unservable else ""
        print(f"ok   {how}: {counted} pictures, each loaded{note}")
    return not problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--picindex", required=True)
    parser.add_argument("--node-modules", required=True, help="where puppeteer-core is installed")
    parser.add_argument("--wine", action="store_true", help="PATH is the Windows program")
    parser.add_argument("--chromium", default="/usr/bin/chromium")
    parser.add_argument("--firefox", default="/usr/bin/firefox-esr")
    parser.add_argument("--keep", action="store_true", help="keep the test folder")
    args = parser.parse_args()
    browsers = [{"name": "Chromium", "kind": "chrome", "path": args.chromium},
                {"name": "Firefox", "kind": "firefox", "path": args.firefox}]
    for browser in browsers:
        if not os.access(browser["path"], os.X_OK):
            sys.exit(f"browser test: {browser['name']} not found at {browser['path']}: "
                     "scripts/install-prerequisites browser")

    if args.wine:
        folders = {"windows": WINDOWS_NAMES + every_printable_ascii('"*:<>?\\|')}
        run = ["wine", os.path.abspath(args.picindex)]
    else:
        # A page of few names too: there a browser's guess of the page's
        # character set is most often wrong.
        folders = {"names": NAMES, "few": FEW_NAMES, "ascii": every_printable_ascii(),
                   "random": random_names(80)}
        run = [os.path.abspath(args.picindex)]

    work = tempfile.mkdtemp(prefix="picindex-browser-")
    servers = []
    try:
        pages = []  # (label, kind, url, widths, names that are not UTF-8)
        for label, names in folders.items():
            folder = os.path.join(work, label)
            widths = make_folder(folder, names)
            if args.wine:
                # Wine's own file `photo.jpeg` must not come twice, nor a
                # name that only its short alias makes match.
                with open(os.path.join(folder, "notes.jpgx"), "w") as f:
                    f.write("not a picture")
            env = dict(os.environ, WINEDEBUG="-all", LC_ALL="C.UTF-8")
            subprocess.run(run, cwd=folder, check=True, env=env, stdin=subprocess.DEVNULL)
            python = PythonServer(folder)
            servers.append(python)
            nginx = Nginx(folder, os.path.join(work, "nginx-" + label))
            servers.append(nginx)
            not_utf8 = {os.fsencode(n) for n in names if not is_utf8(n)}
            file_url = "file://" + urllib.parse.quote(os.path.join(folder, "index.htm"))
            pages += [(label, "file://", file_url, widths, not_utf8),
                      (label, "nginx", nginx.root + "index.htm", widths, not_utf8),
                      (label, "http.server", python.root + "index.htm", widths, not_utf8)]

        job = os.path.join(work, "job.json")
        with open(job, "w") as f:
            json.dump({"browsers": browsers, "urls": [page[2] for page in pages]}, f)
        done = subprocess.run(["node", os.path.join(HERE, "browser", "load_pictures.cjs"), job],
                              capture_output=True, timeout=600,
                              env=dict(os.environ, NODE_PATH=os.path.abspath(args.node_modules)))
        if done.returncode != 0:
            sys.exit("browser test: the browsers could not be driven:\n" +
                     done.stderr.decode(errors="replace")[-4000:])
        reports = json.loads(done.stdout)
        webkit = WebKit(work)
        try:
            reports += [webkit.report(page[2]) for page in pages]
        finally:
            webkit.stop()
        passed = failed = 0
        for report in reports:
            label, kind, _, widths, not_utf8 = next(p for p in pages if p[2] == report["url"])
            if check(report, f"{report['browser']}, {label}, {kind}", widths,
                     cannot_load(report["browser"], kind, not_utf8)):
                passed += 1
            else:
                failed += 1
        if len(reports) != len(pages) * (len(browsers) + 1):
            failed += 1
            print(f"FAIL {len(reports)} reports, not {len(pages) * (len(browsers) + 1)}")
        print(f"{passed} passed, {failed} failed")
        sys.exit(0 if failed == 0 else 1)
    finally:
        for server in servers:
            server.stop()
        if args.keep:
            print("test folder kept:", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
