#!/usr/bin/python3
"""Drives the real Kestrova program from outside, as a user would.

Run by run-e2e on a private display and session bus:
    drive.py PROGRAM WORKDIR STATION_SCRIPT

The program runs on a fresh application folder whose radio list holds two
stations of a local test station. Controls are found through the
accessibility interface by their captions and names; clicks and typing go
through the window system (xdotool). Every check reads what a user could see:
the window's texts and lamps, and the files in the application folder.
"""
import glob
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import time

import pyatspi

PROGRAM = WORK = STATION = APP_DIR = STATION_DIR = None
failures = []


def configure(program, work, station_script):
    """The program to run, the folder to work in, the station script."""
    global PROGRAM, WORK, STATION, APP_DIR, STATION_DIR
    PROGRAM, WORK, STATION = program, work, station_script
    APP_DIR = os.path.join(WORK, "app")
    STATION_DIR = os.path.join(WORK, "station")


def log(text):
    print(f"e2e: {text}", flush=True)


def check(ok, what):
    log(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures.append(what)
    return ok


class Stop(Exception):
    """A step that later steps depend on failed."""


def require(ok, what):
    if not check(ok, what):
        raise Stop(what)


def wait_for(predicate, timeout, step=0.25):
    end = time.monotonic() + timeout
    while True:
        try:
            value = predicate()
        except Exception:  # the tree changes under us while the window works
            value = None
        if value:
            return value
        if time.monotonic() > end:
            return None
        time.sleep(step)


# --- the local station ------------------------------------------------------

def station(*args):
    out = subprocess.run([STATION, *args, "--dir", STATION_DIR], capture_output=True, text=True, timeout=120)
    if out.returncode != 0:
        raise Stop(f"station {' '.join(args)}: {out.stderr.strip()}")
    return out.stdout.split()


def set_title(mount, text):
    """Sets a mount's title now; returns the moment it was set."""
    station("title", "--mount", mount, text)
    return time.monotonic()


# --- the program ------------------------------------------------------------

class Program:
    def __init__(self):
        self.log = open(os.path.join(WORK, "program.log"), "a")
        self.proc = subprocess.Popen([PROGRAM, "--appdir", APP_DIR], stdout=self.log, stderr=self.log)
        self.known = {}
        self.app = wait_for(self._find_app, 30)
        require(self.app is not None, "the program's window shows on the accessibility bus")
        require(wait_for(lambda: self.find("Radio list"), 20) is not None, "the radio list shows")

    def _find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name.lower() == "kestrova":
                try:
                    if app.get_process_id() != self.proc.pid:
                        continue
                except Exception:
                    pass
                return app
        return None

    def find(self, name, showing=True, role=None):
        """The control of that name; with showing, only one the user can see:
        shown, and inside the window (the compact bar's controls of the same
        names stay laid out beyond the full window's edge)."""
        def match(o):
            if o is None or o.name != name:
                return False
            if role is not None and o.getRole() != role:
                return False
            return not showing or o.getState().contains(pyatspi.STATE_SHOWING)
        # Walking the whole tree over the bus is slow: the controls of a name
        # are looked up once and only looked up again when none of them fits.
        for fresh in (False, True):
            if fresh or name not in self.known:
                self.known[name] = pyatspi.findAllDescendants(self.app, lambda o: o is not None and o.name == name)
            try:
                found = [o for o in self.known[name] if match(o) and (not showing or on_screen(o))]
            except Exception:
                found = []
            if found:
                return found[0]
        return None

    def text_of(self, name, showing=True):
        """What a named display shows: its description (labels, title
        displays, lamps), or the text of a field."""
        o = self.find(name, showing)
        if o is None:
            return None
        try:
            return o.queryText().getText(0, -1)
        except NotImplementedError:
            return o.description

    def click(self, name, double=False, role=None):
        o = wait_for(lambda: self.find(name, role=role), 10)
        require(o is not None, f"the control \"{name}\" is there to click")
        click_at(o, double)

    def rows(self, list_name):
        o = self.find(list_name, showing=False)
        if o is None:
            return None
        return [o.getChildAtIndex(i).name for i in range(o.childCount)]

    def dialog_texts(self):
        """The texts of message boxes showing now (their "Ok" button's window)."""
        texts = []
        for o in pyatspi.findAllDescendants(self.app, lambda o: o is not None and o.name == "Ok"
                                            and o.getState().contains(pyatspi.STATE_SHOWING)):
            box = o.parent
            while box is not None and box.getRole() not in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME,
                                                             pyatspi.ROLE_WINDOW):
                box = box.parent
            labels = pyatspi.findAllDescendants(box, lambda x: x is not None and x.getRole() == pyatspi.ROLE_LABEL)
            texts.append(" ".join(x.name for x in labels if x.name))
            click_at(o)
        return texts

    def close(self):
        self.click("Close")
        try:
            code = self.proc.wait(60)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            code = None
        check(code == 0, f"the program ends when its Close button is pressed (exit status {code})")

    def kill(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(30)
            except subprocess.TimeoutExpired:
                self.proc.kill()


def on_screen(o):
    """Whether the middle of the control lies inside its top-level window."""
    top = o
    while top.parent is not None and top.parent.getRole() != pyatspi.ROLE_APPLICATION:
        top = top.parent
    e = o.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    t = top.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    x, y = e.x + e.width // 2, e.y + e.height // 2
    return t.x <= x < t.x + t.width and t.y <= y < t.y + t.height


def click_at(o, double=False):
    e = o.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    x, y = e.x + e.width // 2, e.y + e.height // 2
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], check=True)
    subprocess.run(["xdotool", "click", "--repeat", "2" if double else "1", "--delay", "80", "1"], check=True)
    time.sleep(0.3)


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "50", *keys], check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)


