// Opens morvane's HTML reports in headless Chromium and checks what a reader gets: no console
// error, no request that leaves the page, no script run by a name from the demo, one timeline
// chart per player with the bars of the JSON's timeline, a summary table and a heat map whose
// figures are the JSON report's, each level's headline and a score race whose lines end at the
// JSON's scores, hover titles on bars and lines, kill and death colours far apart for colour-blind
// readers, a page that fits a phone's width, a column sort that sorts and a page that reads
// without scripts. A screenshot of every page is written under the output
// directory for a person to look at.
//
// node browser_test.mjs --chromium PATH --morvane PATH --example DEM --out DIR
//                       [--make-demos PATH] [--readme-screenshot PNG]
// The real demos come from $MORVANE_SHARED/demos when that directory is there.

import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchChromium, openWatchedPage } from './chromium_page.mjs';

function parseArguments(argv) {
  const options = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || i + 1 >= argv.length) {
      throw new Error(`bad argument ${argv[i]}`);
    }
    options[argv[i].slice(2)] = argv[i + 1];
  }
  for (const required of ['chromium', 'morvane', 'example', 'out']) {
    if (!options[required]) throw new Error(`--${required} is required`);
  }
  for (const file of ['morvane', 'make-demos', 'example', 'out']) {
    if (options[file]) options[file] = path.resolve(options[file]);
  }
  return options;
}

const options = parseArguments(process.argv.slice(2));
const failures = [];
const skipped = [];
let checks = 0;

function check(condition, what) {
  checks += 1;
  if (!condition) failures.push(what);
  return condition;
}

// Lays out the demos to test in a fresh work directory; returns their file names.
function prepareDemos(work) {
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(work, { recursive: true });
  fs.copyFileSync(options.example, path.join(work, 'DUEL1.dem'));
  if (options['readme-screenshot']) return ['DUEL1.dem'];
  if (options['make-demos']) {
    const made = spawnSync(options['make-demos'], [work], { encoding: 'utf8' });
    if (made.status !== 0) throw new Error(`make_html_demos failed: ${made.stderr}`);
  }
  const shared = process.env.MORVANE_SHARED ? path.join(process.env.MORVANE_SHARED, 'demos') : '';
  if (shared && fs.existsSync(shared)) {
    for (const name of fs.readdirSync(shared).filter((n) => n.endsWith('.dem')).sort()) {
      fs.symlinkSync(path.join(shared, name), path.join(work, name));
    }
  } else {
    console.log(`real demos skipped: ${shared || '$MORVANE_SHARED'} is absent`);
  }
  return fs.readdirSync(work).filter((n) => n.endsWith('.dem')).sort();
}

// Runs morvane for the JSON and the HTML report of one demo; returns the page's path and the
// parsed JSON, or null after recording why not.
function analyze(work, demo) {
  const base = demo.slice(0, demo.indexOf('.')).toUpperCase();
  const run = spawnSync(options.morvane, [demo, '--json', '--html'],
                        { cwd: work, encoding: 'latin1' });
  const page = path.join(work, `${base}.html`);
  const json = path.join(work, `${base}.json`);
  // The console without its progress figures.
  const output = `${run.error || ''}${run.stdout || ''}`.split(/[\r\n]+/)
    .filter((line) => line.trim() && !/^(\s*\d+%)+\s*$/.test(line)).join(' / ').slice(-300);
  const text = path.join(work, `${base}.txt`);
  if (run.status !== 0 && (!fs.existsSync(text) || fs.statSync(text).size === 0)) {
    // The analyzer refused the demo as a whole, which its own tests judge; no page to look at.
    skipped.push(`${demo}: morvane wrote no report (exit ${run.status}): ${output}`);
    return null;
  }
  if (!check(fs.existsSync(page) && fs.existsSync(json),
             `${demo}: morvane exited ${run.status} without its HTML and JSON: ${output}`)) {
    return null;
  }
  const report = JSON.parse(fs.readFileSync(json, 'utf8'));
  // A demo cut inside a block still gets its reports, with the exit code of the read error.
  const expected = report.demo.complete ? 0 : 100;
  check(run.status === expected,
        `${demo}: morvane exited ${run.status}, not ${expected}: ${output}`);
  return { base, page, report };
}

