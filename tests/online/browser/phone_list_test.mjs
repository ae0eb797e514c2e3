// The phone list in the shop: two phones (browser contexts) on one list while the service is stopped and started
// again, a new list sent meanwhile (also while a phone's page was closed), the list behind a reverse proxy whose
// service is down, and the list over HTTPS with the service away.
//   node phone_list_test.mjs NODE_MODULES_DIR MANDOLO_CLI MANDOLO_SERVICE WORK_DIR
import { spawn, spawnSync } from "node:child_process";
import { once } from "node:events";
import fs from "node:fs";
import http from "node:http";
import { createRequire } from "node:module";
import path from "node:path";

const [modules, cli, service, work] = process.argv.slice(2);
const { chromium } = createRequire(path.join(modules, "/"))("playwright-core");
const root = path.join(work, "root");
const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); return ok; };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const running = new Set();
process.on("exit", () => running.forEach((p) => p.kill("SIGKILL")));
async function startService(port, extra = []) {
  const proc = spawn(service, ["--root", root, "--listen", `127.0.0.1:${port}`, ...extra], { stdio: ["ignore", "pipe", "inherit"] });
  let out = "";
  for await (const chunk of proc.stdout) {
    out += chunk;
    const m = out.match(/listening on 127\.0\.0\.1:(\d+),/);
    if (m) {
      running.add(proc);
      proc.on("exit", () => running.delete(proc));
      return { proc, port: Number(m[1]) };
    }
  }
  throw new Error("the service did not start: " + out);
}
async function stopService(s) {
  s.proc.kill("SIGTERM");
  if (s.proc.exitCode === null) await once(s.proc, "exit");
}
function runCli(...args) {
  const r = spawnSync(cli, ["--xdatapath", path.join(work, "data"), ...args], { encoding: "utf8" });
  if (r.status !== 0) throw new Error(`mandolo-cli ${args.join(" ")}: ${r.stderr}`);
  return r.stdout.trim();
}
function serviceTicks() {
  const users = path.join(root, "users");
  for (const user of fs.readdirSync(users)) {
    const file = path.join(users, user, "cloud", "ticks.json");
    if (fs.existsSync(file)) return JSON.parse(fs.readFileSync(file, "utf8"));
  }
  return null;
}
// Waits up to ms for probe() to hold; whether it did.
async function within(ms, probe) {
  const end = Date.now() + ms;
  for (;;) {
    if (await probe()) return true;
    if (Date.now() > end) return false;
    await sleep(100);
  }
}

const phone = { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };
async function openPhone(browser, address, options = {}) {
  const context = await browser.newContext({ ...phone, ...options });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(address);
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 10000 });
  return { context, page, errors };
}
const items = (page) => page.locator("main ul:not(#added) > li");
const status = (page) => page.locator("#status").innerText();
const checkedKeys = (page) => page.$$eval("main li", (lis) =>
  lis.filter((li) => li.querySelector("input").checked).map((li) => li.getAttribute("data-key")).sort());

let svc = await startService(0);
runCli("settings", "set", "40", "0", `http://127.0.0.1:${svc.port}/wad.php`);
let address = runCli("cloud").split("\n").pop();
check(address.startsWith(`http://127.0.0.1:${svc.port}/cloud/`), "the cloud copy names the phone address: " + address);

const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync"],
});
const a = await openPhone(browser, address);
const b = await openPhone(browser, address);
const count = await items(a.page).count();
check(count >= 14, `the list has items enough for the test (${count})`);
const keys = await items(a.page).evaluateAll((lis) => lis.map((li) => li.getAttribute("data-key")));

// The items are check boxes to a screen reader, named by product and amount, and large enough to tap.
const box = items(a.page).nth(0).getByRole("checkbox");
const product = await items(a.page).nth(0).locator("b").innerText();
const amount = await items(a.page).nth(0).locator(".qty").innerText();
check(await a.page.getByRole("checkbox", { name: `${product} ${amount}`, exact: true }).count() === 1,
      `an item is a check box named by product and amount ("${product} ${amount}")`);
// Reachable by keyboard: Tab lands on the check boxes, Space ticks.
await a.page.keyboard.press("Tab");
let tabs = 0;
while (tabs++ < 10 && !(await a.page.evaluate(() => document.activeElement && document.activeElement.type === "checkbox")))
  await a.page.keyboard.press("Tab");
check(tabs < 10, "the check boxes are reached with Tab");
await a.page.keyboard.press("Space");
check(await a.page.evaluate(() => document.activeElement.checked), "Space ticks the focused item");
await a.page.keyboard.press("Space");
const size = await items(a.page).nth(0).locator("label").boundingBox();
check(size && size.height >= 44 && size.width >= 44, "an item is at least 44 x 44 pixels");

