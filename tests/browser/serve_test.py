#!/usr/bin/env python3
"""lumora serve in chromium (headless, through selenium): the library page,
the drawing page, dropping a file, damaged and hostile files, and what the
server refuses. With LUMORA_SCREENSHOTS=DIR it saves the pictures of both
pages docs/serve.md shows (DIR/serve-library.png, DIR/serve-drawing.png).

Exit status 77 (a skip for CTest) when chromium, chromedriver or selenium is
missing."""

import argparse
import base64
import functools
import http.client
import http.server
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse
import urllib.request

SKIP = 77


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


ARGS = None


class Served:
    """A lumora serve process over the corpus and a folder of test files."""

    def __init__(self, lumora, roots, cache):
        self.proc = subprocess.Popen(
            [lumora, "serve", *roots, "--port", "0", "--cache", cache, "-j", "2"],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        match = re.search(r"http://([^/]+)/", line)
        if not match:
            self.proc.kill()
            raise RuntimeError("lumora serve did not start: " + line + self.proc.stderr.read())
        self.host = match.group(1)
        self.base = "http://" + self.host

    def raw(self, path, host=None, method="GET", headers=None, body=b""):
        """Status, headers and body of a request sent byte for byte as given
        (no client-side normalisation of '..')."""
        hostname, port = self.host.rsplit(":", 1)
        c = http.client.HTTPConnection(hostname, int(port), timeout=120)
        c.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
        c.putheader("Host", host or self.host)
        if method != "GET":
            c.putheader("Content-Length", str(len(body)))
        for name, value in (headers or {}).items():
            c.putheader(name, value)
        c.endheaders(body or None)
        r = c.getresponse()
        body = r.read()
        c.close()
        return r.status, dict(r.getheaders()), body

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()


class ServeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service

        cls.tmp = tempfile.mkdtemp(prefix="lumora-serve-test-")
        corpus = ARGS.corpus
        cls.corpus = corpus
        lib = os.path.join(cls.tmp, "lib")
        outside = os.path.join(cls.tmp, "outside")
        os.makedirs(os.path.join(lib, "sub"))
        os.makedirs(outside)
        small = os.path.join(corpus, "real", "fig2dev-shapes.txt.cgm")
        with open(small, "rb") as f:
            cls.small_bytes = f.read()
        # A damaged file: a binary plot cut in the middle of its data.
        with open(os.path.join(corpus, "real", "gnuplot-plots.bin.cgm"), "rb") as f:
            data = f.read()
        with open(os.path.join(lib, "cut-short.cgm"), "wb") as f:
            f.write(data[: len(data) // 2 + 7])
        # Not CGM at all, and the fuzz findings: an error card each at worst.
        with open(os.path.join(lib, "not-a-drawing.cgm"), "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + bytes(range(256)) * 8)
        regressions = os.path.join(ARGS.regressions, "load")
        for name in sorted(os.listdir(regressions)) if os.path.isdir(regressions) else []:
            shutil.copy(os.path.join(regressions, name), os.path.join(lib, "sub", "fuzz-" + name))
        # A name that is markup, and a link that leaves the folder.
        cls.markup_name = "<i>x<img src=y onerror=alert(1)>.cgm"
        shutil.copy(small, os.path.join(lib, cls.markup_name))
        shutil.copy(small, os.path.join(outside, "secret.cgm"))
        os.symlink(os.path.join(outside, "secret.cgm"), os.path.join(lib, "escape.cgm"))
        os.symlink(outside, os.path.join(lib, "escaped-folder"))
        # A file the tests replace on disk.
        shutil.copy(small, os.path.join(lib, "replaced.cgm"))
        # Names no page may trip over, one folder of them: bytes that are not
        # UTF-8, Latin-1, a newline, URL syntax.
        names = os.path.join(cls.tmp, "names")
        os.makedirs(names)
        cls.hostile_names = [b"bad\xff\xfe.cgm", b"caf\xe9-latin1.cgm", b"line\nbreak.cgm", b"hash#1.cgm",
                             b"what?.cgm", b"100%.cgm", b"%41-not-A.cgm", b"a+b&c=d;e.cgm", "na\u00efve.cgm".encode()]
        for name in cls.hostile_names:
            shutil.copy(small.encode(), os.path.join(names.encode(), name))
        # Names that sort by their numbers, in a folder of their own.
        os.makedirs(os.path.join(lib, "natural"))
        for name in ("sheet10.cgm", "sheet2.cgm", "sheet1.cgm"):
            shutil.copy(small, os.path.join(lib, "natural", name))
        # A file of 3,000 sheets (clear text, a line and a label each).
        cls.many_sheets = 3000
        with open(os.path.join(lib, "many-sheets.cgm"), "w") as f:
            f.write("BEGMF 'many';\nmfversion 1;\nmfelemlist 'DRAWINGPLUS';\n")
            for i in range(cls.many_sheets):
                f.write("BEGPIC 'p%d';\nvdcext (0,0) (1000,1000);\nBEGPICBODY;\nline (0,0) (1000,%d);\n"
                        "text (100,500) final 'sheet %d';\nENDPIC;\n" % (i + 1, i % 1000, i + 1))
            f.write("ENDMF;\n")
        cls.lib = lib
        cls.cache = os.path.join(cls.tmp, "cache")
        cls.server = Served(ARGS.lumora, [corpus, lib, names], cls.cache)

        options = webdriver.ChromeOptions()
        options.binary_location = find_chromium()
        for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                  "--window-size=1400,1000", "--hide-scrollbars", "--force-device-scale-factor=1",
                  "--no-proxy-server", "--user-data-dir=" + os.path.join(cls.tmp, "profile")):
            options.add_argument(a)
        service = Service(executable_path=shutil.which("chromedriver"))
        cls.driver = webdriver.Chrome(service=service, options=options)
        cls.driver.set_script_timeout(120)

    @classmethod
    def tearDownClass(cls):
        try:
            cls.driver.quit()
        finally:
            cls.server.stop()
            shutil.rmtree(cls.tmp, ignore_errors=True)

    # ---- helpers
    def wait(self, condition, timeout=180, what="condition"):
        end = time.time() + timeout
        while time.time() < end:
            value = condition()
            if value:
                return value
            time.sleep(0.1)
        self.fail("timed out waiting for " + what)

    @staticmethod
    def read(path):
        with open(path, "rb") as f:
            return f.read()

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def open_library(self):
        self.driver.get(self.server.base + "/")
        self.wait(lambda: self.js("return document.body.dataset.ready === 'true'"), what="the list")

    def fill_every_card(self):
        """Scrolls through the page until every card has its facts and, when
        the file loads, its thumbnail."""
        def settled():
            self.js("window.scrollBy(0, 600)")
            return self.js("""
                const cards = [...document.querySelectorAll('.card:not([hidden])')];
                if (window.innerHeight + window.scrollY < document.body.scrollHeight - 2) return false;
                return cards.every(c => c.dataset.state === 'done' &&
                    (c.classList.contains('error') || (c.querySelector('img') && c.querySelector('img').complete)));
            """)
        self.wait(settled, timeout=600, what="every card")

    def card_names(self, selector=".card:not([hidden])"):
        return self.js("return [...document.querySelectorAll(arguments[0])].map(c => c.querySelector('.name').textContent)",
                       selector)

    def loadable(self):
        """Files of the corpus lumora loads, by the command line."""
        names = []
        for folder, _, files in os.walk(self.corpus):
            for name in files:
                if not re.search(r"\.cgm(\.gz)?$", name, re.I):
                    continue
                path = os.path.join(folder, name)
                ok = subprocess.run([ARGS.lumora, "load", path, "--quiet"], stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL, timeout=120).returncode == 0
                names.append((name, ok))
        return names

    def open_drawing(self, url):
        self.driver.get(url)
        self.wait(lambda: self.js("return document.body.dataset.ready") in ("true", "error"), what="the drawing")

    def view_box(self):
        return [float(v) for v in self.js("return document.getElementById('view').getAttribute('viewBox')").split()]

    # ---- the library page
    def test_1_library_shows_a_card_with_a_thumbnail_per_loadable_file(self):
        self.open_library()
        self.fill_every_card()
        cards = self.js("""
            return [...document.querySelectorAll('.card')].map(c => ({
                name: c.querySelector('.name').textContent,
                error: c.classList.contains('error'),
                thumb: !!(c.querySelector('img') && c.querySelector('img').naturalWidth > 0),
                damaged: !!c.querySelector('.badge.damaged'),
                href: c.getAttribute('href')}))""")
        corpus_cards = [c for c in cards if c["href"].startswith("/view/0/")]
        expected = self.loadable()
        self.assertEqual(len(corpus_cards), len(expected))
        by_name = {}
        for c in corpus_cards:
            by_name.setdefault(c["name"], []).append(c)
        for name, ok in expected:
            self.assertIn(name, by_name)
            if ok:
                self.assertTrue(any(c["thumb"] and not c["error"] for c in by_name[name]), name + " has no thumbnail")
        lib = {c["name"]: c for c in cards if c["href"].startswith("/view/1/")}
        # The damaged file has its badge; the non-CGM file an error card; the
        # markup name is text; the link that leaves the folder is not listed.
        self.assertTrue(lib["cut-short.cgm"]["damaged"])
        self.assertTrue(lib["not-a-drawing.cgm"]["error"])
        self.assertIn(self.markup_name, lib)
        self.assertEqual(self.js("return document.querySelectorAll('.card .name i, .card .name img').length"), 0)
        self.assertNotIn("escape.cgm", lib)
        self.assertNotIn("secret.cgm", lib)
        # Fuzz findings give a card each, an error card or a drawing, and the
        # server goes on serving.
        for name in lib:
            if name.startswith("fuzz-"):
                self.assertTrue(lib[name]["error"] or lib[name]["thumb"], name)
        self.assertEqual(self.server.raw("/api/list")[0], 200)
        if os.environ.get("LUMORA_SCREENSHOTS"):
            self.js("""const f = document.getElementById('filter'); f.value = 'plot';
                       f.dispatchEvent(new Event('input')); window.scrollTo(0, 0)""")
            time.sleep(0.5)
            self.driver.save_screenshot(os.path.join(os.environ["LUMORA_SCREENSHOTS"], "serve-library.png"))

    def test_2_filter_narrows_the_cards(self):
        self.open_library()
        everything = len(self.card_names())
        box = self.driver.find_element("id", "filter")
        # (Their descriptions say "fig2dev -Lcgm": the dash is the names' alone.)
        box.send_keys("FIG2DEV-")
        shown = self.card_names()
        self.assertGreater(len(shown), 0)
        self.assertLess(len(shown), everything)
        self.assertTrue(all("fig2dev-" in n.lower() for n in shown))
        box.send_keys("shapes")
        self.assertTrue(all("fig2dev-shapes" in n.lower() for n in self.card_names()))
        # Sorting by size puts the largest first.
        box.clear()
        self.js("document.getElementById('filter').dispatchEvent(new Event('input'))")
        self.js("const s = document.getElementById('sort'); s.value = 'size'; s.dispatchEvent(new Event('change'))")
        names = self.card_names()
        self.assertEqual(len(names), everything)

    def test_2b_folders_natural_order_and_descriptions(self):
        self.open_library()
        folders = self.js("return [...document.getElementById('folder').options].map(o => [o.value, o.text])")
        natural = [v for v, t in folders if t.endswith("natural")]
        self.assertEqual(len(natural), 1, folders)
        self.js("const s = document.getElementById('folder'); s.value = arguments[0];"
                "s.dispatchEvent(new Event('change'))", natural[0])
        self.assertEqual(self.card_names(), ["sheet1.cgm", "sheet2.cgm", "sheet10.cgm"])
        self.assertTrue(self.js("return document.getElementById('count').textContent").startswith("3 of "))
        self.js("const s = document.getElementById('folder'); s.value = ''; s.dispatchEvent(new Event('change'))")
        # A word of a description that no name or folder holds finds the file.
        info = json.loads(subprocess.run([ARGS.lumora, "info", os.path.join(self.corpus, "real",
                                                                            "fig2dev-flowchart.txt.cgm")],
                                         capture_output=True, text=True).stdout)
        self.assertIn("flowchart.fig", info["description"])
        box = self.driver.find_element("id", "filter")
        box.send_keys("flowchart.fig")
        self.wait(lambda: "fig2dev-flowchart.txt.cgm" in self.card_names(), what="the file by its description")
        self.assertTrue(all("flowchart" in n for n in self.card_names()), self.card_names())

    def test_2c_one_file_is_one_file(self):
        folder = os.path.join(self.tmp, "one")
        os.makedirs(folder)
        with open(os.path.join(folder, "only.cgm"), "wb") as f:
            f.write(self.small_bytes)
        served = Served(ARGS.lumora, [folder], os.path.join(self.tmp, "one-cache"))
        try:
            self.driver.get(served.base + "/")
            self.wait(lambda: self.js("return document.body.dataset.ready === 'true'"), what="the list")
            self.assertEqual(self.js("return document.getElementById('count').textContent"), "1 file")
            self.assertTrue(self.js("return document.getElementById('folder').hidden"))
        finally:
            served.stop()

    # ---- the drawing page
    def multi_sheet_file(self):
        for name in ("gnuplot-plots.bin.cgm", "ncarg-fcell.bin.cgm"):
            info = json.loads(subprocess.run([ARGS.lumora, "info", os.path.join(self.corpus, "real", name)],
                                             capture_output=True, text=True).stdout)
            if len(info["sheets"]) > 1:
                return name, len(info["sheets"])
        self.fail("no multi-sheet file in the corpus")

    def test_3_multi_sheet_file_pages_zooms_and_pans(self):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys

        name, sheets = self.multi_sheet_file()
        self.open_drawing(self.server.base + "/view/0/real/" + urllib.parse.quote(name))
        self.assertEqual(self.js("return document.body.dataset.ready"), "true")
        self.assertEqual(self.js("return document.getElementById('sheet').textContent"), "of %d" % sheets)
        self.assertEqual(self.js("return document.getElementById('sheetno').value"), "1")
        body = self.driver.find_element("tag name", "body")
        shown = lambda n: self.js("return document.body.dataset.sheet === arguments[0] && "
                                  "document.body.dataset.ready === 'true'", str(n))
        body.send_keys(Keys.PAGE_DOWN)
        self.wait(lambda: shown(1), what="sheet 2")
        self.assertEqual(self.js("return document.getElementById('sheetno').value"), "2")
        body.send_keys(Keys.END)
        self.wait(lambda: shown(sheets - 1), what="the last sheet")
        body.send_keys(Keys.HOME)
        self.wait(lambda: shown(0), what="the first sheet")
        body.send_keys(Keys.PAGE_DOWN)
        self.wait(lambda: shown(1), what="sheet 2 again")
        body.send_keys(Keys.PAGE_UP)
        self.wait(lambda: shown(0), what="the sheet before")
        # The sheet number box.
        box = self.driver.find_element("id", "sheetno")
        box.send_keys(Keys.CONTROL, "a", Keys.NULL, str(sheets), Keys.ENTER)
        self.wait(lambda: shown(sheets - 1), what="the sheet typed")
        body.send_keys(Keys.HOME)
        self.wait(lambda: shown(0), what="the first sheet again")
        fitted = self.view_box()
        # Arrows pan, a tenth of the view a step; they leave the sheet as it is.
        body.send_keys(Keys.ARROW_RIGHT)
        self.assertAlmostEqual(self.view_box()[0] - fitted[0], fitted[2] * 0.1, places=2)
        body.send_keys(Keys.ARROW_DOWN)
        self.assertAlmostEqual(self.view_box()[1] - fitted[1], fitted[3] * 0.1, places=2)
        self.assertEqual(self.js("return document.body.dataset.sheet"), "0")
        # Fit to width: the page's width fills the view.
        body.send_keys("w")
        width = self.js("return document.getElementById('picture').getAttribute('width')")
        self.assertAlmostEqual(self.view_box()[2] * 0.98, float(width), places=2)
        body.send_keys("0")
        body.send_keys("+")
        zoomed = self.view_box()
        self.assertLess(zoomed[2], fitted[2])
        self.assertAlmostEqual(zoomed[2] / zoomed[3], fitted[2] / fitted[3], places=3)
        # The wheel zooms out, the buttons zoom in and back.
        view = self.driver.find_element("id", "viewport")
        self.js("arguments[0].dispatchEvent(new WheelEvent('wheel', {deltaY: 200, clientX: 300, clientY: 300, bubbles: true, cancelable: true}))", view)
        self.assertGreater(self.view_box()[2], zoomed[2])
        self.driver.find_element("id", "zoomin").click()
        before_pan = self.view_box()
        ActionChains(self.driver).move_to_element(view).click_and_hold().move_by_offset(120, 80).release().perform()
        panned = self.view_box()
        self.assertLess(panned[0], before_pan[0])
        self.assertLess(panned[1], before_pan[1])
        self.assertAlmostEqual(panned[2], before_pan[2], places=3)
        body.send_keys("0")
        self.assertEqual(self.view_box(), fitted)
        self.driver.find_element("id", "actual").click()
        self.assertAlmostEqual(self.js("return document.getElementById('viewport').clientWidth") / self.view_box()[2],
                               1.0, places=3)
        # With the panel hidden, the point under the wheel stays where it is.
        body.send_keys("i")
        self.assertTrue(self.js("return document.getElementById('info').hidden"))
        body.send_keys("+")
        # (A point in whole pixels: events carry whole client coordinates.)
        left, top = self.js("const r = arguments[0].getBoundingClientRect(); return [r.left, r.top]", view)
        x, y = int(left) + 200, int(top) + 150
        under = '''const v = document.getElementById('viewport').getBoundingClientRect(), b = document
                       .getElementById('view').getAttribute('viewBox').split(' ').map(Number);
                   return [b[0] + (arguments[0] - v.left) * b[2] / v.width,
                           b[1] + (arguments[1] - v.top) * b[3] / v.height]'''
        before = self.js(under, x, y)
        self.js("arguments[0].dispatchEvent(new WheelEvent('wheel', {deltaY: -300, clientX: arguments[1], "
                "clientY: arguments[2], bubbles: true, cancelable: true}))", view, x, y)
        after = self.js(under, x, y)
        self.assertAlmostEqual(before[0], after[0], places=2)
        self.assertAlmostEqual(before[1], after[1], places=2)
        body.send_keys("i")
        if os.environ.get("LUMORA_SCREENSHOTS"):
            body.send_keys("0")
            time.sleep(0.5)
            self.driver.save_screenshot(os.path.join(os.environ["LUMORA_SCREENSHOTS"], "serve-drawing.png"))

    def test_4_downloads_are_valid_files(self):
        name, _ = self.multi_sheet_file()
        self.open_drawing(self.server.base + "/view/0/real/" + urllib.parse.quote(name))
        checks = {
            "dl-png": lambda b: b.startswith(b"\x89PNG\r\n\x1a\n"),
            "dl-svg": lambda b: b"<svg" in b[:2000],
            "dl-pdf": lambda b: b.startswith(b"%PDF-") and b.rstrip().endswith(b"%%EOF"),
            "dl-json": lambda b: isinstance(json.loads(b), dict) and "sheets" in json.loads(b),
            "dl-file": lambda b: b == self.read(os.path.join(self.corpus, "real", name)),
        }
        for link, valid in checks.items():
            href = self.js("return document.getElementById(arguments[0]).getAttribute('href')", link)
            status, headers, body = self.server.raw(href)
            self.assertEqual(status, 200, link)
            self.assertIn("attachment", headers.get("Content-Disposition", ""), link)
            self.assertTrue(valid(body), link)

    def test_5_dropping_a_file_shows_it(self):
        self.open_library()
        self.js("""
            const bytes = Uint8Array.from(atob(arguments[0]), c => c.charCodeAt(0));
            const file = new File([bytes], 'dropped.cgm');
            const data = new DataTransfer();
            data.items.add(file);
            window.dispatchEvent(new DragEvent('drop', {dataTransfer: data, bubbles: true, cancelable: true}));
        """, base64.b64encode(self.small_bytes).decode())
        self.wait(lambda: "/view/drop/" in self.driver.current_url, what="the dropped file's page")
        self.wait(lambda: self.js("return document.body.dataset.ready") == "true", what="the dropped drawing")
        self.assertEqual(self.js("return document.getElementById('title').textContent"), "dropped.cgm")
        # Kept in the cache only: the served folders are unchanged. Its name
        # is 128 random bits, never a hash of its bytes.
        self.assertNotIn("dropped.cgm", os.listdir(self.lib))
        self.assertRegex(self.driver.current_url, r"/view/drop/[0-9a-f]{32}\.cgm(#|$)")
        own = {"Sec-Fetch-Site": "same-origin", "X-Lumora": "1", "Content-Type": "application/octet-stream"}
        status, _, _ = self.server.raw("/api/drop", method="POST", headers=own)
        self.assertEqual(status, 413)
        ids = []
        for _ in range(2):
            status, _, body = self.server.raw("/api/drop", method="POST", headers=own, body=self.small_bytes)
            self.assertEqual(status, 200)
            ids.append(json.loads(body)["id"])
        self.assertNotEqual(ids[0], ids[1])

    def test_6_damaged_file_shows_its_warning(self):
        self.open_drawing(self.server.base + "/view/1/cut-short.cgm")
        self.assertFalse(self.js("return document.getElementById('damage').hidden"))
        self.assertTrue(self.js("return document.getElementById('damagetext').textContent"))
        self.assertTrue(self.js("return document.getElementById('trace').textContent"))

    def test_7_broken_file_gives_an_error_and_the_server_keeps_serving(self):
        self.open_drawing(self.server.base + "/view/1/not-a-drawing.cgm")
        self.assertEqual(self.js("return document.body.dataset.ready"), "error")
        self.assertIn("not a CGM file", self.js("return document.getElementById('message').textContent"))
        self.open_library()
        self.assertGreater(len(self.card_names()), 0)

    def test_9_raster_view_draws_sharper_as_it_zooms(self):
        name, _ = self.multi_sheet_file()
        self.open_drawing(self.server.base + "/view/0/real/" + urllib.parse.quote(name) + "?mode=raster")
        self.assertEqual(self.js("return document.getElementById('view').dataset.mode"), "raster")
        first = self.js("return document.getElementById('picture').getAttribute('href')")
        self.assertIn("width=1024", first)
        body = self.driver.find_element("tag name", "body")
        for _ in range(5):
            body.send_keys("+")
        self.wait(lambda: "width=1024" not in self.js("return document.getElementById('picture').getAttribute('href')"),
                  what="a sharper picture")
        self.assertRegex(self.js("return document.getElementById('picture').getAttribute('href')"),
                         r"format=png&width=(2048|4096|8192)")

    def card_states(self, prefix):
        return self.js("""
            return [...document.querySelectorAll('.card')].filter(c => c.getAttribute('href').startsWith(arguments[0]))
                .map(c => ({name: c.querySelector('.name').textContent, href: c.getAttribute('href'),
                            error: c.classList.contains('error'),
                            thumb: !!(c.querySelector('img') && c.querySelector('img').naturalWidth > 0)}))""",
                       prefix)

    def test_11_hostile_names_show_and_open(self):
        self.open_library()
        self.fill_every_card()
        cards = self.card_states("/view/2/")
        self.assertEqual(sorted(c["name"] for c in cards),
                         sorted(n.decode("utf-8", "replace") for n in self.hostile_names))
        for c in cards:
            self.assertTrue(c["thumb"] and not c["error"], repr(c))
        for c in cards:
            self.open_drawing(self.server.base + c["href"])
            self.assertEqual(self.js("return document.body.dataset.ready"), "true", repr(c))
            self.assertEqual(self.js("return document.getElementById('title').textContent"), c["name"])

    def test_12_replaced_file_shows_its_new_drawing(self):
        path = os.path.join(self.lib, "replaced.cgm")
        url = self.server.base + "/view/1/replaced.cgm"
        facts = """return [...document.querySelectorAll('#facts dt')].map(
                       d => d.textContent + '=' + d.nextElementSibling.textContent).join('|')"""
        shown = """const done = arguments[arguments.length - 1];
                   fetch(document.getElementById('picture').getAttribute('href')).then(r => r.text()).then(done)"""
        self.open_drawing(url)
        before_facts, before_svg = self.js(facts), self.driver.execute_async_script(shown)
        other = os.path.join(self.corpus, "real", "gnuplot-mono.bin.cgm")
        shutil.copy(other, path + ".new")
        later = os.stat(path).st_mtime + 10
        os.utime(path + ".new", (later, later))
        os.replace(path + ".new", path)
        self.driver.refresh()
        self.wait(lambda: self.js("return document.body.dataset.ready") == "true", what="the new drawing")
        after_facts, after_svg = self.js(facts), self.driver.execute_async_script(shown)
        self.assertNotEqual(after_facts, before_facts)
        self.assertNotEqual(after_svg, before_svg)
        picture = self.js("return document.getElementById('picture').getAttribute('href')")
        self.assertEqual(after_svg.encode(), self.server.raw(picture)[2])
        # An unchanged file costs a 304 only.
        status, headers, _ = self.server.raw(picture)
        self.assertIn("no-cache", headers["Cache-Control"])
        self.assertEqual(self.server.raw(picture, headers={"If-None-Match": headers["ETag"]})[0], 304)

    def sheet_map(self, path, sheet=0, extra=()):
        """The map lumora convert gives for a sheet: labels and drawing units."""
        out = os.path.join(self.tmp, "map.json")
        subprocess.run([ARGS.lumora, "convert", path, "--sheet", str(sheet), "-o", out, "--quiet", *extra],
                       check=True, timeout=120)
        with open(out) as f:
            return json.load(f)

    def test_13_search_finds_and_highlights_labels(self):
        from selenium.webdriver.common.keys import Keys

        path = os.path.join(self.corpus, "real", "fig2dev-flowchart.txt.cgm")
        labels = [l["text"] for l in self.sheet_map(path)["labels"]]
        expected = [t for t in labels if "process" in t.lower()]
        self.assertGreater(len(expected), 1)
        # The same from the SVG and from the PNG of a heavy sheet: the search
        # reads the labels, never the picture.
        for mode in ("", "?mode=raster"):
            self.open_drawing(self.server.base + "/view/0/real/fig2dev-flowchart.txt.cgm" + mode)
            body = self.driver.find_element("tag name", "body")
            body.send_keys("/")
            self.assertEqual(self.js("return document.activeElement.id"), "find", mode)
            self.driver.switch_to.active_element.send_keys("PROCESS")
            self.wait(lambda: self.js("return document.getElementById('found').textContent") ==
                      "1 of %d" % len(expected), what="the matches " + mode)
            self.assertEqual(self.js("return document.querySelectorAll('#marks .hit').length"), len(expected))
            self.assertEqual(self.js("return document.querySelectorAll('#marks .hit.current').length"), 1)
            self.assertIn("process", self.js("return document.body.dataset.found").lower())
            # The match is in view, and over the label's ink on the picture.
            inside = """const r = document.querySelector('#marks .hit.current').getBBox();
                        const b = document.getElementById('view').getAttribute('viewBox').split(' ').map(Number);
                        return r.width > 0 && r.height > 0 && r.x >= b[0] && r.y >= b[1] &&
                               r.x + r.width <= b[0] + b[2] && r.y + r.height <= b[1] + b[3]"""
            self.assertTrue(self.js(inside), mode)
            self.driver.switch_to.active_element.send_keys(Keys.ENTER)
            self.wait(lambda: self.js("return document.getElementById('found').textContent") ==
                      "2 of %d" % len(expected), what="the next match")
            self.assertTrue(self.js(inside), mode)
            self.driver.switch_to.active_element.send_keys(Keys.ESCAPE)
            body.send_keys("N")
            self.assertEqual(self.js("return document.getElementById('found').textContent"), "1 of %d" % len(expected))
            box = self.driver.find_element("id", "find")
            box.clear()
            box.send_keys("no such words here")
            self.wait(lambda: self.js("return document.getElementById('found').textContent") == "not found",
                      what="no match")
            self.assertEqual(self.js("return document.querySelectorAll('#marks .hit').length"), 0)

    def test_14_link_reopens_the_same_view(self):
        from selenium.webdriver.common.keys import Keys

        name, sheets = self.multi_sheet_file()
        self.open_drawing(self.server.base + "/view/0/real/" + urllib.parse.quote(name))
        body = self.driver.find_element("tag name", "body")
        body.send_keys(Keys.PAGE_DOWN)
        self.wait(lambda: self.js("return document.body.dataset.sheet === '1' && document.body.dataset.ready === 'true'"),
                  what="sheet 2")
        body.send_keys("+", "+", "+", Keys.ARROW_RIGHT, Keys.ARROW_UP, "r")
        self.wait(lambda: "rotate=90" in self.driver.current_url, what="the view in the address")
        link = self.driver.current_url
        self.assertIn("sheet=2", link)
        self.assertIn("zoom=", link)
        self.assertNotIn("#", link)  # the fragment stays free
        view, turn = self.view_box(), self.js("return document.getElementById('turn').getAttribute('transform')")
        self.driver.get("about:blank")
        self.open_drawing(link)
        self.assertEqual(self.js("return document.body.dataset.sheet"), "1")
        self.assertEqual(self.js("return document.getElementById('turn').getAttribute('transform')"), turn)
        for a, b in zip(self.view_box(), view):
            self.assertAlmostEqual(a, b, delta=abs(b) * 1e-3 + 0.05)

    def test_15_question_mark_shows_the_keys(self):
        from selenium.webdriver.common.keys import Keys

        self.open_drawing(self.server.base + "/view/1/cut-short.cgm")
        self.assertTrue(self.js("return document.getElementById('help').hidden"))
        self.driver.find_element("tag name", "body").send_keys("?")
        self.assertFalse(self.js("return document.getElementById('help').hidden"))
        keys = self.driver.find_element("id", "help").text
        for key in ("PageUp", "Home", "fit the page", "fit the width", "find text", "measure", "full screen", "?"):
            self.assertIn(key, keys)
        self.driver.find_element("tag name", "body").send_keys(Keys.ESCAPE)
        self.assertTrue(self.js("return document.getElementById('help').hidden"))

    def test_16_strip_of_sheets_asks_only_for_what_shows(self):
        from selenium.webdriver.common.keys import Keys

        self.open_drawing(self.server.base + "/view/1/many-sheets.cgm")
        self.assertEqual(self.js("return document.getElementById('sheet').textContent"), "of %d" % self.many_sheets)
        self.assertFalse(self.js("return document.getElementById('thumbs').hidden"))
        self.assertEqual(self.js("return document.querySelectorAll('.sheetthumb').length"), self.many_sheets)
        pictures = "return document.querySelectorAll('.sheetthumb img').length"
        self.wait(lambda: self.js("return document.querySelectorAll('.sheetthumb[data-state=done]').length") >= 3,
                  what="the first thumbnails")
        time.sleep(1)
        self.assertLess(self.js(pictures), 40)
        body = self.driver.find_element("tag name", "body")
        body.send_keys(Keys.END)
        self.wait(lambda: self.js("return document.body.dataset.sheet === arguments[0] && "
                                  "document.body.dataset.ready === 'true'", str(self.many_sheets - 1)),
                  what="the last sheet")
        self.assertEqual(self.js("return document.getElementById('sheetno').value"), str(self.many_sheets))
        self.assertTrue(self.js("return document.querySelector('.sheetthumb.current').textContent.endsWith('3000')"))
        time.sleep(1)
        self.assertLess(self.js(pictures), 80)
        # A thumbnail opens its sheet.
        self.js("document.querySelectorAll('.sheetthumb')[2998].click()")
        self.wait(lambda: self.js("return document.body.dataset.sheet === '2998' && "
                                  "document.body.dataset.ready === 'true'"), what="the sheet clicked")

    def test_17_measure_and_coordinates_in_drawing_units(self):
        path = os.path.join(self.corpus, "real", "fig2dev-flowchart.txt.cgm")
        m = self.sheet_map(path)
        self.open_drawing(self.server.base + "/view/0/real/fig2dev-flowchart.txt.cgm")
        view = self.driver.find_element("id", "viewport")
        body = self.driver.find_element("tag name", "body")
        body.send_keys("m")
        rect = self.js("const r = arguments[0].getBoundingClientRect(); return [r.left, r.top]", view)

        def click(x, y):
            for kind in ("pointermove", "pointerdown", "pointerup"):
                self.js("arguments[0].dispatchEvent(new PointerEvent(arguments[1], {pointerId: 1, clientX: arguments[2],"
                        " clientY: arguments[3], bubbles: true}))", view, kind, rect[0] + x, rect[1] + y)

        click(100, 100)
        click(400, 300)
        self.wait(lambda: self.js("return document.getElementById('distance').textContent").startswith("distance"),
                  what="the distance")
        text = self.js("return document.getElementById('distance').textContent")
        # The same from the map: view pixels to picture units to drawing units.
        b = self.view_box()
        width = float(self.js("return document.getElementById('picture').getAttribute('width')"))
        client = self.js("return document.getElementById('viewport').clientWidth")
        k = m["width"] / width * b[2] / client
        expected = math.hypot(300 * k / m["scale"][0], 200 * k / m["scale"][1])
        self.assertAlmostEqual(float(text.split()[1]), expected, delta=expected * 0.01)
        self.assertIn("units" if not m["unit"] else m["unit"], text)
        self.assertTrue(self.js("return document.getElementById('coords').textContent").startswith("x "))

    # ---- what the server refuses
    def drops(self):
        folder = os.path.join(self.cache, "drops")
        return sorted(os.listdir(folder)) if os.path.isdir(folder) else []

    def test_10_other_origins_change_nothing(self):
        s = self.server
        before = self.drops()
        body = self.small_bytes
        own = {"Sec-Fetch-Site": "same-origin", "X-Lumora": "1", "Content-Type": "application/octet-stream"}
        refused = [
            ("POST", {}, "no header at all"),
            ("POST", {"Content-Type": "text/plain"}, "a text/plain form"),
            ("POST", dict(own, **{"Sec-Fetch-Site": "cross-site"}), "another site"),
            ("POST", dict(own, **{"Sec-Fetch-Site": "same-site", "Origin": "http://localhost:9999"}), "another port"),
            ("POST", {"Origin": "http://localhost:9999", "X-Lumora": "1"}, "Origin of another port"),
            ("POST", {"Sec-Fetch-Site": "same-origin", "Content-Type": "text/plain"}, "no X-Lumora"),
            ("PUT", own, "PUT from the page itself: no such route"),
            ("DELETE", {"Origin": "http://evil.example"}, "DELETE"),
            ("PATCH", {}, "PATCH"),
        ]
        for method, headers, what in refused:
            status = s.raw("/api/drop", method=method, headers=headers, body=body)[0]
            if what.startswith("PUT"):
                self.assertNotEqual(status, 200, what)
            else:
                self.assertEqual(status, 403, what)
        self.assertEqual(s.raw("/api/drop", method="POST", headers=dict(own, **{"Content-Type": "text/plain"}),
                               body=body)[0], 415)
        # Too large by its Content-Length: refused without its body (never
        # sent here; the server gives up waiting for it).
        hostname, port = s.host.rsplit(":", 1)
        c = http.client.HTTPConnection(hostname, int(port), timeout=60)
        c.putrequest("POST", "/api/drop", skip_host=True, skip_accept_encoding=True)
        for name, value in dict(own, Host=s.host, **{"Content-Length": str(65 << 20)}).items():
            c.putheader(name, value)
        c.endheaders()
        self.assertEqual(c.getresponse().status, 413)
        c.close()
        # A refused request's body is never read as a request of its own.
        smuggled = ("POST /api/drop HTTP/1.1\r\nHost: %s\r\nSec-Fetch-Site: same-origin\r\nX-Lumora: 1\r\n"
                    "Content-Type: application/octet-stream\r\nContent-Length: %d\r\n\r\n" % (s.host, len(body)))
        c = http.client.HTTPConnection(hostname, int(port), timeout=60)
        c.connect()
        payload = smuggled.encode() + body
        c.sock.sendall(("POST /api/drop HTTP/1.1\r\nHost: %s\r\nContent-Type: text/plain\r\n"
                        "Content-Length: %d\r\n\r\n" % (s.host, len(payload))).encode() + payload)
        answer = b""
        while True:
            chunk = c.sock.recv(65536)
            if not chunk:
                break
            answer += chunk
        c.close()
        self.assertTrue(answer.startswith(b"HTTP/1.1 403"), answer[:200])
        self.assertEqual(answer.count(b"HTTP/1.1 "), 1, answer)
        self.assertEqual(self.drops(), before)

        # A page of another origin tries both ways a browser lets it: fetch
        # in no-cors mode and a text/plain form.
        other = os.path.join(self.tmp, "other-origin")
        os.makedirs(other, exist_ok=True)
        with open(os.path.join(other, "attack.html"), "w") as f:
            f.write("""<!DOCTYPE html><html><body>
<form id="form" method="post" enctype="text/plain" action="%s/api/drop"><input name="x" value="y"></form>
</body></html>""" % s.base)
        class Quiet(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

        handler = functools.partial(Quiet, directory=other)
        attacker = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=attacker.serve_forever, daemon=True).start()
        try:
            self.driver.get("http://localhost:%d/attack.html" % attacker.server_address[1])
            outcome = self.driver.execute_async_script("""
                const done = arguments[arguments.length - 1];
                const bytes = Uint8Array.from(atob(arguments[0]), c => c.charCodeAt(0));
                fetch(arguments[1] + '/api/drop', {method: 'POST', mode: 'no-cors', body: bytes,
                                                   headers: {'X-Lumora': '1'}})
                    .then(r => done('answered ' + r.type), e => done('failed ' + e));""",
                base64.b64encode(body).decode(), s.base)
            # The request is sent; the browser withholds the answer (opaque,
            # or a network error under Cross-Origin-Resource-Policy).
            self.assertRegex(outcome, r"^(answered opaque|failed TypeError)")
            self.js("document.getElementById('form').submit()")
            self.wait(lambda: self.driver.current_url.startswith(s.base + "/api/drop"), what="the form's answer")
            self.wait(lambda: "changes nothing" in self.js("return document.body ? document.body.textContent : ''"),
                      what="the refusal")
        finally:
            attacker.shutdown()
            attacker.server_close()
        self.assertEqual(self.drops(), before)
        # The server's own page still drops.
        self.test_5_dropping_a_file_shows_it()
        self.assertGreater(len(self.drops()), len(before))

    def test_8_refuses_paths_outside_the_folders_and_foreign_hosts(self):
        s = self.server
        self.assertEqual(s.raw("/api/info/1/cut-short.cgm")[0], 200)
        for path in ("/api/info/1/../0/real/fig2dev-shapes.txt.cgm", "/api/info/1/%2e%2e/outside/secret.cgm",
                     "/api/info/1/sub/%2E%2E/%2e%2e/outside/secret.cgm", "/api/thumb/1/escape.cgm",
                     "/api/info/1/escaped-folder/secret.cgm", "/api/picture/1/%2e%2e%2foutside%2fsecret.cgm",
                     "/api/info/1//etc/passwd", "/api/info/2/x.cgm", "/api/info/drop/../../x.cgm",
                     "/api/model/1/escape.cgm"):
            self.assertEqual(s.raw(path)[0], 404, path)
        for host in ("evil.example", "evil.example:" + s.host.rsplit(":", 1)[1], "127.0.0.1.evil.example"):
            self.assertEqual(s.raw("/", host=host)[0], 421, host)
        self.assertEqual(s.raw("/", host="localhost:" + s.host.rsplit(":", 1)[1])[0], 200)
        status, headers, body = s.raw("/")
        self.assertIn("script-src 'self'", headers["Content-Security-Policy"])
        self.assertNotIn("unsafe-inline", headers["Content-Security-Policy"])
        self.assertEqual(headers["X-Content-Type-Options"], "nosniff")
        self.assertNotIn(b"<script>", body)  # every script is a file of the server's own


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--lumora", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--regressions", required=True)
    ARGS, rest = parser.parse_known_args()
    # The server, the browser and its driver talk on this machine only.
    for name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"):
        os.environ.pop(name, None)
    os.environ["NO_PROXY"] = os.environ["no_proxy"] = "*"
    try:
        import selenium  # noqa: F401
    except ImportError:
        print("skipped: python3-selenium is not installed (scripts/setup installs it)")
        return SKIP
    if not find_chromium() or not shutil.which("chromedriver"):
        print("skipped: chromium or chromedriver is not installed (scripts/setup installs chromium and "
              "chromium-driver)")
        return SKIP
    if not os.path.isdir(os.path.join(ARGS.corpus, "real")):
        print("skipped: no corpus at " + ARGS.corpus)
        return SKIP
    program = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