// The page's summary table: one object per row, keyed by the data-field of its column heads.
function readSummary(page) {
  return page.evaluate(() => {
    const table = document.querySelector('table.summary');
    if (!table) return null;
    const fields = [...table.querySelectorAll('thead th')].map((th) => th.dataset.field || '');
    return [...table.querySelectorAll('tbody tr')].map((tr) => {
      const row = {};
      [...tr.children].forEach((cell, i) => {
        if (fields[i]) row[fields[i]] = (cell.dataset.value ?? cell.textContent).trim();
      });
      row.winner = tr.classList.contains('winner');
      return row;
    });
  });
}

// The summary columns that show a real number with three decimals, as the text report does.
const threeDecimals = new Set(['kill_death_ratio', 'kills_per_minute', 'deaths_per_minute',
                               'kill_streak_average', 'death_streak_average']);

// A cell of the page against the JSON's value: counts exactly, rates to three decimals, the gib
// share as a whole percentage, and no value as an empty cell.
function sameFigure(field, text, value) {
  if (value === null || value === undefined) return text === '';
  if (threeDecimals.has(field)) return text === value.toFixed(3);
  if (field === 'gib_percent') return text === value.toFixed(0);
  return text === String(value);
}

async function checkSummary(page, name, report) {
  const rows = await readSummary(page);
  // A game without players has no table, only a note saying so.
  if (!check(Array.isArray(rows) || report.players.length === 0, `${name}: no summary table`) ||
      !rows) {
    return;
  }
  check(rows.length === report.players.length,
        `${name}: ${rows.length} summary rows for ${report.players.length} players`);
  const topScore = Math.max(...report.players.map((p) => p.score));
  rows.forEach((row, i) => {
    const player = report.players[i];
    if (!player) return;
    check(row.name === player.name, `${name}: row ${i + 1} names ${JSON.stringify(row.name)}, ` +
                                    `the JSON ${JSON.stringify(player.name)}`);
    for (const [field, text] of Object.entries(row)) {
      if (field === 'name' || field === 'winner') continue;
      let value = player[field];
      if (field === 'server_frags') value = player.server ? player.server.frags : null;
      if (field === 'kill_streak_best') value = player.kill_streaks.best[0];
      if (field === 'death_streak_best') value = player.death_streaks.best[0];
      if (field === 'kill_streak_average') value = player.kill_streaks.average;
      if (field === 'death_streak_average') value = player.death_streaks.average;
      check(sameFigure(field, text, value),
            `${name}: ${player.name}'s ${field} shows ${JSON.stringify(text)}, ` +
            `the JSON has ${value}`);
    }
    check(row.winner === (player.score === topScore && report.players.length > 0),
          `${name}: ${player.name} is ${row.winner ? '' : 'not '}marked as a winner`);
  });
}

// The heat map holds the JSON's kill matrix, row killed column, where the page draws one.
async function checkMatrix(page, name, report) {
  const cells = await page.evaluate(() => [...document.querySelectorAll('table.matrix tbody tr')]
    .map((tr) => [...tr.querySelectorAll('td')].map((td) => Number(td.textContent))));
  if (cells.length === 0 && report.players.length > 64) return;
  const expected = report.players.map((p) => p.kills_of);
  check(JSON.stringify(cells) === JSON.stringify(expected),
        `${name}: the heat map is ${JSON.stringify(cells)}, ` +
        `the JSON's matrix ${JSON.stringify(expected)}`);
}

