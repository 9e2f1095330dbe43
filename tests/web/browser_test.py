"""The page in a real browser: headless chromium driven by selenium, the page
served from the web build by python3 -m http.server on a free local port.

    browser_test.py <web build folder> <case, such as PPauses>

Exits 77 (skipped) with one line when the browser cannot start, and only
then; a case that fails exits 1 with what went wrong.
"""

import shutil
import socket
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.request
from pathlib import Path

SKIP = 77
FLAGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync']
# The briefing panel at 1280 x 720: its title bar and its body.
TITLE_BAR = (205, 241, (0x8C, 0xAE, 0x73))
PANEL_BODY = (210, 390, (0x15, 0x25, 0x29))


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def wait_until(what, condition, seconds=20.0):
    end = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure(f'waited {seconds:.0f} s for {what}')
        time.sleep(0.05)


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


class Page:
    """The served page in one fresh browser profile."""

    def __init__(self, site, driver, port):
        self.site, self.driver, self.port = site, driver, port

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def open(self, query=''):
        self.driver.get(f'http://127.0.0.1:{self.port}/index.html{query}')
        wait_until('the first frames', lambda: (self.js('return window.varnholt ? window.varnholt.frames : 0') or 0) > 3)

    def frames(self):
        return self.js('return window.varnholt.frames')

    def next_frames(self, n=3):
        start = self.frames()
        wait_until(f'{n} more frames', lambda: self.frames() >= start + n)

    def flight(self):
        return self.js('return window.varnholt.flight()')

    def digest(self):
        """A fingerprint of the canvas's pixels."""
        return self.js('''
            const c = document.getElementById('screen');
            const words = new Uint32Array(c.getContext('2d').getImageData(0, 0, c.width, c.height).data.buffer);
            let h = 2166136261;
            for (let i = 0; i < words.length; ++i) h = Math.imul(h ^ words[i], 16777619) >>> 0;
            return h;''')

    def pixel(self, x, y):
        return tuple(self.js(
            "return Array.from(document.getElementById('screen').getContext('2d')"
            ".getImageData(arguments[0], arguments[1], 1, 1).data.slice(0, 3))", x, y))

    def keys(self):
        from selenium.webdriver.common.action_chains import ActionChains
        return ActionChains(self.driver)

    def press(self, key):
        self.keys().key_down(key).key_up(key).perform()
        self.next_frames()

    def hold(self, key, seconds):
        self.keys().key_down(key).pause(seconds).key_up(key).perform()
        self.next_frames()

    def shows_panel(self):
        """The briefing or the completion panel (they look alike but for their text)."""
        return all(self.pixel(x, y) == colour for x, y, colour in (TITLE_BAR, PANEL_BODY))

    def console_errors(self):
        return [entry for entry in self.driver.get_log('browser') if entry['level'] == 'SEVERE']

    def status(self):
        return self.js("return document.getElementById('status').textContent")


def loads_without_console_errors(page):
    page.open()
    page.next_frames(30)
    check(page.console_errors() == [], f'console errors: {page.console_errors()}')
    check(page.status() == '', f'the page says: {page.status()}')
    check(page.js('return window.varnholt.error') == '', 'the flight failed')


def briefing_shows(page):
    page.open()
    check(page.shows_panel(), 'the briefing panel is not in the middle of the picture')
    colours = page.js('''
        const c = document.getElementById('screen');
        const words = new Uint32Array(c.getContext('2d').getImageData(0, 0, c.width, c.height).data.buffer);
        return new Set(words).size;''')
    check(colours > 100, f'the picture has {colours} colours: terrain and sky are not drawn')
    # The flight stands still on the briefing.
    from selenium.webdriver.common.keys import Keys
    before = page.flight()
    page.hold(Keys.SPACE, 0.5)
    page.hold('w', 0.3)
    check(page.flight() == before, f'the flight moved during the briefing: {before} -> {page.flight()}')


def enter_starts_the_flight(page):
    from selenium.webdriver.common.keys import Keys
    page.open()
    ground = page.flight()['altitude']
    page.press(Keys.RETURN)
    check(not page.shows_panel(), 'the briefing is still shown after Enter')
    first = page.digest()
    page.hold(Keys.SPACE, 0.8)
    check(page.flight()['altitude'] > ground, 'Space does not climb after Enter')
    page.hold('w', 0.5)
    check(page.flight()['speed'] > 0, 'W does not fly forward')
    check(page.digest() != first, 'the frames do not change during the flight')