# --- files the user finds ---------------------------------------------------

def duration(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path],
                         capture_output=True, text=True)
    try:
        return float(out.stdout.strip())
    except ValueError:
        return -1.0


def decodes(path):
    out = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "null", "-"],
                         capture_output=True, text=True)
    return out.returncode == 0 and not out.stderr.strip()


def read_lines(path):
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    return data.decode("utf-8", "replace").splitlines()


def tracks(station_name):
    return sorted(os.path.basename(p) for p in glob.glob(os.path.join(APP_DIR, "record track", station_name, "*")))


# --- the run ----------------------------------------------------------------

def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def prepare():
    os.makedirs(os.path.join(APP_DIR, "data", "zuno list"))
    os.chmod(WORK, 0o711)  # icecast runs as another user and must reach its folder
    urls = station("start", "--port", str(free_port()), "--mounts", "one,two", "--format", "mp3")
    require(len(urls) == 2, "the local station serves two stations")
    set_title("one", "E2E Artist - First Song")
    set_title("two", "E2E Artist - Wait Song")
    with open(os.path.join(APP_DIR, "data", "alllist.ini"), "w", newline="") as f:
        f.write(f"E2E One;{urls[0]}\r\nE2E Two;{urls[1]}\r\n")
    with open(os.path.join(APP_DIR, "data", "zuno list", "e2e.m3u"), "w", newline="") as f:
        f.write("#EXTM3U\n#EXTINF:-1,Imported Alpha\nhttp://127.0.0.1:9/alpha\n"
                "#EXTINF:-1,Imported Beta\nhttp://127.0.0.1:9/beta\n")


def first_start():
    """A first start on the fresh folder, closed at once: the settings file it
    writes is then given the options a user would set on its pages."""
    p = Program()
    p.close()
    ini = os.path.join(APP_DIR, "zuno.ini")
    require(os.path.exists(ini), "closing the window writes zuno.ini")
    rows = read_lines(ini)

    def put(key, value, before):
        at = next((i for i, r in enumerate(rows) if r.startswith(key + ";")), None)
        if at is None:
            at = next(i for i, r in enumerate(rows) if r.startswith(before + ";"))
            rows.insert(at, "")
        rows[at] = f"{key};{value}"

    # MP3, the track recorder 1 s after a title change, reconnect after 3 s.
    put("timerwait", "1000", "search")
    put("reconnect", "3", "rekvol")
    put("record", "0", "flaccomp")
    put("recordset", "1", "flaccomp")
    with open(ini, "w", newline="") as f:
        f.write("\r\n".join(rows) + "\r\n")


def shown_title(p, text, timeout=20):
    return wait_for(lambda: p.text_of("Track title") == text, timeout)


