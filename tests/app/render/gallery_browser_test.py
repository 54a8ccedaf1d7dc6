#!/usr/bin/python3
"""kro-render -g seen as a reader sees it: the gallery of the demo game and of
the large game, opened from the disk in headless Chromium.

  gallery_browser_test.py KRO KRO_RENDER DEMO_DIR MAKE_LARGE_GAME [--screenshot PNG]

For each game: kro -a, then kro-render -g; then a folder of damaged
resources (random bytes from a fixed seed) the same way. In the browser, after scrolling
through the page, every image has loaded at the size its tag gives and is
drawn unsmoothed; every audio element has loaded its metadata with the
duration of its WAV file; the browser's console is empty and every request
was for a local file; at 360 pixels wide nothing scrolls sideways, the index
or the longest logic page. Read as files: every link and image of every page
resolves to a file and every fragment to an element there; no page has a
script or an address off the disk; manifest.json lists exactly the game's
resource files with their sizes. A second run renders nothing again and
writes the same pages; -o OUT leaves the game folder as it was. Finally the
checks are shown to catch faults: a missing image, a broken link, a cut WAV
and a manifest with an entry too few each fail them.

Uses Debian's chromium, chromium-driver and python3-selenium (scripts/deps.sh
test installs them); nothing here downloads a browser.
"""

import base64
import hashlib
import html.parser
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import urllib.parse

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
except ImportError:
    sys.exit("python3-selenium is missing: bash scripts/deps.sh test installs it")

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
TYPES = ("LOGIC", "PICTURE", "VIEW", "SOUND")
RESOURCE = re.compile(r"^(LOGIC|PICTURE|VIEW|SOUND)\.(0|[1-9][0-9]{0,2})$")

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def run(args, cwd=None):
    result = subprocess.run(args, cwd=cwd, capture_output=True, text=True)
    return result.returncode, result.stdout, result.stderr


def resource_files(game):
    """The resource files TYPE/TYPE.N of a game folder, in page order."""
    found = []
    for type_name in TYPES:
        folder = os.path.join(game, type_name)
        if not os.path.isdir(folder):
            continue
        for name in os.listdir(folder):
            match = RESOURCE.match(name)
            path = os.path.join(folder, name)
            if match and match.group(1) == type_name and os.path.isfile(path) and int(match.group(2)) < 256:
                found.append((TYPES.index(type_name), int(match.group(2)), type_name + "/" + name))
    return [(t, n, f) for t, n, f in sorted(found)]


def snapshot(folder):
    """Every file under folder: its bytes' digest and modification time."""
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                digest = hashlib.sha256(f.read()).hexdigest()
            files[os.path.relpath(path, folder)] = (digest, os.stat(path).st_mtime_ns)
    return files


def age_resources(game):
    """Puts the resources a minute in the past, so that the renderings made
    next are newer than them whatever the clock's grain."""
    past = time.time() - 60
    for _, _, file in resource_files(game):
        os.utime(os.path.join(game, file), (past, past))


