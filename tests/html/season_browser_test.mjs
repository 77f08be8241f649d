// Opens the season page in headless Chromium and checks what a reader gets: no console error, no
// request that leaves the page, no script run by a name from a demo, a leaderboard whose rows are
// the season JSON's, column sorts that sort, a map filter that shows that map's leaderboard, links
// to the games' own pages where they exist (and none where not), all leaderboards without
// scripts, and a page that fits a phone's width.
//
// node season_browser_test.mjs --chromium PATH --morvane PATH --make-demos PATH --out DIR
//                              [--example DEM]
// The real demos come from $MORVANE_SHARED/demos when that directory is there.

import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { launchChromium, openWatchedPage } from './chromium_page.mjs';

const options = {};
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; i += 2) options[argv[i].replace(/^--/, '')] = argv[i + 1];
for (const required of ['chromium', 'morvane', 'make-demos', 'out']) {
  if (!options[required]) throw new Error(`--${required} is required`);
}
const failures = [];
let checks = 0;
function check(condition, what) {
  checks += 1;
  if (!condition) failures.push(what);
  return condition;
}

function run(args, cwd) {
  const result = spawnSync(path.resolve(options.morvane), args, { cwd, encoding: 'latin1' });
  if (result.status !== 0) {
    throw new Error(`morvane ${args.join(' ')} exited ${result.status}: ${result.stdout} ${result.stderr}`);
  }
}

// The season: the demos of the page shapes, the example and the real demos, each with its page
// beside it but one.
function prepareSeason(out) {
  const work = path.join(out, 'season');
  fs.rmSync(work, { recursive: true, force: true });
  const demos = path.join(work, 'demos');
  fs.mkdirSync(demos, { recursive: true });
  const made = spawnSync(path.resolve(options['make-demos']), [demos], { encoding: 'utf8' });
  if (made.status !== 0) throw new Error(`make_html_demos failed: ${made.stderr}`);
  if (options.example) fs.copyFileSync(options.example, path.join(demos, 'DUEL1.dem'));
  const shared = process.env.MORVANE_SHARED ? path.join(process.env.MORVANE_SHARED, 'demos') : '';
  if (shared && fs.existsSync(shared)) {
    for (const name of fs.readdirSync(shared).filter((n) => n.endsWith('.dem'))) {
      fs.symlinkSync(path.join(shared, name), path.join(demos, name));
    }
  }
  // Demos that no report can be made of leave the import's exit code at theirs; that is judged
  // elsewhere, so only the database counts here.
  spawnSync(path.resolve(options.morvane), ['-q', '--db', 'season.db', 'demos', '--html'],
            { cwd: work, encoding: 'latin1' });
  const pages = fs.readdirSync(demos).filter((n) => n.endsWith('.html')).sort();
  const removed = pages[0];
  fs.rmSync(path.join(demos, removed));
  run(['-q', '--db', 'season.db', '--season', 'season.html', '--season-json', 'season.json'], work);
  return { work, removed };
}

// The rows of the visible leaderboard as player names, and their cells' sort values.
function readBoard(page, map) {
  return page.evaluate((m) => {
    const table = [...document.querySelectorAll('table.board')].find((t) => t.dataset.map === m);
    if (!table) return null;
    const heads = [...table.querySelectorAll('thead th')].map((th) => th.textContent);
    return {
      hidden: table.hidden || table.offsetParent === null,
      rows: [...table.tBodies[0].rows].map((tr) => {
        const row = {};
        [...tr.cells].forEach((cell, i) => {
          row[heads[i]] = cell.dataset.value ?? cell.textContent.trim();
        });
        return row;
      }),
    };
  }, map);
}

