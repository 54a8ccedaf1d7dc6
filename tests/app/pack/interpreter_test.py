#!/usr/bin/python3
"""The demo game played in a real AGI interpreter: Debian's ScummVM, under
Xvfb, its keys sent with xdotool, its screen read back with ImageMagick's
import.

  interpreter_test.py KRO KRO_RENDER KRO_PACK DEMO_DIR [--screenshot PNG]

kro -a takes a copy of the demo apart, kro-pack puts it back together in a
fresh folder (the same game, byte for byte), and kro-render -p -n draws the
pictures of its two rooms. ScummVM then runs the packed game with its own
configuration and save folders in a temporary folder and no sound device.
Each screenshot is compared with kro-render's pictures in the picture area:
the interpreter draws each logical pixel 4 x 2, its palette is the 6-bit one
scaled up, and configure.screen may move the picture, so the picture's rows
are found, not assumed, and colours match within a small tolerance. Then:

1. after the start, room 1 with the welcome message over it (a message box:
   a large, mostly white rectangle of differences, the rest of the room as
   drawn); Enter dismisses it;
2. room 1 as kro-render draws it, but for the player's character: a small
   patch of differences, the size of one cel;
3. "look" and Enter: a message box again, not a changed room;
4. "open door" and Enter: a message box, then room 1 with its doorway drawn
   dark where the picture has the closed door;
5. the right arrow held: room 2's picture, polled once a second for up to
   half a minute (the player walks about 17 logical pixels a second);
6. the left arrow held: room 1 again, its door still open (a flag keeps
   it);
7. the same layout packed as a version-2 game (kro-pack -2, KRO_TEXT_KEY
   set to the key of Sierra's interpreters): the welcome message over room
   1 as the version-3 game shows it, pixel for pixel but the cursor, then
   room 1 with the player;
8. room 1's picture made again from its PNG by kro-render -c and packed:
   the welcome message over room 1 as before.

Exits 77 (skipped) with one line when scummvm, Xvfb, xdotool, ImageMagick or
python3-pil are missing; scripts/deps.sh test installs them.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

try:
    import mido
    import numpy
    from PIL import Image
except ImportError as missing_module:
    print(f"skipped: {missing_module} (bash scripts/deps.sh test installs python3-pil, python3-mido and "
          "python3-numpy)")
    sys.exit(77)

SCALE_X, SCALE_Y = 4, 2
WIDTH, HEIGHT = 160, 168
COMPARED_ROWS = 160  # the input line may cover the picture's last 8 rows
TOLERANCE = 12  # per channel: the palette is 6 bits a channel scaled up
POLL_SECONDS = 30


def tool(name):
    return shutil.which(name) or shutil.which(name, path="/usr/games:/usr/bin:/usr/local/bin")


def run(args, cwd=None, env=None):
    result = subprocess.run(args, cwd=cwd, capture_output=True, text=True, env=env)
    if result.returncode != 0:
        sys.exit(f"FAILED: {' '.join(args)} ended with {result.returncode}: {result.stdout}{result.stderr}")
    return result


def load_rgb(path):
    with Image.open(path) as image:
        return image.convert("RGB")


def near(a, b):
    return abs(a[0] - b[0]) <= TOLERANCE and abs(a[1] - b[1]) <= TOLERANCE and abs(a[2] - b[2]) <= TOLERANCE


class Screen:
    """Xvfb and ScummVM on a display of their own."""

    def __init__(self, game, work, audio=None):
        self.work = work
        self.display = None
        for number in range(90, 140):
            if not os.path.exists(f"/tmp/.X{number}-lock"):
                self.display = f":{number}"
                break
        if self.display is None:
            sys.exit("FAILED: no free X display number")
        self.xvfb = subprocess.Popen([tool("Xvfb"), self.display, "-screen", "0", "800x600x24", "-nolisten", "tcp"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Sound goes nowhere, or, with audio, into that file as SDL's disk
        # driver writes it: 16-bit samples at 44,100 a second.
        self.env = dict(os.environ, DISPLAY=self.display, SDL_AUDIODRIVER="dummy", HOME=work)
        if audio:
            self.env.update(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=audio)
        for _ in range(50):
            if subprocess.run(["xdotool", "getmouselocation"], env=self.env, capture_output=True).returncode == 0:
                break
            time.sleep(0.1)
        os.makedirs(os.path.join(work, "saves"), exist_ok=True)
        self.log = open(os.path.join(work, "scummvm.log"), "w")
        self.scummvm = subprocess.Popen(
            [tool("scummvm"), "--config=" + os.path.join(work, "scummvm.ini"),
             "--savepath=" + os.path.join(work, "saves"), "--path=" + game, "--output-rate=44100", "--auto-detect"],
            env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
        # The pointer out of the way of the picture.
        subprocess.run(["xdotool", "mousemove", "799", "599"], env=self.env)
        self.window = None

    def find_window(self):
        """The interpreter's window: where it lies on the screen, and its
        size (with no window manager, there is no frame around it)."""
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--class", "scummvm"],
                               env=self.env, capture_output=True, text=True, timeout=POLL_SECONDS)
        window = found.stdout.split()[0]
        facts = subprocess.run(["xwininfo", "-id", window], env=self.env, capture_output=True, text=True).stdout
        value = {}
        for line in facts.splitlines():
            key, _, number = line.strip().partition(":")
            if key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                value[key] = int(number)
        self.window = (value["Absolute upper-left X"], value["Absolute upper-left Y"],
                       value["Width"], value["Height"])
        # The interpreter draws its own mouse cursor where the pointer is:
        # in the window's last row, below the picture.
        x, y, width, height = self.window
        subprocess.run(["xdotool", "mousemove", str(x + width - 2), str(y + height - 1)], env=self.env)

    def shot(self):
        """The interpreter's window as it shows now."""
        if self.window is None:
            self.find_window()
        path = os.path.join(self.work, "shot.png")
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True, capture_output=True)
        x, y, width, height = self.window
        return load_rgb(path).crop((x, y, x + width, y + height))

    def keys(self, *args):
        subprocess.run(["xdotool"] + list(args), env=self.env, check=True)

    def close(self):
        for process in (self.scummvm, self.xvfb):
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
        self.log.close()


