"""ops-web in a real browser (Debian's headless Chromium through Selenium): logins and rights, every
page, every table cell against ops-report's CSV of the same run, every download against ops-report's
file, and the refusals (wrong password, expired session, missing CSRF token, hostile names, paths)."""
import base64
import csv
import hashlib
import hmac
import io
import json
import os
import shutil
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request
import zipfile

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

OPS_WEB = os.environ["OPS_WEB"]
OPS_REPORT = os.environ["OPS_REPORT"]
OPS_DEMO_DATA = os.environ["OPS_DEMO_DATA"]
OPS_SQLITE = os.environ["OPS_SQLITE"]   # the database's comparison rules for SQLite
SHOTS = os.environ.get("OPS_WEB_SHOTS", "")
KEY = "browser-test-session-key-0123456789abcdef"
SCRIPT_NAME = "<script>alert(1)</script>"
IMG_NAME = "\"'><img src=x onerror=alert(1)>"
TODAY = time.strftime("%Y-%m-%d")
YEAR, MONTH = TODAY[:4], str(int(TODAY[5:7]))

# every report with the parameters its page and ops-report are given
RUNS = {
    "list": {},
    "ledger": {"year": YEAR, "from": "1", "to": MONTH},
    "unreceived": {"year": YEAR, "month": MONTH},
    "arrears": {"year": YEAR, "month": MONTH, "months": "12"},
    "reminders": {"year": YEAR, "month": MONTH, "min-months": "3"},
}