// Each chart has a kill bar for every column in which the JSON's timeline of its player has
// kills, a death bar for every one with deaths and a suicide mark for every one with suicides.
async function checkTimelines(page, name, report) {
  const bars = await page.evaluate(() => [...document.querySelectorAll('svg.timeline')]
    .map((svg) => ['k', 'd', 's'].map((kind) => svg.querySelectorAll(`rect.${kind}`).length)));
  report.players.forEach((player, i) => {
    const inAxis = player.timeline.filter((c) => c.column >= 0 && c.column < report.game.columns);
    const expected = ['kills', 'deaths', 'suicides']
      .map((kind) => inAxis.filter((c) => c[kind] > 0).length);
    check(JSON.stringify(bars[i]) === JSON.stringify(expected),
          `${name}: ${player.name}'s chart has ${bars[i]} bars, the JSON's timeline ${expected}`);
  });
}

// Each level's result: a headline that names the first winner and the winning frags (the
// server's frags where the scoreboard names the player, else the score), and a score race whose
// every line ends at the player's score on that level in the JSON, read back from the line's
// geometry against the chart's own scale.
async function checkResults(page, name, report) {
  const found = await page.evaluate(() => ({
    headlines: [...document.querySelectorAll('#results p.headline')].map((p) => p.textContent),
    races: [...document.querySelectorAll('svg.race')].map((svg) => ({
      level: Number(svg.dataset.level),
      y0: Number(svg.dataset.y0),
      unit: Number(svg.dataset.unit),
      lines: [...svg.querySelectorAll('path.line')].map((path) => {
        const d = path.getAttribute('d');
        const moves = [...d.matchAll(/V(-?[\d.]+)/g)];
        const start = d.match(/^M(-?[\d.]+) (-?[\d.]+)/);
        const y = Number(moves.length ? moves[moves.length - 1][1] : start && start[2]);
        return { player: Number(path.dataset.player), y,
                 titled: path.querySelector('title') !== null };
      }),
    })),
  }));
  check(found.headlines.length === report.levels.length,
        `${name}: ${found.headlines.length} headlines for ${report.levels.length} levels`);
  report.levels.forEach((level, i) => {
    const headline = found.headlines[i] || '';
    const frags = level.players.reduce((sum, p) => sum + p.frags, 0);
    if (level.winners.length === 0 || frags === 0) {
      check(headline.startsWith('Nobody scored'), `${name}: level ${i + 1} headline ${headline}`);
      return;
    }
    const best = level.players[0];
    const value = best.server ? best.server.frags : best.score;
    const winner = report.players[level.winners[0]].name;
    check(headline.startsWith(winner.slice(0, 20)) || winner === '',
          `${name}: level ${i + 1} headline "${headline}" does not open with ${winner}`);
    check(headline.includes(` with ${value} frag`),
          `${name}: level ${i + 1} headline "${headline}" does not say ${value} frags`);
  });
  for (const race of found.races) {
    const level = report.levels[race.level - 1];
    if (!check(level !== undefined, `${name}: a score race of level ${race.level}`)) continue;
    check(race.lines.length === level.players.length,
          `${name}: level ${race.level}'s race has ${race.lines.length} lines for ` +
          `${level.players.length} players`);
    for (const line of race.lines) {
      const player = level.players.find((p) => p.player === line.player);
      const score = Math.round((race.y0 - line.y) / race.unit);
      check(player !== undefined && player.score === score,
            `${name}: level ${race.level}'s race ends ${report.players[line.player]?.name} at ` +
            `${score}, the JSON at ${player?.score}`);
      check(line.titled, `${name}: a race line without its hover title`);
    }
  }
  // Every timeline column with events tells its figures on hover.
  const untitled = await page.evaluate(() => [...document.querySelectorAll('svg.timeline rect')]
    .filter((rect) => rect.parentNode.querySelector(':scope > title') === null).length);
  check(untitled === 0, `${name}: ${untitled} timeline bars without a hover title`);
}

// sRGB colour "rgb(r, g, b)" or "#rrggbb" to CIE L*a*b* (D65).
function lab(color) {
  const hex = color.match(/^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i);
  const parts = hex ? hex.slice(1).map((h) => parseInt(h, 16))
                    : color.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number);
  return linearToLab(parts.map((c) => {
    const v = c / 255;
    return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  }));
}