// One shop at a time: the items of the other shops go, those of no shop stay.
const shops = await a.page.locator("#shop option").allInnerTexts();
if (check(shops.length >= 3 && shops[1].startsWith("Alleen "), "the phone offers one shop at a time: " + shops.join(", "))) {
  await a.page.locator("#shop").selectOption({ index: 1 });
  const shown = await a.page.$$eval("main li[data-shop]", (lis) => lis.filter((li) => !li.hidden).map((li) => li.getAttribute("data-shop")));
  const hidden = await a.page.$$eval("main li[data-shop]", (lis) => lis.filter((li) => li.hidden).length);
  const only = shops[1].slice("Alleen ".length);
  check(shown.length > 0 && hidden > 0 && shown.every((s) => s === only || s === ""), `"Alleen ${only}" shows only its items`);
  await a.page.locator("#shop").selectOption({ index: 0 });
}
check(await a.page.locator('main li[data-shop="Winkel 2"] b').allInnerTexts().then((t) => t.join()) === "Ui",
      "the line sent to Winkel 2 is there, alone");

// At home: a tick reaches the service and the other phone within 5 seconds.
await box.tap();
check(await within(5000, async () => (await status(a.page)).includes("Alles is verstuurd")), "a tick at home is sent");
check(await within(5000, async () => (await checkedKeys(b.page)).join() === keys[0]), "the other phone sees the tick within 5 s");

// In the shop: no service.
await stopService(svc);
for (let k = 1; k <= 10; ++k) await items(a.page).nth(k).locator("label").tap();
await items(a.page).nth(0).locator("label").tap();
for (const text of ["Batterijen", "Bloemen"]) {
  await a.page.locator("#new-item").fill(text);
  await a.page.locator("#new-item").press("Enter");
}
// Later, on the other phone, item 5 ticked and unticked again: its change is the newest.
await sleep(20);
await items(b.page).nth(5).locator("label").tap();
await items(b.page).nth(5).locator("label").tap();
check(await within(3000, async () => (await status(a.page)).includes("13 wijzigingen")), "13 changes wait: " + await status(a.page));
await a.page.reload();
const offline = await checkedKeys(a.page);
check(offline.length === 10 && !offline.includes(keys[0]) && keys.slice(1, 11).every((k) => offline.includes(k)),
      "after a reload without the service all changes show: " + offline.join(", "));
check((await status(a.page)).includes("13 wijzigingen"), "after the reload 13 changes still wait: " + await status(a.page));
check(await a.page.locator("#added li").count() === 2, "the two added items show after the reload");
if (process.env.PHONE_SHOTS) await a.page.screenshot({ path: path.join(process.env.PHONE_SHOTS, "phone_offline.png"), fullPage: true });

// Home again: the service holds exactly the 13 changes within 5 seconds, the newer one of the other phone for item 5.
svc = await startService(svc.port);
const expected = (t) => {
  if (!t) return false;
  const got = Object.values(t.items);
  if (got.length !== 13) return false;
  const byKey = Object.fromEntries(got.map((c) => [c.key, c]));
  return !byKey[keys[0]].done && !byKey[keys[5]].done && keys.slice(1, 11).every((k, i) => i === 4 || byKey[k].done) &&
         got.filter((c) => c.key.startsWith("add:")).map((c) => c.text).sort().join() === "Batterijen,Bloemen";
};
const back = Date.now();
check(await within(5000, () => expected(serviceTicks())), "within 5 s the service holds the 13 changes: " +
      JSON.stringify(serviceTicks()));
console.log(`the service held the 13 changes ${Date.now() - back} ms after it started again`);
const want = keys.slice(1, 11).filter((_, i) => i !== 4).sort().join();
const bought = async (page) => (await checkedKeys(page)).filter((k) => !k.startsWith("add:")).join();
check(await within(5000, async () => await bought(b.page) === want && await b.page.locator("#added li").count() === 2),
      "the other phone sees the changes: " + await bought(b.page));
console.log(`the other phone showed them ${Date.now() - back} ms after the service started again`);
check(await within(5000, async () => await bought(a.page) === want), "the first phone takes the newer change of item 5");
check(keys.slice(11).every((k) => !(k in serviceTicks().items)), "no item the phones did not touch changed");

// The program reads back what was bought.
const read = runCli("cloud", "ticks").split("\n");
check(read.length === 9, "the program reads back the nine items bought: " + read.join(" | "));

// A new list sent while a phone has changes not sent: they are kept apart, not applied to the new list, and sent for
// the list they were made on.
await a.context.setOffline(true);
await items(a.page).nth(12).locator("label").tap();
runCli("plan", "add", "46000.5", "2", "2");
address = runCli("cloud").split("\n").pop();
check(serviceTicks() && Object.keys(serviceTicks().items).length === 0, "a new list starts without ticks");
await a.context.setOffline(false);
const late = (key) => { const t = serviceTicks(); return !!(t && t.late && t.late[key] && t.late[key].done); };
check(await within(8000, async () => late(keys[12])), "the old list's change is sent for the old list: " +
      JSON.stringify(serviceTicks()));
check(Object.keys(serviceTicks().items).length === 0, "the old list's change did not land on the new list");
check(await within(5000, async () => (await status(a.page)).includes("Alles is verstuurd") &&
                                     !(await a.page.locator("#apart").isVisible())),
      "once it is sent nothing waits: " + await status(a.page));