class PageParser(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.ids = set()
        self.links = []  # (attribute, value)
        self.scripts = 0
        self.tags = []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.tags.append((tag, attrs))
        if "id" in attrs:
            self.ids.add(attrs["id"])
        if tag == "script":
            self.scripts += 1
        for name in ("href", "src"):
            if name in attrs:
                self.links.append((name, attrs[name]))


def parse_page(path, cache):
    if path not in cache:
        parser = PageParser()
        with open(path, encoding="utf-8") as f:
            parser.feed(f.read())
        cache[path] = parser
    return cache[path]


def check_links(out, label):
    """Every page's links resolve to a file inside out, and their fragments
    to an element of that file; no script, no address off the disk."""
    problems = []
    cache = {}
    pages = [os.path.join(out, "index.html")]
    logic_folder = os.path.join(out, "LOGIC")
    if os.path.isdir(logic_folder):
        pages += sorted(os.path.join(logic_folder, n) for n in os.listdir(logic_folder) if n.endswith(".html"))
    checked = 0
    for page in pages:
        parser = parse_page(page, cache)
        if parser.scripts:
            problems.append(f"{label}: {page} has a script")
        for attribute, value in parser.links:
            parts = urllib.parse.urlsplit(value)
            if parts.scheme or parts.netloc or value.startswith("/"):
                problems.append(f"{label}: {page}: {attribute}={value} is not a relative address")
                continue
            target = page if parts.path == "" else os.path.normpath(
                os.path.join(os.path.dirname(page), urllib.parse.unquote(parts.path)))
            if not target.startswith(os.path.abspath(out) + os.sep):
                problems.append(f"{label}: {page}: {value} leaves the gallery's folder")
            elif not os.path.isfile(target):
                problems.append(f"{label}: {page}: {value} names no file")
            elif parts.fragment and (not target.endswith(".html") or
                                     parts.fragment not in parse_page(target, cache).ids):
                problems.append(f"{label}: {page}: {value} names no element")
            checked += 1
    return problems, checked, len(pages)


def check_manifest(game, out, label):
    problems = []
    with open(os.path.join(out, "manifest.json"), encoding="utf-8") as f:
        manifest = json.load(f)
    if manifest.get("game") != os.path.basename(os.path.abspath(game)):
        problems.append(f"{label}: manifest names the game {manifest.get('game')!r}")
    listed = [(TYPES.index(r["type"]), r["number"], r["file"]) for r in manifest["resources"]]
    if listed != resource_files(game):
        problems.append(f"{label}: manifest lists {len(listed)} resources, the folder has {len(resource_files(game))}")
    for entry in manifest["resources"]:
        if list(entry.keys()) != ["type", "number", "file", "bytes", "status", "damaged", "outputs"]:
            problems.append(f"{label}: manifest entry {entry['file']} has the keys {list(entry.keys())}")
        if entry["bytes"] != os.path.getsize(os.path.join(game, entry["file"])):
            problems.append(f"{label}: manifest gives {entry['file']} {entry['bytes']} bytes")
        for output in entry["outputs"]:
            if not os.path.isfile(os.path.join(out, output)):
                problems.append(f"{label}: manifest output {output} is not there")
    return problems, manifest


def start_browser():
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=1280,900", "--mute-audio", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update"):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)


def wav_seconds(path):
    """The length of the samples a WAV file holds, from the file's size; the
    header must agree."""
    size = os.path.getsize(path)
    with open(path, "rb") as f:
        head = f.read(44)
    if len(head) < 44 or struct.unpack_from("<I", head, 40)[0] != size - 44:
        return -1
    return (size - 44) / 2 / 44100


def check_in_browser(driver, out, label, manifest):
    """Loads the page, scrolls it through, and checks what the reader sees."""
    problems = []
    driver.get_log("browser")
    driver.get_log("performance")
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    driver.get("file://" + os.path.abspath(os.path.join(out, "index.html")))
    height = driver.execute_script("return document.documentElement.scrollHeight")
    for y in range(0, height + 900, 600):
        driver.execute_script("window.scrollTo(0, arguments[0])", y)
        time.sleep(0.02)
    deadline = time.time() + 60
    script = """
        const images = [...document.images];
        const audios = [...document.querySelectorAll('audio')];
        return {pending: images.filter(i => !i.complete).length + audios.filter(a => a.readyState < 1 && !a.error).length,
                images: images.map(i => [i.getAttribute('src'), i.naturalWidth, i.naturalHeight,
                                         +i.getAttribute('width'), +i.getAttribute('height'),
                                         getComputedStyle(i).imageRendering, i.alt]),
                audios: audios.map(a => [a.getAttribute('src'), a.readyState, a.duration, a.error ? a.error.code : 0])};
    """
    state = driver.execute_script(script)
    while state["pending"] and time.time() < deadline:
        time.sleep(0.2)
        state = driver.execute_script(script)
    expected_images = sum(1 for r in manifest["resources"] if r["type"] in ("PICTURE", "VIEW") and r["status"] != "Error.")
    if len(state["images"]) != expected_images:
        problems.append(f"{label}: {len(state['images'])} images on the page, {expected_images} expected")
    for src, natural_width, natural_height, width, height, rendering, alt in state["images"]:
        if natural_width <= 0 or (natural_width, natural_height) != (width, height):
            problems.append(f"{label}: image {src} loaded as {natural_width}x{natural_height}, tag says {width}x{height}")
        if rendering != "pixelated" or not alt:
            problems.append(f"{label}: image {src} drawn {rendering}, alt {alt!r}")
    sounds = [r for r in manifest["resources"] if r["type"] == "SOUND" and r["status"] != "Error."]
    silent = sum(1 for r in sounds if wav_seconds(os.path.join(out, r["file"] + ".wav")) == 0)
    if len(state["audios"]) != len(sounds) - silent:
        problems.append(f"{label}: {len(state['audios'])} players on the page, {len(sounds) - silent} expected")
    for src, ready, duration, error in state["audios"]:
        want = wav_seconds(os.path.join(out, src))
        if ready < 1 or error or abs(duration - want) > 0.001:
            problems.append(f"{label}: audio {src}: ready {ready}, error {error}, {duration} s where the WAV has {want} s")
    for entry in driver.get_log("browser"):
        problems.append(f"{label}: console: {entry.get('message')}")
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message.get("method") == "Network.requestWillBeSent":
            url = message["params"]["request"]["url"]
            # The audio players' own icons come as data: addresses from the
            # browser; the pages themselves have none (the link check).
            if url.startswith("data:image/svg+xml;") and message["params"].get("type") == "Image":
                continue
            if not url.startswith("file://"):
                problems.append(f"{label}: a request for {url}")
    # A narrow screen: the index, and the logic page with the longest lines.
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 360, "height": 740, "deviceScaleFactor": 1, "mobile": True})
    pages = ["index.html"]
    logics = [r for r in manifest["resources"] if r["type"] == "LOGIC" and r["status"] != "Error."]
    if logics:
        def widest(r):
            with open(os.path.join(out, r["file"] + ".txt"), encoding="utf-8", errors="replace") as f:
                return max((len(line) for line in f), default=0)
        pages.append(max(logics, key=widest)["file"] + ".html")
    for page in pages:
        driver.get("file://" + os.path.abspath(os.path.join(out, page)))
        width = driver.execute_script("return [document.documentElement.scrollWidth, window.innerWidth]")
        if width[0] > width[1]:
            problems.append(f"{label}: {page} is {width[0]} pixels wide at {width[1]}")
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    return problems, len(state["images"]), len(state["audios"])


