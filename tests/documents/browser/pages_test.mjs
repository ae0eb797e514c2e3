// Opens the rendered pages in headless Chromium: no page may log an error, the print forms print themselves on
// load, and an item of the phone page is ticked off and on again with a tap.
//   node pages_test.mjs NODE_MODULES_DIR PAGES_DIR
import { createRequire } from "node:module";
import path from "node:path";

const [modules, pages] = process.argv.slice(2);
const { chromium } = createRequire(path.join(modules, "/"))("playwright-core");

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

await browser.close();
if (failures.length) {
  console.error(failures.join("\n"));
  process.exit(1);
}
console.log("pages ok");