function linearToLab([r, g, b]) {
  const x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
  const y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  const f = (t) => (t > 216 / 24389 ? Math.cbrt(t) : (24389 / 27 * t + 16) / 116);
  return [116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))];
}

// The colour as a reader with deuteranopia or protanopia sees it (Viénot, Brettel and Mollon's
// simulation on linear RGB).
function simulated(color, kind) {
  const hex = color.match(/^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i);
  const parts = hex ? hex.slice(1).map((h) => parseInt(h, 16))
                    : color.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number);
  const [r, g, b] = parts.map((c) => {
    const v = c / 255;
    return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  });
  const m = kind === 'protan'
    ? [[0.11238, 0.88762, 0], [0.11238, 0.88762, 0], [0.00401, -0.00401, 1]]
    : [[0.29275, 0.70725, 0], [0.29275, 0.70725, 0], [-0.02234, 0.02234, 1]];
  return linearToLab(m.map((row) => Math.max(0, row[0] * r + row[1] * g + row[2] * b)));
}

function distance(a, b) { return Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

// Kills and deaths stay apart for colour-blind readers: their colours lie far apart in CIE L*a*b*
// (Delta E 1976) with normal vision and under simulated deuteranopia and protanopia, and suicides
// are hatched, not only coloured.
async function checkColours(page, name) {
  const colours = await page.evaluate(() => {
    const style = getComputedStyle(document.documentElement);
    const rect = document.querySelector('svg.timeline rect.s');
    return { kill: style.getPropertyValue('--kill').trim(),
             death: style.getPropertyValue('--death').trim(),
             suicideFill: rect ? rect.getAttribute('fill') : null };
  });
  const least = 40;
  const pairs = [['normal', lab(colours.kill), lab(colours.death)],
                 ['deuteranopia', simulated(colours.kill, 'deutan'),
                  simulated(colours.death, 'deutan')],
                 ['protanopia', simulated(colours.kill, 'protan'),
                  simulated(colours.death, 'protan')]];
  for (const [vision, a, b] of pairs) {
    const d = distance(a, b);
    check(d >= least, `${name}: kills ${colours.kill} and deaths ${colours.death} are only ` +
                      `Delta E ${d.toFixed(1)} apart with ${vision} vision`);
  }
  if (colours.suicideFill !== null) {
    check(colours.suicideFill === 'url(#suicide-hatch)',
          `${name}: suicides are filled with ${colours.suicideFill}, not hatched`);
  }
}

// Clicks sortable column heads and checks that the rows come in their order: deaths most first,
// then reversed on a second click; the rank column brings back the order of the JSON.
async function checkSort(page, name, report) {
  const deathsHead = page.locator('table.summary thead th[data-field="deaths"]');
  if (!check((await deathsHead.count()) === 1, `${name}: no deaths column to sort by`)) return;
  const deathsOrder = async () => (await readSummary(page)).map((row) => Number(row.deaths));
  await deathsHead.click();
  const descending = await deathsOrder();
  check(JSON.stringify(descending) === JSON.stringify([...descending].sort((a, b) => b - a)),
        `${name}: sorting by deaths gave ${descending.join(' ')}`);
  await deathsHead.click();
  const ascending = await deathsOrder();
  check(JSON.stringify(ascending) === JSON.stringify([...ascending].sort((a, b) => a - b)),
        `${name}: sorting by deaths again gave ${ascending.join(' ')}`);
  await page.locator('table.summary thead th').first().click();
  const names = (await readSummary(page)).map((row) => row.name);
  check(JSON.stringify(names) === JSON.stringify(report.players.map((p) => p.name)),
        `${name}: sorting by rank gave ${names.join(', ')}`);
}

// The page read with scripts switched off still has its table and charts.
async function checkWithoutScripts(context, url, name, report) {
  const page = await context.newPage();
  await page.goto(url, { waitUntil: 'load' });
  const rows = await page.locator('table.summary tbody tr').count();
  const timelines = await page.locator('svg.timeline').count();
  check(rows === report.players.length && timelines === report.players.length,
        `${name}: without scripts ${rows} summary rows and ${timelines} charts`);
  await page.close();
}

async function checkPage(context, withoutScripts, work, demo, screenshots) {
  const analysis = analyze(work, demo);
  if (!analysis) return;
  const { base, report } = analysis;
  const url = pathToFileURL(analysis.page).href;
  const problems = [];
  const page = await openWatchedPage(context, url, problems);

  const pwned = await page.evaluate(() => window.__pwned);
  check(pwned === undefined,
        `${base}: a name from the demo ran a script (window.__pwned = ${pwned})`);
  const timelines = await page.locator('svg.timeline').count();
  check(timelines === report.players.length,
        `${base}: ${timelines} timeline charts for ${report.players.length} players`);
  await checkSummary(page, base, report);
  await checkMatrix(page, base, report);
  await checkTimelines(page, base, report);
  await checkResults(page, base, report);
  await checkColours(page, base);
  const warned = await page.locator('p.warn').count();
  check(report.demo.complete === (warned === 0),
        `${base}: the page ${warned ? 'warns' : 'does not warn'} of a demo cut short`);
  const title = await page.title();
  check(title.includes(path.basename(report.demo.file)),
        `${base}: the title ${title} names no demo`);

  await page.screenshot({ path: path.join(screenshots, `${base}.png`), fullPage: true });
  await page.setViewportSize({ width: 390, height: 844 });
  const overflow =
    await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
  check(overflow <= 0, `${base}: the page is ${overflow} px wider than a phone's screen`);
  if (base === 'DUEL1') {
    await page.screenshot({ path: path.join(screenshots, `${base}-phone.png`), fullPage: true });
    await page.emulateMedia({ media: 'print' });
    await page.pdf({ path: path.join(screenshots, `${base}.pdf`), format: 'A4' });
    await page.emulateMedia({ media: 'screen' });
    await page.setViewportSize({ width: 1280, height: 900 });
    await checkSort(page, base, report);
    await checkWithoutScripts(withoutScripts, url, base, report);
  }
  await page.close();
  for (const problem of problems) check(false, `${base}: ${problem}`);
  const verdict = problems.length === 0 ? 'ok  ' : 'FAIL';
  console.log(`${verdict} ${demo}: ${report.players.length} players`);
}

// The README's picture: the top of the example's page at a desktop width.
async function writeReadmeScreenshot(context, work, target) {
  const analysis = analyze(work, 'DUEL1.dem');
  if (!analysis) return;
  const page = await context.newPage();
  await page.setViewportSize({ width: 1100, height: 1400 });
  await page.goto(pathToFileURL(analysis.page).href, { waitUntil: 'load' });
  await page.screenshot({ path: target });
  console.log(`wrote ${target}`);
}

async function main() {
  const out = path.resolve(options.out);
  const work = path.join(out, 'work');
  const screenshots = path.join(out, 'screenshots');
  const demos = prepareDemos(work);
  fs.mkdirSync(screenshots, { recursive: true });

  const browser = await launchChromium(options.chromium);
  try {
    const context = await browser.newContext({ offline: true });
    if (options['readme-screenshot']) {
      await writeReadmeScreenshot(context, work, path.resolve(options['readme-screenshot']));
    } else {
      const withoutScripts = await browser.newContext({ offline: true, javaScriptEnabled: false });
      for (const demo of demos) await checkPage(context, withoutScripts, work, demo, screenshots);
    }
  } finally {
    await browser.close();
  }
  if (!options['readme-screenshot']) console.log(`screenshots: ${screenshots}`);
  for (const skip of skipped) console.log(`skipped ${skip}`);
  for (const failure of failures) console.log(`FAIL: ${failure}`);
  console.log(`${checks - failures.length} passed, ${failures.length} failed, ` +
              `${skipped.length} skipped`);
  process.exit(failures.length === 0 ? 0 : 1);
}

main().catch((error) => {
  console.log(`FAIL: ${error.stack || error}`);
  process.exit(1);
});