def logical(shot, top):
    """The screenshot's picture area from row top, one pixel per logical
    pixel (the middle of each 4 x 2 block)."""
    pixels = shot.load()
    return [[pixels[x * SCALE_X + SCALE_X // 2, top + y * SCALE_Y + SCALE_Y // 2] for x in range(WIDTH)]
            for y in range(COMPARED_ROWS)]


def differences(shot, top, picture):
    seen = logical(shot, top)
    drawn = picture.load()
    return [(x, y) for y in range(COMPARED_ROWS) for x in range(WIDTH) if not near(seen[y][x], drawn[x, y])]


def find_top(shot, picture):
    """The screen row where the picture starts: the one whose picture area
    matches the picture best, over every row it could start at."""
    best = None
    drawn = picture.load()
    pixels = shot.load()
    for top in range(0, shot.height - HEIGHT * SCALE_Y + 1):
        # A quick look at every 8th logical pixel first.
        misses = 0
        for y in range(0, COMPARED_ROWS, 4):
            for x in range(0, WIDTH, 8):
                if not near(pixels[x * SCALE_X + 2, top + y * SCALE_Y + 1], drawn[x, y]):
                    misses += 1
        if best is None or misses < best[0]:
            best = (misses, top)
    return best[1]


def same_screen(a, b):
    """Two screenshots of the interpreter's window alike but for a few
    pixels (the blinking cursor of the input line)."""
    if a.size != b.size:
        return False, f"windows of {a.size} and {b.size}"
    pa, pb = a.load(), b.load()
    differing = sum(1 for y in range(a.height) for x in range(a.width) if not near(pa[x, y], pb[x, y]))
    return differing <= a.width * a.height // 200, f"{differing} of {a.width * a.height} pixels differ"


def box(diffs):
    if not diffs:
        return (0, 0, 0, 0)
    xs = [x for x, _ in diffs]
    ys = [y for _, y in diffs]
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1)


def describe(diffs):
    left, top, right, bottom = box(diffs)
    text = f"{len(diffs)} differing pixels in {right - left} x {bottom - top} at ({left}, {top})"
    if os.environ.get("KRO_DEBUG"):
        text += " " + str(sorted(diffs, key=lambda d: (d[1], d[0]))[:40])
    return text


def is_player(diffs):
    """The picture as drawn but for one small figure on it."""
    left, top, right, bottom = box(diffs)
    return 10 <= len(diffs) <= 7 * 13 and right - left <= 9 and bottom - top <= 15


def is_message_box(shot, top, diffs):
    """A message box: differences that stay inside one large rectangle short
    of the whole room (the rest of the room as drawn), mostly white."""
    left, box_top, right, bottom = box(diffs)
    width, height = right - left, bottom - box_top
    if width < 60 or height < 12 or width >= WIDTH or width * height >= 0.6 * WIDTH * COMPARED_ROWS:
        return False
    seen = logical(shot, top)
    white = sum(1 for x, y in diffs if min(seen[y][x]) >= 240)
    return white >= 0.5 * len(diffs)


# Where the open door's view is drawn into room 1, in logical pixels, and
# the dark doorway inside it, right of the leaf that stands at its left.
DOOR_VIEW = (71, 56, 90, 100)
DOORWAY = (75, 58, 90, 100)


def room_with_open_door(top, room1):
    """Room 1 as drawn but for the player and its doorway, dark."""
    def test(shot):
        diffs = differences(shot, top, room1)
        view_left, view_top, view_right, view_bottom = DOOR_VIEW
        outside = [(x, y) for x, y in diffs
                   if not (view_left <= x < view_right and view_top <= y < view_bottom)]
        left, upper, right, lower = DOORWAY
        seen = logical(shot, top)
        dark = sum(1 for x in range(left, right) for y in range(upper, lower) if max(seen[y][x]) <= 16)
        area = (right - left) * (lower - upper)
        return (dark >= 0.95 * area and is_player(outside),
                f"{dark} of the doorway's {area} pixels dark; outside it " + describe(outside))
    return test


def poll(screen, what, test):
    """Screenshots once a second until test(shot) holds, for up to
    POLL_SECONDS; fails with what the last one showed."""
    deadline = time.time() + POLL_SECONDS
    last = ""
    while True:
        shot = screen.shot()
        ok, last = test(shot)
        if ok:
            return shot
        if time.time() > deadline:
            raise AssertionError(f"{what}: not seen in {POLL_SECONDS} s; the last screenshot showed {last}")
        time.sleep(1)


def main():
    parser = argparse.ArgumentParser(description="The demo game played in ScummVM.")
    for name in ("kro", "kro_render", "kro_pack", "demo_dir"):
        parser.add_argument(name, type=os.path.abspath)
    parser.add_argument("--screenshot", type=os.path.abspath, help="where to keep room 1's screenshot")
    args = parser.parse_args()
    kro, render, pack, demo, screenshot = args.kro, args.kro_render, args.kro_pack, args.demo_dir, args.screenshot
    missing = [name for name in ("scummvm", "Xvfb", "xdotool", "import") if tool(name) is None]
    if missing:
        print(f"skipped: {', '.join(missing)} missing (bash scripts/deps.sh test installs scummvm, xvfb, xdotool "
              "and imagemagick)")
        return 77

    work = tempfile.mkdtemp(prefix="kro-interpreter-")
    screen = None
    try:
        layout = os.path.join(work, "layout")
        game = os.path.join(work, "game")
        shutil.copytree(demo, layout)
        os.makedirs(game)
        run([kro, "-a"], cwd=layout)
        run([pack, "-s", "DEMO", "-o", game, layout])
        for name in os.listdir(demo):
            with open(os.path.join(demo, name), "rb") as a, open(os.path.join(game, name), "rb") as b:
                if a.read() != b.read():
                    raise AssertionError(f"{name}: packed again, not the same bytes")
        run([render, "-p", "-n", "PICTURE/PICTURE.1", "PICTURE/PICTURE.2"], cwd=layout)
        room1 = load_rgb(os.path.join(layout, "PICTURE/PICTURE.1.vis.png"))
        room2 = load_rgb(os.path.join(layout, "PICTURE/PICTURE.2.vis.png"))

        screen = Screen(game, os.path.join(work, "home"))
        found = {}

        def welcome(shot):
            top = find_top(shot, room1)
            diffs = differences(shot, top, room1)
            found["top"] = top
            return is_message_box(shot, top, diffs), f"from row {top}: " + describe(diffs)

        shot = poll(screen, "room 1 with the welcome message", welcome)
        welcome_shot = shot
        top = found["top"]
        print(f"the picture starts at screen row {top}; the welcome message shows")
        screen.keys("key", "Return")

        def room_with_player(picture):
            def test(shot):
                diffs = differences(shot, top, picture)
                return is_player(diffs), describe(diffs)
            return test

        shot = poll(screen, "room 1 with the player on it", room_with_player(room1))
        print("room 1 as kro-render draws it, with the player: " + describe(differences(shot, top, room1)))
        player_shot = shot
        if screenshot:
            shot.save(screenshot)

        screen.keys("type", "--delay", "60", "look")
        screen.keys("key", "Return")
        poll(screen, "the answer to look, in a message box",
             lambda shot: (is_message_box(shot, top, differences(shot, top, room1)),
                           describe(differences(shot, top, room1))))
        print("look: a message box over room 1")
        screen.keys("key", "Return")

        # "open door": its answer in a box, then the doorway drawn into the
        # room, dark where kro-render's picture has the closed door.
        screen.keys("type", "--delay", "60", "open door")
        screen.keys("key", "Return")
        poll(screen, "the answer to open door, in a message box",
             lambda shot: (is_message_box(shot, top, differences(shot, top, room1)),
                           describe(differences(shot, top, room1))))
        screen.keys("key", "Return")
        poll(screen, "room 1 with its door open", room_with_open_door(top, room1))
        print("open door: the doorway drawn into room 1")

        screen.keys("keydown", "Right")
        try:
            shot = poll(screen, "room 2, walking right", room_with_player(room2))
        finally:
            screen.keys("keyup", "Right")
        print("room 2 as kro-render draws it, with the player: " + describe(differences(shot, top, room2)))

        # Back at the left edge: room 1, its door still open.
        screen.keys("keydown", "Left")
        try:
            poll(screen, "room 1 again, its door still open", room_with_open_door(top, room1))
        finally:
            screen.keys("keyup", "Left")
        print("back in room 1: the door is still open")

        # The same demo packed as a version-2 game, its messages and OBJECT
        # enciphered with the key of Sierra's interpreters: its first room
        # as kro-render draws it, and the welcome message the same, pixel
        # for pixel, as the version-3 game shows it (deciphered with another
        # key, its text would be other characters).
        def replay(name, pack_args, source, what, env=None):
            """The layout in source packed into a game of its own and played
            in a new interpreter: its welcome message over room 1 as the
            version-3 game showed it."""
            screen.close()
            game = os.path.join(work, name)
            os.makedirs(game)
            run([pack] + pack_args + ["-o", game, source], env=env)
            played = Screen(game, os.path.join(work, "home-" + name))
            try:
                shot = poll(played, f"{what}: room 1 with the welcome message", welcome)
                alike, how = same_screen(shot, welcome_shot)
                if not alike:
                    raise AssertionError(f"{what}: the welcome message over room 1 is not the version-3 game's: {how}")
            except AssertionError:
                played.close()
                raise
            print(f"{what}: room 1 with the welcome message as the version-3 game shows it ({how})")
            return played

        screen = replay("game2", ["-2"], layout, "version 2", env=dict(os.environ, KRO_TEXT_KEY="Avis Durgan"))
        screen.keys("key", "Return")
        poll(screen, "version 2: room 1 with the player on it", room_with_player(room1))
        print("version 2: room 1 as kro-render draws it, with the player")

        # Room 1's picture made again from its PNG (kro-render -c), packed:
        # the room shows as before.
        imported = os.path.join(work, "imported")
        shutil.copytree(layout, imported)
        os.remove(os.path.join(imported, "PICTURE", "PICTURE.1"))
        run([render, "-c", "PICTURE/PICTURE.1.vis.png"], cwd=imported)
        screen = replay("game3", ["-s", "DEMO"], imported, "imported picture")

        # The same drawing with dots of another colour on it, which the
        # import plots with the smallest pen: the room shows with them.
        dotted = os.path.join(work, "dotted")
        shutil.copytree(layout, dotted)
        drawing = os.path.join(dotted, "PICTURE", "PICTURE.1.vis.png")
        edited = load_rgb(drawing)
        pixels = edited.load()
        for x, y in ((12, 8), (20, 14), (31, 9), (140, 10), (150, 24), (8, 60), (152, 70)):
            pixels[x, y] = (0xFF, 0xFF, 0x55) if pixels[x, y] != (0xFF, 0xFF, 0x55) else (0xAA, 0x00, 0xAA)
        edited.save(drawing)
        os.remove(os.path.join(dotted, "PICTURE", "PICTURE.1"))
        run([render, "-c", "PICTURE/PICTURE.1.vis.png"], cwd=dotted)
        run([render, "-l", "PICTURE/PICTURE.1"], cwd=dotted)
        with open(os.path.join(dotted, "PICTURE", "PICTURE.1.txt")) as listing:
            if "\nplot " not in listing.read():
                raise AssertionError("the dotted room's picture plots no dot")
        screen.close()
        game = os.path.join(work, "game4")
        os.makedirs(game)
        run([pack, "-s", "DEMO", "-o", game, dotted])
        screen = Screen(game, os.path.join(work, "home-game4"))

        def dotted_welcome(shot):
            diffs = differences(shot, top, edited)
            return is_message_box(shot, top, diffs), describe(diffs)
        poll(screen, "dotted picture: room 1 with the welcome message", dotted_welcome)
        screen.keys("key", "Return")
        shot = poll(screen, "dotted picture: room 1 with the player on it", room_with_player(edited))
        print("dotted picture: room 1 with its dots, plotted, as drawn: " + describe(differences(shot, top, edited)))

        # The player recoloured in its view's listing (kro-render -l, the
        # rows' red made green, kro-render -c): it walks in green.
        def player_colours(shot):
            diffs = differences(shot, top, room1)
            seen = logical(shot, top)
            red = sum(1 for x, y in diffs if near(seen[y][x], (0xAA, 0x00, 0x00)))
            green = sum(1 for x, y in diffs if near(seen[y][x], (0x00, 0xAA, 0x00)))
            return diffs, red, green
        _, red, green = player_colours(player_shot)
        if red < 5 or green > 0:
            raise AssertionError(f"the demo's player shows {red} red and {green} green pixels: not the player known")
        recoloured = os.path.join(work, "recoloured")
        shutil.copytree(layout, recoloured)
        run([render, "-l", "VIEW/VIEW.0"], cwd=recoloured)
        listing_path = os.path.join(recoloured, "VIEW", "VIEW.0.txt")
        with open(listing_path) as listing:
            lines = listing.read().split("\n")
        row_characters = set("0123456789ABCDEF.'|")
        lines = [line.replace("4", "2") if line and set(line) <= row_characters else line for line in lines]
        with open(listing_path, "w") as listing:
            listing.write("\n".join(lines))
        run([render, "-c", "VIEW/VIEW.0.txt"], cwd=recoloured)
        screen.close()
        game = os.path.join(work, "game5")
        os.makedirs(game)
        run([pack, "-s", "DEMO", "-o", game, recoloured])
        screen = Screen(game, os.path.join(work, "home-game5"))
        poll(screen, "recoloured player: room 1 with the welcome message", welcome)
        screen.keys("key", "Return")

        def green_player(shot):
            diffs, red, green = player_colours(shot)
            return is_player(diffs) and red == 0 and green >= 5, f"{describe(diffs)}; {red} red, {green} green"
        shot = poll(screen, "recoloured player: room 1 with the player in green", green_player)
        print("recoloured player: " + green_player(shot)[1])

        # The door's sound made from a MIDI file that python3-mido writes
        # (A4 for a second, then E5): packed and played, the interpreter's
        # sound, as SDL's disk driver keeps it, has those pitches.
        tuned = os.path.join(work, "tuned")
        shutil.copytree(layout, tuned)
        song = mido.MidiFile(type=1, ticks_per_beat=480)
        track = mido.MidiTrack()
        track.append(mido.MetaMessage("set_tempo", tempo=1000000, time=0))
        for key in (69, 76):
            track.append(mido.Message("note_on", note=key, velocity=127, time=0))
            track.append(mido.Message("note_off", note=key, velocity=0, time=480))
        song.tracks.append(track)
        song.save(os.path.join(tuned, "SOUND", "SOUND.1.mid"))
        os.remove(os.path.join(tuned, "SOUND", "SOUND.1"))
        run([render, "-c", "SOUND/SOUND.1.mid"], cwd=tuned)
        screen.close()
        game = os.path.join(work, "game6")
        os.makedirs(game)
        run([pack, "-s", "DEMO", "-o", game, tuned])
        audio = os.path.join(work, "audio.raw")
        screen = Screen(game, os.path.join(work, "home-game6"), audio=audio)
        poll(screen, "tuned door: room 1 with the welcome message", welcome)
        screen.keys("key", "Return")
        poll(screen, "tuned door: room 1 with the player on it", room_with_player(room1))
        screen.keys("type", "--delay", "60", "open door")
        screen.keys("key", "Return")
        deadline = time.time() + POLL_SECONDS
        pitches = None
        while time.time() < deadline and pitches is None:
            time.sleep(1)
            with open(audio, "rb") as recorded:
                data = recorded.read()
            left = numpy.frombuffer(data[:len(data) // 4 * 4], dtype="<i2").astype(float)[0::2]
            sounding = numpy.nonzero(numpy.abs(left) > 100)[0]
            # Both notes and some silence after them: 16-bit stereo at 44,100.
            if len(sounding) and len(left) > sounding[0] + 44100 * 2.2:
                start = sounding[0]
                pitches = []
                for offset in (0.2, 1.2):
                    part = left[start + int(offset * 44100):start + int((offset + 0.6) * 44100)]
                    spectrum = numpy.abs(numpy.fft.rfft(part * numpy.hanning(len(part))))
                    pitches.append(numpy.fft.rfftfreq(len(part), 1 / 44100)[int(numpy.argmax(spectrum[1:])) + 1])
        expected = (111860 / 254, 111860 / 170)
        if pitches is None or any(abs(p - e) > 4 for p, e in zip(pitches, expected)):
            raise AssertionError(f"the tuned door's sound: {pitches} Hz, not {expected}")
        print("tuned door: the MIDI file's notes sound at %.1f and %.1f Hz (%.1f and %.1f expected)"
              % (pitches[0], pitches[1], expected[0], expected[1]))
    except AssertionError as failure:
        print(f"FAILED: {failure}")
        return 1
    finally:
        if screen:
            screen.close()
        shutil.rmtree(work, ignore_errors=True)
    print("the demo plays in ScummVM")
    return 0


if __name__ == "__main__":
    sys.exit(main())