async function main() {
  const out = path.resolve(options.out);
  const { work, removed } = prepareSeason(out);
  const season = JSON.parse(fs.readFileSync(path.join(work, 'season.json'), 'utf8'));
  const url = pathToFileURL(path.join(work, 'season.html')).href;
  const browser = await launchChromium(options.chromium);
  try {
    const context = await browser.newContext({ offline: true });
    const problems = [];
    const page = await openWatchedPage(context, url, problems);
    check((await page.evaluate(() => window.__pwned)) === undefined, 'a name from a demo ran a script');

    // The leaderboard over all maps is the JSON's, in its order; the other boards are hidden.
    const all = await readBoard(page, '');
    check(all && !all.hidden, 'the leaderboard of all maps is not shown');
    check(JSON.stringify(all.rows.map((r) => r.Player)) ===
          JSON.stringify(season.leaderboard.map((s) => s.player)),
          `the leaderboard's players ${all.rows.map((r) => r.Player)} are not the JSON's`);
    check(all.rows.every((r, i) => Number(r.Frags) === season.leaderboard[i].frags &&
                                   Math.abs(Number(r.Wins) - season.leaderboard[i].wins) < 1e-6),
          'the leaderboard\'s frags or wins are not the JSON\'s');
    for (const map of season.maps) {
      check((await readBoard(page, map)).hidden, `the leaderboard of ${map} shows before it is chosen`);
    }

    // Sorting: deaths first ascending (fewest first), then reversed.
    const board = page.locator('table.board[data-map=""]');
    const column = async (name) => (await readBoard(page, '')).rows.map((r) => Number(r[name]));
    await board.locator('thead th', { hasText: 'Deaths' }).click();
    const up = await column('Deaths');
    check(JSON.stringify(up) === JSON.stringify([...up].sort((a, b) => a - b)),
          `sorting by deaths gave ${up.join(' ')}`);
    await board.locator('thead th', { hasText: 'Deaths' }).click();
    const down = await column('Deaths');
    check(JSON.stringify(down) === JSON.stringify([...down].sort((a, b) => b - a)),
          `sorting by deaths again gave ${down.join(' ')}`);
    await board.locator('thead th', { hasText: 'Frags/min' }).click();
    const rates = (await readBoard(page, '')).rows.map((r) => r['Frags/min']);
    const numbers = rates.filter((v) => v !== '').map(Number);
    check(JSON.stringify(numbers) === JSON.stringify([...numbers].sort((a, b) => b - a)),
          `sorting by frags per minute gave ${rates.join(' ')}`);

    // The map filter.
    const map = season.maps.find((m) => season.leaderboard_by_map[m].length > 1) ?? season.maps[0];
    if (check(map !== undefined, 'the season has no map')) {
      await page.selectOption('#map', map);
      const chosen = await readBoard(page, map);
      check(!chosen.hidden && (await readBoard(page, '')).hidden,
            `choosing ${map} does not show its leaderboard alone`);
      check(JSON.stringify(chosen.rows.map((r) => r.Player)) ===
            JSON.stringify(season.leaderboard_by_map[map].map((s) => s.player)),
            `the leaderboard of ${map} is not the JSON's`);
      await page.selectOption('#map', '');
    }

    // Every game is listed; a link stands where the game's page exists and leads to it.
    const games = await page.evaluate(() => [...document.querySelectorAll('table.games tbody tr')]
      .map((tr) => { const a = tr.querySelector('a.game'); return a ? a.href : null; }));
    check(games.length === season.game_list.length,
          `${games.length} games listed, the JSON has ${season.game_list.length}`);
    let linked = 0;
    games.forEach((href, i) => {
      const expected = season.game_list[i].page;
      check((href === null) === (expected === null),
            `game ${i + 1}: link ${href}, the JSON's page ${expected}`);
      if (href !== null) {
        linked += 1;
        check(fs.existsSync(fileURLToPath(href)), `game ${i + 1} links to a missing ${href}`);
      }
    });
    check(linked > 0, 'no game links to its page');
    const removedLinked = games.some((href) => href && href.endsWith(`/${removed}`));
    check(!removedLinked, `a game links to the removed page ${removed}`);

    await page.screenshot({ path: path.join(out, 'season.png'), fullPage: true });
    await page.setViewportSize({ width: 390, height: 844 });
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    check(overflow <= 0, `the season page is ${overflow} px wider than a phone's screen`);
    await page.screenshot({ path: path.join(out, 'season-phone.png'), fullPage: true });
    for (const problem of problems) check(false, problem);

    // Without scripts every leaderboard stands on the page.
    const plain = await (await browser.newContext({ offline: true, javaScriptEnabled: false })).newPage();
    await plain.goto(url, { waitUntil: 'load' });
    const shown = await plain.evaluate(() => [...document.querySelectorAll('table.board')]
      .filter((t) => t.offsetParent !== null).length);
    check(shown === season.maps.length + 1, `without scripts ${shown} leaderboards are shown`);
  } finally {
    await browser.close();
  }
  for (const failure of failures) console.log(`FAIL: ${failure}`);
  console.log(`${checks - failures.length} passed, ${failures.length} failed`);
  process.exit(failures.length === 0 ? 0 : 1);
}

main().catch((error) => {
  console.log(`FAIL: ${error.stack || error}`);
  process.exit(1);
});