def play_and_record(p):
    p.click("E2E One", double=True)
    check(shown_title(p, "E2E Artist - First Song") is not None, "the station plays and its title shows")
    check(wait_for(lambda: p.text_of("Playing station") == "E2E One", 10) is not None, "the station's name shows")
    check(wait_for(lambda: p.find("Playing", showing=False).description == "on", 10) is not None,
          "the playing lamp is lit")

    # RECORD TRACK during a track heard from its beginning keeps that track alone.
    kept_at = set_title("one", "E2E Artist - Kept Song")
    require(shown_title(p, "E2E Artist - Kept Song") is not None, "a new title shows")
    time.sleep(2)
    p.click("RECORD TRACK")
    time.sleep(5)
    kept_for = set_title("one", "E2E Artist - Next Song") - kept_at
    shown_title(p, "E2E Artist - Next Song")
    time.sleep(3)
    set_title("one", "E2E Artist - Skipped Song")
    shown_title(p, "E2E Artist - Skipped Song")
    time.sleep(3)
    kept = os.path.join(APP_DIR, "record track", "E2E One", "E2E Artist - Kept Song.mp3")
    names = [n for n in tracks("E2E One") if n != "E2E Artist - Skipped Song.mp3"]  # that one is still being written
    check(names == ["E2E Artist - Kept Song.mp3"], f"RECORD TRACK keeps exactly that track's file ({names})")
    check(decodes(kept) and abs(duration(kept) - kept_for) <= 1.5,
          f"the kept track decodes and lasts as long as the track played ({duration(kept):.1f} s of {kept_for:.1f} s)")
    check(p.text_of("Tracks recorded", False) == "RECORD TRACK: 1",
          f"the counter says one track recorded ({p.text_of('Tracks recorded', False)})")

    # RECORD GROUP keeps every track until it is pressed again.
    p.click("RECORD GROUP")
    changes = []
    for n in (1, 2, 3):
        time.sleep(4)
        changes.append(set_title("one", f"E2E Artist - Group Song {n}"))
        shown_title(p, f"E2E Artist - Group Song {n}")
    time.sleep(4)
    changes.append(set_title("one", "E2E Artist - After Group"))
    shown_title(p, "E2E Artist - After Group")
    time.sleep(2)
    p.click("RECORD GROUP")
    time.sleep(2)
    for n in (1, 2, 3):
        f = os.path.join(APP_DIR, "record track", "E2E One", f"E2E Artist - Group Song {n}.mp3")
        played = changes[n] - changes[n - 1]
        check(os.path.exists(f) and decodes(f) and abs(duration(f) - played) <= 1.5,
              f"group recording kept Group Song {n} as one playable file ({duration(f):.1f} s of {played:.1f} s)")


def waiting_list(p):
    # Joined in the middle: the title goes on the waiting list and is recorded
    # when the station plays it again.
    p.click("E2E Two", double=True)
    require(shown_title(p, "E2E Artist - Wait Song") is not None, "the second station plays")
    p.click("ADD TO WAITING")
    time.sleep(1)
    p.click("WAITING")
    check(wait_for(lambda: "E2E Artist - Wait Song" in (p.rows("Waiting list") or []), 10) is not None,
          "the title joined in the middle is on the waiting list")
    p.click("RADIO LIST")
    time.sleep(2)
    set_title("two", "E2E Artist - Between")
    shown_title(p, "E2E Artist - Between")
    time.sleep(3)
    again_at = set_title("two", "E2E Artist - Wait Song")
    shown_title(p, "E2E Artist - Wait Song")
    time.sleep(5)
    played = set_title("two", "E2E Artist - After Wait") - again_at
    shown_title(p, "E2E Artist - After Wait")
    time.sleep(3)
    f = os.path.join(APP_DIR, "record track", "E2E Two", "E2E Artist - Wait Song.mp3")
    check(os.path.exists(f) and decodes(f) and abs(duration(f) - played) <= 1.5,
          f"the waiting title was recorded in full when it came again ({tracks('E2E Two')}, {duration(f):.1f} s "
          f"of {played:.1f} s)")
    check(not os.path.exists(os.path.join(APP_DIR, "record track", "E2E Two", "E2E Artist - Between.mp3")),
          "an unmarked track leaves no file")


