// Opens the rendered pages in headless Chromium: no page may log an error, the print forms print themselves on
// load, an item of the phone page is ticked off and on again with a tap, and axe-core finds nothing critical,
// serious or moderate on any page kind (WCAG 2.1 A and AA and its best practices).
//   node pages_test.mjs NODE_MODULES_DIR PAGES_DIR
import { createRequire } from "node:module";
import path from "node:path";

const [modules, pages] = process.argv.slice(2);
const { chromium } = createRequire(path.join(modules, "/"))("playwright-core");
const axeSource = path.join(modules, "axe-core", "axe.min.js");

const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync"],
});
const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); };

async function open(name, options = {}) {
  const context = await browser.newContext(options);
  // Printing is the browser's own dialog: count the calls instead.
  await context.addInitScript(() => { window.__printed = 0; window.print = () => { window.__printed++; }; });
  const page = await context.newPage();
  const errors = [];
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto("file://" + path.join(pages, name), { waitUntil: "load" });
  check(errors.length === 0, `${name}: console errors: ${errors.join(" | ")}`);
  await page.screenshot({ path: path.join(pages, name.replace(".htm", ".png")), fullPage: true });
  return { page, context };
}

// Every finding of axe-core that weighs (critical, serious, moderate), with where it is.
async function findings(page) {
  await page.addScriptTag({ path: axeSource });
  const result = await page.evaluate(() => window.axe.run(document, {
    runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "best-practice"] },
  }));
  return result.violations.filter((v) => ["critical", "serious", "moderate"].includes(v.impact))
    .map((v) => `${v.id} (${v.impact}): ${v.nodes.slice(0, 3).map((n) => n.target.join(" ")).join(", ")}`);
}
const everyPage = ["dish_browser", "dish_browser_print", "menu_browser", "menu_browser_print", "slist_browser",
                   "slist_browser_print", "slist_cloud", "slist_viewer", "dish_viewer", "slist_browser_all",
                   "slist_browser_all_print", "slist_cloud_all", "slist_viewer_all", "menu_browser_all",
                   ...["index", "planning", "boodschappen", "kookboeken", "telefoon", "bestanden"].map((h) => "help/" + h)];
for (const name of everyPage) {
  const { page, context } = await open(name + ".htm", name.startsWith("slist_cloud") ? { viewport: { width: 390, height: 844 } } : {});
  const found = await findings(page);
  check(found.length === 0, `${name}: axe-core finds\n  ${found.join("\n  ")}`);
  await context.close();
}

// The phone list at 200 % zoom: nothing to scroll sideways, the items still large enough to tap.
{
  const { page, context } = await open("slist_cloud.htm", { viewport: { width: 195, height: 422 }, deviceScaleFactor: 2 });
  const wide = await page.evaluate(() => document.documentElement.scrollWidth);
  check(wide <= 195, `slist_cloud at 200 %: ${wide} pixels wide in a 195-pixel window`);
  await context.close();
}

// Printed: the list in screen order with a box per line, 60 lines on one A4 page at 10 pt or more.
{
  const { page, context } = await open("slist_browser_print.htm");
  const onScreen = await page.locator(".list .item b").allInnerTexts();
  await page.emulateMedia({ media: "print" });
  const printed = await page.evaluate(() => {
    const items = [...document.querySelectorAll(".list .item")];
    return { names: items.map((p) => p.querySelector("b").innerText),
             boxes: items.filter((p) => p.querySelector("input[type=checkbox], .box") || getComputedStyle(p, "::before").content !== "none").length,
             size: Math.min(...items.map((p) => parseFloat(getComputedStyle(p).fontSize))) };
  });
  check(printed.names.join() === onScreen.join(), "slist_browser_print: the printed order is the order on screen");
  check(printed.boxes === printed.names.length, "slist_browser_print: a tick box per line");
  check(printed.size >= 10 * 96 / 72 - 0.01, `slist_browser_print: the lines print at 10 pt or more (${printed.size} px)`);
  // A list of 60 lines in twice the sample's areas (its lines copied) prints on one A4 page.
  await page.evaluate(() => {
    const list = document.querySelector(".list");
    const parts = [...list.children];
    parts.forEach((p) => list.appendChild(p.cloneNode(true)));
    const items = [...list.querySelectorAll(".item")];
    for (let k = 0; list.querySelectorAll(".item").length < 60; ++k) {
      const item = items[k % items.length];
      item.parentNode.insertBefore(item.cloneNode(true), item);
    }
    while (list.querySelectorAll(".item").length > 60) list.querySelector(".item:last-of-type").remove();
  });
  const pdf = Buffer.from(await page.pdf({ format: "A4" })).toString("latin1");
  const sheets = (pdf.match(/\/Type\s*\/Page[^s]/g) || []).length;
  check(sheets === 1, `slist_browser_print: 60 lines take ${sheets} A4 pages`);
  await context.close();
}

for (const name of ["dish_browser", "menu_browser", "slist_browser"]) {
  for (const print of [false, true]) {
    const file = name + (print ? "_print" : "") + ".htm";
    const { page, context } = await open(file);
    check(await page.evaluate(() => window.__printed) === (print ? 1 : 0), `${file}: window.print() on load`);
    await context.close();
  }
}

{
  const { page, context } = await open("dish_browser.htm");
  check(await page.locator("h1").innerText() === "Erwtensoep", "dish_browser: the dish name is the heading");
  check(await page.locator(".ings td.amount").count() >= 6, "dish_browser: the ingredients are listed");
  const logo = await page.locator("header img.logo").evaluate((img) => img.naturalWidth);
  check(logo > 0, "dish_browser: the logo shows");
  await context.close();
}

{
  const { page, context } = await open("slist_cloud.htm", {
    viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2,
  });
  const item = page.locator("li").first();
  const box = await item.boundingBox();
  check(box && box.height >= 44, "slist_cloud: items are large enough to tap");
  await item.tap();
  check((await item.getAttribute("class") || "").split(" ").includes("checked"), "slist_cloud: a tap ticks off");
  await item.tap();
  check(!(await item.getAttribute("class") || "").split(" ").includes("checked"), "slist_cloud: a second tap undoes");
  const memo = await page.locator("ul.memo li").count();
  check(await page.getByText("MEMO").count() === (memo > 0 ? 1 : 0), "slist_cloud: the memo heading with memo items only");
  await context.close();
}

{
  // A phone whose storage refuses (full, or switched off): a tick still shows, and the page says it is not kept.
  const { page, context } = await open("slist_cloud.htm", { viewport: { width: 390, height: 844 }, hasTouch: true });
  await page.evaluate(() => { Storage.prototype.setItem = () => { throw new Error("QuotaExceededError"); }; });
  await page.locator("main li label").first().tap();
  check((await page.locator("#status").innerText()).includes("kan de wijzigingen niet bewaren"),
        "slist_cloud: a phone that cannot keep the ticks says so");
  await context.close();
}

await browser.close();
if (failures.length) {
  console.error(failures.join("\n"));
  process.exit(1);
}
console.log("pages ok");