def all_checks(driver, game, out, label):
    problems, manifest = check_manifest(game, out, label)
    link_problems, links, pages = check_links(out, label)
    browser_problems, images, audios = check_in_browser(driver, out, label, manifest)
    return problems + link_problems + browser_problems, (links, pages, images, audios)


def make_game(kro, folder):
    status, out, err = run([kro, "-a"], cwd=folder)
    check(status == 0, f"kro -a in {folder}: status {status}, {err}")
    age_resources(folder)


def main():
    args = sys.argv[1:]
    screenshot = None
    if "--screenshot" in args:
        at = args.index("--screenshot")
        screenshot = os.path.abspath(args[at + 1])
        del args[at:at + 2]
    if len(args) != 4:
        sys.exit(__doc__)
    kro, render, demo, make_large = (os.path.abspath(a) for a in args)
    for program in (CHROMIUM, CHROMEDRIVER):
        if not os.access(program, os.X_OK):
            sys.exit(f"{program} is missing: bash scripts/deps.sh test installs it")

    work = tempfile.mkdtemp(prefix="kro-gallery-")
    driver = start_browser()
    try:
        games = os.path.join(work, "games")
        os.makedirs(games)
        shutil.copytree(demo, os.path.join(games, "demo"))
        status, _, err = run([make_large, os.path.join(games, "large")])
        check(status == 0, f"make_large_game: {err}")
        for name in ("demo", "large"):
            game = os.path.join(games, name)
            make_game(kro, game)
            status, out, err = run([render, "-g", name], cwd=games)
            check(status == 0 and out.startswith(f"Rendering {name}... Done"),
                  f"{name}: kro-render -g gave status {status}: {out}{err}")
            problems, counts = all_checks(driver, game, game, name)
            failures.extend(problems)
            print(f"{name}: {counts[0]} links on {counts[1]} pages, {counts[2]} images, {counts[3]} players checked")

            # Nothing changed: nothing rendered again, the same pages.
            before = snapshot(game)
            status, again, err = run([render, "-g", name], cwd=games)
            check(again == out and status == 0, f"{name}: the second run printed {again!r}, the first {out!r}")
            after = snapshot(game)
            changed = sorted(f for f in before if after.get(f, (None,))[0] != before[f][0] or
                             (after[f][1] != before[f][1] and not f.endswith(".html") and f != "manifest.json"))
            check(not changed, f"{name}: the second run changed {changed[:5]}")

        # A folder of damaged resources, random bytes from a fixed seed: most
        # are damaged, some fail to render, and the page must still load
        # whole in the browser.
        damaged = os.path.join(games, "damaged")
        make_damaged(damaged)
        status, out, err = run([render, "-g", "damaged"], cwd=games)
        check(status == 0 and re.fullmatch(r"Rendering damaged\.\.\. Done \(\d+ damaged resources\)\.\n", out),
              f"damaged: kro-render -g gave status {status}: {out}{err}")
        problems, counts = all_checks(driver, damaged, damaged, "damaged")
        failures.extend(problems)
        print(f"damaged: {counts[0]} links on {counts[1]} pages, {counts[2]} images, {counts[3]} players checked")

        # -o OUT: the game folder stays as it was, every link inside OUT.
        game = os.path.join(games, "demo")
        out = os.path.join(work, "demo-gallery")
        os.makedirs(out)
        before = snapshot(game)
        status, text, err = run([render, "-g", "-o", out, game])
        check(status == 0 and snapshot(game) == before, f"-o: status {status}, the game folder changed: {err}")
        problems, _ = all_checks(driver, game, out, "demo -o")
        failures.extend(problems)

        if screenshot:
            # The demo's page from its top, as far down as its sounds.
            driver.set_window_size(1100, 1000)
            driver.get("file://" + os.path.join(game, "index.html"))
            driver.execute_script("window.scrollTo(0, document.body.scrollHeight); window.scrollTo(0, 0)")
            time.sleep(0.5)
            bottom = driver.execute_script("return document.getElementById('words').offsetTop")
            shot = driver.execute_cdp_cmd("Page.captureScreenshot", {
                "format": "png", "captureBeyondViewport": True,
                "clip": {"x": 0, "y": 0, "width": 1100, "height": bottom, "scale": 1}})
            with open(screenshot, "wb") as f:
                f.write(base64.b64decode(shot["data"]))
            print(f"screenshot: {screenshot}")

        # The checks catch what they are for: each fault below must fail them.
        sabotage = os.path.join(work, "sabotage", "demo")
        faults = {
            "a missing image": lambda d: os.remove(os.path.join(d, "PICTURE", "PICTURE.1.vis.png")),
            "a broken link": lambda d: os.remove(os.path.join(d, "LOGIC", "LOGIC.2.html")),
            "a cut WAV": lambda d: truncate(os.path.join(d, "SOUND", "SOUND.0.wav"), 44 + 2000),
            "a WAV that is no WAV": lambda d: truncate(os.path.join(d, "SOUND", "SOUND.1.wav"), 0),
            "a manifest entry too few": lambda d: drop_manifest_entry(os.path.join(d, "manifest.json")),
        }
        for fault, make in faults.items():
            shutil.rmtree(sabotage, ignore_errors=True)
            shutil.copytree(game, sabotage)
            make(sabotage)
            problems, _ = all_checks(driver, sabotage, sabotage, fault)
            check(problems, f"the checks did not catch {fault}")
            print(f"caught {fault}: {'; '.join(problems) if problems else 'NOT CAUGHT'}")
    finally:
        driver.quit()
        shutil.rmtree(work, ignore_errors=True)

    for failure in failures:
        print("FAILED:", failure)
    print("gallery browser test:", "failed" if failures else "passed")
    return 1 if failures else 0


def make_damaged(folder):
    """40 resources of each type of random bytes and lengths, from a fixed
    seed, with words and objects that are not UTF-8."""
    import random
    chance = random.Random(5)
    for type_name in TYPES:
        os.makedirs(os.path.join(folder, type_name))
        for number in range(40):
            size = chance.choice([0, 1, 2, 5, 17, 100, 1000, 5000])
            with open(os.path.join(folder, type_name, f"{type_name}.{number}"), "wb") as f:
                f.write(bytes(chance.getrandbits(8) for _ in range(size)))
    with open(os.path.join(folder, "WORDS.TXT"), "wb") as f:
        f.write(bytes(range(256)) * 3)
    with open(os.path.join(folder, "OBJECT.NEW"), "wb") as f:
        f.write(b"\xff\xfe<&>")
    age_resources(folder)


def truncate(path, size):
    with open(path, "r+b") as f:
        f.truncate(size)


def drop_manifest_entry(path):
    with open(path, encoding="utf-8") as f:
        manifest = json.load(f)
    manifest["resources"].pop(1)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(manifest, f)


if __name__ == "__main__":
    sys.exit(main())