// The household's own sequence: the list opened, the service stopped, two items ticked off, the tab closed; at home a
// need added and the list sent again, the page opened again. The two ticks are not lost: shown as the previous list's
// while they wait, then sent for it, and the program reads them.
const d = await openPhone(browser, address);
const firstTwo = await items(d.page).evaluateAll((lis) => lis.slice(0, 2).map((li) => ({
  key: li.getAttribute("data-key"), name: li.querySelector("b").textContent })));
await stopService(svc);
for (const k of [0, 1]) await items(d.page).nth(k).locator("label").tap();
check(await within(3000, async () => (await status(d.page)).includes("2 wijzigingen")), "two ticks wait in the shop");
await d.page.close();
svc = await startService(svc.port);
runCli("needs", "add", "Thee", "1", "pak");
address = runCli("cloud").split("\n").pop();
await d.context.route("**/sync", (route) => route.abort());
const again = await d.context.newPage();
again.on("pageerror", (e) => d.errors.push(String(e)));
await again.goto(address);
const apartText = async () => again.locator("#apart").innerText().catch(() => "");
check(await within(5000, async () => (await apartText()).includes("2 wijzigingen van de vorige lijst zijn nog niet verstuurd")),
      "the page opened again shows the two ticks as the previous list's: " + await apartText());
const shownApart = await apartText();
check(firstTwo.every((t) => shownApart.includes(t.name)), "it names the two items: " + shownApart);
check(!(await status(again)).includes("Alles is verstuurd"), "it does not say all was sent: " + await status(again));
await d.context.unroute("**/sync");
check(await within(8000, async () => firstTwo.every((t) => late(t.key))),
      "the two ticks reach the service for the list they were made on: " + JSON.stringify(serviceTicks()));
check(await within(5000, async () => (await status(again)).includes("Alles is verstuurd") &&
                                     !(await again.locator("#apart").isVisible())),
      "then nothing waits: " + await status(again));
const readLate = runCli("cloud", "ticks").split("\n");
check(firstTwo.every((t) => readLate.some((l) => l.startsWith(t.name + "\t"))),
      "the program reads the two ticks back on the new list: " + readLate.join(" | "));

// Behind a reverse proxy: with the service down the proxy answers "502 Bad Gateway"; the phone shows its copy. A list
// the service no longer has (404) is shown as gone.
let proxyMode = "up";
const proxy = http.createServer((req, res) => {
  if (proxyMode !== "up") {
    res.writeHead(proxyMode === "gone" ? 404 : 502, { "Content-Type": "text/html" });
    res.end(`<html><body><h1>${proxyMode === "gone" ? "404 Not Found" : "502 Bad Gateway"}</h1></body></html>`);
    return;
  }
  const up = http.request({ host: "127.0.0.1", port: svc.port, path: req.url, method: req.method, headers: req.headers },
    (r) => { res.writeHead(r.statusCode, r.headers); r.pipe(res); });
  up.on("error", () => { res.writeHead(502); res.end("502 Bad Gateway"); });
  req.pipe(up);
});
await new Promise((resolve) => proxy.listen(0, "127.0.0.1", resolve));
const viaProxy = address.replace(/^http:\/\/127\.0\.0\.1:\d+\//, `http://127.0.0.1:${proxy.address().port}/`);
const e = await openPhone(browser, viaProxy);
const proxied = await items(e.page).count();
proxyMode = "down";
await e.page.reload();
check(proxied > 10 && await items(e.page).count() === proxied && !(await e.page.content()).includes("Bad Gateway"),
      `behind a proxy whose service is down the phone shows its copy (${proxied} items)`);
proxyMode = "gone";
await e.page.reload();
check((await e.page.content()).includes("404 Not Found"), "a list that is gone is shown as gone");
proxy.close();
check(a.errors.length + b.errors.length + d.errors.length + e.errors.length === 0,
      "no page errors: " + a.errors.concat(b.errors, d.errors, e.errors).join(" | "));
await browser.close();
await stopService(svc);

// Over HTTPS the page keeps itself on the phone as well.
const tls = await startService(0, ["--cert", path.join(work, "cert.pem"), "--key", path.join(work, "key.pem")]);
const secure = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--ignore-certificate-errors"],
});
const httpsAddress = address.replace(/^http:\/\/127\.0\.0\.1:\d+\//, `https://127.0.0.1:${tls.port}/`);
const c = await openPhone(secure, httpsAddress, { ignoreHTTPSErrors: true });
check(await c.page.evaluate(() => window.isSecureContext), "the HTTPS page is a secure context");
await stopService(tls);
await c.page.reload();
check(await items(c.page).count() > 10, "over HTTPS the list opens without the service");
await items(c.page).nth(0).locator("label").tap();
check((await status(c.page)).includes("1 wijziging"), "over HTTPS a tick is kept while the service is away");
await secure.close();

if (failures.length) {
  console.error(failures.join("\n"));
  process.exit(1);
}
console.log("phone list ok");
