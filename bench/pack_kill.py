#!/usr/bin/env python3
"""kro-pack stopped at random moments, as a careful user would try it.

On the benchmark's large game (1,000 resources over six volumes), packed in
place over the game it came from, as the README's modding loop does: each
run starts kro-pack, sends it SIGKILL, SIGINT or SIGTERM (in turn) after a
random delay within the time a whole pack takes, then runs kro -w in the
folder, the next run, which finishes or undoes a switch that was stopped.
The folder's game files, hidden ones too, must then be those of the old
game or of the new one, byte for byte. Then readers: kro -a started just
after an in-place kro-pack, which must read the new game whole.

    python3 bench/pack_kill.py BUILD [RUNS] [READERS]

BUILD holds kro, kro-pack and kro_game_bench (build-bench after
bash bench/run.sh, or cmake --build --preset bench). RUNS defaults to 300,
READERS to 40. Prints the counts, and ends with status 1 when a run left a
game that is neither.
"""
import hashlib
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def game_files(folder):
    """The game's files at the top of folder (hidden ones too) and their hashes."""
    found = {}
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if os.path.isdir(path) or name in ("OBJECT.NEW", "WORDS.TXT"):
            continue
        with open(path, "rb") as f:
            found[name] = hashlib.sha256(f.read()).hexdigest()
    return found


def layout_files(folder):
    found = {}
    for kind in ("LOGIC", "PICTURE", "VIEW", "SOUND"):
        for name in os.listdir(os.path.join(folder, kind)):
            with open(os.path.join(folder, kind, name), "rb") as f:
                found[kind + "/" + name] = hashlib.sha256(f.read()).hexdigest()
    return found


def run(args, cwd):
    return subprocess.run(args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)


def main():
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    readers = int(sys.argv[3]) if len(sys.argv) > 3 else 40
    kro, kro_pack = os.path.join(build, "kro"), os.path.join(build, "kro-pack")
    work = tempfile.mkdtemp(prefix="kro-pack-kill-")
    try:
        base = os.path.join(work, "base")
        subprocess.run([os.path.join(build, "kro_game_bench"), "--write-game", base], check=True)
        run([kro, "-a"], base)
        # The old game as kro-pack writes it, so that a pack of the old
        # layout (a reader that came first rewrote it) gives it again.
        if run([kro_pack], base).returncode != 0:
            sys.exit("kro-pack failed on the old layout")
        old_game = game_files(base)
        # The change: logic 0 takes logic 1's bytes, so that every record
        # after it moves and every volume and the directory change.
        shutil.copyfile(os.path.join(base, "LOGIC", "LOGIC.1"), os.path.join(base, "LOGIC", "LOGIC.0"))
        new = os.path.join(work, "new")
        shutil.copytree(base, new)
        started = time.monotonic()
        if run([kro_pack], new).returncode != 0:
            sys.exit("kro-pack failed on the new layout")
        whole = time.monotonic() - started
        new_game = game_files(new)
        new_layout = layout_files(new)
        if new_game == old_game:
            sys.exit("the change did not change the game")

        counts = {"old": 0, "new": 0, "mixed": 0, "finished": 0, "undone": 0}
        signals = [signal.SIGKILL, signal.SIGINT, signal.SIGTERM]
        per_signal = {s: {"runs": 0, "mixed": 0} for s in signals}
        draw = random.Random(32)
        folder = os.path.join(work, "run")
        for n in range(runs):
            shutil.rmtree(folder, ignore_errors=True)
            shutil.copytree(base, folder)
            sig = signals[n % len(signals)]
            pack = subprocess.Popen([kro_pack], cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(draw.uniform(0, whole * 1.2))
            try:
                pack.send_signal(sig)
            except ProcessLookupError:
                pass
            pack.wait()
            nxt = run([kro, "-w"], folder)
            said = nxt.stderr.decode(errors="replace")
            counts["finished"] += "finished the switch" in said
            counts["undone"] += "undid the switch" in said
            game = game_files(folder)
            kind = "old" if game == old_game else "new" if game == new_game else "mixed"
            counts[kind] += 1
            per_signal[sig]["runs"] += 1
            per_signal[sig]["mixed"] += kind == "mixed"
        print(f"random stops: {runs} runs of kro-pack in place on the large game (a whole pack {whole * 1e3:.0f} ms),"
              f" stopped after 0 to {whole * 1.2e3:.0f} ms")
        for sig in signals:
            print(f"  {signal.Signals(sig).name}: {per_signal[sig]['runs']} runs, "
                  f"{per_signal[sig]['mixed']} games neither old nor new")
        print(f"  after the next run: {counts['old']} old games, {counts['new']} new, {counts['mixed']} mixed; "
              f"the next run finished {counts['finished']} stopped switches and undid {counts['undone']}")

        bad_reads = 0
        for n in range(readers):
            shutil.rmtree(folder, ignore_errors=True)
            shutil.copytree(base, folder)
            pack = subprocess.Popen([kro_pack], cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(draw.uniform(0, whole * 0.5))
            reader = run([kro, "-a"], folder)
            pack.wait()
            # kro -a ran before the pack (the old game, then packed again:
            # the old layout's game) or after it (the new game): either way
            # whole, without a warning.
            out = reader.stdout.decode(errors="replace")
            game = game_files(folder)
            whole_read = (game == new_game and layout_files(folder) == new_layout) or game == old_game
            if "Warning" in out or reader.returncode != 0 or not whole_read:
                bad_reads += 1
        print(f"readers: {readers} runs of kro -a just after an in-place kro-pack, {bad_reads} read a mix or warned")
        return 1 if counts["mixed"] or bad_reads else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