def p_pauses(page):
    from selenium.webdriver.common.keys import Keys
    page.open()
    page.press(Keys.RETURN)
    page.hold(Keys.SPACE, 0.3)
    page.press('p')
    page.next_frames(5)
    paused, state = page.digest(), page.flight()
    time.sleep(0.5)
    page.next_frames(5)
    check(page.digest() == paused, 'the frames change while paused')
    check(page.flight() == state, 'the flight moves while paused')
    page.press('p')
    page.next_frames(5)
    check(page.digest() != paused, 'P again does not go on')


def route_file_is_flown(page):
    """A route of one marker just ahead: climbing to it ends the training."""
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    page.open()
    check(page.flight()['objectives'] == 4, 'the built-in route has four objectives')
    folder = Path(tempfile.mkdtemp())
    try:
        route = folder / 'here.route'
        route.write_text('point, 0, 14\n; Trigger Data BEGINS\nif\nreached, 1\nthen\nadvance, 1\n\n<\n'
                         '; Trigger Data ENDS\n')
        picker = page.driver.find_element(By.ID, 'route-file')
        page.js("arguments[0].style.display = 'block'", picker)
        picker.send_keys(str(route))
        wait_until('the route to be flown', lambda: page.flight()['objectives'] == 1)
    finally:
        shutil.rmtree(folder)
    page.next_frames()
    check(page.shows_panel(), 'a new route starts on the briefing')
    page.press(Keys.RETURN)
    page.keys().key_down(Keys.SPACE).key_down('w').perform()
    wait_until('the training to be completed', lambda: page.flight()['completed'], 10)
    page.keys().key_up(Keys.SPACE).key_up('w').perform()
    page.next_frames()
    check(page.shows_panel(), 'the completion panel is not shown')
    check(page.flight()['objective'] == 1, 'the marker was not confirmed')
    check(page.status() == '', f'the page says: {page.status()}')


def keeps_the_aspect_when_resized(page):
    page.open()
    for width, height in ((900, 900), (1500, 500), (1000, 700)):
        page.driver.set_window_size(width, height)
        def fitted():
            box = page.js('''
                const c = document.getElementById('screen').getBoundingClientRect();
                const s = document.getElementById('stage').getBoundingClientRect();
                return [c.left - s.left, c.top - s.top, c.width, c.height, s.width, s.height];''')
            x, y, w, h, sw, sh = box
            full = abs(w - sw) <= 1 or abs(h - sh) <= 1
            centred = abs(x - (sw - w - x)) <= 1 and abs(y - (sh - h - y)) <= 1
            return box if full and centred and abs(w / h - 16 / 9) < 0.01 else None
        wait_until(f'the picture to fit {width} x {height} at 16:9, centred', fitted, 5)
    check(page.js("return getComputedStyle(document.getElementById('stage')).backgroundColor") == 'rgb(0, 0, 0)',
          'the margins are not black')


def setting_survives_a_reload(page):
    from selenium.webdriver.common.keys import Keys
    page.open()
    # Sound plays from the first key on.
    page.press(Keys.RETURN)
    wait_until('sound', lambda: page.js('return window.varnholt.samples') > 0, 5)
    # M mutes, and the settings text remembers it.
    page.press('m')
    wait_until('the settings to be kept',
               lambda: page.js("return localStorage.getItem('varnholt3-mvp/settings.ini')") == '[sound]\nmute = true\n')
    page.driver.refresh()
    page.open()
    check(page.js("return document.getElementById('settings').value") == '[sound]\nmute = true\n',
          'the settings shown are not those kept')
    page.press(Keys.RETURN)
    page.next_frames(30)
    check(page.js('return window.varnholt.samples') == 0, 'the flight after the reload is not muted')


