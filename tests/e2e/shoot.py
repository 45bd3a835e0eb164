#!/usr/bin/python3
"""Takes the README's screenshots of the real program on a virtual display.

Run by scripts/screenshots:  shoot.py PROGRAM WORKDIR STATION_SCRIPT OUTDIR

The program plays the shipped radio list's first entries (pointed at a local
test station) with a title showing, and each face is grabbed from the
screen: the full window, each settings page (the DIRECTORY page after a
search of the tests' fake directory), the compact bar.
"""
import os
import shutil
import subprocess
import sys
import time

import pyatspi

import drive


def grab(o, path):
    e = o.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", "--sync", "1279", "1023"], check=True)  # no pointer in the picture
    time.sleep(0.3)
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "x11grab", "-video_size",
                    f"{e.width}x{e.height}", "-i", f"{os.environ['DISPLAY']}+{e.x},{e.y}",
                    "-frames:v", "1", path], check=True)
    print(f"screenshots: {path}", flush=True)


def main():
    drive.configure(*sys.argv[1:4])
    out = sys.argv[4]
    repo = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    os.makedirs(os.path.join(drive.APP_DIR, "data"))
    os.chmod(drive.WORK, 0o711)
    urls = drive.station("start", "--port", str(drive.free_port()), "--mounts", "demo,demo-utf8", "--format", "mp3")
    try:
        drive.set_title("demo", "Kestrova Demo Band - Sine Waves at Dawn")
        # The shipped radio list, its demo entries on this station.
        with open(os.path.join(repo, "data", "alllist.ini"), encoding="utf-8-sig") as f:
            rows = f.read().splitlines()
        rows[0] = rows[0].split(";")[0] + ";" + urls[0]
        rows[1] = ";".join([rows[1].split(";")[0], urls[1]] + rows[1].split(";")[2:])
        with open(os.path.join(drive.APP_DIR, "data", "alllist.ini"), "w", encoding="utf-8-sig", newline="") as f:
            f.write("\r\n".join(rows) + "\r\n")
        shutil.copytree(os.path.join(repo, "data", "zuno list"), os.path.join(drive.APP_DIR, "data", "zuno list"))
        # Two scheduled recordings for the SCHEDULE page.
        name = rows[0].split(";")[0]
        with open(os.path.join(drive.APP_DIR, "data", "schedule.ini"), "w", encoding="utf-8-sig", newline="") as f:
            f.write("mon,wed,fri;07:00;60;group;%s;%s\r\n2030-12-31;22:00;150;stream;%s;%s\r\n"
                    % (name, urls[0], name, urls[0]))

        # The DIRECTORY page searches the fake directory of the tests.
        directory = subprocess.Popen([sys.executable, os.path.join(repo, "tests", "directory", "fake_directory.py"),
                                      "--stream", urls[0]], stdout=subprocess.PIPE, text=True)
        os.environ["KESTROVA_DIRECTORY_URL"] = "http://127.0.0.1:%s" % directory.stdout.readline().split()[1]
        p = drive.Program()
        try:
            p.click(rows[0].split(";")[0], double=True)
            drive.require(drive.wait_for(lambda: p.text_of("Track title") == "Kestrova Demo Band - Sine Waves at Dawn",
                                         20), "the demo station plays")
            time.sleep(2)  # the meters swing
            window = p.app.getChildAtIndex(0)
            grab(window, os.path.join(out, "full-window.png"))
            p.click("Settings")
            for page in ("OTHER SETTING", "LIST SETTING", "NET SETTING", "REKLAMA", "SCHEDULE", "ABOUT"):
                p.click(page, role=pyatspi.ROLE_PAGE_TAB)
                time.sleep(0.5)
                grab(window, os.path.join(out, "settings-" + page.split()[0].lower() + ".png"))
            p.click("DIRECTORY", role=pyatspi.ROLE_PAGE_TAB)
            p.click("Directory name")
            drive.type_text("jazz")
            drive.key("Return")
            drive.require(drive.wait_for(lambda: (p.find("Directory results").childCount or 0) > 10, 20),
                          "the directory search answers")
            p.click("Directory results")
            time.sleep(0.5)
            grab(window, os.path.join(out, "directory.png"))
            p.click("Settings")
            p.click("Compact bar")
            time.sleep(1)
            grab(p.app.getChildAtIndex(0), os.path.join(out, "compact-bar.png"))
            p.click("Full window")
            time.sleep(0.5)
            p.close()
        finally:
            p.kill()
            directory.kill()
            directory.wait()
    finally:
        subprocess.run([drive.STATION, "stop", "--dir", drive.STATION_DIR], capture_output=True)
    return 1 if drive.failures else 0


if __name__ == "__main__":
    sys.exit(main())