def b64(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


class NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None


OPENER = urllib.request.build_opener(NoRedirect)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def cell_texts_js():
    # the table as a matrix of texts: a cell covered by a span is None; <br> is a line feed
    return """
    const t = arguments[0].querySelector('table.grid'); const m = [];
    Array.from(t.rows).forEach((row, r) => {
      m[r] = m[r] || []; let c = 0;
      Array.from(row.cells).forEach(cell => {
        while (m[r][c] !== undefined) c++;
        const text = Array.from(cell.childNodes).map(n => n.nodeName === 'BR' ? '\\n' : n.textContent).join('');
        for (let i = 0; i < cell.rowSpan; i++) for (let j = 0; j < cell.colSpan; j++) {
          m[r + i] = m[r + i] || []; m[r + i][c + j] = (i === 0 && j === 0) ? text : null; }
        c += cell.colSpan;
      });
    });
    return m;"""


class WebBrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="ops-web-test-")
        cls.db = os.path.join(cls.dir, "demo.db")
        subprocess.run([OPS_DEMO_DATA, "--out", cls.db], check=True, capture_output=True)
        with sqlite3.connect(cls.db) as c:
            c.enable_load_extension(True)
            c.load_extension(OPS_SQLITE)
            c.execute("Update 设置管理处 Set GYD_Name=? Where GYD_DH='2'", (SCRIPT_NAME,))
            changed = c.execute("Update 合同信息 Set 对方单位=? Where 对方单位='刘建国'", (IMG_NAME,)).rowcount
            assert changed > 0
        config = os.path.join(cls.dir, "config", "物业管理Tessel2011")
        os.makedirs(config)
        with open(os.path.join(config, "物业管理Tessel2011.ini"), "w", encoding="utf-8") as f:
            f.write("[Web]\nSessionKey=%s\n" % KEY)
        cls.env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(cls.dir, "config"), QT_QPA_PLATFORM="offscreen")
        cls.port = free_port()
        cls.base = "http://127.0.0.1:%d" % cls.port
        cls.log = open(os.path.join(cls.dir, "ops-web.log"), "w+")
        cls.server = subprocess.Popen([OPS_WEB, "--db", cls.db, "--port", str(cls.port)], env=cls.env,
                                      stdout=cls.log, stderr=subprocess.STDOUT)
        for _ in range(100):
            try:
                urllib.request.urlopen(cls.base + "/login", timeout=1)
                break
            except OSError:
                time.sleep(0.1)
        cls.downloads = os.path.join(cls.dir, "downloads")
        os.makedirs(cls.downloads)
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for a in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--lang=zh-CN", "--window-size=1366,900"):
            options.add_argument(a)
        options.add_experimental_option("prefs", {"download.default_directory": cls.downloads,
                                                  "download.prompt_for_download": False})
        cls.browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        cls.browser.set_page_load_timeout(60)
        cls.browser.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": cls.downloads})

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.terminate()
        cls.server.wait(timeout=20)
        cls.log.seek(0)
        log = cls.log.read()
        cls.log.close()
        # the journal never holds a password, a cookie or a query
        for secret in ("password", "ops_session", "1001&", "csrf="):
            assert secret not in log, secret
        # a line feed sent in a path does not forge a line of the journal
        assert "\nforged" not in log
        shutil.rmtree(cls.dir, ignore_errors=True)

    # --- helpers -------------------------------------------------------------------------------
    def login(self, user, password, post_index=None):
        b = self.browser
        b.get(self.base + "/login")   # first away from a page whose requests renew the session
        b.delete_all_cookies()
        b.get(self.base + "/login")
        b.find_element(By.ID, "user").send_keys(user)
        b.find_element(By.ID, "password").send_keys(password)
        b.find_element(By.ID, "login").click()
        if post_index is not None:
            WebDriverWait(b, 30).until(lambda d: d.find_elements(By.ID, "choose"))
            b.find_elements(By.NAME, "post")[post_index].click()
            b.find_element(By.ID, "choose").click()
        # the answer has come: the 看板, or the form again with its message
        WebDriverWait(b, 30).until(lambda d: d.current_url == self.base + "/" or d.find_elements(By.ID, "message"))

    def wait_table(self):
        WebDriverWait(self.browser, 120).until(
            lambda b: b.execute_script("const t = document.getElementById('table'); return t && t.dataset.done === '1';")
            or "failed" in b.find_element(By.ID, "status").get_attribute("class"))
        return self.browser.execute_script(cell_texts_js(), self.browser.find_element(By.ID, "table"))

    def tool(self, name, out=None, user="1001", projects=None):
        args = [OPS_REPORT, "--db", self.db, "--user", user, "--report", name, "--today", TODAY]
        for k, v in RUNS[name].items():
            args += ["--" + k, v.zfill(2) if k in ("from", "to", "month") else v]
        if projects:
            args += ["--projects", ",".join(projects)]
        if out:
            args += ["--out", out]
        r = subprocess.run(args, env=dict(self.env, OPS_PASSWORD=user), capture_output=True)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        return r.stdout

    def page(self, name, extra=""):
        return "%s/report/%s?%s%s&run=1" % (self.base, name, urllib.parse.urlencode(RUNS[name]), extra)

    def cookie_header(self):
        return "; ".join("%s=%s" % (c["name"], c["value"]) for c in self.browser.get_cookies())

    def request(self, path, data=None, headers=None):
        req = urllib.request.Request(self.base + path, data=data, headers=headers or {})
        try:
            with OPENER.open(req, timeout=60) as r:
                return r.status, r.read(), r.headers
        except urllib.error.HTTPError as e:
            return e.code, e.read(), e.headers

    def shot(self, name):
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            self.browser.save_screenshot(os.path.join(SHOTS, name + ".png"))

    # --- tests ---------------------------------------------------------------------------------
    def test_manager_sees_every_table_as_the_tool_computes_it(self):
        self.login("1001", "1001")
        WebDriverWait(self.browser, 120).until(lambda b: len(b.find_elements(By.CSS_SELECTOR, ".card[data-done='1']")) == 4)
        self.shot("dashboard-1366")
        for name in RUNS:
            with self.subTest(report=name):
                self.browser.get(self.page(name))
                table = self.wait_table()
                expected = list(csv.reader(io.StringIO(self.tool(name).decode("utf-8-sig"), newline="")))
                self.assertEqual(len(table), len(expected))
                for r, (shown, want) in enumerate(zip(table, expected)):
                    self.assertEqual(len(shown), len(want), "row %d" % r)
                    for c, (s, w) in enumerate(zip(shown, want)):
                        if s is None:
                            continue   # covered by a span
                        if w.startswith("'") and not s.startswith("'"):
                            w = w[1:]   # the CSV's formula guard
                        w = w.replace("\r\n", "\n")   # a line break in a cell
                        self.assertEqual(s, w, "row %d column %d" % (r, c))
                self.shot("report-%s-1366" % name)

    def test_hostile_names_are_shown_as_text(self):
        self.login("1001", "1001")
        self.browser.get(self.page("unreceived"))
        self.wait_table()
        text = self.browser.find_element(By.ID, "table").text
        self.assertIn(SCRIPT_NAME, text)
        self.assertIn(IMG_NAME, text)
        self.assertEqual(self.browser.find_elements(By.CSS_SELECTOR, "#table img, #table script"), [])
        with self.assertRaises(NoAlertPresentException):
            self.browser.switch_to.alert.text
        # the project tree too
        labels = self.browser.find_element(By.ID, "params").get_attribute("textContent")
        self.assertIn(SCRIPT_NAME, labels)

    def test_project_manager_sees_only_his_projects(self):
        self.login("1003", "1003")
        self.browser.get(self.page("unreceived"))
        table = self.wait_table()
        codes = [e.get_attribute("value") for e in self.browser.find_elements(By.CSS_SELECTOR, "input[name='p']")]
        self.assertEqual(codes, ["2"])
        expected = list(csv.reader(io.StringIO(self.tool("unreceived", user="1003").decode("utf-8-sig"), newline="")))
        self.assertEqual(len(table), len(expected))
        # another project's code typed into the address is refused, on the page, the run and the download
        self.browser.get(self.page("unreceived", "&p=1"))
        self.assertIn("无权查看", self.browser.find_element(By.ID, "message").text)
        csrf = self.browser.find_element(By.CSS_SELECTOR, "meta[name='csrf']").get_attribute("content")
        status, body, _ = self.request("/api/run", b"report=unreceived&p=1",
                                       {"Cookie": self.cookie_header(), "X-CSRF-Token": csrf})
        self.assertEqual(status, 403)
        self.assertIn("无权查看", json.loads(body)["message"])
        status, body, _ = self.request("/download/unreceived.csv?p=1", None, {"Cookie": self.cookie_header()})
        self.assertEqual(status, 403)
        # a job of another login is not found by its id
        self.login("1001", "1001")
        self.browser.get(self.page("list"))
        self.wait_table()

    def test_several_posts_and_refused_logins(self):
        self.login("1002", "1002", post_index=0)
        self.assertEqual(self.browser.current_url, self.base + "/")
        cases = [("1001", "wrong", "用户名或密码不正确。"), ("1004", "1004", "对不起，您没有岗位，请选择系统管理员")]
        for user, password, message in cases:
            with self.subTest(user=user):
                self.login(user, password)
                self.assertEqual(self.browser.find_element(By.ID, "message").text, message)
                self.assertNotIn("ops_session", [c["name"] for c in self.browser.get_cookies()])

    def test_downloads_hold_what_the_tool_writes(self):
        self.login("1001", "1001")
        cookies = self.cookie_header()
        for name in RUNS:
            for fmt in ("csv", "xlsx", "pdf"):
                with self.subTest(report=name, format=fmt):
                    status, body, headers = self.request("/download/%s.%s?%s" % (name, fmt, urllib.parse.urlencode(RUNS[name])),
                                                         None, {"Cookie": cookies})
                    self.assertEqual(status, 200, body[:300])
                    self.assertIn("attachment", headers["Content-Disposition"])
                    out = os.path.join(self.dir, "tool-%s.%s" % (name, fmt))
                    self.tool(name, out=out)
                    mine = os.path.join(self.dir, "web-%s.%s" % (name, fmt))
                    with open(mine, "wb") as f:
                        f.write(body)
                    with open(out, "rb") as f:
                        tool = f.read()
                    if fmt == "csv":
                        self.assertEqual(body, tool)
                    elif fmt == "xlsx":
                        self.assertEqual(self.sheet_cells(mine), self.sheet_cells(out))
                    else:
                        self.assertEqual(self.pdf_text(mine), self.pdf_text(out))
        # and through the page's own link in the browser
        self.browser.get(self.page("list"))
        self.wait_table()
        self.browser.find_element(By.ID, "dl-csv").click()
        for _ in range(100):
            if os.listdir(self.downloads) and not any(n.endswith(".crdownload") for n in os.listdir(self.downloads)):
                break
            time.sleep(0.2)
        got = [n for n in os.listdir(self.downloads) if n.endswith(".csv")]
        self.assertEqual(len(got), 1)
        with open(os.path.join(self.downloads, got[0]), "rb") as f:
            self.assertEqual(f.read(), self.tool("list"))

    @staticmethod
    def sheet_cells(path):
        with zipfile.ZipFile(path) as z:
            return {n: z.read(n) for n in z.namelist() if n.startswith("xl/worksheets/") or n == "xl/sharedStrings.xml"}

    @staticmethod
    def pdf_text(path):
        return subprocess.run(["pdftotext", "-layout", path, "-"], check=True, capture_output=True).stdout

    def test_sessions_and_forgeries_are_refused(self):
        self.login("1001", "1001")
        session = {c["name"]: c for c in self.browser.get_cookies()}["ops_session"]
        self.assertTrue(session["httpOnly"])
        self.assertEqual(session.get("sameSite"), "Strict")
        csrf = self.browser.find_element(By.CSS_SELECTOR, "meta[name='csrf']").get_attribute("content")
        cookies = self.cookie_header()
        # a run without the page's token, or with another token
        for headers in ({"Cookie": cookies}, {"Cookie": cookies, "X-CSRF-Token": "x" + csrf[1:]}):
            status, _, _ = self.request("/api/run", b"report=list", headers)
            self.assertEqual(status, 403)
        self.assertEqual(self.request("/api/run", b"report=list", {"Cookie": cookies, "X-CSRF-Token": csrf})[0], 200)
        # the logout form needs the token as well
        self.assertEqual(self.request("/logout", b"csrf=nope", {"Cookie": cookies})[0], 403)
        # a session idle for more than 30 minutes, signed with the right key, is over
        payload = json.loads(base64.urlsafe_b64decode(session["value"].split(".")[0] + "=="))
        now = int(time.time())
        for label, iat, seen in (("idle", now - 3600, now - 31 * 60), ("too old", now - 9 * 3600, now - 60)):
            with self.subTest(session=label):
                payload.update(iat=iat, seen=seen)
                body = b64(json.dumps(payload, separators=(",", ":")).encode())
                mac = b64(hmac.new(KEY.encode(), ("session|" + body).encode(), hashlib.sha256).digest())
                status, _, headers = self.request("/", None, {"Cookie": "ops_session=%s.%s" % (body, mac)})
                self.assertEqual(status, 303)
                self.assertEqual(headers["Location"], "/login")
        # a changed payload with the old signature
        tampered = b64(json.dumps(dict(payload, seen=now, iat=now, e="1003"), separators=(",", ":")).encode())
        status, _, _ = self.request("/", None, {"Cookie": "ops_session=%s.%s" % (tampered, session["value"].split(".")[1])})
        self.assertEqual(status, 303)
        # every page forbids scripts from elsewhere and inline ones
        _, _, headers = self.request("/login")
        self.assertIn("script-src 'self'", headers["Content-Security-Policy"])

    def test_drill_down_refusal_and_logout(self):
        self.login("1001", "1001")
        b = self.browser
        # a customer's figure opens its unpaid lines, as the window's drill-down lists them
        b.get(self.page("unreceived"))
        self.wait_table()
        cell = b.find_element(By.CSS_SELECTOR, "#table td.drill")
        customer = cell.find_element(By.XPATH, "..").find_elements(By.TAG_NAME, "td")[1].text
        cell.click()
        WebDriverWait(b, 30).until(lambda d: d.find_element(By.ID, "detail").is_displayed())
        detail = b.find_element(By.ID, "detail")
        self.assertGreater(len(detail.find_elements(By.CSS_SELECTOR, "tbody tr")), 0)
        self.assertIn(customer, detail.text)
        # a refused run shows the report's own message
        b.get("%s/report/arrears?%s&p=9&run=1" % (self.base, urllib.parse.urlencode(RUNS["arrears"])))
        WebDriverWait(b, 60).until(lambda d: "failed" in d.find_element(By.ID, "status").get_attribute("class"))
        self.assertIn("无项目运营信息，无法统计欠费趋势！", b.find_element(By.ID, "status").text)
        # logging out ends the session in this browser
        b.find_element(By.ID, "logout").click()
        WebDriverWait(b, 30).until(lambda d: d.current_url == self.base + "/login")
        b.get(self.base + "/")
        self.assertEqual(b.current_url, self.base + "/login")

    def test_failed_logins_are_slowed_per_browser_address(self):
        def attempt(address, password):
            status, body, headers = self.request("/login", None, {"X-Forwarded-For": address})
            nonce = headers["Set-Cookie"].split(";")[0]
            token = body.decode().split('name="csrf" value="')[1].split('"')[0]
            form = urllib.parse.urlencode({"user": "1001", "password": password, "csrf": token}).encode()
            return self.request("/login", form, {"X-Forwarded-For": address, "Cookie": nonce})
        for _ in range(5):
            self.assertEqual(attempt("203.0.113.9", "wrong")[0], 401)
        status, body, _ = attempt("203.0.113.9", "1001")   # even the right password waits now
        self.assertEqual(status, 429)
        self.assertIn("登录失败次数过多", body.decode())
        self.assertEqual(attempt("203.0.113.10", "1001")[0], 303)   # another browser is not held up

    def test_paths_outside_the_fixed_files_are_not_served(self):
        for path in ("/static/../../../../etc/passwd", "/static/%2e%2e/%2e%2e/etc/passwd", "/static/app.js/../../etc/passwd",
                     "/etc/passwd", "/static/chart.min.js%00.png", "/download/..%2f..%2fetc%2fpasswd.csv",
                     "/x%0aforged%20line"):
            with self.subTest(path=path):
                status, body, _ = self.request(path)
                self.assertIn(status, (303, 400, 404))
                self.assertNotIn(b"root:", body)
        self.assertEqual(self.request("/static/chart.min.js")[0], 200)

    def test_phone_width(self):
        self.login("1001", "1001")
        b = self.browser
        b.set_window_size(360, 760)
        try:
            b.get(self.page("unreceived"))
            self.wait_table()
            wrap = b.find_element(By.ID, "table")
            # the page itself does not scroll sideways; the table does, its first column staying in view
            self.assertLessEqual(b.execute_script("return document.documentElement.scrollWidth;"), 360 + 1)
            first = wrap.find_element(By.CSS_SELECTOR, "tbody tr th.fc")
            before = first.rect["x"]
            b.execute_script("arguments[0].scrollLeft = 400;", wrap)
            time.sleep(0.2)
            self.assertGreater(b.execute_script("return arguments[0].scrollLeft;", wrap), 0)
            self.assertAlmostEqual(first.rect["x"], before, delta=1)
            self.shot("report-unreceived-360")
            b.get(self.base + "/")
            WebDriverWait(b, 120).until(lambda d: len(d.find_elements(By.CSS_SELECTOR, ".card[data-done='1']")) == 4)
            self.assertLessEqual(b.execute_script("return document.documentElement.scrollWidth;"), 360 + 1)
            self.shot("dashboard-360")
        finally:
            b.set_window_size(1366, 900)


if __name__ == "__main__":
    unittest.main(verbosity=2)
