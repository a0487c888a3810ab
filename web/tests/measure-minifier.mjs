// Side by side, for the benchmarks: the site with the program's script
// minified by the Closure Compiler (the build's own), and the same program
// built without it and its script minified by esbuild; the first frame from
// navigation, as it is, with the processor slowed 4x, and on a 400 kbit/s
// link with 400 ms latency, fresh pages alternating, medians; and the bytes
// each transfers. Each site served as it is, by any static server:
//
//   node web/tests/measure-minifier.mjs CLOSURE_SITE_URL ESBUILD_SITE_URL
import { chromium } from 'playwright-core';
const [closureUrl, esbuildUrl] = process.argv.slice(2);
if (!esbuildUrl) {
  console.error('usage: node web/tests/measure-minifier.mjs CLOSURE_SITE_URL ESBUILD_SITE_URL');
  process.exit(2);
}
const sites = { closure: closureUrl, esbuild: esbuildUrl };
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--use-gl=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking', '--disable-component-update', '--no-first-run'] });
const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
async function once(url, how) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  if (how === 'slowCpu') await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  if (how === 'slowLink') { await cdp.send('Network.enable'); await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 400, downloadThroughput: 400000 / 8, uploadThroughput: 400000 / 8 }); }
  let bytes = 0;
  cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
  if (how !== 'slowLink') await cdp.send('Network.enable');
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.life === 'running', null, { timeout: 120000 });
  const t = await page.evaluate(() => performance.now());
  await context.close();
  return { t, bytes };
}
for (const how of ['plain', 'slowCpu', 'slowLink']) {
  const rounds = how === 'slowLink' ? 3 : 9;
  const got = { closure: [], esbuild: [] }, wire = {};
  for (let r = 0; r < rounds; ++r)
    for (const name of (r % 2 ? ['esbuild', 'closure'] : ['closure', 'esbuild'])) {
      const { t, bytes } = await once(sites[name], how);
      got[name].push(t); wire[name] = bytes;
    }
  console.log(how, JSON.stringify({ closure: Math.round(median(got.closure)), esbuild: Math.round(median(got.esbuild)),
    ratio: (median(got.esbuild) / median(got.closure)).toFixed(3), wireKiB: { closure: (wire.closure / 1024).toFixed(1), esbuild: (wire.esbuild / 1024).toFixed(1) } }));
}
await browser.close();
