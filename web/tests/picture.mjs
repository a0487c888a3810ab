// node web/tests/picture.mjs OUT.png: the README's picture of the web page,
// taken by the tests' browser: the page with the demo's own images, the cube
// turned by a real drag as in the native pictures.
import { launch, openPage, serve } from './harness.mjs';

const out = process.argv[2];
const server = await serve();
const browser = await launch();
const viewer = await openPage(browser, server.origin);
await viewer.page.waitForFunction(() => document.getElementById('stdout').textContent.includes('\n'));
const { x, y } = await viewer.origin();
await viewer.page.mouse.move(x + 320, y + 320);
await viewer.page.mouse.down();
await viewer.page.mouse.move(x + 470, y + 495);
await viewer.page.mouse.up();
await viewer.page.waitForTimeout(500);
const stdout = await viewer.page.locator('#stdout').boundingBox();
await viewer.page.screenshot({ path: out, clip: { x: 0, y: 0, width: 700, height: stdout.y + stdout.height + 16 } });
await browser.close();
server.close();