def escape_ends_and_enter_flies_again(page):
    from selenium.webdriver.common.keys import Keys
    page.open()
    page.keys().key_down(Keys.ESCAPE).pause(0.2).key_up(Keys.ESCAPE).perform()
    wait_until('the flight to end', lambda: page.js('return window.varnholt.ended'), 5)
    check(page.js("return getComputedStyle(document.getElementById('ended')).display") != 'none',
          'the page does not say the flight ended')
    frames = page.frames()
    time.sleep(0.3)
    check(page.frames() == frames, 'frames go on after the flight ended')
    page.press(Keys.RETURN)
    check(not page.js('return window.varnholt.ended'), 'Enter does not fly again')
    check(page.shows_panel(), 'the new flight does not start on the briefing')
    check(page.console_errors() == [], f'console errors: {page.console_errors()}')


def gamepad_flies(page):
    """A controller in the standard layout, as the browser reports it."""
    page.open()
    page.js("""
        window.pad = { connected: true, mapping: 'standard', axes: [0, 0, 0, 0],
                       buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
        navigator.getGamepads = () => [null, window.pad];""")
    ground = page.flight()['altitude']
    page.js('window.pad.buttons[0] = { pressed: true, value: 1 }')  # A: Enter
    page.next_frames()
    page.js('window.pad.buttons[0] = { pressed: false, value: 0 }')
    check(not page.shows_panel(), 'A does not start the flight')
    # The left stick up and the right trigger: forward and climb.
    page.js('window.pad.axes[1] = -1; window.pad.buttons[7] = { pressed: true, value: 1 }')
    time.sleep(0.8)
    page.js('window.pad.axes[1] = 0; window.pad.buttons[7] = { pressed: false, value: 0 }')
    page.next_frames()
    state = page.flight()
    check(state['altitude'] > ground and state['speed'] > 0, f'the controller does not fly: {state}')


# By the names ctest knows them by: LoadsWithoutConsoleErrors, ...
CASES = {''.join(word.capitalize() for word in f.__name__.split('_')): f
         for f in (loads_without_console_errors, briefing_shows, enter_starts_the_flight, p_pauses,
                   route_file_is_flown, keeps_the_aspect_when_resized, setting_survives_a_reload,
                   escape_ends_and_enter_flies_again, gamepad_flies)}


def start_browser(profile):
    """The driver, or the reason the browser cannot start."""
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError as e:
        return None, f'selenium cannot be imported ({e})'
    driver_path = shutil.which('chromedriver') or '/usr/bin/chromedriver'
    browser_path = shutil.which('chromium') or '/usr/bin/chromium'
    if not Path(driver_path).exists() or not Path(browser_path).exists():
        return None, 'chromium or chromedriver is not installed'
    options = webdriver.ChromeOptions()
    for flag in FLAGS:
        options.add_argument(flag)
    options.add_argument(f'--user-data-dir={profile}')
    options.binary_location = browser_path
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
    try:
        return webdriver.Chrome(service=Service(driver_path), options=options), None
    except Exception as e:  # the driver's reasons are many; each means no browser
        return None, str(e).strip().splitlines()[0] if str(e).strip() else type(e).__name__


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in CASES:
        print(f'usage: browser_test.py <web build> <{"|".join(CASES)}>', file=sys.stderr)
        return 2
    site = Path(sys.argv[1])
    for needed in ('index.html', 'varnholt3.js', 'wasi.js', 'varnholt3-mvp.wasm', 'RESOURCE.RES'):
        if not (site / needed).is_file():
            print(f'{site / needed} is missing: build the page with `make web`', file=sys.stderr)
            return 1

    port = free_port()
    server = subprocess.Popen([sys.executable, '-m', 'http.server', '-b', '127.0.0.1', '-d', str(site), str(port)],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    profile = tempfile.mkdtemp(prefix='varnholt3-browser-')
    driver = None
    try:
        def serving():
            try:
                with urllib.request.urlopen(f'http://127.0.0.1:{port}/index.html', timeout=1):
                    return True
            except OSError:
                return False
        wait_until('the page server', serving, 10)
        driver, reason = start_browser(profile)
        if driver is None:
            print(f'skipped: the browser cannot start: {reason}')
            return SKIP
        driver.set_window_size(1000, 700)
        CASES[sys.argv[2]](Page(site, driver, port))
        return 0
    except Failure as e:
        print(f'{sys.argv[2]}: {e}', file=sys.stderr)
        return 1
    except Exception:
        traceback.print_exc()
        return 1
    finally:
        if driver is not None:
            driver.quit()
        server.terminate()
        server.wait()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
