#!/usr/bin/env python3
"""lumora serve, measured in chromium (headless, through selenium), with a
cold cache each time:

  library first paint   a folder of 1,000 files: the page's first contentful
                        paint, and the time until every card is on the page
  corpus thumbnails     every file of the shared corpus asked for at once,
                        the server with -j 2: wall time until all are made
  first picture         a drawing page opened until its picture shows
                        (the info job, the render, the browser's drawing)
  zoom step             '+' pressed until the next frame is painted; for a
                        raster view, also until the sharper picture arrives

and without a browser (these run without selenium too):

  listing               /api/list of a library of 1,000 and of 10,000 files
                        (the first answer of a fresh server: the folder walk)
  first picture, HTTP   the 5M-point plot's first sheet as the drawing page
                        asks for a heavy one (PNG, 1,024 pixels), cold cache
  8 parallel downloads  the server process's peak resident size (sampled
                        every 5 ms) while 8 clients download the plot's JSON
                        model (some hundreds of MB) at once, the model made
                        before; the workers are other processes, not counted

usage: serve_bench.py LUMORA DATA_DIR CORPUS_DIR
SERVE_BENCH_BROWSER=0 skips the rows that need chromium."""

import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request


def no_proxy():
    for name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"):
        os.environ.pop(name, None)
    os.environ["NO_PROXY"] = os.environ["no_proxy"] = "*"


class Server:
    def __init__(self, lumora, roots, cache, jobs=2):
        self.proc = subprocess.Popen([lumora, "serve", *roots, "--port", "0", "--cache", cache, "-j", str(jobs)],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.base = re.search(r"(http://[^/]+)/", self.proc.stdout.readline()).group(1)

    def get(self, path):
        with urllib.request.urlopen(self.base + path, timeout=900) as r:
            return r.status, r.read()

    def drain(self, path):
        """Reads the answer in chunks, keeping none of it; its size."""
        size = 0
        with urllib.request.urlopen(self.base + path, timeout=900) as r:
            while True:
                chunk = r.read(1 << 20)
                if not chunk:
                    return size
                size += len(chunk)

    def rss(self):
        with open("/proc/%d/status" % self.proc.pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) * 1024
        return 0

    def stop(self):
        self.proc.terminate()
        self.proc.wait(30)


def browser(tmp):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--window-size=1400,1000",
              "--no-proxy-server", "--force-device-scale-factor=1", "--user-data-dir=" + os.path.join(tmp, "profile")):
        options.add_argument(a)
    d = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    d.set_script_timeout(900)
    return d


def wait(driver, script, timeout=900):
    end = time.time() + timeout
    while time.time() < end:
        if driver.execute_script(script):
            return True
        time.sleep(0.01)
    raise RuntimeError("timed out: " + script)


def library(lumora, corpus, tmp, driver, rows):
    folder = os.path.join(tmp, "thousand")
    os.makedirs(folder)
    sample = os.path.join(corpus, "real", "fig2dev-shapes.txt.cgm")
    for i in range(1000):
        shutil.copy(sample, os.path.join(folder, "drawing-%04d.cgm" % i))
    server = Server(lumora, [folder], os.path.join(tmp, "cache-library"))
    try:
        start = time.time()
        driver.get(server.base + "/")
        wait(driver, "return document.body.dataset.ready === 'true'")
        cards = float(driver.execute_script("return document.body.dataset.readyAt")) / 1000
        fcp = driver.execute_script(
            "const p = performance.getEntriesByName('first-contentful-paint')[0]; return p ? p.startTime : null")
        count = driver.execute_script("return document.querySelectorAll('.card').length")
        rows.append(("library, 1,000 files", "first contentful paint", "%.0f ms" % fcp if fcp else "n/a"))
        rows.append(("library, 1,000 files", "%d cards on the page" % count, "%.0f ms" % (cards * 1000)))
    finally:
        server.stop()


def thumbnails(lumora, corpus, tmp, rows):
    server = Server(lumora, [corpus], os.path.join(tmp, "cache-thumbs"), jobs=2)
    try:
        import json
        # Each file's URL path, encoded by the server: used as it is.
        files = [f[0] for f in json.loads(server.get("/api/list")[1])["files"]]
        start = time.time()

        def one(fid):
            try:
                return server.get("/api/thumb/" + fid)[0] == 200
            except Exception:
                return False
        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            made = sum(pool.map(one, files))
        seconds = time.time() - start
        rows.append(("corpus thumbnails, -j 2", "%d of %d files" % (made, len(files)),
                     "%.1f s (%.0f ms a file)" % (seconds, seconds * 1000 / max(1, len(files)))))
    finally:
        server.stop()


def drawing(lumora, path, label, mode, tmp, driver, rows):
    folder = os.path.join(tmp, "one-" + label + "-" + mode)
    os.makedirs(folder)
    shutil.copy(path, folder)  # a link would lead outside the folder, which the server refuses
    server = Server(lumora, [folder], os.path.join(tmp, "cache-" + label + "-" + mode))
    try:
        url = server.base + "/view/0/" + urllib.parse.quote(os.path.basename(path)) + "?mode=" + mode
        start = time.time()
        driver.get(url)
        wait(driver, "return document.body.dataset.ready === 'true'")
        first = time.time() - start
        # One animation frame after the picture is placed: it is painted.
        driver.execute_async_script("requestAnimationFrame(() => requestAnimationFrame(arguments[0]))")
        painted = time.time() - start
        rows.append((label, "first picture (%s)" % mode, "%.2f s" % painted))
        step = driver.execute_async_script("""
            const done = arguments[0];
            const t = performance.now();
            document.dispatchEvent(new KeyboardEvent('keydown', {key: '+'}));
            requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - t)));""")
        rows.append((label, "zoom step, next frame (%s)" % mode, "%.0f ms" % step))
        if mode == "raster":
            # Zoomed to 2x and beyond: the sharper level is drawn and loaded.
            start = time.time()
            href = driver.execute_script("return document.getElementById('picture').getAttribute('href')")
            driver.execute_script("for (let i = 0; i < 4; i++) document.dispatchEvent(new KeyboardEvent('keydown', {key: '+'}))")
            wait(driver, "return document.getElementById('picture').getAttribute('href') !== arguments[0]"
                 .replace("arguments[0]", repr(href)))
            rows.append((label, "zoom step, sharper picture (raster)", "%.2f s" % (time.time() - start)))
    finally:
        server.stop()
        shutil.rmtree(folder, ignore_errors=True)