def stream_recording(p):
    p.click("RECORD STREAM")
    changes = []
    t0 = time.monotonic()
    for n in (1, 2):
        time.sleep(5)
        set_title("two", f"E2E Artist - Stream Song {n}")
        shown_title(p, f"E2E Artist - Stream Song {n}")
        changes.append(time.monotonic() - t0)
    time.sleep(4)
    p.click("RECORD STREAM")
    recorded_for = time.monotonic() - t0
    time.sleep(3)
    audio = glob.glob(os.path.join(APP_DIR, "record stream", "E2E Two", "*.mp3"))
    cues = glob.glob(os.path.join(APP_DIR, "record stream", "E2E Two", "*.cue"))
    if not check(len(audio) == 1 and len(cues) == 1, f"RECORD STREAM leaves one audio file and one CUE sheet "
                                                     f"({os.listdir(os.path.join(APP_DIR, 'record stream')) if os.path.isdir(os.path.join(APP_DIR, 'record stream')) else 'none'})"):
        return
    length = duration(audio[0])
    check(decodes(audio[0]) and abs(length - recorded_for) <= 3,
          f"the stream recording decodes and lasts as long as it ran ({length:.1f} s of {recorded_for:.1f} s)")
    with open(cues[0], "rb") as f:
        sheet = f.read().decode("cp1252")
    titles = re.findall(r'^    TITLE "(.*)"', sheet, re.M)
    index = [int(m) * 60 + int(s) for m, s in re.findall(r"INDEX 01 (\d+):(\d\d):00", sheet)]
    check(os.path.basename(audio[0]) in sheet, "the CUE sheet names the audio file")
    check(titles == ["E2E Artist - After Wait", "E2E Artist - Stream Song 1", "E2E Artist - Stream Song 2"],
          f"the CUE sheet lists the titles heard ({titles})")
    check(len(index) == 3 and index[0] == 0 and all(abs(i - c) <= 2.5 for i, c in zip(index[1:], changes))
          and index[-1] < length,
          f"the CUE sheet's index times fall where the titles changed ({index} against {changes})")


def reconnect(p):
    station("stop-source", "--mount", "two")
    check(wait_for(lambda: p.find("Playing", showing=False).description == "off", 30) is not None,
          "the playing lamp goes out when the station's source stops")
    time.sleep(5)
    station("start-source", "--mount", "two", "E2E Artist - Back Again")
    check(shown_title(p, "E2E Artist - Back Again", 60) is not None,
          "the program reconnects by itself when the source comes back")


def import_playlist(p):
    p.click("Settings")
    p.click("LIST SETTING", role=pyatspi.ROLE_PAGE_TAB)
    p.click("IMPORT PLAYLIST")
    field = wait_for(lambda: pyatspi.findDescendant(
        p.app, lambda o: o is not None and o.getRole() == pyatspi.ROLE_TEXT
        and o.getState().contains(pyatspi.STATE_FOCUSED)), 15)
    require(field is not None, "the open dialog shows with its file name field")
    type_text(os.path.join(APP_DIR, "data", "zuno list", "e2e.m3u"))
    key("Return")
    check(wait_for(lambda: {"Imported Alpha", "Imported Beta"} <= set(p.rows("Radio list") or []), 20) is not None,
          f"the imported playlist's stations show in the radio list ({p.rows('Radio list')})")
    for text in p.dialog_texts():
        log(f"message: {text}")
    p.click("Settings")


def restart_restores():
    before_rows = None
    ini = os.path.join(APP_DIR, "zuno.ini")
    check(os.path.exists(ini), "zuno.ini is there after closing")
    radio = read_lines(os.path.join(APP_DIR, "data", "alllist.ini"))
    check(any(r.startswith("Imported Alpha;") for r in radio), "the radio list file holds the imported stations")
    waiting = read_lines(os.path.join(APP_DIR, "data", "waiting.ini"))
    check(not any("Wait Song" in r for r in waiting), f"the recorded title has left the waiting list file ({waiting})")
    settings = read_lines(ini)
    check("recordset;1" in settings and "timerwait;1000" in settings, "the settings were written back")
    p = Program()
    try:
        rows = p.rows("Radio list") or []
        check(rows[:2] == ["E2E One", "E2E Two"] and "Imported Alpha" in rows,
              f"the next start shows the saved radio list ({rows})")
        check(re.search(r"\b[1-9]\d*\b", p.text_of("Tracks recorded", False) or "") is not None,
              f"the next start shows the saved counters ({p.text_of('Tracks recorded', False)})")
        p.close()
    finally:
        p.kill()
    check(read_lines(ini) == settings, "a start and close without changes writes the same settings")


def main():
    p = None
    try:
        prepare()
        first_start()
        p = Program()
        for step in (play_and_record, waiting_list, stream_recording, reconnect, import_playlist):
            try:
                step(p)
            except Stop:
                pass
            for text in p.dialog_texts():
                check(False, f"no unexpected message ({text})")
        p.close()
        restart_restores()
    except Stop:
        pass
    finally:
        if p is not None:
            p.kill()
        subprocess.run([STATION, "stop", "--dir", STATION_DIR], capture_output=True)
    if failures:
        log(f"{len(failures)} check(s) failed; the program's output is in {WORK}/program.log")
        with open(os.path.join(WORK, "program.log")) as f:
            sys.stdout.write(f.read()[-4000:])
        return 1
    log("all checks passed")
    return 0


if __name__ == "__main__":
    configure(*sys.argv[1:4])
    sys.exit(main())
