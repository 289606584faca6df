// Opens pages in real browsers and reports what each built: for every img
// element its src attribute and the width of the picture that loaded (0 when
// none did), whatever else the body holds, and signs of a script having run.
//
//   node load_pictures.cjs JOB.json
//
// JOB.json: {"browsers": [{"name", "kind": "chrome"|"firefox", "path"}],
//            "urls": [...]}. Prints a JSON list of reports, one per browser
// and URL. puppeteer-core (found through NODE_PATH) drives Chromium over the
// DevTools protocol and Firefox over WebDriver BiDi.
"use strict";
const fs = require("fs");
const path = require("path");
const puppeteer = require("puppeteer-core");

const CHROMIUM_FLAGS = ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync"];

function launch(browser) {
  if (browser.kind === "firefox") {
    return puppeteer.launch({browser: "firefox", executablePath: browser.path, headless: true,
      extraPrefsFirefox: {"network.proxy.type": 0}});
  }
  return puppeteer.launch({browser: "chrome", executablePath: browser.path, headless: true,
    args: CHROMIUM_FLAGS});
}

// What the page built, as describe.js tells it (the WebKit driver of
// browser_test.py runs the same script).
const DESCRIBE = `(${fs.readFileSync(path.join(__dirname, "describe.js"), "utf8")})()`;

async function main() {
  const job = JSON.parse(fs.readFileSync(process.argv[2], "utf8"));
  const reports = [];
  for (const browser of job.browsers) {
    const running = await launch(browser);
    try {
      for (const url of job.urls) {
        const page = await running.newPage();
        let dialogs = 0;
        page.on("dialog", dialog => { dialogs += 1; dialog.dismiss().catch(() => {}); });
        const response = await page.goto(url, {waitUntil: "load", timeout: 60000});
        const report = await page.evaluate(DESCRIBE);
        reports.push({browser: browser.name, url, status: response ? response.status() : null,
                      dialogs, ...report});
        await page.close();
      }
    } finally {
      await running.close();
    }
  }
  process.stdout.write(JSON.stringify(reports));
}

main().catch(error => { console.error(error); process.exit(1); });