def listing(lumora, corpus, tmp, rows):
    sample = os.path.join(corpus, "real", "fig2dev-shapes.txt.cgm")
    for count in (1000, 10000):
        folder = os.path.join(tmp, "list-%d" % count)
        for i in range(count):
            sub = os.path.join(folder, "part-%02d" % (i % 50))
            os.makedirs(sub, exist_ok=True)
            shutil.copy(sample, os.path.join(sub, "drawing-%05d.cgm" % i))
        server = Server(lumora, [folder], os.path.join(tmp, "cache-list-%d" % count))
        try:
            times = []
            for _ in range(3):
                start = time.time()
                status, body = server.get("/api/list")
                times.append(time.time() - start)
            rows.append(("library, %s files" % format(count, ","), "/api/list (best of 3, %d KB)" % (len(body) // 1024),
                         "%.0f ms" % (min(times) * 1000)))
        finally:
            server.stop()
            shutil.rmtree(folder, ignore_errors=True)


def plot_http(lumora, path, tmp, rows):
    folder = os.path.join(tmp, "plot-http")
    os.makedirs(folder)
    shutil.copy(path, folder)
    server = Server(lumora, [folder], os.path.join(tmp, "cache-plot-http"))
    name = "0/" + urllib.parse.quote(os.path.basename(path))
    try:
        start = time.time()
        server.get("/api/info/" + name)
        server.get("/api/picture/" + name + "?sheet=0&format=png&width=1024")
        rows.append(("5M-point plot", "first picture over HTTP (info + PNG 1,024)", "%.2f s" % (time.time() - start)))
        # The model made once, then eight clients download it together.
        start = time.time()
        size = server.drain("/api/model/" + name)
        rows.append(("5M-point plot", "JSON model made (%d MB)" % (size >> 20), "%.1f s" % (time.time() - start)))
        base = server.rss()
        peak = [base]
        done = [False]

        def sample():
            while not done[0]:
                try:
                    peak[0] = max(peak[0], server.rss())
                except OSError:
                    return
                time.sleep(0.005)
        import threading
        watcher = threading.Thread(target=sample)
        watcher.start()
        start = time.time()
        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            sizes = list(pool.map(lambda _: server.drain("/api/model/" + name + "?download=1"), range(8)))
        seconds = time.time() - start
        done[0] = True
        watcher.join()
        rows.append(("8 parallel downloads", "%d x %d MB in %.1f s" % (len(sizes), size >> 20, seconds),
                     "server resident %d MB before, peak %d MB" % (base >> 20, peak[0] >> 20)))
    finally:
        server.stop()
        shutil.rmtree(folder, ignore_errors=True)


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    lumora, data, corpus = sys.argv[1:]
    no_proxy()
    tmp = tempfile.mkdtemp(prefix="lumora-serve-bench-")
    rows = []
    plot = os.path.join(data, "graph-5M.cgm")
    try:
        listing(lumora, corpus, tmp, rows)
        if os.path.exists(plot):
            plot_http(lumora, plot, tmp, rows)
        else:
            rows.append(("5M-point plot", "no graph-5M.cgm", "-"))
    except Exception:
        shutil.rmtree(tmp, ignore_errors=True)
        raise
    browser_rows = os.environ.get("SERVE_BENCH_BROWSER", "1") != "0"
    try:
        import selenium  # noqa: F401
    except ImportError:
        browser_rows = False
        rows.append(("browser rows", "skipped: python3-selenium is not installed", "-"))
    if browser_rows and (not shutil.which("chromium") or not shutil.which("chromedriver")):
        browser_rows = False
        rows.append(("browser rows", "skipped: chromium or chromedriver is not installed", "-"))
    if not browser_rows:
        shutil.rmtree(tmp, ignore_errors=True)
        return report(rows)
    driver = browser(tmp)
    try:
        library(lumora, corpus, tmp, driver, rows)
        thumbnails(lumora, corpus, tmp, rows)
        modes = os.environ.get("SERVE_BENCH_MODES", "svg,raster").split(",")
        for name, label in (("graph-5M.cgm", "5M-point plot"), ("text-reals-10MB.txt.cgm", "10 MB text picture")):
            path = os.path.join(data, name)
            if not os.path.exists(path):
                rows.append((label, "no " + name, "-"))
                continue
            for mode in modes:
                drawing(lumora, path, label, mode, tmp, driver, rows)
    finally:
        driver.quit()
        shutil.rmtree(tmp, ignore_errors=True)
    return report(rows)


def report(rows):
    width = [max(len(r[i]) for r in rows) for i in range(3)]
    print("\nlumora serve (cold cache; browser rows in chromium headless)")
    for r in rows:
        print("  %-*s  %-*s  %s" % (width[0], r[0], width[1], r[1], r[2]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
