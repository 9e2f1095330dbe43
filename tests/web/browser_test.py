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
# One marker just ahead: climbing forward to it completes the training.
NEAR_ROUTE = 'point, 0, 14\n; Trigger Data BEGINS\nif\nreached, 1\nthen\nadvance, 1\n\n<\n; Trigger Data ENDS\n'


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


def digest(data):
    """The program's fingerprint of a file's bytes: 64-bit FNV-1a, as 16 hexadecimal digits."""
    h = 0xcbf29ce484222325
    for byte in data:
        h = ((h ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return f'{h:016x}'


class Page:
    """The served page in one fresh browser profile, whose downloads go to `downloads`."""

    def __init__(self, site, driver, port, downloads):
        self.site, self.driver, self.port, self.downloads = site, driver, port, Path(downloads)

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

    def pick(self, picker, path):
        """Opens a file through one of the page's file pickers, as the player would."""
        from selenium.webdriver.common.by import By
        element = self.driver.find_element(By.ID, picker)
        self.js("arguments[0].style.display = 'block'", element)
        element.send_keys(str(path))
        self.js("arguments[0].style.display = ''", element)

    def click(self, element_id):
        from selenium.webdriver.common.by import By
        self.driver.find_element(By.ID, element_id).click()

    def fly_to_completion(self):
        """Enter, then up and forward until the training is complete."""
        from selenium.webdriver.common.keys import Keys
        self.press(Keys.RETURN)
        self.keys().key_down(Keys.SPACE).key_down('w').perform()
        wait_until('the training to be completed', lambda: self.flight()['completed'], 10)
        self.keys().key_up(Keys.SPACE).key_up('w').perform()
        self.next_frames()

    def downloaded(self, name):
        """The bytes of a file the browser downloaded, once it is whole."""
        path = self.downloads / name
        wait_until(f'{name} to be downloaded', lambda: path.is_file() and not list(self.downloads.glob('*.crdownload')))
        return path.read_bytes()

    def region(self, x, y, w, h):
        """A fingerprint of a rectangle of the canvas's pixels."""
        return self.js('''
            const d = document.getElementById('screen').getContext('2d').getImageData(...arguments).data;
            const words = new Uint32Array(d.buffer);
            let h = 2166136261;
            for (let i = 0; i < words.length; ++i) h = Math.imul(h ^ words[i], 16777619) >>> 0;
            return h;''', x, y, w, h)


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


def aid_key_shows_and_is_remembered(page):
    """N shows the moving map in the top right corner, and the settings keep it."""
    page.open()
    corner = (1280 - 320, 0, 320, 240)
    before = page.region(*corner)
    page.press('n')
    wait_until('the map to be on', lambda: page.flight()['map'], 5)
    page.next_frames()
    shown = page.region(*corner)
    check(shown != before, 'N does not show the map in the top right corner')
    wait_until('the aid to be kept',
               lambda: page.js("return localStorage.getItem('varnholt3-mvp/settings.ini')") == '[aids]\nmap = true\n', 5)
    page.driver.refresh()
    page.open()
    check(page.flight()['map'], 'the map is off after a reload')
    check(page.region(*corner) == shown, 'the map is not shown after a reload as before it')


def best_time_survives_a_reload(page):
    """A route of one marker opened and flown by the keys with the confirmations on (a best time is kept only
    with an aid on): its best time is read back after a reload."""
    folder = Path(tempfile.mkdtemp())
    try:
        route = folder / 'perto.route'
        route.write_text(NEAR_ROUTE)
        page.open()
        page.pick('route-file', route)
        wait_until('the route to be flown', lambda: page.flight()['objectives'] == 1)
        check(page.flight()['best'] is None, 'a best time before the first flight')
        page.press('c')
        wait_until('the confirmations to be on', lambda: page.flight()['confirmations'], 5)
        page.fly_to_completion()
        best = wait_until('a best time', lambda: page.flight()['best'], 5)
        keys = page.js("return Object.keys(localStorage).filter((k) => k.startsWith('varnholt3-mvp/bests/'))")
        check(len(keys) == 1 and keys[0].startswith(f'varnholt3-mvp/bests/{digest(NEAR_ROUTE.encode())}-'),
              f'the best is not kept under the route\'s name: {keys}')
        page.driver.refresh()
        page.open()
        page.pick('route-file', route)
        wait_until('the route to be flown again', lambda: page.flight()['objectives'] == 1)
        # Kept to the millisecond, as the file is written.
        kept = page.flight()['best']
        check(kept is not None and abs(kept - best) < 0.0006, f'the best time after a reload is {kept}, not {best}')
    finally:
        shutil.rmtree(folder)


def course_picked_with_page_down_is_flown(page):
    from selenium.webdriver.common.keys import Keys
    page.open()
    state = page.flight()
    courses = (page.site / 'routes' / 'index.txt').read_text().split()
    check(state['courses'] == len(courses) + 1 and state['course'] == 0,
          f'the briefing does not offer the built-in route and the {len(courses)} courses: {state}')
    page.press(Keys.PAGE_DOWN)
    first = (page.site / 'routes' / courses[0]).read_bytes()
    wait_until('the first course', lambda: page.flight()['route'] == digest(first), 5)
    check(page.flight()['objectives'] == first.decode().count('\nreached,') + first.decode().count('\nlanded,'),
          f'the objectives are not the course\'s: {page.flight()}')
    wait_until('the course to be remembered',
               lambda: page.js("return localStorage.getItem('varnholt3-mvp/settings.ini')")
               == f'[training]\ncourse = {courses[0]}\n', 5)
    page.press(Keys.RETURN)
    check(not page.shows_panel(), 'the briefing is still shown after Enter')
    start = page.flight()
    page.hold(Keys.SPACE, 0.5)
    page.hold('w', 0.5)
    flown = page.flight()
    check(flown['route'] == digest(first) and (flown['x'], flown['z']) != (start['x'], start['z']),
          f'the course is not flown: {start} -> {flown}')


def record_is_downloaded_and_replays(page):
    """?record: the flight is recorded and offered when it ends; the record opened replays, and over another
    route it is refused with the reason on the page."""
    from selenium.webdriver.common.keys import Keys
    page.open('?record')
    check(page.flight()['recording'], 'the flight is not recorded')
    route = page.flight()['route']
    page.press(Keys.RETURN)
    page.hold(Keys.SPACE, 0.6)
    page.hold('w', 0.6)
    page.keys().key_down(Keys.ESCAPE).pause(0.2).key_up(Keys.ESCAPE).perform()
    wait_until('the flight to end', lambda: page.js('return window.varnholt.ended'), 5)
    name = wait_until('the record to be offered',
                      lambda: [n for n in page.js('return window.varnholt.downloads') if n.endswith('.csv')], 5)[0]
    lines = page.downloaded(name).decode().splitlines()
    check(lines[0] == 'time,x,z,altitude,heading,speed,objective,event,route,terrain', f'not a record: {lines[:1]}')
    check(len(lines) > 30 and all(line.split(',')[8] == route for line in lines[1:]),
          f'{len(lines) - 1} rows, not all of the route flown')

    page.pick('record-file', page.downloads / name)
    wait_until('the replay', lambda: page.flight()['mode'] == 1, 5)
    wait_until('the replay to play', lambda: page.flight()['replay_position'] > 0.5, 5)
    check(page.status() == '', f'the page says: {page.status()}')

    folder = Path(tempfile.mkdtemp())
    try:
        other = folder / 'perto.route'
        other.write_text(NEAR_ROUTE)
        page.pick('route-file', other)
        wait_until('the route to be flown', lambda: page.flight()['objectives'] == 1, 5)
    finally:
        shutil.rmtree(folder)
    page.pick('record-file', page.downloads / name)
    expected = f'{name}: flown on another route (recorded {route}, given {digest(NEAR_ROUTE.encode())})'
    wait_until('the refusal', lambda: page.status() == expected, 5)
    check(page.flight()['mode'] == 0, 'the flight before does not go on')


def editor_saves_a_route_as_a_download(page):
    """Nova rota: clicks on the picture add points, Ctrl+S offers the route, F5 flies it and Escape comes back."""
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    page.open()
    page.click('new-route')
    wait_until('the editor', lambda: page.flight()['mode'] == 2, 5)
    canvas = page.driver.find_element(By.ID, 'screen')
    for up in (60, 120):
        ActionChains(page.driver).move_to_element_with_offset(canvas, 0, -up).click().perform()
        page.next_frames()
    wait_until('two points', lambda: page.flight()['points'] == 2, 5)
    # Held over a frame, as a hand holds them: a loaded machine may otherwise
    # let go of Ctrl before the frame that reads S.
    page.keys().key_down(Keys.CONTROL).key_down('s').perform()
    page.next_frames()
    page.keys().key_up('s').key_up(Keys.CONTROL).perform()
    route = page.downloaded('nova.route').decode()
    points = [line for line in route.splitlines() if line.startswith('point, ')]
    check(len(points) == 2 and 'landed, 3' in route, f'the route saved is not the one drawn:\n{route}')
    wait_until('the route to be saved', lambda: not page.flight()['changed'], 5)

    page.press(Keys.F5)
    wait_until('the route to be flown', lambda: page.flight()['editor_flying'], 5)
    check(page.flight()['objectives'] == 3, f'the flight is not of the route drawn: {page.flight()}')
    page.keys().key_down(Keys.ESCAPE).pause(0.2).key_up(Keys.ESCAPE).perform()
    wait_until('the editor again', lambda: not page.flight()['editor_flying'], 5)
    check(not page.js('return window.varnholt.ended') and page.flight()['mode'] == 2, 'Escape left the editor')
    check(page.console_errors() == [], f'console errors: {page.console_errors()}')


# By the names ctest knows them by: LoadsWithoutConsoleErrors, ...
CASES = {''.join(word.capitalize() for word in f.__name__.split('_')): f
         for f in (loads_without_console_errors, briefing_shows, enter_starts_the_flight, p_pauses,
                   route_file_is_flown, keeps_the_aspect_when_resized, setting_survives_a_reload,
                   escape_ends_and_enter_flies_again, gamepad_flies, aid_key_shows_and_is_remembered,
                   best_time_survives_a_reload, course_picked_with_page_down_is_flown,
                   record_is_downloaded_and_replays, editor_saves_a_route_as_a_download)}


def start_browser(profile, downloads):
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
    # Downloads go to the profile's folder at once, several from one page too.
    options.add_experimental_option('prefs', {
        'download.default_directory': str(downloads), 'download.prompt_for_download': False,
        'profile.default_content_setting_values.automatic_downloads': 1})
    try:
        return webdriver.Chrome(service=Service(driver_path), options=options), None
    except Exception as e:  # the driver's reasons are many; each means no browser
        return None, str(e).strip().splitlines()[0] if str(e).strip() else type(e).__name__


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in CASES:
        print(f'usage: browser_test.py <web build> <{"|".join(CASES)}>', file=sys.stderr)
        return 2
    site = Path(sys.argv[1])
    for needed in ('index.html', 'varnholt3.js', 'wasi.js', 'varnholt3-mvp.wasm', 'RESOURCE.RES', 'routes/index.txt'):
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
        downloads = Path(profile) / 'Downloads'
        downloads.mkdir()
        driver, reason = start_browser(profile, downloads)
        if driver is None:
            print(f'skipped: the browser cannot start: {reason}')
            return SKIP
        driver.set_window_size(1000, 700)
        CASES[sys.argv[2]](Page(site, driver, port, downloads))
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
